// Test set-up of MXPROD: the shared test firm (timekeepers, categories, levels, histories, fee
// entries, the period log, the year-to-date files), a shell on the virtual terminal whose menu
// return throws, and the saved report.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/shell.h"
#include "framework/virtual_terminal.h"
#include "productivity/program.h"
#include "tests/support/firm.h"

namespace mx::productivity::testing {

using fixture::Block;
using fixture::Bytes;
using fixture::Fee;
using fixture::History;
using fixture::RecordBuilder;

// Keeps the screen as it was at each wait for a key.
class RecordingTerminal : public VirtualTerminal {
 public:
  std::vector<std::string> screensAtWait;
  // Row r (1-based) of the screen at the last (or first) wait whose screen contains `text`; ""
  // when none.
  std::string rowWhenShown(const std::string& text, int r, bool last = true) const {
    for (size_t k = 0; k < screensAtWait.size(); ++k) {
      const std::string& screen = screensAtWait[last ? screensAtWait.size() - 1 - k : k];
      if (screen.find(text) == std::string::npos) continue;
      size_t start = 0;
      for (int i = 1; i < r; ++i) start = screen.find('\n', start) + 1;
      return screen.substr(start, screen.find('\n', start) - start);
    }
    return "";
  }

 protected:
  Key waitForKey() override {
    screensAtWait.push_back(screenText());
    return VirtualTerminal::waitForKey();
  }
};

class ProductivityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.firmName = "SMITH & JONES";
    settings.todayDate = "041526";
    settings.fiscalYearStartMonth = 7;
    settings.maxTimekeeperNumber = 3;
    settings.maxCategoryNumber = 2;
    settings.maxTransactionCode = 4;
    settings.printerNormalCodes = "\x1b@";
    settings.printerCompressedCodes = "\x1bM";
    firm.periodLog = {
        .period = "03/26", .timekeeperReportDate = "01/31/26", .categoryReportDate = "01/31/26"};
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const Bytes& bytes) {
    fixture::writeBytes(path(name), bytes);
  }
  void write(const std::string& name, const std::vector<Bytes>& records) {
    write(name, fixture::concat(records));
  }
  Bytes read(const std::string& name) const { return fixture::readBytes(path(name)); }

  // Runs MXPROD with the function `choice` to its return to the menu.
  void runProgram(int choice) {
    settings.menuChoice = choice;
    Shell shell(settings, "/etc/firm.ini", terminal);
    shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
    EXPECT_THROW(StartProgram(shell, productivity::run), ReturnedToMenu);
  }
  // The saved report REPORT07.TXT.
  std::string report() const {
    Bytes b = read("REPORT07.TXT");
    return std::string(b.begin(), b.end());
  }
  std::string row(int r) const { return terminal.rowText(r); }

  fixture::Firm firm;  // tests set its rows, then write() it
  Settings& settings = firm.settings;
  std::filesystem::path dir = firm.dir();
  RecordingTerminal terminal;
};

}  // namespace mx::productivity::testing
