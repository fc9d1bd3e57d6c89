// The statement path of MXWRTOFF: the amounts screen (finding and browsing statements, the amount
// checks and totals), the description screen (the transaction code, the standard description,
// the description lines and embedding), and the statement commit checked byte for byte.
#include <gtest/gtest.h>

#include "writeoff_fixture.h"

namespace mx::writeoff::testing {
namespace {

using fixture::Code;
using fixture::Fee;
using Input = VirtualTerminal::Input;

constexpr size_t kLedger = 234, kMaster = 710, kFee = 74, kDescription = 58;

// Client 1.00 (record 2) with statements 1 (record 3) and 2 (record 5) around a payment.
class StatementPath : public ::testing::Test {
 protected:
  void SetUp() override {
    firm.clients = {{.number = 500, .name = "OTHER CLIENT", .re = "RE OTHER"},
                    {.number = 100, .name = "BAKER LTD", .re = "RE BAKER", .category = 2}};
    firm.ledger = {
        statement(500, 1, only(0, 900), only(0, 900)),
        statement(100, 1, {10000, 3000, 0, 0, 500, 0, 0}, {10000, 3000, 0, 0, 500, 0, 0}),
        payment(100, 'R', 500, 0), statement(100, 2, only(1, 4000), only(1, 4000))};
    firm.codes = {{.number = 2, .type = '1', .abbreviation = "FEE", .description = {"FEES"}},
                  {.number = 3,
                   .type = '4',
                   .abbreviation = "WO",
                   .description = {"WRITTEN OFF AS UNCOLLECTIBLE"}},
                  {.number = 5, .type = '1', .description = {"COSTS"}},
                  {.number = 6,
                   .type = '4',
                   .abbreviation = "BAL",
                   .description = {"BALANCE WRITTEN OFF PER", "AGREEMENT OF"},
                   .fillIns = {48, 13}}};
  }
  // Client 1.00, the statement path, the write-off date offered.
  void toStatementNumber() { answer(terminal, {"1", "N", ""}); }
  void endKeepingTheList() {
    terminal.press({keys::kEscape, keys::kEnter});  // END at the client prompt
    terminal.press({keys::kEscape});                // the list's destination: not printed
    answer(terminal, {"N"});                        // keep the verification file
  }
  std::string row(int r) const { return terminal.rowText(r); }

  Firm firm;
  VirtualTerminal terminal;
};

TEST_F(StatementPath, TheCommitWritesEveryRecordByteForByte) {
  firm.fees = {{.client = 100, .hold = 'D', .description = {"OLD WORK"}}};
  firm.allocations = {{.client = 100, .code = "001", .amountA = 6000},
                      {.client = 100, .code = "002", .amountA = 4000},
                      {.client = 100, .code = "CE", .amountA = 3000},
                      {.client = 100, .code = "FT", .amountA = 500}};
  firm.write();
  const Bytes ledgerBefore = firm.read("qvledger.dta"), masterBefore = firm.read("qvclient.dta");
  const Bytes feeBefore = firm.read("qvfee.dta"), linesBefore = firm.read("qvfdesc1.dta");
  const Bytes keyBefore = firm.read("qvclient.key");

  toStatementNumber();
  answer(terminal, {"", "33.33", "", "2.5", ""});  // statement 1; fees, expenses, fee tax; OK
  // Code 3 is offered (the lowest description-only code); its one line has no fill-in place,
  // so the cursor goes to the second line.
  answer(terminal, {"", "PER PARTNER", "", ""});
  endKeepingTheList();
  run(firm, terminal);

  // The statement: every due rounded (100.00 - 33.33 = 66.67), the fee tax a single; then one
  // entry per category written off, with the statement's number, linked from the old tail.
  Image ledger{ledgerBefore, kLedger};
  ledger.text(1, 0, count8(7));
  ledger.at(3, 57, mbfDouble(6667)).at(3, 97, mbfDouble(0)).at(3, 173, mbfSingle(250));
  ledger.at(5, 210, mbfDouble(6));
  ledger.append(writeOffEntry(100, "061526", "F ", 1, 3333, 7, 5));
  ledger.append(writeOffEntry(100, "061526", "E ", 1, 3000, 8, 6));
  ledger.append(writeOffEntry(100, "061526", "FT", 1, 250, 0, 7));
  EXPECT_EQ(firm.read("qvledger.dta"), ledger.bytes);

  // The description lines, the last first: record 2 "PER PARTNER", record 3 the first line
  // pointing to it.
  Image lines{linesBefore, kDescription};
  lines.append(RecordBuilder(kDescription).text(0, "PER PARTNER").dbl(50, 0).bytes());
  lines.append(
      RecordBuilder(kDescription).text(0, "WRITTEN OFF AS UNCOLLECTIBLE").dbl(50, 2).bytes());
  EXPECT_EQ(firm.read("qvfdesc1.dta"), lines.bytes);

  // The description-only fee entry at record 2, linked from the client's last entry.
  RecordBuilder entry(kFee);
  entry.dbl(0, 100).text(8, "001").text(11, "010170").text(17, "0").text(18, "0");
  entry.text(19, "003").text(22, "4").dbl(23, 0).dbl(31, 0).text(39, "P").text(40, "0");
  entry.dbl(41, 0).text(49, "002").dbl(52, 0).dbl(60, 3).sgl(68, 2).text(72, " ").text(73, "B");
  Image fee{feeBefore, kFee};
  fee.at(1, 52, mbfDouble(2)).append(entry.bytes());
  EXPECT_EQ(firm.read("qvfee.dta"), fee.bytes);

  Image master{masterBefore, kMaster};
  master.at(2, 682, mbfDouble(8)).at(2, 624, mbfDouble(2)).text(2, 648, "    2");
  EXPECT_EQ(firm.read("qvclient.dta"), master.bytes);
  Image key{keyBefore, 256};
  key.text(1, 16, count8(2)).text(1, 24, count8(3));
  EXPECT_EQ(firm.read("qvclient.key"), key.bytes);

  // The verification record names the statement.
  RecordBuilder record(74, 0);
  record.dbl(0, 2).text(8, "061526").dbl(14, 3333).dbl(22, 3000).dbl(30, 0).dbl(38, 0);
  record.dbl(46, 250).dbl(54, 0).dbl(62, 0).text(70, "0001");
  EXPECT_EQ(field(firm, "qvover07.dta", 2, 0, 74), record.bytes());

  // Fees 33.33 over open amounts 60.00 and 40.00: 20.00 and 13.33, with their history; the
  // expenses and fee tax to their records.
  auto writtenOff = [&](size_t row) {
    return field(firm, "qvpymt.dta", allocationRecord(row), 99, 8);
  };
  EXPECT_EQ(writtenOff(0), mbfDouble(2000));
  EXPECT_EQ(writtenOff(1), mbfDouble(1333));
  EXPECT_EQ(writtenOff(2), mbfDouble(3000));
  EXPECT_EQ(writtenOff(3), mbfDouble(250));
  EXPECT_EQ(field(firm, "qvemplpr.dta", 2, 268, 8), mbfDouble(1333));
  EXPECT_EQ(field(firm, "qvcatpr.dta", 2, 268, 8), mbfDouble(3333));
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvjrnl07.dta")));
  expectConsistent(firm);
}

TEST_F(StatementPath, ANegativeDueStaysWhenTheRestIsWrittenOffInFull) {
  firm.ledger = {statement(100, 4, {1000, 3000, 0, 0, 0, 0, 0}, {-2000, 3000, 0, 0, 0, 0, 0})};
  firm.write();
  toStatementNumber();
  // The fees (due below 1 cent) are passed over: the entry starts at the expenses.
  answer(terminal, {"4", "", "", "", "", ""});
  endKeepingTheList();
  run(firm, terminal);
  Bytes ledger = firm.read("qvledger.dta");
  ASSERT_EQ(ledger.size(), 3 * kLedger);
  EXPECT_EQ(slice(ledger, kLedger, 2, 57, 8), mbfDouble(-2000));
  EXPECT_EQ(slice(ledger, kLedger, 2, 97, 8), mbfDouble(0));
  EXPECT_EQ(slice(ledger, kLedger, 3, 0, kLedger),
            writeOffEntry(100, "061526", "E ", 4, 3000, 0, 2));
  expectConsistent(firm);
}

TEST_F(StatementPath, DescriptionRecordsFollowTheLines) {
  struct Case {
    const char* what;
    std::vector<Input> keys;  // from the description screen's code to its "OK? (Y/N):"
    std::vector<std::string> stored;
  };
  const std::string code3 = "WRITTEN OFF AS UNCOLLECTIBLE";
  const std::vector<Case> cases = {
      {"one line, the code's own", {keys::kEnter, keys::kEnter}, {}},
      // Back up from the second line into the first, type over it; Enter on the empty second
      // line ends the description.
      {"Enter on an empty second line",
       {keys::kEnter, keys::kBackspace, "SETTLED", keys::kEnter, keys::kEnter},
       {"SETTLED"}},
      {"two identical lines", {keys::kEnter, code3, keys::kEnter, keys::kEnter}, {code3, code3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Firm f;
    f.clients = firm.clients;
    f.ledger = firm.ledger;
    f.codes = firm.codes;
    f.write();
    VirtualTerminal t;
    answer(t, {"1", "N", "", "", "", "", "", ""});  // statement 1 as offered, OK
    for (const Input& k : c.keys) t.press({k});
    answer(t, {""});  // OK
    t.press({keys::kEscape, keys::kEnter, keys::kEscape});
    answer(t, {"N"});
    run(f, t);
    Bytes lines = f.read("qvfdesc1.dta");
    ASSERT_EQ(lines.size(), c.stored.size() * kDescription);
    for (size_t k = 0; k < c.stored.size(); ++k) {
      // Written from the last line back: line k + 1 is record n - k.
      int64_t n = int64_t(c.stored.size() - k);
      EXPECT_EQ(slice(lines, kDescription, n, 0, 50),
                RecordBuilder(50).text(0, c.stored[k]).bytes());
      EXPECT_EQ(slice(lines, kDescription, n, 50, 8),
                mbfDouble(k + 1 < c.stored.size() ? n - 1 : 0));
    }
    EXPECT_EQ(field(f, "qvfee.dta", 1, 60, 8), mbfDouble(int64_t(c.stored.size())));
    EXPECT_EQ(field(f, "qvclient.key", 1, 24, 8), asBytes(count8(int64_t(c.stored.size()))));
    expectConsistent(f);
  }
}

TEST_F(StatementPath, AStatementWrittenOffElsewhereMeanwhileIsShownAgainAsItStands) {
  firm.write();
  const Bytes masterBefore = firm.read("qvclient.dta"), feeBefore = firm.read("qvfee.dta");
  fixture::RecordingTerminal t;
  bool patched = false;
  t.onWait = [&] {
    // At the description screen's "OK? (Y/N):", another terminal leaves 10.00 of the fees due.
    if (!patched && t.rowText(22).rfind("OK? (Y/N):", 0) == 0) {
      firm.patch("qvledger.dta", 3, 57, mbfDouble(1000));
      patched = true;
    }
  };
  answer(t, {"1", "N", "", "", "", "", "", "", "", "", ""});  // all of statement 1, code 3, OK
  runUntilKeysRunOut(firm, t);
  ASSERT_TRUE(patched);
  EXPECT_EQ(t.rowText(21), line({{0, "THE WRITE OFF CANNOT EXCEED THE DUE AMOUNT."}}));
  EXPECT_EQ(t.rowText(11), line({{8, "FEES:"},
                                 {19, "     100.00"},
                                 {32, "      10.00"},
                                 {45, "      10.00"},
                                 {58, "       0.00"}}));
  EXPECT_EQ(t.row(), 11);
  // Nothing was written: no entry, no fee entry, no verification record.
  EXPECT_EQ(firm.read("qvledger.dta").size(), 5 * kLedger);
  EXPECT_EQ(firm.read("qvclient.dta"), masterBefore);
  EXPECT_EQ(firm.read("qvfee.dta"), feeBefore);
  EXPECT_LT(firm.read("qvover07.dta").size(), 2 * 74u);
}

// A FeeTail that is not the end of the client's own fee chain: the description-only fee entry
// linked after it would cut entries out of the chain, be left out of it, or join another
// client's chain. The write-off stops on the error screen naming the field, and every file is as
// it was.
TEST_F(StatementPath, ADamagedFeeTailStopsTheWriteOffBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    int64_t tail;
  };
  // Fee entries: 1 the other client's, 2 and 3 BAKER's (its chain 2 -> 3).
  const Case cases[] = {
      {"inside the chain", 2}, {"0 while the chain has entries", 0}, {"another client's entry", 1}};
  // The files a statement write-off writes.
  const char* const kWritten[] = {"qvledger.dta", "qvclient.dta", "qvclient.key",
                                  "qvfee.dta",    "qvfdesc1.dta", "qvpymt.dta"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    firm.fees = {{.client = 500}, {.client = 100}, {.client = 100}};
    firm.write();
    firm.patch("qvclient.dta", 2, 624, mbfDouble(c.tail));
    std::vector<Bytes> before;
    for (const char* file : kWritten) before.push_back(firm.read(file));
    fixture::RecordingTerminal t;
    // All of statement 1, code 3, OK; a key at the error screen.
    answer(t, {"1", "N", "", "", "", "", "", "", "", "", "", ""});
    run(firm, t);
    const std::string& screen = t.screensAtWait.back();
    EXPECT_NE(screen.find("FeeTail"), std::string::npos) << screen;
    for (size_t k = 0; k < std::size(kWritten); ++k) {
      EXPECT_EQ(firm.read(kWritten[k]), before[k]) << kWritten[k];
    }
  }
}

TEST_F(StatementPath, FindingAndBrowsingStatements) {
  firm.write();
  struct Case {
    const char* what;
    std::vector<Input> keys;  // at the statement number
    std::string number, message;
    std::string feesRow;  // "" when no statement is shown
  };
  const std::string statement1 = line({{8, "FEES:"},
                                       {19, "     100.00"},
                                       {32, "     100.00"},
                                       {45, "     100.00"},
                                       {58, "       0.00"}});
  const std::string statement2 = line({{8, "FEES:"},
                                       {19, "       0.00"},
                                       {32, "       0.00"},
                                       {45, "       0.00"},
                                       {58, "       0.00"}});
  const std::vector<Case> cases = {
      // Right after selection the remembered position is the client's first ledger record.
      {"F3 at once", {keys::kF3}, "0001", "END OF SEARCH", ""},
      {"F4 at once: the statement after the first record, past the payment",
       {keys::kF4},
       "0002",
       "",
       statement2},
      {"F4 at the last statement", {keys::kF4, keys::kF4}, "0002", "END OF SEARCH", statement2},
      {"F4 then F3 back to the first", {keys::kF4, keys::kF3}, "0001", "", statement1},
      {"a number that matches none", {"7", keys::kEnter}, "0001", "NOT ON FILE  ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualTerminal t;
    answer(t, {"1", "N", ""});
    for (const Input& k : c.keys) t.press({k});
    runUntilKeysRunOut(firm, t);
    // The number asked again, the message after it with a beep.
    EXPECT_EQ(t.rowText(7), line({{0, "WRITE OFF DATE: 06/15/26"},
                                  {27, "STATEMENT TO WRITE OFF: " + c.number},
                                  {58, c.message}}));
    EXPECT_EQ(t.bellCount(), c.message.empty() ? 0 : 1);
    EXPECT_EQ(t.rowText(11), c.feesRow.empty() ? line({{8, "FEES:"}}) : c.feesRow);
    EXPECT_EQ(t.rowText(23), line({{25, "F3 - Back up, F4 - Advance"}}));
  }
}

TEST_F(StatementPath, AnEntireBalanceWriteOffLeavesTheNextStatementPathAtTheFirstNumber) {
  firm.write();
  VirtualTerminal t;
  answer(t, {"1", "N", "", "2", "", ""});   // statement 2 of client 1.00, its expenses; OK
  answer(t, {"", "", ""});                  // code 3, the blank second line, OK
  answer(t, {"5", "", "", "Y", "N", "N"});  // client 5.00 written off in full
  answer(t, {"1", "N", ""});                // client 1.00 again: the statement number
  runUntilKeysRunOut(firm, t);
  EXPECT_EQ(t.rowText(7),
            line({{0, "WRITE OFF DATE: 06/15/26"}, {27, "STATEMENT TO WRITE OFF: 0001"}}));
}

TEST_F(StatementPath, AmountsAreCheckedAndTotalled) {
  firm.write();
  fixture::RecordingTerminal t;
  answer(t, {"1", "N", "", ""});           // statement 1
  answer(t, {"100.01", "100", "10", ""});  // fees refused, then accepted; expenses; fee tax
  answer(t, {""});                         // OK: the description screen
  t.press({keys::kBackspace});             // back from the code: the amounts as entered
  runUntilKeysRunOut(firm, t);
  EXPECT_EQ(t.rowWhenShown("CANNOT EXCEED", 21, false),
            line({{0, "THE WRITE OFF CANNOT EXCEED THE DUE AMOUNT."}}));
  EXPECT_EQ(t.rowWhenShown("CANNOT EXCEED", 11, false), line({{8, "FEES:"},
                                                              {19, "     100.00"},
                                                              {32, "     100.00"},
                                                              {45, "     100.01"},
                                                              {58, "       0.00"}}));
  EXPECT_EQ(t.bellCount(), 1);
  // The amounts screen again, editing at the first category.
  EXPECT_EQ(t.rowText(11), line({{8, "FEES:"},
                                 {19, "     100.00"},
                                 {32, "     100.00"},
                                 {45, "     100.00"},
                                 {58, "       0.00"}}));
  EXPECT_EQ(t.rowText(12), line({{8, "EXPENSES:"},
                                 {19, "      30.00"},
                                 {32, "      30.00"},
                                 {45, "      10.00"},
                                 {58, "      20.00"}}));
  EXPECT_EQ(t.rowText(18), line({{19, std::string(11, '-')},
                                 {32, std::string(11, '-')},
                                 {45, std::string(11, '-')},
                                 {58, std::string(11, '-')}}));
  EXPECT_EQ(t.rowText(19), line({{8, "TOTALS:"},
                                 {19, "     135.00"},
                                 {32, "     135.00"},
                                 {45, "     115.00"},
                                 {58, "      20.00"}}));
  EXPECT_EQ(t.rowText(21), line({}));
  EXPECT_EQ(t.rowText(22), line({{0, "WARNING: All Adjustments will be made IMMEDIATELY."}}));
  EXPECT_EQ(t.row(), 11);
  EXPECT_EQ(t.column(), 46);
}

TEST_F(StatementPath, AProgressStatementRefusesItsFeesAndFeeTax) {
  firm.ledger = {
      statement(100, 3, {5000, 1000, 0, 0, 250, 0, 0}, {5000, 1000, 0, 0, 250, 0, 0}, 'P')};
  firm.write();
  fixture::RecordingTerminal t;
  answer(t, {"1", "N", "", "3", "5", "0", "", "1"});  // fees 5 refused, 0 taken; fee tax 1
  runUntilKeysRunOut(firm, t);
  EXPECT_EQ(t.rowWhenShown("PROGRESS FEES", 21),
            line({{0, "PROGRESS FEES CANNOT BE WRITTEN OFF."}}));
  EXPECT_EQ(t.rowText(21), line({{0, "PROGRESS FEE TAX CANNOT BE WRITTEN OFF."}}));
  // Both start at 0 and carry the "P" before their due amount.
  EXPECT_EQ(t.rowText(11), line({{8, "FEES:"},
                                 {19, "      50.00"},
                                 {30, "P"},
                                 {32, "      50.00"},
                                 {45, "       0.00"},
                                 {58, "      50.00"}}));
  EXPECT_EQ(t.rowText(15), line({{8, "FEE TAX:"},
                                 {19, "       2.50"},
                                 {30, "P"},
                                 {32, "       2.50"},
                                 {45, "       1.00"},
                                 {58, "       2.50"}}));
}

TEST_F(StatementPath, NothingToWriteOffWhenEveryDueIsBelowOneCent) {
  firm.ledger = {statement(100, 1, {1000, 500, 0, 0, 0, 0, 0}, {0, -500, 0, 0, 0, 0, 0})};
  firm.write();
  answer(terminal, {"1", "N", "", "", "Y"});  // straight to "OK? (Y/N):"
  runUntilKeysRunOut(firm, terminal);
  EXPECT_EQ(terminal.rowText(21),
            line({{0, "OK? (Y/N):"}, {11, "Y"}, {15, "THERE IS NOTHING SELECTED TO WRITE OFF."}}));
  EXPECT_EQ(terminal.bellCount(), 1);
  EXPECT_EQ(terminal.row(), 21);
}

TEST_F(StatementPath, TheTransactionCodeField) {
  firm.write();
  struct Case {
    const char* what;
    std::vector<Input> keys;  // at the code field; "X" typed where the cursor lands
    std::string row9;
    std::string row10, row11;  // the first two description lines; "" for dots
  };
  auto codeRow = [](const std::string& code, const std::string& abbreviation,
                    const std::string& message) {
    return line({{0, "TRANS CODE:"}, {13, code}, {19, abbreviation}, {25, message}});
  };
  const std::string dots = std::string(50, '.');
  const std::string onlyFour = "ONLY TYPE 4 (DESC ONLY) TRANSACTIONS ARE ALLOWED.";
  const std::vector<Case> cases = {
      {"a code of another type", {"2", keys::kEnter}, codeRow("2", "", onlyFour), dots, dots},
      {"a code not in use", {"4", keys::kEnter}, codeRow("4", "", "** NOT ON FILE **"), dots, dots},
      {"above the highest code",
       {"51", keys::kEnter},
       codeRow("51", "", "** NOT ON FILE **"),
       dots,
       dots},
      {"an unknown abbreviation",
       {"zz", keys::kEnter},
       codeRow("zz", "", "** NOT ON FILE **"),
       dots,
       dots},
      // Its line has no fill-in place: typing goes on at the start of the next line.
      {"an abbreviation, in lower case",
       {"wo", keys::kEnter, "X"},
       codeRow("  3", "WO", ""),
       "WRITTEN OFF AS UNCOLLECTIBLE",
       "X" + dots.substr(1)},
      // F4 steps over 4 (not in use) and 5 (another type); code 6's last line expects its
      // text after column 13.
      {"F4 to the next description-only code",
       {keys::kF4, "X"},
       codeRow("  6", "", ""),
       "BALANCE WRITTEN OFF PER",
       "AGREEMENT OF X"},
      {"F3 below the lowest", {keys::kF3}, codeRow("  0", "", "** NOT ON FILE **"), dots, dots},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualTerminal t;
    answer(t, {"1", "N", "", "", "", "", "", ""});  // statement 1 as offered, OK
    for (const Input& k : c.keys) t.press({k});
    runUntilKeysRunOut(firm, t);
    EXPECT_EQ(t.rowText(9), c.row9);
    EXPECT_EQ(t.rowText(10), line({{0, "DESCRIPTION:"}, {13, c.row10}}));
    EXPECT_EQ(t.rowText(11), line({{13, c.row11}}));
    EXPECT_EQ(
        t.bellCount(),
        c.row9.find("**") != std::string::npos || c.row9.find("ONLY") != std::string::npos ? 1 : 0);
  }
}

TEST_F(StatementPath, EmbeddingACodeAtTheCursor) {
  firm.write();
  const std::string prefix = "AS DISCUSSED WITH THE CLIENT, SEE THE ";
  ASSERT_EQ(prefix.size(), 38u);
  fixture::RecordingTerminal t;
  answer(t, {"1", "N", "", "", "", "", "", "", ""});  // statement 1, OK, code 3
  t.press({prefix, keys::kF2, "99", keys::kEnter});   // not on file, asked again
  t.press({"bal", keys::kEnter, "MAY 1"});
  runUntilKeysRunOut(firm, t);
  EXPECT_EQ(t.rowWhenShown("** NOT ON FILE", 22, false),
            line({{0, "ENTER TRANS CODE: 99"}, {25, "** NOT ON FILE **"}}));
  // "WRITTEN " would reach the line's last character: it starts the next line, and editing
  // goes on after the inserted text.
  EXPECT_EQ(t.rowText(11), line({{13, prefix + "BALANCE"}}));
  EXPECT_EQ(t.rowText(12), line({{13, "WRITTEN OFF PER AGREEMENT OF MAY 1"}}));
  EXPECT_EQ(t.rowText(22), line({}));
  EXPECT_EQ(t.bellCount(), 1);

  // At the last line the insertion stops where the next word would not fit.
  VirtualTerminal last;
  answer(last, {"1", "N", "", "", "", "", "", "", ""});
  for (int k = 0; k < 10; ++k) last.press(keys::kF4);  // lines 2 to 11 skipped
  last.press({std::string(40, 'Z') + " ", keys::kF2, "6", keys::kEnter});
  runUntilKeysRunOut(firm, last);
  EXPECT_EQ(last.rowText(21), line({{13, std::string(40, 'Z') + " BALANCE"}}));
}

}  // namespace
}  // namespace mx::writeoff::testing
