// The option dialog of MXCLPROD on the virtual terminal: where each question stands in both
// modes, the answers it refuses, the answers kept for the next report, the ways back to the menu,
// and how a run ends when the user abandons it or the data is damaged.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/clientreports/client_fixture.h"

namespace mx::clientreports::testing {
namespace {

using keys::kEnter;
using keys::kEscape;

class ClientDialog : public ClientReportTest {
 protected:
  void SetUp() override {
    ClientReportTest::SetUp();
    firm.clients = {{.number = 10000, .name = "ABLE"}};
    firm.ledger = {Statement{.client = 10000, .date = "060126", .feesBilled = 1000}};
  }
  // The screen at the first wait whose screen holds `text`.
  std::string screenWith(const std::string& text) const {
    for (const std::string& s : terminal.screensAtWait)
      if (s.find(text) != std::string::npos) return s;
    return "(no screen with " + text + ")";
  }
  static std::string row(const std::string& screen, int r) {
    size_t start = 0;
    for (int i = 1; i < r; ++i) start = screen.find('\n', start) + 1;
    return screen.substr(start, screen.find('\n', start) - start);
  }
  static std::string full(const std::string& text) { return fixture::padded(text, 80); }
};

TEST_F(ClientDialog, EveryQuestionStandsAtItsPlaceInBothModes) {
  firm.write();
  struct Case {
    bool ledger;
    std::string title;
    std::vector<std::pair<int, std::string>> rows;
  } cases[] = {
      {true,
       "< CLIENT LEDGER & BILLING SUMMARY REPORTS >",
       {{5, "PRINT 132 COLUMNS? (Y/N): Y"},
        {12, "BEGIN EACH CLIENT ON A NEW PAGE? (Y/N): N"},
        {14, "LEDGER OR SUMMARY? (L/S): L"},
        {15, placed({{1, "GROUP BY CLIENT? (Y/N): N"}, {41, "SUBTOTAL BY CLIENT? (Y/N): N"}})}}},
      // the productivity report asks neither the width nor the ledger questions
      {false, "< CLIENT PRODUCTIVITY REPORT >", {{5, ""}, {12, ""}, {14, ""}, {15, ""}}},
  };
  for (const Case& c : cases) {
    terminal.screensAtWait.clear();
    runReport({.ledger = c.ledger, .formFeed = "Y"});
    std::string screen = screenWith("OK? (Y/N):");
    EXPECT_NE(row(screen, 1).find(c.title), std::string::npos) << row(screen, 1);
    std::vector<std::pair<int, std::string>> rows = {
        {6, "REPORT DATE:  06/15/26"},
        {7, placed({{1, "BEGINNING DATE? (Y/N): N"}, {41, "ENDING DATE: 06/15/26"}})},
        {8, placed({{1, "BEGINNING PRIMARY ATTORNEY:   1"}, {41, "ENDING PRIMARY ATTORNEY:  20"}})},
        {9, placed({{41, "ATTORNEY ORDER? (Y/N): Y"}})},
        {10, "NUMERICAL OR ALPHABETICAL CLIENT ORDER? (N/A): N"},
        {11, placed({{1, "BEGINNING CLIENT:   0.00"}, {41, "ENDING CLIENT: 999.99"}})},
        {13, "SELECT FREQ (1-SPECIFIC,2-ALL BUT SPECIFIC,3-ALL): 3"},
        {18, "OK? (Y/N):"},
    };
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    for (const auto& [r, text] : rows) EXPECT_EQ(row(screen, r), full(text)) << r << c.ledger;
  }
}

TEST_F(ClientDialog, BackUpFromOkReturnsToTheLastQuestionAsked) {
  firm.write();
  struct Case {
    Answers answers;
    int row, column;  // where the answer of the question backed into is edited
  } cases[] = {
      {{}, 15, 68},                 // subtotal by client
      {{.group = "Y"}, 15, 25},     // group by client: subtotal was not asked
      {{.ledger = false}, 13, 52},  // productivity: the frequency selection
  };
  std::vector<std::pair<int, int>> cursors;
  terminal.onWait = [&] { cursors.emplace_back(terminal.row(), terminal.column()); };
  for (Case& c : cases) {
    c.answers.ok = "";
    answerDialog(terminal, c.answers);
    terminal.press(keys::kBackspace);
    answer(terminal, {"", "Y", "", ""});  // keep the answer, OK, the pause, no other
    terminal.screensAtWait.clear();
    cursors.clear();
    runProgram(c.answers.ledger);
    EXPECT_EQ(terminal.keysLeft(), 0u);
    size_t ok = 0;
    while (ok < terminal.screensAtWait.size() &&
           row(terminal.screensAtWait[ok], 18) != full("OK? (Y/N):"))
      ++ok;
    ASSERT_LT(ok + 1, cursors.size());
    EXPECT_EQ(cursors[ok + 1], std::make_pair(c.row, c.column)) << c.row << "/" << c.column;
  }
}

TEST_F(ClientDialog, RefusedAnswersAreAskedAgain) {
  firm.write();
  answer(terminal, {"S", "", "N", "N", "", ""});
  // 12/31/69 is in 2069: an ending date of 01/01/70 lies before it and is refused
  answer(terminal, {"Y", "123169", "010170", "123169"});
  answer(terminal, {"", "", "", "", "A"});
  // an ending name below the beginning name is refused; the beginning name became its default
  answer(terminal, {"SMITH", "ADAMS", ""});
  answer(terminal, {"", "", "", "", "", "", "", "Y", "", ""});
  runProgram(true);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(terminal.bellCount(), 2);
  std::string screen = screenWith("OK? (Y/N):");
  EXPECT_EQ(row(screen, 7),
            full(placed({{1, "BEGINNING DATE: 12/31/69"}, {41, "ENDING DATE: 12/31/69"}})));
  EXPECT_EQ(row(screen, 10),
            full(placed({{1, "BEGINNING NAME: SMITH"}, {41, "ENDING NAME: SMITH"}})));
}

TEST_F(ClientDialog, AnswersStayAsDefaultsAfterNoAtOkAndForTheNextReport) {
  firm.write();
  answerDialog(terminal, {.layout = "S", .ok = "N"});  // N: the questions again from the start
  answerDialog(terminal, {});                          // every answer kept: the billing summary
  answer(terminal, {"", "Y"});                         // the final pause; print another
  answerDialog(terminal, {});
  answer(terminal, {"", ""});
  runProgram(true);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_NE(report().find("MIRVALEX CLIENT BILLING SUMMARY REPORT"), std::string::npos);
  int oks = 0, another = 0;
  for (const std::string& screen : terminal.screensAtWait) {
    if (row(screen, 18) == full("OK? (Y/N):")) {
      ++oks;
      EXPECT_EQ(row(screen, 14), full("LEDGER OR SUMMARY? (L/S): S"));
    }
    if (row(screen, 18) == full("PRINT ANOTHER MIRVALEX CLIENT BILLING SUMMARY REPORT? (Y/N): N"))
      ++another;
  }
  EXPECT_EQ(oks, 3);
  EXPECT_EQ(another, 2);
}

TEST_F(ClientDialog, EscapeAtTheFirstQuestionOrAtOkReturnsToTheMenu) {
  firm.write();
  for (bool atOk : {false, true}) {
    if (atOk) answerDialog(terminal, {.ok = ""});
    terminal.press(kEscape);
    runProgram(true);
    EXPECT_EQ(terminal.keysLeft(), 0u);
    // nothing written (the destination dialog's test of the path leaves an empty file)
    EXPECT_EQ(report(), "") << atOk;
  }
}

TEST_F(ClientDialog, EscapeAtAPageStopEndsTheRunWithoutTotals) {
  firm.ledger.clear();
  for (int k = 1; k <= 30; ++k) firm.ledger.push_back(statement(10000, "060126", 100, k));
  firm.write();
  // On the screen, single pages: a key before the first page, Escape before the second.
  answerDialog(terminal, {.destination = "D", .pageMode = "S"});
  terminal.press({kEnter, kEscape, kEnter});  // the pages; then "PRINT ANOTHER": N
  runProgram(true);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  for (const std::string& screen : terminal.screensAtWait) {
    EXPECT_EQ(screen.find("\nSUBTOTAL  "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\nTOTAL  "), std::string::npos) << screen;
  }
  EXPECT_NE(screenWith("06/01/26").find("PAGE: 1"), std::string::npos);
  EXPECT_NE(screenWith("PRINT ANOTHER").find("PRINT ANOTHER MIRVALEX CLIENT LEDGER REPORT?"),
            std::string::npos);
}

TEST_F(ClientDialog, DamagedChainsEndOnTheErrorScreenNamingTheFile) {
  firm.ledger.push_back(statement(10000, "060226", 1000, 2));
  struct Case {
    std::string file;
    int64_t record;
    size_t offset;
    int64_t value;
    std::string says;
  } cases[] = {
      {"qvledger.dta", 3, 210, 2, "loops"},  // the second record's NextEntry back to the first
      {"qvclient.dta", 1, 674, 99, "qvledger.dta"},  // a LedgerHead past the end of the ledger
  };
  for (const Case& c : cases) {
    firm.write();
    firm.patch(c.file, c.record, c.offset, fixture::mbfDouble(c.value));
    terminal.screensAtWait.clear();
    answerDialog(terminal, {});
    terminal.press(kEnter);  // leaves the error screen
    runProgram(true);
    EXPECT_EQ(terminal.keysLeft(), 0u);
    std::string screen = terminal.screensAtWait.back();
    EXPECT_NE(screen.find("ERROR # 63  encountered in LINE # 450 "), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.says), std::string::npos) << screen;
  }
}

// The pass file of the later timekeeper passes and the sort work file belong to the run: when
// damaged data ends it on the error screen, they go with it instead of staying in the data folder.
TEST_F(ClientDialog, WorkFilesGoWhenDamagedDataEndsTheRun) {
  firm.clients.push_back({.number = 20000, .name = "BAKER", .primary = 2});
  firm.ledger.push_back(statement(20000, "060226", 2000, 2));
  for (bool ledger : {true, false}) {
    firm.write();
    firm.patch("qvclient.dta", 2, 674, fixture::mbfDouble(99));  // BAKER's LedgerHead past the end
    terminal.screensAtWait.clear();
    answerDialog(terminal, {.ledger = ledger});
    terminal.press(kEnter);  // leaves the error screen
    runProgram(ledger);
    EXPECT_NE(terminal.screensAtWait.back().find("ERROR # 63"), std::string::npos)
        << terminal.screensAtWait.back();
    EXPECT_FALSE(std::filesystem::exists(firm.path("qvord07.key"))) << ledger;
    EXPECT_FALSE(std::filesystem::exists(firm.path("qvsort07.dta"))) << ledger;
  }
}

}  // namespace
}  // namespace mx::clientreports::testing
