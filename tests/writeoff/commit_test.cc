// The updates of MXWRTOFF checked byte for byte: the entire-balance write-off (statements, the
// appended entries, the client record, the ledger header, the verification record, allocation
// and history), the inactive status and the deletion of a client.
#include <gtest/gtest.h>

#include "writeoff_fixture.h"

namespace mx::writeoff::testing {
namespace {

constexpr size_t kLedger = 234, kMaster = 710, kAllocation = 123, kHistory = 720, kIndex = 256;

// A file image with expected changes applied.
struct Image {
  Bytes bytes;
  size_t recordSize;
  Image& at(int64_t record, size_t offset, const Bytes& value) {
    size_t start = size_t(record - 1) * recordSize + offset;
    if (bytes.size() < start + value.size()) bytes.resize(start + value.size(), 0);
    std::copy(value.begin(), value.end(), bytes.begin() + long(start));
    return *this;
  }
  Image& text(int64_t record, size_t offset, const std::string& t) {
    return at(record, offset, Bytes(t.begin(), t.end()));
  }
  Image& append(const Bytes& record) {
    bytes.insert(bytes.end(), record.begin(), record.end());
    return *this;
  }
};

// A write-off entry as the ledger layout gives it.
Bytes writeOffEntry(int64_t client, const std::string& date, const std::string& category,
                    const std::string& statement, int64_t amount, int64_t next, int64_t previous) {
  RecordBuilder r(kLedger, 0);
  r.dbl(0, client).text(8, "P").text(9, date).text(15, "0000").text(19, "MMDDYY").dbl(25, 0);
  r.text(33, "W").text(34, category).text(41, statement).dbl(89, amount).dbl(97, 0);
  r.text(209, " ").dbl(210, next).dbl(218, previous).dbl(226, 0);
  return r.bytes();
}

Bytes asBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Seven only(size_t category, int64_t amount) {
  Seven s{};
  s[category] = amount;
  return s;
}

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
  WriteOffFirm firm;
  VirtualTerminal terminal;
};

TEST_F(EntireBalance, EveryRecordWrittenByteForByte) {
  ClientRow other(500, "OTHER CLIENT", "RE OTHER");
  other.ledger = {statement(1, only(0, 900), only(0, 900))};
  ClientRow baker(100, "BAKER LTD", "RE BAKER");
  baker.category = 2;
  LedgerRow first = statement(1, {30000, 5000, 0, 0, 500, 0, 0}, {10000, -2000, 0, 0, 500, 0, 0});
  baker.ledger = {first, payment('R', 8000, 0), statement(2, only(1, 3000), only(1, 3000))};
  baker.allocations = {{"001", 300, 150, 0, 0, 50},  // open 1.00
                       {"PR ", 9000, 0},
                       {"002", 200},  // open 2.00
                       {"CE ", 5000, 0},
                       {"D  ", 9000, 0},
                       {"FT ", 300, 0}};
  firm.clients = {other, baker};
  firm.settings.networkSetting = "1";  // under the write-off lock, files opened afresh
  firm.write();
  const Bytes ledgerBefore = firm.bytes("qvledger.dta");
  const Bytes masterBefore = firm.bytes("qvclient.dta");
  const Bytes allocationBefore = firm.bytes("qvpymt.dta");
  const Bytes categoryBefore = firm.bytes("qvcatpr.dta");
  const Bytes timekeeperBefore = firm.bytes("qvemplpr.dta");
  const std::vector<std::string> untouched = {"qvclient.key", "qvname.key", "qvfee.dta",
                                              "qvexp.dta", "qvbillto.dta"};
  std::vector<Bytes> untouchedBefore;
  for (const std::string& f : untouched) untouchedBefore.push_back(firm.bytes(f));

  writeOffEntireBalance(terminal, "1");
  endKeepingTheList(terminal);
  firm.run(terminal);

  // Ledger: records 2 (other), 3-5 (baker); count 4. Statement 1 keeps its negative expenses,
  // statement 2 loses its expenses, the payment is untouched; three entries follow in category
  // order, linked from the old tail.
  const Placed& p = firm.placed[1];
  ASSERT_EQ(p.ledgerRecords, (std::vector<int64_t>{3, 4, 5}));
  Image ledger{ledgerBefore, kLedger};
  ledger.text(1, 0, count8(7));
  ledger.at(3, 57, mbfDouble(0)).at(3, 173, mbfSingle(0));
  ledger.at(5, 97, mbfDouble(0)).at(5, 210, mbfDouble(6));
  ledger.append(writeOffEntry(100, "061526", "F ", "0000", 10000, 7, 5));
  ledger.append(writeOffEntry(100, "061526", "E ", "0000", 3000, 8, 6));
  ledger.append(writeOffEntry(100, "061526", "FT", "0000", 500, 0, 7));
  EXPECT_EQ(firm.bytes("qvledger.dta"), ledger.bytes);

  Image master{masterBefore, kMaster};
  master.at(2, 682, mbfDouble(8));
  EXPECT_EQ(firm.bytes("qvclient.dta"), master.bytes);

  // Verification file: the count, then client record 2, the date, seven amounts, "0000".
  RecordBuilder header(74, ' ');
  header.text(0, count8(1));
  RecordBuilder record(74, 0);
  record.dbl(0, 2).text(8, "061526").dbl(14, 10000).dbl(22, 3000).dbl(30, 0).dbl(38, 0);
  record.dbl(46, 500).dbl(54, 0).dbl(62, 0).text(70, "0000");
  EXPECT_EQ(firm.bytes("qvover07.dta"), data::testing::concat({header.bytes(), record.bytes()}));

  // Category 2, month block 4 (period month 5, fiscal year from January): the fees.
  Image category{categoryBefore, kHistory};
  category.at(2, 60 * 4 + 28, mbfDouble(10000));
  EXPECT_EQ(firm.bytes("qvcatpr.dta"), category.bytes);

  // Fees 100.00 over open amounts 1.00 and 2.00: shares 33.33 and 66.67, cut to 1.00 and 2.00.
  // Expenses 30.00 to "CE" (open 50.00); fee tax 5.00 to "FT", cut to its open 3.00.
  Image allocation{allocationBefore, kAllocation};
  const std::vector<int64_t>& a = p.allocationRecords;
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
  EXPECT_EQ(firm.bytes("qvpymt.dta"), allocation.bytes);

  Image timekeeper{timekeeperBefore, kHistory};
  timekeeper.at(1, 268, mbfDouble(100)).at(2, 268, mbfDouble(200));
  EXPECT_EQ(firm.bytes("qvemplpr.dta"), timekeeper.bytes);

  for (size_t i = 0; i < untouched.size(); ++i) {
    EXPECT_EQ(firm.bytes(untouched[i]), untouchedBefore[i]) << untouched[i];
  }
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvjrnl07.dta")));  // the unit is complete
}

TEST_F(EntireBalance, OnlyExpensesWritableGiveOneEntryAndTheDateTyped) {
  ClientRow baker(100, "BAKER LTD", "RE BAKER");
  baker.ledger = {statement(7, {1000, 4500, 0, 0, 0, 0, 0}, {-1000, 4500, 0, 0, 0, 0, 0})};
  firm.clients = {baker};
  firm.write();
  answer(terminal, {"1", ""});
  terminal.type("061026");  // month, day and year fields complete by themselves
  answer(terminal, {"", "Y", "N", "N"});
  endKeepingTheList(terminal);
  firm.run(terminal);
  Bytes ledger = firm.bytes("qvledger.dta");
  ASSERT_EQ(ledger.size(), 3 * kLedger);
  EXPECT_EQ(slice(ledger, kLedger, 3, 0, kLedger),
            writeOffEntry(100, "061026", "E ", "0000", 4500, 0, 2));
  EXPECT_EQ(slice(ledger, kLedger, 2, 57, 8), mbfDouble(-1000));  // the negative fees stay
  EXPECT_EQ(slice(ledger, kLedger, 2, 97, 8), mbfDouble(0));
}

TEST_F(EntireBalance, FeeAllocationEdges) {
  struct Case {
    const char* what;
    int category;
    std::vector<AllocationRow> allocations;
    int64_t fees;
    std::vector<int64_t> shares;  // written off per allocation record, in chain order
  };
  const std::vector<Case> cases = {
      // Rounded shares 2 + 2 + 2 would hand out 6 of 5: the last is cut to what remains.
      {"shares cut to what remains", 1, {{"001", 200}, {"002", 200}, {"003", 200}}, 5, {2, 2, 1}},
      // Open amounts summing to less than 0: the positive ones alone are the base.
      {"timekeeper sum below zero",
       1,
       {{"001", 300}, {"002", 0, 800}, {"003", 100}},
       200,
       {150, 0, 50}},
      {"timekeeper sum zero", 1, {{"001", 300}, {"002", 0, 300}}, 100, {100, 0}},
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
    WriteOffFirm f;
    ClientRow baker(100, "BAKER LTD", "RE BAKER");
    baker.category = c.category;
    baker.ledger = {statement(1, only(0, c.fees), only(0, c.fees))};
    baker.allocations = c.allocations;
    f.clients = {baker};
    f.write();
    const Bytes categoryBefore = f.bytes("qvcatpr.dta");
    VirtualTerminal t;
    writeOffEntireBalance(t, "1");
    endKeepingTheList(t);
    f.run(t);
    int64_t total = 0;
    for (size_t i = 0; i < c.shares.size(); ++i) {
      int64_t record = f.placed[0].allocationRecords[i];
      const AllocationRow& row = c.allocations[i];
      EXPECT_EQ(f.field("qvpymt.dta", kAllocation, record, 99, 8), mbfDouble(row.w1 + c.shares[i]));
      EXPECT_EQ(f.field("qvpymt.dta", kAllocation, record, 115, 8),
                mbfDouble(row.w3 + c.shares[i]));
      int timekeeper = std::stoi(row.code);
      EXPECT_EQ(f.field("qvemplpr.dta", kHistory, timekeeper, 268, 8), mbfDouble(c.shares[i]));
      total += c.shares[i];
    }
    EXPECT_LE(total, c.fees);
    if (c.category == 0) {
      EXPECT_EQ(f.bytes("qvcatpr.dta"), categoryBefore);
    } else {
      EXPECT_EQ(f.field("qvcatpr.dta", kHistory, c.category, 268, 8), mbfDouble(c.fees));
    }
  }
}

class StatusAndDeletion : public ::testing::Test {
 protected:
  void SetUp() override {
    ClientRow able(250, "ABLE & CO", "RE ABLE");
    able.ledger = {statement(1, only(0, 1000), only(0, 1000))};
    ClientRow baker(100, "BAKER LTD", "RE BAKER");
    baker.ledger = {statement(1, only(0, 5000), only(0, 5000)), payment('R', 100, 0)};
    baker.fees = {'D', 'D'};
    baker.costs = {'D'};
    baker.allocations = {{"001", 5000}, {"CE ", 100}};
    ClientRow carter(300, "CARTER LLP", "RE CARTER");
    firm.clients = {able, baker, carter};
    firm.write();
  }
  WriteOffFirm firm;
  VirtualTerminal terminal;
};

TEST_F(StatusAndDeletion, InactiveStatusChangesOneByte) {
  answer(terminal, {"1", "", "", "Y"});
  const Bytes before = firm.bytes("qvclient.dta");
  answer(terminal, {"Y"});
  endKeepingTheList(terminal);
  firm.run(terminal);
  Image master{before, kMaster};
  master.at(2, 682, mbfDouble(firm.placed[1].ledgerTail + 1)).text(2, 523, "I");
  EXPECT_EQ(firm.bytes("qvclient.dta"), master.bytes);
}

TEST_F(StatusAndDeletion, DeletionUnlinksUnindexesAndMarksEveryRecord) {
  answer(terminal, {"1", "", "", "Y", "N", "Y"});
  endKeepingTheList(terminal);
  firm.run(terminal);
  // Number order: 1.00 BAKER (record 2), 2.50 ABLE (1), 3.00 CARTER (3); name order: ABLE,
  // BAKER, CARTER. BAKER leaves both indexes: its next client is written over its entries.
  EXPECT_EQ(firm.field("qvclient.key", kIndex, 2, 0, 16),
            data::testing::concat({mbfDouble(250), mbfDouble(1)}));
  EXPECT_EQ(firm.field("qvclient.key", kIndex, 2, 16, 16),
            data::testing::concat({mbfDouble(250), mbfDouble(1)}));
  EXPECT_EQ(firm.field("qvname.key", kIndex, 2, 16, 16),
            data::testing::concat({asBytes("CARTER L"), mbfDouble(3)}));
  EXPECT_EQ(firm.field("qvclient.key", kIndex, 1, 0, 8), asBytes(count8(3)));
  // Lists: ABLE (1) and CARTER (3) around it in name order; ABLE first in number order now.
  EXPECT_EQ(firm.field("qvclient.dta", kMaster, 1, 592, 8), mbfDouble(0));
  EXPECT_EQ(firm.field("qvclient.dta", kMaster, 1, 600, 8), mbfDouble(3));
  EXPECT_EQ(firm.field("qvclient.dta", kMaster, 3, 608, 8), mbfDouble(1));
  EXPECT_EQ(firm.field("qvclient.dta", kMaster, 2, 584, 32), Bytes(32, 0));
  EXPECT_EQ(firm.field("qvclient.dta", kMaster, 2, 411, 3), asBytes("000"));
  // Every record of the client marked.
  const Placed& p = firm.placed[1];
  // (Its fee and cost entries are already "D": a client with work in process cannot get here.)
  for (int64_t n : {p.ledgerRecords[0], p.ledgerRecords[1], p.ledgerTail + 1})
    EXPECT_EQ(firm.field("qvledger.dta", kLedger, n, 8, 1), Bytes{'D'});
  for (int64_t n : p.allocationRecords)
    EXPECT_EQ(firm.field("qvpymt.dta", kAllocation, n, 8, 3), asBytes("D  "));
  EXPECT_EQ(firm.field("qvbillto.dta", 183, p.billTo, 8, 6), asBytes("DELETE"));
  EXPECT_EQ(firm.field("qvbillto.dta", 183, p.billTo, 14, 15),
            firm.field("qvbillto.dta", 183, 1, 14, 15));
}

}  // namespace
}  // namespace mx::writeoff::testing

namespace mx::writeoff::testing {
namespace {

TEST(LastClientDeleted, LeavesBothIndexHeadersWithZeroCounts) {
  WriteOffFirm firm;
  ClientRow client(100, "ONLY CLIENT", "RE ONLY");
  client.ledger = {statement(1, only(0, 100), only(0, 100))};
  firm.clients = {client};
  firm.write();
  VirtualTerminal terminal;
  answer(terminal, {"1", "", "", "Y", "N", "Y"});
  endKeepingTheList(terminal);
  firm.run(terminal);
  std::string zero = count8(0);
  EXPECT_EQ(firm.field("qvclient.key", kIndex, 1, 0, 56),
            asBytes(zero + zero + zero + zero + zero + zero + zero));
  EXPECT_EQ(firm.field("qvclient.key", kIndex, 1, 56, 200), Bytes(200, ' '));
  EXPECT_EQ(firm.field("qvname.key", kIndex, 1, 0, 8), asBytes(zero));
}

}  // namespace
}  // namespace mx::writeoff::testing
