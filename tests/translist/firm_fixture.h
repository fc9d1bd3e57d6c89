// The MXTLIST tests' harness on the shared test firm: runs the whole program on the virtual
// terminal and reads back the saved report.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

#include "framework/shell.h"
#include "framework/virtual_terminal.h"
#include "tests/support/firm.h"
#include "tests/support/program_harness.h"
#include "tests/support/report_text.h"
#include "translist/translist.h"

namespace mx::translist::testing {

using fixture::answer;
using fixture::ArchiveEntry;
using fixture::Bytes;
using fixture::Cost;
using fixture::crlf;
using fixture::Fee;
using fixture::mbfDouble;
using fixture::text;

// The shared test firm with the harness that runs MXTLIST on it and reads the saved report.
class FirmFixture : public fixture::Firm {
 public:
  std::string report() const { return readText("REPORT07.TXT"); }
  // Compares the saved report; on a mismatch the actual text is also left in
  // $MXTLIST_ACTUAL_DIR/<test>.txt when that variable is set, for reading it against the layout.
  void expectReport(const std::string& expected) const {
    std::string actual = report();
    EXPECT_EQ(actual, expected);
    const char* dir = std::getenv("MXTLIST_ACTUAL_DIR");
    if (actual != expected && dir != nullptr) {
      std::ofstream(std::string(dir) + "/" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt",
                    std::ios::binary)
          << actual;
    }
  }

  // Runs MXTLIST with the scripted keys; the program must end through the menu return.
  void run(VirtualTerminal& terminal, const Tuning& tuning = {}) {
    fixture::RunToMenu(
        settings, terminal, [&](Shell& s) { translist::run(s, tuning); }, path("mirvalex.ini"));
  }
};

// Destination "save to a file" with the offered name, form feed and display N, headings as given.
inline void saveToFile(VirtualTerminal& terminal, const std::string& headings = "Y",
                       const std::string& formFeed = "N") {
  answer(terminal, {"S", "", formFeed, "N", headings});
}

}  // namespace mx::translist::testing
