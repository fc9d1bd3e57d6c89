// The MXCLPROD tests' harness on the shared test firm: the dialog's answers as one structure
// turned into keys, the whole program run on the virtual terminal to its return to the menu, the
// saved report, and lines laid out by hand from the report's column positions.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "clientreports/program.h"
#include "framework/shell.h"
#include "framework/virtual_terminal.h"
#include "tests/support/firm.h"
#include "tests/support/program_harness.h"
#include "tests/support/report_text.h"

namespace mx::clientreports::testing {

using fixture::answer;
using fixture::Client;
using fixture::Cost;
using fixture::Fee;
using fixture::joined;
using fixture::linesOf;
using fixture::Payment;
using fixture::placed;
using fixture::Statement;
using fixture::WriteOff;

// The answers of one report, each typed and followed by Enter; "" keeps the offered default.
// Questions that a report does not ask are left out of the keys.
struct Answers {
  bool ledger = true;             // MenuChoice 2 (ledger mode), else the productivity report
  std::string destination = "S";  // "S": saved to REPORT07.TXT, not displayed
  std::string formFeed = "N";
  std::string pageMode = "";  // destination "D" or "P"
  std::string headings = "";
  std::string wide = "";  // asked in ledger mode with form feed Y
  std::string reportDate = "";
  std::string beginDate = "";  // MMDDYY; empty: no beginning date
  std::string endDate = "";
  std::string role = "";
  std::string beginTimekeeper = "";
  std::string endTimekeeper = "";
  std::string timekeeperOrder = "";
  std::string clientOrder = "";
  std::string beginName = "";  // alphabetical order
  std::string endName = "";
  std::string beginClient = "";
  std::string endClient = "";
  std::string newPage = "";
  std::string frequency = "";  // "1M": choice 1, letter M
  std::string layout = "";     // L or S
  std::string group = "";
  std::string subtotal = "";
  std::string ok = "Y";  // empty: "OK? (Y/N):" is left for the test to answer
};

// The destination and every question up to and including "OK? (Y/N):" answered Y.
inline void answerDialog(VirtualTerminal& terminal, const Answers& a) {
  if (a.destination == "S") {
    answer(terminal, {"S", "", a.formFeed, "N", a.headings});
  } else {
    answer(terminal, {a.destination, a.pageMode});
  }
  if (a.ledger && (a.destination == "P" || (a.destination == "S" && a.formFeed == "Y")))
    answer(terminal, {a.wide});
  answer(terminal, {a.reportDate});
  if (a.beginDate.empty()) {
    answer(terminal, {"N"});
  } else {
    answer(terminal, {"Y", a.beginDate});
  }
  answer(terminal,
         {a.endDate, a.role, a.beginTimekeeper, a.endTimekeeper, a.timekeeperOrder, a.clientOrder});
  if (a.clientOrder == "A") answer(terminal, {a.beginName, a.endName});
  answer(terminal, {a.beginClient, a.endClient});
  if (a.ledger) answer(terminal, {a.newPage});
  if (a.frequency.empty()) {
    answer(terminal, {""});
  } else {
    answer(terminal, {a.frequency.substr(0, 1), a.frequency.substr(1)});
  }
  if (a.ledger) {
    answer(terminal, {a.layout, a.group});
    if (a.group != "Y") answer(terminal, {a.subtotal});
  }
  if (!a.ok.empty()) answer(terminal, {a.ok});
}

class ClientReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    firm.timekeepers = {{.name = "ADAMS", .initials = "AA"},
                        {.name = "BAKER", .initials = "BB"},
                        {.name = "CLARK", .initials = "CC"}};
  }

  // Runs MXCLPROD to its return to the menu.
  void runProgram(bool ledger, const Tuning& tuning = {}) {
    settings.menuChoice = ledger ? 2 : 1;
    fixture::RunToMenu(settings, terminal, [&](Shell& s) { clientreports::run(s, tuning); });
  }

  // One report with these answers, the final pause, and no further report.
  void runReport(const Answers& a, const Tuning& tuning = {}) {
    answerDialog(terminal, a);
    answer(terminal, {"", ""});
    runProgram(a.ledger, tuning);
    EXPECT_EQ(terminal.keysLeft(), 0u) << terminal.screenText();
  }

  std::string report() const { return firm.readText("REPORT07.TXT"); }
  // The printer-ready report with its line ends, form feeds and printer codes made readable.
  std::string readableReport() const {
    return fixture::readablePrinterText(report(), settings.printerNormalCodes,
                                        settings.printerCompressedCodes);
  }
  std::vector<std::string> reportLines() const { return linesOf(report()); }

  fixture::Firm firm;
  Settings& settings = firm.settings;
  fixture::RecordingTerminal terminal;
};

// A statement of fees alone as a ledger row.
inline fixture::LedgerRow statement(int64_t client, const std::string& date, int64_t fees,
                                    int number = 1) {
  return Statement{.client = client, .date = date, .number = number, .feesBilled = fees};
}

// `text` right-aligned so that it ends at column `last`, as a report number of a field from
// `column` of `width` characters.
inline std::pair<int, std::string> at(int column, int width, const std::string& text) {
  return {column + width - static_cast<int>(text.size()), text};
}

}  // namespace mx::clientreports::testing
