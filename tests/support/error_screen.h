// The fatal screen of the error trap read back as two texts, for tests of damaged data: the
// "ERROR # ..." line, and what failed (the lines after "Refer to the HELP Section ...", joined as
// the screen wrapped them).
#pragma once

#include <algorithm>
#include <sstream>
#include <string>

namespace mx::fixture {

struct ErrorScreen {
  std::string error;
  std::string detail;
};

inline ErrorScreen errorScreenOf(const std::string& screen) {
  auto trimmed = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
  ErrorScreen e;
  std::istringstream rows(screen);
  bool inDetail = false;
  for (std::string row; std::getline(rows, row);) {
    if (row.rfind("ERROR #", 0) == 0) e.error = trimmed(row);
    if (row.rfind("DEPRESS ANY KEY", 0) == 0) break;
    if (inDetail) e.detail += row;
    if (row.rfind("Refer to the HELP Section", 0) == 0) inDetail = true;
  }
  e.detail = trimmed(e.detail.substr(std::min(e.detail.find_first_not_of(' '), e.detail.size())));
  return e;
}

}  // namespace mx::fixture
