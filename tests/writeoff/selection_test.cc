// Start-up, client selection and the client summary of MXWRTOFF, on the virtual terminal.
#include <gtest/gtest.h>

#include "writeoff_fixture.h"

namespace mx::writeoff::testing {
namespace {

using Input = VirtualTerminal::Input;

Seven fees(int64_t amount) { return {amount, 0, 0, 0, 0, 0, 0}; }

class WriteOffScreens : public ::testing::Test {
 protected:
  WriteOffFirm firm;
  VirtualTerminal terminal;
};

TEST_F(WriteOffScreens, StatementsAwaitingUpdateStopTheProgramUntilOk) {
  firm.periodLog = "MM/26";
  firm.write();
  terminal.press({"XX", keys::kEnter});
  firm.runUntilKeysRunOut(terminal);
  EXPECT_EQ(terminal.rowText(1),
            line({{0, "You must UPDATE STATEMENTS before writing off CLIENTS."}}));
  // Asked again, the answer field empty.
  EXPECT_EQ(terminal.rowText(3), line({{0, "Enter 'OK' to Return to the System Menu..."}}));

  VirtualTerminal again;
  again.press({"ok", keys::kEnter});
  firm.run(again);
  // Nothing was opened: not even this terminal's verification file exists.
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvover07.dta")));
}

class ClientSelection : public WriteOffScreens {
 protected:
  void SetUp() override {
    ClientRow baker{100, "BAKER LTD", "RE BAKER"};
    ClientRow able{250, "ABLE & CO", "RE ABLE"};
    ClientRow carter{300, "CARTER LLP", "RE CARTER"};
    carter.primary = 0;  // deleted, still in both lists
    ClientRow davis{400, "DAVIS AND SONS WITH A NAME LONGER THAN THIRTY-THREE", "RE DAVIS"};
    firm.clients = {baker, able, carter, davis};
    firm.write();
  }
};

TEST_F(ClientSelection, ByNumberNameAndBrowsingWithTheirMessages) {
  struct Case {
    const char* what;
    std::vector<Input> keys;
    std::string row4, row5;
  };
  const std::string prompt = "CLIENT:";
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
    firm.runUntilKeysRunOut(t);
    EXPECT_EQ(t.rowText(4), c.row4);
    EXPECT_EQ(t.rowText(5), c.row5);
  }
}

TEST_F(ClientSelection, ZeroAndBlankAskAgainSilentlyAndEscapeEndsOnEnterOnly) {
  terminal.press({"0", keys::kEnter, keys::kEnter, keys::kEscape, "x"});
  firm.runUntilKeysRunOut(terminal);
  EXPECT_EQ(terminal.bellCount(), 0);
  EXPECT_EQ(terminal.rowText(4), line({{0, "CLIENT:"}, {13, "END"}}));

  // Backspace at "END" returns to the prompt; Escape and Enter end the run.
  VirtualTerminal t;
  t.press({keys::kEscape, keys::kBackspace, "1", keys::kEnter, keys::kBackspace, keys::kEscape,
           keys::kEnter});
  firm.run(t);
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvover07.dta")));  // empty: deleted
}

// The summary of one client, and the answer offered at the path prompt.
class ClientSummaryScreen : public WriteOffScreens {
 protected:
  void show(const ClientRow& client) {
    firm.clients = {client};
    firm.write();
    terminal.press({"1", keys::kEnter});
    firm.runUntilKeysRunOut(terminal);
  }
  std::string row(int n) { return terminal.rowText(n); }
};

TEST_F(ClientSummaryScreen, TableOfBilledDueWritableAndUnappliedPayments) {
  ClientRow c{100, "BAKER LTD", "RE BAKER"};
  c.ledger = {statement(1, {20000, 3000, 4000, 500, 1000, 150, 200},
                        {10000, 3000, -4000, 500, 1000, 0, 200}),
              payment('R', 5000, 0),
              statement(2, {5000, 0, 0, 0, 250, 0, 0}, {5000, 0, 0, 0, 250, 0, 0}, 'P'),
              payment('C', 700, 0, 'A')};
  LedgerRow deleted = statement(3, fees(99900), fees(99900));
  deleted.status = 'D';
  c.ledger.push_back(deleted);
  show(c);
  EXPECT_EQ(row(7), line({{0, "WRITE OFF ENTIRE BALANCE? (Y/N): Y"}}));
  EXPECT_EQ(row(9), line({{19, "--------------------- T O T A L ---------------------"}}));
  EXPECT_EQ(row(10),
            line({{19, "BILLED"}, {34, "DUE"}, {40, "WRITE OFF"}, {55, "UNAPPLIED PAYMENTS"}}));
  EXPECT_EQ(row(11), line({{3, "FEES"},
                           {14, "     250.00"},
                           {25, "P"},
                           {26, "     150.00"},
                           {38, "     100.00"},
                           {50, "       0.00"},
                           {62, "FEE PAYMENTS"}}));
  EXPECT_EQ(row(13), line({{3, "ADVANCES"},
                           {14, "      40.00"},
                           {26, "     -40.00"},
                           {38, "       0.00"},
                           {50, "       0.00"},
                           {62, "ADVANCE PAYMENTS"}}));
  EXPECT_EQ(row(15),
            line({{3, "FEE TAX"}, {14, "      12.50"}, {26, "      12.50"}, {38, "      10.00"}}));
  EXPECT_EQ(row(16),
            line({{3, "EXP TAX"}, {14, "       1.50"}, {26, "       0.00"}, {38, "       0.00"}}));
  EXPECT_EQ(row(18), line({{14, "----------- ----------- -----------"}}));
  EXPECT_EQ(row(19),
            line({{3, "TOTALS"}, {14, "     341.00"}, {26, "     159.50"}, {38, "     147.00"}}));
  EXPECT_EQ(row(22), line({{0, "THIS CLIENT HAS UNRECONCILED PROGRESS FEES."}}));
}

TEST_F(ClientSummaryScreen, StatusMessagesAndTheOfferedPath) {
  struct Case {
    const char* what;
    std::vector<LedgerRow> ledger;
    std::vector<char> fees, costs;
    std::string row20, row21, row22;
    std::string offered;
  };
  const std::vector<Case> cases = {
      {"negative due",
       {statement(1, {2000, 3000, 0, 0, 0, 0, 0}, {-2000, 3000, 0, 0, 0, 0, 0})},
       {},
       {},
       "",
       "",
       "The Negative Due Amounts WILL NOT be Written Off.",
       "Y"},
      {"no balance",
       {statement(1, fees(5000), fees(0))},
       {},
       {},
       "",
       "",
       "THE CLIENT HAS NO BALANCE TO WRITE OFF.",
       "Y"},
      {"unbilled work and unapplied payments",
       {statement(1, fees(5000), fees(-100)), payment('F', 3000, 1200)},
       {'D', 'H'},
       {'D'},
       "THIS CLIENT HAS UNBILLED WIP.  THE WIP MUST BE BILLED OR DELETED.",
       "ALL PAYMENTS MUST BE APPLIED OR DELETED BEFORE WRITING OFF THE CLIENT.",
       "THE CLIENT HAS NO BALANCE TO WRITE OFF.",
       "N"},
      {"only billed work",
       {statement(1, fees(5000), fees(5000))},
       {'D'},
       {'D', 'D'},
       "",
       "",
       "",
       "Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteOffFirm f;
    ClientRow client{100, "BAKER LTD", "RE BAKER"};
    client.ledger = c.ledger;
    client.fees = c.fees;
    client.costs = c.costs;
    f.clients = {client};
    f.write();
    VirtualTerminal t;
    t.press({"1", keys::kEnter});
    f.runUntilKeysRunOut(t);
    EXPECT_EQ(t.rowText(20), line({{0, c.row20}}));
    EXPECT_EQ(t.rowText(21), line({{0, c.row21}}));
    EXPECT_EQ(t.rowText(22), line({{0, c.row22}}));
    EXPECT_EQ(t.rowText(7), line({{0, "WRITE OFF ENTIRE BALANCE? (Y/N): " + c.offered}}));
  }
}

TEST_F(ClientSummaryScreen, ABlockedClientIsAskedThePathAgainAfterItsMessagesBeep) {
  ClientRow c{100, "BAKER LTD", "RE BAKER"};
  c.ledger = {statement(1, fees(5000), fees(0))};
  firm.clients = {c};
  firm.write();
  terminal.press({"1", keys::kEnter, keys::kEnter});
  firm.runUntilKeysRunOut(terminal);
  EXPECT_EQ(terminal.bellCount(), 1);
  EXPECT_EQ(terminal.rowText(22), line({{0, "THE CLIENT HAS NO BALANCE TO WRITE OFF."}}));
  EXPECT_EQ(terminal.rowColours(22).substr(0, 9), "1-78:15/1");  // the value colour now
  EXPECT_EQ(terminal.rowText(7), line({{0, "WRITE OFF ENTIRE BALANCE? (Y/N): Y"}}));
}

}  // namespace
}  // namespace mx::writeoff::testing
