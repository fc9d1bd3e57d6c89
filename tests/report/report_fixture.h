// Shared set-up of the report output and error trap tests: a shell on the virtual terminal whose
// menu starter throws ReturnedToMenu, a private data directory, and a terminal that keeps the
// screen as it was whenever the program waited for a key.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/report_output.h"
#include "framework/shell.h"
#include "framework/virtual_terminal.h"
#include "tests/support/program_harness.h"

namespace mx::testing {

using fixture::RecordingTerminal;

inline std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short, so that paths under it fit the 40-character path field of the dialog.
    static int count = 0;
    dir = std::filesystem::path("/tmp") /
          ("mxr" + std::to_string(::getpid()) + "_" + std::to_string(++count));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    settings.dataDirectory = dir.string() + "/";
    settings.firmName = "SMITH & JONES";
    settings.terminalNumber = 7;
    settings.printerDevice = (dir / "printer").string();
    settings.printerNormalCodes = "\x1b@";
    settings.printerCompressedCodes = "\x1bM";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Settings changed in a test take effect for the shell made after them.
  Shell& shell() {
    if (!shell_) {
      shell_ = std::make_unique<Shell>(settings, "/etc/firm.ini", terminal);
      shell_->setMenuStarter([this](Shell&) {
        ++menuStarts;
        throw ReturnedToMenu{};
      });
      shell_->trap().InstallErrorTrap();
    }
    return *shell_;
  }
  std::string row(int r) const { return terminal.rowText(r); }
  std::string trimmedRow(int r) const {
    std::string s = terminal.rowText(r);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }

  std::filesystem::path dir;
  Settings settings;
  RecordingTerminal terminal;
  int menuStarts = 0;

 private:
  std::unique_ptr<Shell> shell_;
};

}  // namespace mx::testing
