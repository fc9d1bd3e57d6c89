// Start-up, client selection and the client summary of MXWRTOFF, on the virtual terminal.
#include <gtest/gtest.h>

#include "writeoff_fixture.h"

namespace mx::writeoff::testing {
namespace {

using Input = VirtualTerminal::Input;

// Amounts are in cents, and a Seven runs fees, expenses, advances, finance charge, then the three
// taxes in the same order. Position 0 is therefore the fees, and fees(5000) means 50.00 of them.
Seven fees(int64_t amount) { return only(0, amount); }

// gtest builds a new object for each test, so every test starts with its own Firm and terminal.
// The data is set in memory first and goes to the files at write(), so a test must finish filling
// in the firm before that call.
class WriteOffScreens : public ::testing::Test {
 protected:
  Firm firm;
  VirtualTerminal terminal;
};

TEST_F(WriteOffScreens, StatementsAwaitingUpdateStopTheProgramUntilOk) {
  firm.periodLog.period = "MM/26";
  firm.write();
  // "XX" is refused and the keys then run out at the repeated question, so the rows below show the
  // second asking.
  terminal.press({"XX", keys::kEnter});
  runUntilKeysRunOut(firm, terminal);
  EXPECT_EQ(terminal.rowText(1),
            line({{0, "You must UPDATE STATEMENTS before writing off CLIENTS."}}));
  // Asked again, the answer field empty.
  EXPECT_EQ(terminal.rowText(3), line({{0, "Enter 'OK' to Return to the System Menu..."}}));

  VirtualTerminal again;
  // Lower case is accepted too. This time run() is used, because the answer must bring the program
  // to its own end.
  again.press({"ok", keys::kEnter});
  run(firm, again);
  // Nothing was opened: not even this terminal's verification file exists.
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvover07.dta")));
}

// The numbers are in hundredths, so 250 is shown as 2.50. BAKER comes before ABLE by number but
// after it by name, which lets the cases tell the two browsing orders apart.
class ClientSelection : public WriteOffScreens {
 protected:
  void SetUp() override {
    firm.clients = {{.number = 100, .name = "BAKER LTD", .re = "RE BAKER"},
                    {.number = 250, .name = "ABLE & CO", .re = "RE ABLE"},
                    // deleted, still in both lists
                    {.number = 300, .name = "CARTER LLP", .re = "RE CARTER", .deleted = true},
                    {.number = 400,
                     .name = "DAVIS AND SONS WITH A NAME LONGER THAN THIRTY-THREE",
                     .re = "RE DAVIS"}};
    firm.write();
  }
};

TEST_F(ClientSelection, ByNumberNameAndBrowsingWithTheirMessages) {
  struct Case {
    const char* what;
    // Pressed from the client prompt on. The rows are read where the keys run out, so the last key
    // decides what is checked.
    std::vector<Input> keys;
    std::string row4, row5;
  };
  const std::string prompt = "CLIENT:";
  // A search by number puts the number at column 13; a search by name leaves the typed text there
  // and shows the number at column 60. Backspace after a match returns to the prompt with the
  // position kept, so three F4 keys go 1.00, 2.50, 4.00, past deleted 3.00. In the last case "b"
  // finds BAKER and F3 steps back to ABLE; by number nothing comes before 1.00, so the name search
  // must have set the order.
  const std::vector<Case> cases = {
      {"number",
       {"1", keys::kEnter},
       line({{0, prompt}, {13, "        1.00"}, {27, "BAKER LTD"}}),
       line({{27, "RE BAKER"}})},
      {"number of a deleted client",
       {"3.00", keys::kEnter},
       line({{0, prompt}, {13, "3.00"}, {27, "NOT ON FILE"}}),
       line({})},
      {"number of no client",
       {"9", keys::kEnter},
       line({{0, prompt}, {13, "9"}, {27, "NOT ON FILE"}}),
       line({})},
      {"name, upper-cased",
       {"able", keys::kEnter},
       line({{0, prompt}, {13, "able"}, {27, "ABLE & CO"}, {60, "        2.50"}}),
       line({{27, "RE ABLE"}})},
      {"name after every name",
       {"ZZ", keys::kEnter},
       line({{0, prompt}, {13, "ZZ"}, {27, "END OF SEARCH"}}),
       line({})},
      {"F4 with none selected starts at the first client",
       {keys::kF4},
       line({{0, prompt}, {13, "        1.00"}, {27, "BAKER LTD"}}),
       line({{27, "RE BAKER"}})},
      {"F4 passes over the deleted client; a long name is cut",
       {keys::kF4, keys::kBackspace, keys::kF4, keys::kBackspace, keys::kF4},
       line({{0, prompt}, {13, "        4.00"}, {27, "DAVIS AND SONS WITH A NAME LONGER"}}),
       line({{27, "RE DAVIS"}})},
      {"F4 at the last client",
       {"4", keys::kEnter, keys::kBackspace, keys::kF4},
       line({{0, prompt}, {13, "        4.00"}, {27, "END OF SEARCH"}}),
       line({})},
      {"F3 in name order from ABLE",
       {"b", keys::kEnter, keys::kBackspace, keys::kF3},
       line({{0, prompt}, {13, "b"}, {27, "ABLE & CO"}, {60, "        2.50"}}),
       line({{27, "RE ABLE"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualTerminal t;
    for (const Input& key : c.keys) t.press({key});
    // Each case gets a new terminal but reads the files written once in SetUp.
    runUntilKeysRunOut(firm, t);
    EXPECT_EQ(t.rowText(4), c.row4);
    EXPECT_EQ(t.rowText(5), c.row5);
  }
}

TEST_F(ClientSelection, ZeroAndBlankAskAgainSilentlyAndEscapeEndsOnEnterOnly) {
  // Zero and then a blank answer each lead back to the prompt. Escape shows "END", and the "x"
  // after it changes nothing, since that field waits for Enter or a back-up.
  terminal.press({"0", keys::kEnter, keys::kEnter, keys::kEscape, "x"});
  runUntilKeysRunOut(firm, terminal);
  EXPECT_EQ(terminal.bellCount(), 0);
  EXPECT_EQ(terminal.rowText(4), line({{0, "CLIENT:"}, {13, "END"}}));

  // Backspace at "END" returns to the prompt; Escape and Enter end the run.
  VirtualTerminal t;
  // The second Backspace is pressed at the path prompt, with client 1.00 selected, so leaving by
  // way of a selected client is covered as well.
  t.press({keys::kEscape, keys::kBackspace, "1", keys::kEnter, keys::kBackspace, keys::kEscape,
           keys::kEnter});
  run(firm, t);
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvover07.dta")));  // empty: deleted
}

// The summary of one client, and the answer offered at the path prompt.
class ClientSummaryScreen : public WriteOffScreens {
 protected:
  // Selects the one client; `more` keys follow.
  void show(std::initializer_list<Input> more = {}) {
    // This replaces the clients, writes the files and runs the program, so a test sets the ledger
    // before calling show() and reads the rows afterwards.
    firm.clients = {{.number = 100, .name = "BAKER LTD", .re = "RE BAKER"}};
    firm.write();
    terminal.press({"1", keys::kEnter});
    for (const Input& key : more) terminal.press({key});
    runUntilKeysRunOut(firm, terminal);
  }
  std::string row(int n) { return terminal.rowText(n); }
};

TEST_F(ClientSummaryScreen, TableOfBilledDueWritableAndUnappliedPayments) {
  // Billed and due are both 999.00, so counting this deleted statement would raise the billed fees
  // from 250.00 to 1249.00.
  Statement deleted = statement(100, 3, fees(99900), fees(99900));
  deleted.status = 'D';
  firm.ledger = {statement(100, 1, {20000, 3000, 4000, 500, 1000, 150, 200},
                           {10000, 3000, -4000, 500, 1000, 0, 200}),
                 payment(100, 'R', 5000, 0),
                 statement(100, 2, {5000, 0, 0, 0, 250, 0, 0}, {5000, 0, 0, 0, 250, 0, 0}, 'P'),
                 payment(100, 'C', 700, 0, 'A'), deleted};
  show();
  EXPECT_EQ(row(7), line({{0, "WRITE OFF ENTIRE BALANCE? (Y/N): Y"}}));
  EXPECT_EQ(row(9), line({{19, "--------------------- T O T A L ---------------------"}}));
  EXPECT_EQ(row(10),
            line({{19, "BILLED"}, {34, "DUE"}, {40, "WRITE OFF"}, {55, "UNAPPLIED PAYMENTS"}}));
  // Billed is 200.00 + 50.00 and due is 100.00 + 50.00. The 50.00 of the 'P' statement counts as
  // due but cannot be written off, which leaves 100.00; the "P" before the due amount marks this.
  EXPECT_EQ(row(11), line({{3, "FEES"},
                           {14, "     250.00"},
                           {25, "P"},
                           {26, "     150.00"},
                           {38, "     100.00"},
                           {50, "       0.00"},
                           {62, "FEE PAYMENTS"}}));
  // A negative due is shown as it stands, but its write-off amount is 0.00 and not -40.00.
  EXPECT_EQ(row(13), line({{3, "ADVANCES"},
                           {14, "      40.00"},
                           {26, "     -40.00"},
                           {38, "       0.00"},
                           {50, "       0.00"},
                           {62, "ADVANCE PAYMENTS"}}));
  // The progress statement's 2.50 of fee tax is held back in the same way: 12.50 due, 10.00 to
  // write off.
  EXPECT_EQ(row(15),
            line({{3, "FEE TAX"}, {14, "      12.50"}, {26, "      12.50"}, {38, "      10.00"}}));
  EXPECT_EQ(row(16),
            line({{3, "EXP TAX"}, {14, "       1.50"}, {26, "       0.00"}, {38, "       0.00"}}));
  EXPECT_EQ(row(18), line({{14, "----------- ----------- -----------"}}));
  // The due total is net of the negative advances, while the write-off total leaves them out:
  // 100.00 + 30.00 + 5.00 + 10.00 + 2.00 = 147.00.
  EXPECT_EQ(row(19),
            line({{3, "TOTALS"}, {14, "     341.00"}, {26, "     159.50"}, {38, "     147.00"}}));
  // The advances are negative as well, yet row 22 has room for one message and the progress fees
  // take it.
  EXPECT_EQ(row(22), line({{0, "THIS CLIENT HAS UNRECONCILED PROGRESS FEES."}}));
}

TEST_F(ClientSummaryScreen, StatusMessagesAndTheOfferedPath) {
  using fixture::Cost;
  using fixture::Fee;
  struct Case {
    const char* what;
    std::vector<fixture::LedgerRow> ledger;
    std::vector<Fee> fees;
    std::vector<Cost> costs;
    // Row 20 is for unbilled work, row 21 for unapplied payments and row 22 for the balance. An
    // empty string expects a blank row.
    std::string row20, row21, row22;
    std::string offered;
  };
  // Negative fees beside 30.00 of expenses bring the warning, but -1.00 alone counts as no
  // balance. Work with hold 'D' raises no message, as the last case shows, so the 'H' entry is
  // what makes the third case unbilled. N is offered there, while a missing balance by itself
  // still offers Y.
  const std::vector<Case> cases = {
      {"negative due",
       {statement(100, 1, {2000, 3000, 0, 0, 0, 0, 0}, {-2000, 3000, 0, 0, 0, 0, 0})},
       {},
       {},
       "",
       "",
       "The Negative Due Amounts WILL NOT be Written Off.",
       "Y"},
      {"no balance",
       {statement(100, 1, fees(5000), fees(0))},
       {},
       {},
       "",
       "",
       "THE CLIENT HAS NO BALANCE TO WRITE OFF.",
       "Y"},
      {"unbilled work and unapplied payments",
       {statement(100, 1, fees(5000), fees(-100)), payment(100, 'F', 3000, 1200)},
       {{.client = 100, .hold = 'D'}, {.client = 100, .hold = 'H'}},
       {{.client = 100, .hold = 'D'}},
       "THIS CLIENT HAS UNBILLED WIP.  THE WIP MUST BE BILLED OR DELETED.",
       "ALL PAYMENTS MUST BE APPLIED OR DELETED BEFORE WRITING OFF THE CLIENT.",
       "THE CLIENT HAS NO BALANCE TO WRITE OFF.",
       "N"},
      {"only billed work",
       {statement(100, 1, fees(5000), fees(5000))},
       {{.client = 100, .hold = 'D'}},
       {{.client = 100, .hold = 'D'}, {.client = 100, .hold = 'D'}},
       "",
       "",
       "",
       "Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Firm f;
    f.clients = {{.number = 100, .name = "BAKER LTD", .re = "RE BAKER"}};
    f.ledger = c.ledger;
    f.fees = c.fees;
    f.costs = c.costs;
    f.write();
    VirtualTerminal t;
    t.press({"1", keys::kEnter});
    runUntilKeysRunOut(f, t);
    EXPECT_EQ(t.rowText(20), line({{0, c.row20}}));
    EXPECT_EQ(t.rowText(21), line({{0, c.row21}}));
    EXPECT_EQ(t.rowText(22), line({{0, c.row22}}));
    EXPECT_EQ(t.rowText(7), line({{0, "WRITE OFF ENTIRE BALANCE? (Y/N): " + c.offered}}));
  }
}

TEST_F(ClientSummaryScreen, ABlockedClientIsAskedThePathAgainAfterItsMessagesBeep) {
  firm.ledger = {statement(100, 1, fees(5000), fees(0))};
  // Enter takes the offered Y. With nothing due the answer is refused, and the program waits at
  // the path prompt again instead of going on to the date.
  show({keys::kEnter});  // the path Y
  EXPECT_EQ(terminal.bellCount(), 1);
  EXPECT_EQ(terminal.rowText(22), line({{0, "THE CLIENT HAS NO BALANCE TO WRITE OFF."}}));
  EXPECT_EQ(terminal.rowColours(22).substr(0, 9), "1-78:15/1");  // the value colour now
  EXPECT_EQ(terminal.rowText(7), line({{0, "WRITE OFF ENTIRE BALANCE? (Y/N): Y"}}));
}

// Where each back-up and refusal of the entire-balance path leads, and whether the write-off
// was made by then (each case stops where the keys run out).
TEST(EntireBalancePath, BackUpAndRefusalPaths) {
  using keys::kBackspace;
  using keys::kEnter;
  struct Case {
    const char* what;
    // 'I' is a client that is already inactive: the status question is skipped and the deletion
    // question comes first after the write-off.
    char frequency;
    std::vector<Input> keys;
    int row;  // the row that shows where the program waits
    std::string shown;
    bool written;
  };
  // The number is offered again without the client's name, which tells the waiting prompt from a
  // selected client.
  const std::string client = "CLIENT:              1.00";
  const std::string date = "WRITE OFF DATE: 06/15/26";
  const std::string inactive = "CHANGE THE CLIENT BILLING STATUS TO INACTIVE? (Y/N):";
  const std::string remove = "DELETE THE CLIENT? (Y/N):";
  // The first Enter takes the path Y, the second the offered date, and "Y" with Enter makes the
  // write-off. Before that, backing up leads to the date or out to the client prompt. Afterwards
  // it goes no further back than the first question that follows the write-off, so the same client
  // cannot be written off twice by backing up.
  const std::vector<Case> cases = {
      {"back-up at the path", 'M', {kBackspace}, 4, client, false},
      {"back-up at the date", 'M', {kEnter, kBackspace}, 4, client, false},
      {"back-up at the confirmation", 'M', {kEnter, kEnter, kBackspace}, 7, date, false},
      {"N at the confirmation", 'M', {kEnter, kEnter, "N", kEnter}, 4, client, false},
      {"back-up at the inactive status",
       'M',
       {kEnter, kEnter, "Y", kEnter, kBackspace},
       9,
       inactive,
       true},
      {"back-up at the deletion",
       'M',
       {kEnter, kEnter, "Y", kEnter, "N", kEnter, kBackspace},
       9,
       inactive,
       true},
      {"back-up at the deletion of an inactive client",
       'I',
       {kEnter, kEnter, "Y", kEnter, kBackspace},
       9,
       remove,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Some cases change the ledger, so each needs files of its own.
    Firm firm;
    firm.clients = {{.number = 100, .name = "BAKER LTD", .frequency = c.frequency}};
    firm.ledger = {statement(100, 1, fees(5000), fees(5000))};
    firm.write();
    // Taken after write() and before the run, so any difference later comes from the program.
    const Bytes ledgerBefore = firm.read("qvledger.dta");
    VirtualTerminal t;
    t.press({"1", kEnter});
    for (const Input& key : c.keys) t.press({key});
    runUntilKeysRunOut(firm, t);
    EXPECT_EQ(t.rowText(c.row), line({{0, c.shown}}));
    EXPECT_EQ(firm.read("qvledger.dta") != ledgerBefore, c.written);
    // Row 4 marks the cases that left the client.
    if (c.row == 4) {
      EXPECT_EQ(t.rowText(7), line({}));  // the summary is gone
    }
  }
}

}  // namespace
}  // namespace mx::writeoff::testing

namespace mx::writeoff::testing {
namespace {

TEST(DamagedData, ALedgerChainOutsideItsFileEndsOnTheErrorScreen) {
  Firm firm;
  firm.clients = {{.number = 100, .name = "BAKER LTD"}};
  firm.ledger = {statement(100, 1, only(0, 100), only(0, 100))};
  firm.write();
  // The patch has to follow write(), which would otherwise store a correct head again. The ledger
  // holds a single statement, so record 99 is far outside it.
  firm.patch("qvclient.dta", 1, 674, mbfDouble(99));  // LedgerHead past the ledger's end
  // The second Enter leaves the error screen and ends the run, so the screen is taken from the
  // recording of the last wait.
  fixture::RecordingTerminal terminal;
  terminal.press({"1", keys::kEnter, keys::kEnter});  // the client, then a key at the error screen
  run(firm, terminal);
  const std::string& screen = terminal.screensAtWait.back();
  EXPECT_NE(screen.find("ERROR # 63  encountered in LINE # 300"), std::string::npos) << screen;
  // The message names the file being read first, then the record and field whose value led outside
  // it, which is where the damage lies.
  EXPECT_NE(screen.find("qvledger.dta: damaged data: qvclient.dta record 1 LedgerHead"),
            std::string::npos)
      << screen;
}

}  // namespace
}  // namespace mx::writeoff::testing
