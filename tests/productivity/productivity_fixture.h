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
#include "tests/support/program_harness.h"
#include "tests/support/report_text.h"

namespace mx::productivity::testing {

using fixture::Block;
using fixture::Bytes;
using fixture::Fee;
using fixture::History;
using fixture::linesOf;
using fixture::lineStarting;
using fixture::placed;
using fixture::RecordBuilder;
using fixture::RecordingTerminal;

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
    fixture::RunToMenu(settings, terminal, productivity::run);
  }
  // The saved report REPORT07.TXT.
  std::string report() const {
    Bytes b = read("REPORT07.TXT");
    return std::string(b.begin(), b.end());
  }
  // The saved report with its line ends, form feeds and printer codes made readable.
  std::string readableReport() const {
    return fixture::readablePrinterText(report(), settings.printerNormalCodes,
                                        settings.printerCompressedCodes);
  }
  std::string row(int r) const { return terminal.rowText(r); }

  fixture::Firm firm;  // tests set its rows, then write() it
  Settings& settings = firm.settings;
  std::filesystem::path dir = firm.dir();
  RecordingTerminal terminal;
};

}  // namespace mx::productivity::testing
