// What the end-to-end tests share: the built executables, the small demo firm in a directory of
// its own, and the text of saved files and captured screens.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scratch_dir.h"
#include "tmux_session.h"

namespace mx::e2e {

inline const std::string kBin = MX_BIN_DIR;

// The small demo firm, made by mxdemo in a fresh directory and removed with it.
class DemoFirm {
 public:
  DemoFirm()
      : made_(std::system((kBin + "/mxdemo " + dir_.path() + " --size small -q").c_str()) == 0) {}
  bool made() const { return made_; }
  const std::string& dir() const { return dir_.path(); }

 private:
  fixture::ScratchDir dir_;
  bool made_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Row `row` (1-based) of a captured screen.
inline std::string rowOf(const std::string& screen, int row) {
  std::istringstream in(screen);
  std::string line;
  for (int r = 1; r <= row && std::getline(in, line); ++r) {
  }
  return line;
}

}  // namespace mx::e2e
