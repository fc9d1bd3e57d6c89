// The updates of MXWRTOFF checked byte for byte: the entire-balance write-off (statements, the
// appended entries, the client record, the ledger header, the verification record, allocation
// and history), the inactive status and the deletion of a client.
#include <gtest/gtest.h>

#include "writeoff_fixture.h"

namespace mx::writeoff::testing {
namespace {

constexpr size_t kLedger = 234, kMaster = 710, kAllocation = 123, kHistory = 720;

// The keys of a whole entire-balance write-off of client `number` (typed as it is shown) on the
// write-off date offered, without making it inactive or deleting it; then the end of the run
// keeping the verification file.
void writeOffEntireBalance(VirtualTerminal& t, const std::string& number) {
  answer(t, {number, "", "", "Y", "N", "N"});
}
void endKeepingTheList(VirtualTerminal& t) {
  t.press({keys::kEscape, keys::kEnter});  // END at the client prompt
  t.press({keys::kEscape});                // the list's destination: not printed
  answer(t, {"N"});                        // keep the verification file
}

class EntireBalance : public ::testing::Test {
 protected:
  Firm firm;
  VirtualTerminal terminal;
};

TEST_F(EntireBalance, EveryRecordWrittenByteForByte) {
  firm.clients = {{.number = 500, .name = "OTHER CLIENT", .re = "RE OTHER"},
                  {.number = 100, .name = "BAKER LTD", .re = "RE BAKER", .category = 2}};
  // Ledger records 2 (the other client), then 3-7: the last two keep their dues, a deleted
  // statement and the fee tax of a progress statement not being written off.
  Statement deleted = statement(100, 3, only(0, 700), only(0, 700));
  deleted.status = 'D';
  firm.ledger = {statement(500, 1, only(0, 900), only(0, 900)),
                 statement(100, 1, {30000, 5000, 0, 0, 500, 0, 0}, {10000, -2000, 0, 0, 500, 0, 0}),
                 payment(100, 'R', 8000, 0),
                 statement(100, 2, only(1, 3000), only(1, 3000)),
                 deleted,
                 statement(100, 4, only(4, 40), only(4, 40), 'P')};
  // Allocation records 2-7.
  firm.allocations = {
      {.client = 100, .code = "001", .amountA = 300, .amountB = 150, .writtenOff3 = 50},  // 1.00
      {.client = 100, .code = "PR", .amountA = 9000},
      {.client = 100, .code = "002", .amountA = 200},  // open 2.00
      {.client = 100, .code = "CE", .amountA = 5000},
      {.client = 100, .code = "D", .amountA = 9000},
      {.client = 100, .code = "FT", .amountA = 300}};
  firm.settings.networkSetting = "1";  // under the write-off lock, files opened afresh
  firm.write();
  const Bytes ledgerBefore = firm.read("qvledger.dta");
  const Bytes masterBefore = firm.read("qvclient.dta");
  const Bytes allocationBefore = firm.read("qvpymt.dta");
  const Bytes categoryBefore = firm.read("qvcatpr.dta");
  const Bytes timekeeperBefore = firm.read("qvemplpr.dta");
  const std::vector<std::string> untouched = {"qvclient.key", "qvname.key", "qvfee.dta",
                                              "qvexp.dta", "qvbillto.dta"};
  std::vector<Bytes> untouchedBefore;
  for (const std::string& f : untouched) untouchedBefore.push_back(firm.read(f));

  writeOffEntireBalance(terminal, "1");
  endKeepingTheList(terminal);
  run(firm, terminal);

  // Statement 1 keeps its negative expenses, statement 2 loses its expenses, the payment is
  // untouched; three entries follow in category order, linked from the old tail; count 9.
  Image ledger{ledgerBefore, kLedger};
  ledger.text(1, 0, count8(9));
  ledger.at(3, 57, mbfDouble(0)).at(3, 173, mbfSingle(0));
  ledger.at(5, 97, mbfDouble(0)).at(7, 210, mbfDouble(8));
  ledger.append(writeOffEntry(100, "061526", "F ", 0, 10000, 9, 7));
  ledger.append(writeOffEntry(100, "061526", "E ", 0, 3000, 10, 8));
  ledger.append(writeOffEntry(100, "061526", "FT", 0, 500, 0, 9));
  EXPECT_EQ(firm.read("qvledger.dta"), ledger.bytes);

  Image master{masterBefore, kMaster};
  master.at(2, 682, mbfDouble(10));
  EXPECT_EQ(firm.read("qvclient.dta"), master.bytes);

  // Verification file: the count, then client record 2, the date, seven amounts, "0000".
  RecordBuilder header(74, ' ');
  header.text(0, count8(1));
  RecordBuilder record(74, 0);
  record.dbl(0, 2).text(8, "061526").dbl(14, 10000).dbl(22, 3000).dbl(30, 0).dbl(38, 0);
  record.dbl(46, 500).dbl(54, 0).dbl(62, 0).text(70, "0000");
  EXPECT_EQ(firm.read("qvover07.dta"), fixture::concat({header.bytes(), record.bytes()}));

  // Category 2, month block 4 (period month 5, fiscal year from January): the fees.
  Image category{categoryBefore, kHistory};
  category.at(2, 60 * 4 + 28, mbfDouble(10000));
  EXPECT_EQ(firm.read("qvcatpr.dta"), category.bytes);

  // Fees 100.00 over open amounts 1.00 and 2.00: shares 33.33 and 66.67, cut to 1.00 and 2.00.
  // Expenses 30.00 to "CE" (open 50.00); fee tax 5.00 to "FT", cut to its open 3.00.
  Image allocation{allocationBefore, kAllocation};
  const int64_t a[] = {2, 3, 4, 5, 6, 7};
  allocation.at(a[0], 99, mbfDouble(100))
      .at(a[0], 107, mbfDouble(100))
      .at(a[0], 115, mbfDouble(150));
  allocation.at(a[2], 99, mbfDouble(200))
      .at(a[2], 107, mbfDouble(200))
      .at(a[2], 115, mbfDouble(200));
  allocation.at(a[3], 99, mbfDouble(3000))
      .at(a[3], 107, mbfDouble(3000))
      .at(a[3], 115, mbfDouble(3000));
  allocation.at(a[5], 99, mbfDouble(300))
      .at(a[5], 107, mbfDouble(300))
      .at(a[5], 115, mbfDouble(300));
  EXPECT_EQ(firm.read("qvpymt.dta"), allocation.bytes);

  Image timekeeper{timekeeperBefore, kHistory};
  timekeeper.at(1, 268, mbfDouble(100)).at(2, 268, mbfDouble(200));
  EXPECT_EQ(firm.read("qvemplpr.dta"), timekeeper.bytes);

  for (size_t i = 0; i < untouched.size(); ++i) {
    EXPECT_EQ(firm.read(untouched[i]), untouchedBefore[i]) << untouched[i];
  }
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvjrnl07.dta")));  // the unit is complete
  expectConsistent(firm);
}

TEST_F(EntireBalance, OnlyExpensesWritableGiveOneEntryAndTheDateTyped) {
  firm.clients = {{.number = 100, .name = "BAKER LTD"}};
  firm.ledger = {statement(100, 7, {1000, 4500, 0, 0, 0, 0, 0}, {-1000, 4500, 0, 0, 0, 0, 0})};
  firm.write();
  answer(terminal, {"1", ""});
  terminal.type("061026");  // month, day and year fields complete by themselves
  answer(terminal, {"", "Y", "N", "N"});
  endKeepingTheList(terminal);
  run(firm, terminal);
  Bytes ledger = firm.read("qvledger.dta");
  ASSERT_EQ(ledger.size(), 3 * kLedger);
  EXPECT_EQ(slice(ledger, kLedger, 3, 0, kLedger),
            writeOffEntry(100, "061026", "E ", 0, 4500, 0, 2));
  EXPECT_EQ(slice(ledger, kLedger, 2, 57, 8), mbfDouble(-1000));  // the negative fees stay
  EXPECT_EQ(slice(ledger, kLedger, 2, 97, 8), mbfDouble(0));
}

// Between the summary and the final "Y" another terminal writes off part of a statement, or a
// statement's fees due grow (billing elsewhere): what the summary offered is no longer what
// would be written off. Nothing is written; the summary is shown again as the client now stands
// and the path is asked again.
TEST(EntireBalanceChangedElsewhere, IsShownAgainInsteadOfWritingOtherAmounts) {
  const std::pair<int64_t, std::string> cases[] = {{1000, "      10.00"}, {8000, "      80.00"}};
  for (const auto& [feesDueNow, due] : cases) {
    SCOPED_TRACE(due);
    Firm firm;
    firm.clients = {{.number = 100, .name = "BAKER LTD"}};
    firm.ledger = {statement(100, 1, {8000, 3000, 0, 0, 0, 0, 0}, {5000, 3000, 0, 0, 0, 0, 0})};
    firm.settings.networkSetting = "1";
    firm.write();
    const Bytes masterBefore = firm.read("qvclient.dta");
    fixture::RecordingTerminal t;
    bool patched = false;
    t.onWait = [&] {
      if (!patched && t.rowText(20).rfind("WRITE OFF THE CLIENT? (Y/N):", 0) == 0) {
        firm.patch("qvledger.dta", 2, 57, mbfDouble(double(feesDueNow)));  // fees due
        patched = true;
      }
    };
    answer(t, {"1", "", "", "Y"});
    runUntilKeysRunOut(firm, t);
    ASSERT_TRUE(patched);
    EXPECT_EQ(firm.read("qvledger.dta").size(), 2 * kLedger);  // no write-off entry
    EXPECT_EQ(field(firm, "qvledger.dta", 2, 57, 8), mbfDouble(double(feesDueNow)));
    EXPECT_EQ(firm.read("qvclient.dta"), masterBefore);
    EXPECT_LT(firm.read("qvover07.dta").size(), 2 * 74u);
    EXPECT_EQ(t.rowText(11), line({{3, "FEES"},
                                   {14, "      80.00"},
                                   {26, due},
                                   {38, due},
                                   {50, "       0.00"},
                                   {62, "FEE PAYMENTS"}}));
    EXPECT_EQ(t.rowText(7), line({{0, "WRITE OFF ENTIRE BALANCE? (Y/N): Y"}}));
  }
}

TEST_F(EntireBalance, FeeAllocationEdges) {
  struct Case {
    const char* what;
    int category;
    std::vector<std::pair<std::string, int64_t>> open;  // timekeeper code and open amount
    int64_t fees;
    std::vector<int64_t> shares;  // written off per allocation record, in chain order
  };
  const std::vector<Case> cases = {
      // Rounded shares 2 + 2 + 2 would hand out 6 of 5: the last is cut to what remains.
      {"shares cut to what remains", 1, {{"001", 200}, {"002", 200}, {"003", 200}}, 5, {2, 2, 1}},
      // Open amounts summing to less than 0: the positive ones alone are the base.
      {"timekeeper sum below zero",
       1,
       {{"001", 300}, {"002", -800}, {"003", 100}},
       200,
       {150, 0, 50}},
      {"timekeeper sum zero", 1, {{"001", 300}, {"002", -300}}, 100, {100, 0}},
      // No category: no category history, the timekeepers still get their shares.
      {"client without a category", 0, {{"004", 1000}}, 400, {400}},
      {"shares from the fees, in timekeeper order",
       1,
       {{"002", 6000}, {"001", 3000}},
       4500,
       {3000, 1500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Firm f;
    f.clients = {{.number = 100, .name = "BAKER LTD", .category = c.category}};
    f.ledger = {statement(100, 1, only(0, c.fees), only(0, c.fees))};
    for (const auto& [code, open] : c.open) {
      // Open amount = A - B - written-off amount 3.
      f.allocations.push_back({.client = 100,
                               .code = code,
                               .amountA = open > 0 ? open + 25 : 0,
                               .amountB = open > 0 ? 0 : -open,
                               .writtenOff1 = 7,
                               .writtenOff3 = open > 0 ? 25 : 0});
    }
    f.write();
    const Bytes categoryBefore = f.read("qvcatpr.dta");
    VirtualTerminal t;
    writeOffEntireBalance(t, "1");
    endKeepingTheList(t);
    run(f, t);
    int64_t total = 0;
    for (size_t i = 0; i < c.shares.size(); ++i) {
      const Allocation& row = f.allocations[i];
      int64_t record = allocationRecord(i);
      EXPECT_EQ(field(f, "qvpymt.dta", record, 99, 8), mbfDouble(row.writtenOff1 + c.shares[i]));
      EXPECT_EQ(field(f, "qvpymt.dta", record, 115, 8), mbfDouble(row.writtenOff3 + c.shares[i]));
      EXPECT_EQ(field(f, "qvemplpr.dta", std::stoi(row.code), 268, 8), mbfDouble(c.shares[i]));
      total += c.shares[i];
    }
    EXPECT_LE(total, c.fees);
    if (c.category == 0) {
      EXPECT_EQ(f.read("qvcatpr.dta"), categoryBefore);
    } else {
      EXPECT_EQ(field(f, "qvcatpr.dta", c.category, 268, 8), mbfDouble(c.fees));
    }
  }
}

class StatusAndDeletion : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records: ABLE 1, BAKER 2, CARTER 3; BAKER's ledger records 3 and 4, its entry will be 5.
    firm.clients = {{.number = 250, .name = "ABLE & CO", .re = "RE ABLE"},
                    {.number = 100, .name = "BAKER LTD", .re = "RE BAKER"},
                    {.number = 300, .name = "CARTER LLP", .re = "RE CARTER"}};
    firm.ledger = {statement(250, 1, only(0, 1000), only(0, 1000)),
                   statement(100, 1, only(0, 5000), only(0, 5000)), payment(100, 'R', 100, 0)};
    firm.fees = {{.client = 100, .hold = 'D'}, {.client = 100, .hold = 'D'}};
    firm.costs = {{.client = 100, .hold = 'D'}};
    firm.allocations = {{.client = 100, .code = "001", .amountA = 5000},
                        {.client = 100, .code = "CE", .amountA = 100}};
    firm.write();
  }
  Firm firm;
  VirtualTerminal terminal;
};

TEST_F(StatusAndDeletion, InactiveStatusChangesOneByte) {
  answer(terminal, {"1", "", "", "Y"});
  const Bytes before = firm.read("qvclient.dta");
  answer(terminal, {"Y"});
  endKeepingTheList(terminal);
  run(firm, terminal);
  Image master{before, kMaster};
  master.at(2, 682, mbfDouble(5)).text(2, 523, "I");
  EXPECT_EQ(firm.read("qvclient.dta"), master.bytes);
}

TEST_F(StatusAndDeletion, DeletionUnlinksUnindexesAndMarksEveryRecord) {
  const Bytes billToBefore = firm.read("qvbillto.dta");
  answer(terminal, {"1", "", "", "Y", "N", "Y"});
  endKeepingTheList(terminal);
  run(firm, terminal);
  // Number order: 1.00 BAKER (record 2), 2.50 ABLE (1), 3.00 CARTER (3); name order: ABLE,
  // BAKER, CARTER. BAKER leaves both indexes: its next client is written over its entries.
  EXPECT_EQ(field(firm, "qvclient.key", 2, 0, 32),
            fixture::concat({mbfDouble(250), mbfDouble(1), mbfDouble(250), mbfDouble(1)}));
  EXPECT_EQ(field(firm, "qvname.key", 2, 16, 16),
            fixture::concat({asBytes("CARTER L"), mbfDouble(3)}));
  EXPECT_EQ(field(firm, "qvclient.key", 1, 0, 8), asBytes(count8(3)));
  // Lists: ABLE (1) and CARTER (3) around it in name order; ABLE first in number order now.
  EXPECT_EQ(field(firm, "qvclient.dta", 1, 592, 8), mbfDouble(0));
  EXPECT_EQ(field(firm, "qvclient.dta", 1, 600, 8), mbfDouble(3));
  EXPECT_EQ(field(firm, "qvclient.dta", 3, 608, 8), mbfDouble(1));
  EXPECT_EQ(field(firm, "qvclient.dta", 2, 584, 32), Bytes(32, 0));
  EXPECT_EQ(field(firm, "qvclient.dta", 2, 411, 3), asBytes("000"));
  // Every record of the client marked. (Its fee and cost entries are already "D": a client with
  // work in process cannot get here.)
  for (int64_t n : {3, 4, 5}) EXPECT_EQ(field(firm, "qvledger.dta", n, 8, 1), asBytes("D"));
  for (int64_t n : {2, 3}) EXPECT_EQ(field(firm, "qvpymt.dta", n, 8, 3), asBytes("D  "));
  Image billTo{billToBefore, 183};
  billTo.text(2, 8, "DELETE");
  EXPECT_EQ(firm.read("qvbillto.dta"), billTo.bytes);
  expectConsistent(firm);
}

// BAKER (record 2) still in both indexes but out of both lists (its four links 0, its neighbours
// linked to each other): not the last client, so its deletion must not empty the indexes nor
// write its own entry over another client's. The deletion stops on the error screen and writes
// nothing.
TEST_F(StatusAndDeletion, AClientOutOfItsListsIsNotDeletedAsTheLastOne) {
  firm.patch("qvclient.dta", 2, 584, Bytes(32, 0));
  firm.patch("qvclient.dta", 1, 592, mbfDouble(0));  // ABLE first in number order
  firm.patch("qvclient.dta", 1, 600, mbfDouble(3));  // ABLE - CARTER in name order
  firm.patch("qvclient.dta", 3, 608, mbfDouble(1));
  const Bytes keyBefore = firm.read("qvclient.key");
  const Bytes nameBefore = firm.read("qvname.key");
  fixture::RecordingTerminal t;
  answer(t, {"1", "", "", "Y", "N", "Y", ""});  // written off, deleted; a key at the error screen
  run(firm, t);
  const std::string& screen = t.screensAtWait.back();
  EXPECT_NE(screen.find("qvclient.dta"), std::string::npos) << screen;
  EXPECT_NE(screen.find("record 2"), std::string::npos) << screen;
  EXPECT_EQ(firm.read("qvclient.key"), keyBefore);
  EXPECT_EQ(firm.read("qvname.key"), nameBefore);
  EXPECT_EQ(field(firm, "qvclient.dta", 2, 411, 3), asBytes("001"));
  EXPECT_EQ(field(firm, "qvledger.dta", 3, 8, 1), asBytes("P"));  // not marked deleted
  EXPECT_EQ(field(firm, "qvbillto.dta", 2, 8, 6), asBytes("      "));
}

// The index entry counts become 0; the record counts stay, since the files still hold records.
TEST(LastClientDeleted, LeavesBothIndexesEmptyAndTheRecordCounts) {
  Firm firm;
  firm.clients = {{.number = 100, .name = "ONLY CLIENT"}};
  firm.ledger = {statement(100, 1, only(0, 100), only(0, 100))};
  firm.fees = {{.client = 100, .hold = 'D'}};
  firm.write();
  Bytes keyHeader = field(firm, "qvclient.key", 1, 0, 256);
  VirtualTerminal terminal;
  answer(terminal, {"1", "", "", "Y", "N", "Y"});
  endKeepingTheList(terminal);
  run(firm, terminal);
  Image key{keyHeader, 256};
  key.text(1, 0, count8(0));
  EXPECT_EQ(field(firm, "qvclient.key", 1, 0, 256), key.bytes);
  EXPECT_EQ(field(firm, "qvname.key", 1, 0, 8), asBytes(count8(0)));
  expectConsistent(firm);
}

// A LedgerTail that is not the end of the client's own chain: appending after it would cut
// records out of the chain, leave the entries out of it, or join another client's chain. The
// write-off stops on the error screen naming the field, and the ledger is as it was.
TEST(DamagedLedgerTail, StopsTheWriteOffBeforeTheChainIsBroken) {
  struct Case {
    const char* what;
    int64_t tail;
  };
  // Ledger records: 2 the other client's statement, 3 and 4 BAKER's (its chain 3 -> 4).
  const Case cases[] = {{"inside the chain", 3},
                        {"0 while the chain has records", 0},
                        {"another client's record", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Firm firm;
    firm.clients = {{.number = 500, .name = "OTHER CLIENT"}, {.number = 100, .name = "BAKER LTD"}};
    firm.ledger = {statement(500, 1, only(0, 900), only(0, 900)),
                   statement(100, 1, only(0, 1000), only(0, 1000)),
                   statement(100, 2, only(1, 500), only(1, 500))};
    firm.write();
    firm.patch("qvclient.dta", 2, 682, mbfDouble(c.tail));
    const Bytes ledgerBefore = firm.read("qvledger.dta");
    fixture::RecordingTerminal t;
    answer(t, {"1", "", "", "Y", ""});  // written off; a key at the error screen
    run(firm, t);
    const std::string& screen = t.screensAtWait.back();
    EXPECT_NE(screen.find("LedgerTail"), std::string::npos) << screen;
    EXPECT_EQ(firm.read("qvledger.dta"), ledgerBefore);
  }
}

// A chain of the client that runs into another client's records (a damaged pointer): the write-off
// or deletion stops on the error screen naming the record, and the other client's records are
// as they were.
TEST(DamagedChains, AnotherClientsRecordsAreNeverTakenForTheClients) {
  struct Case {
    const char* what;
    std::string file;
    int64_t record;  // of the file, patched at `offset`
    size_t offset;
    Bytes value;
    std::string named;  // on the error screen
    std::vector<std::string> answers;
  };
  // OTHER (client record 1): ledger record 2, allocation record 2, bill-to record 1; BAKER
  // (client record 2): ledger record 3, allocation record 3, bill-to record 2.
  const std::vector<std::string> writeOff = {"1", "", "", "Y", ""};
  const std::vector<Case> cases = {
      {"ledger chain", "qvledger.dta", 3, 210, mbfDouble(2), "qvledger.dta", writeOff},
      {"allocation chain", "qvpymt.dta", 3, 91, mbfDouble(1), "qvpymt.dta", writeOff},
      {"bill-to record",
       "qvclient.dta",
       2,
       702,
       mbfDouble(1),
       "qvbillto.dta",
       {"1", "", "", "Y", "N", "Y", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Firm firm;
    firm.clients = {{.number = 500, .name = "OTHER CLIENT"}, {.number = 100, .name = "BAKER LTD"}};
    firm.ledger = {statement(500, 1, only(0, 900), only(0, 900)),
                   statement(100, 1, only(0, 1000), only(0, 1000))};
    firm.allocations = {{.client = 500, .code = "001", .amountA = 900},
                        {.client = 100, .code = "001", .amountA = 1000}};
    firm.write();
    firm.patch(c.file, c.record, c.offset, c.value);
    const Bytes otherStatement = field(firm, "qvledger.dta", 2, 0, kLedger);
    const Bytes otherAllocation = field(firm, "qvpymt.dta", 2, 0, kAllocation);
    const Bytes otherBillTo = field(firm, "qvbillto.dta", 1, 0, 183);
    fixture::RecordingTerminal t;
    for (const std::string& a : c.answers) answer(t, {a});
    run(firm, t);
    const std::string& screen = t.screensAtWait.back();
    EXPECT_NE(screen.find("damaged data"), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.named), std::string::npos) << screen;
    EXPECT_EQ(field(firm, "qvledger.dta", 2, 0, kLedger), otherStatement);
    EXPECT_EQ(field(firm, "qvpymt.dta", 2, 0, kAllocation), otherAllocation);
    EXPECT_EQ(field(firm, "qvbillto.dta", 1, 0, 183), otherBillTo);
  }
}

}  // namespace
}  // namespace mx::writeoff::testing
