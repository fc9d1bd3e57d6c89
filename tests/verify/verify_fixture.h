// The MXVERWRT tests' harness on the shared test firm: runs the whole program on the virtual
// terminal with scripted answers, reads back the saved report and the files, and lays out expected
// report lines by column.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "framework/shell.h"
#include "framework/virtual_terminal.h"
#include "tests/support/firm.h"
#include "tests/support/mxcheck.h"
#include "tests/support/program_harness.h"
#include "tests/support/report_text.h"
#include "verify/verify.h"

namespace mx::verify::testing {

using fixture::answer;
using fixture::Bytes;
using fixture::Cost;
using fixture::Fee;
using fixture::joined;
using fixture::placed;
using fixture::RecordingTerminal;
using fixture::Verification;

// Runs with the current directory in the firm's directory, where the flat fee adjustment keeps
// its verification file.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    char* cwd = ::getcwd(nullptr, 0);
    saved_ = cwd ? cwd : "/";
    std::free(cwd);
    EXPECT_EQ(::chdir(dir.c_str()), 0);
  }
  ~InDirectory() { EXPECT_EQ(::chdir(saved_.c_str()), 0); }

 private:
  std::string saved_;
};

class VerifyTest : public ::testing::Test {
 protected:
  // Runs MXVERWRT's function `choice` to its return to the menu.
  void run(int choice) {
    InDirectory here(cwd.empty() ? firm.dir() : cwd);
    firm.settings.menuChoice = choice;
    fixture::RunToMenu(firm.settings, terminal, verify::run, firm.path("mirvalex.ini"));
    EXPECT_EQ(terminal.keysLeft(), 0u) << terminal.screenText();
  }
  std::string report(const std::string& name = "REPORT07.TXT") const { return firm.readText(name); }
  bool exists(const std::string& name) const {
    return ::access(firm.path(name).c_str(), F_OK) == 0;
  }
  // mxcheck over the firm: no problems.
  void expectConsistent() const {
    mx::testing::MxcheckResult check = mx::testing::runMxcheck(firm.dir());
    EXPECT_EQ(check.exitCode, 0) << check.output;
  }

  // Replaces the bytes [offset, offset + width) of every record of `image` with `bytes(n)`:
  // the expected file after a rewrite of one field.
  template <class F>
  static Bytes withField(Bytes image, size_t recordSize, size_t offset, F bytes) {
    for (size_t n = 1; n * recordSize <= image.size(); ++n) {
      Bytes field = bytes(static_cast<int64_t>(n));
      std::copy(field.begin(), field.end(), image.begin() + long((n - 1) * recordSize + offset));
    }
    return image;
  }

  fixture::Firm firm;
  RecordingTerminal terminal;
  std::string cwd;  // the current directory of the run; empty: the firm's directory
};

}  // namespace mx::verify::testing
