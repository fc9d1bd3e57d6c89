/*
 * Checks the ledger and allocation files and the operations that change them: telling statements
 * from entries in a shared 234-byte record, rewriting amounts due, appending to a client's chain,
 * and marking or renumbering the records a client's heads lead to. Images are built field by field
 * over filler, and raw bytes are compared after many of the writes to catch stray changes. An
 * append works on a header and a client record held in memory and updates both; storing them is
 * left to the caller. Ledger pointers are record numbers, whereas allocation pointers are one
 * lower than the record meant.
 */
#include "datafiles/ledger.h"

#include <gtest/gtest.h>

#include "datafiles/transactions.h"
#include "framework/failure.h"
#include "tests/datafiles/fixtures.h"

namespace mx::data {
namespace {

using testing::Bytes;
using testing::RecordBuilder;
using testing::ScratchDir;

// The count is right-aligned text in the first eight bytes. The '%' filler lets a test see whether
// rewriting the header spares the rest of it.
Bytes ledgerHeader(const std::string& count) {
  return RecordBuilder(234, '%').text(0, count).bytes();
}

// Statement from the layout table; other bytes '#'.
Bytes statementBytes(int64_t client, int64_t next, int64_t previous, int64_t feesDue,
                     int64_t expensesDue, int64_t feeTaxDue) {
  // The doubles keep their lowest mantissa byte first, so 150 puts a zero byte at offset 33, where
  // an entry has its kind letter. isEntry() has to take that byte as the sign of a statement.
  return RecordBuilder(234, '#')
      .dbl(0, client)
      .text(8, "P")
      .text(9, "013105")
      .text(15, "0042")
      .dbl(33, 150)  // billable hours: its first byte sits at the EntryKind offset
      .dbl(49, 10000)
      .dbl(57, feesDue)
      .dbl(97, expensesDue)
      .sgl(169, 500)
      .sgl(173, feeTaxDue)
      .dbl(201, 0)
      .text(209, " ")
      .dbl(210, next)
      .dbl(218, previous)
      .bytes();
}

TEST(LedgerTest, StatementsAndEntriesByEntryKind) {
  ScratchDir dir;
  // The zero fill leaves both chain pointers 0, so a walk that reaches this record ends here.
  Bytes payment = RecordBuilder(234, 0)
                      .dbl(0, 7)
                      .text(8, "P")
                      .text(33, "C")
                      .text(34, "E")
                      .text(41, "0042")
                      .dbl(89, 2500)
                      .dbl(97, 100)
                      .bytes();
  testing::writeBytes(dir.file("l"),
                      testing::concat({ledgerHeader("       2"),
                                       statementBytes(7, 3, 0, -2000, 3000, 50), payment}));
  RecordFile ledger(dir.file("l"), 234, Access::kReadOnly);
  EXPECT_EQ(readLedgerHeader(ledger).ledgerCount(), 2);
  LedgerRecord s = ledger.read<LedgerRecord>(2);
  EXPECT_FALSE(s.isEntry());
  // An amount due may be negative, and the sign has to survive the read.
  EXPECT_EQ(s.due(DueCategory::kFees), -2000);
  EXPECT_EQ(s.due(DueCategory::kExpenses), 3000);
  EXPECT_EQ(s.due(DueCategory::kFeeTax), 50);
  // Billed and due amounts are separate fields side by side: 49 and 57 for fees, 169 and 173 for
  // fee tax, the tax pair being four bytes wide each.
  EXPECT_EQ(s.billed(DueCategory::kFees), 10000);
  EXPECT_EQ(s.billed(DueCategory::kFeeTax), 500);
  EXPECT_EQ(s.statementNumber(), 42);
  LedgerRecord p = ledger.read<LedgerRecord>(3);
  EXPECT_TRUE(p.isEntry());
  EXPECT_EQ(p.entryKind(), 'C');
  EXPECT_EQ(p.costPaymentKind(), 'E');
  EXPECT_EQ(p.applyToStatement(), 42);
  EXPECT_EQ(p.entryAmount(), 2500);
  EXPECT_EQ(p.unappliedAmount(), 100);
  EXPECT_EQ(ledgerChain(ledger, 2), (std::vector<int64_t>{2, 3}));
  // The backward walk follows PreviousEntry, which is 0 in the statement, so it gives only the
  // starting record.
  EXPECT_EQ(ledgerChainBackward(ledger, 2), (std::vector<int64_t>{2}));
}

TEST(LedgerTest, DueRewriteKeepsTheRest) {
  ScratchDir dir;
  Bytes image =
      testing::concat({ledgerHeader("       1"), statementBytes(7, 0, 0, 10000, 3000, 50)});
  testing::writeBytes(dir.file("l"), image);
  RecordFile ledger(dir.file("l"), 234, Access::kReadWrite);
  LedgerRecord s = ledger.read<LedgerRecord>(2);
  // setDue changes only the copy in memory; the file follows at rewrite. The new amount is 6667.
  s.setDue(DueCategory::kFees, roundHundredths(10000 - 3333));
  s.setDue(DueCategory::kFeeTax, 0);
  ledger.rewrite(2, s);
  Bytes expected = image;
  Bytes fees = testing::mbfDouble(6667);
  std::copy(fees.begin(), fees.end(), expected.begin() + 234 + 57);
  // Zero in the four-byte float format is four zero bytes, here at offsets 173 to 176 of record 2.
  std::fill(expected.begin() + 234 + 173, expected.begin() + 234 + 177, 0);
  EXPECT_EQ(testing::readBytes(dir.file("l")), expected);
}

TEST(LedgerTest, WriteOffEntryLayout) {
  LedgerRecord e = makeWriteOffEntry(123401, "022805", DueCategory::kExpenses, 0, 3000);
  // Bytes not set below are expected to be zero, the chain pointers among them; the append fills
  // those in later.
  Bytes expected(234, 0);
  auto put = [&](size_t offset, const Bytes& b) {
    std::copy(b.begin(), b.end(), expected.begin() + long(offset));
  };
  auto text = [&](size_t offset, const std::string& t) { put(offset, Bytes(t.begin(), t.end())); };
  put(0, testing::mbfDouble(123401));
  text(8, "P022805");
  text(15, "0000MMDDYY");
  // The kind 'W' is followed by a category two characters wide, so expenses are "E" and a blank,
  // while fee tax takes both places with "FT".
  text(33, "WE ");
  expected[35] = ' ';
  // A write-off applied to no particular statement carries number 0, written as four digits.
  text(41, "0000");
  put(89, testing::mbfDouble(3000));
  text(209, " ");
  EXPECT_EQ(Bytes(e.data(), e.data() + 234), expected);
  EXPECT_EQ(makeWriteOffEntry(1, "022805", DueCategory::kFeeTax, 42, 50).writeOffCategory(), "FT");
  EXPECT_EQ(makeWriteOffEntry(1, "022805", DueCategory::kFeeTax, 42, 50).applyToStatementText(),
            "0042");
}

// A ledger figure of 2^53 hundredths or more is damaged data wherever a program reads the record:
// a write-off would take it as the amount due, a report would total it.
TEST(LedgerTest, AFigureOutOfRangeIsDamagedDataInStatementsAndEntries) {
  // The last byte is the exponent, and 0xff there puts the value far above 2^53.
  const Bytes huge = {0x0b, 0xa4, 0x1a, 0xa8, 0xb8, 0xdd, 0x45, 0xff};
  Bytes payment = RecordBuilder(234, 0).dbl(0, 7).text(33, "R").dbl(89, 2500).dbl(97, 0).bytes();
  struct Case {
    bool statement;
    size_t offset;
    size_t width;
    std::string field;
  };
  for (const Case& c : {Case{true, 57, 8, "FeesDue"}, Case{true, 173, 4, "FeeTaxDue"},
                        Case{false, 89, 8, "Amount"}, Case{false, 97, 8, "Unapplied"}}) {
    SCOPED_TRACE(c.field);
    ScratchDir dir;
    // Record 2 is an intact record of the same kind as the damaged record 3, so the failure can
    // only come from the planted field.
    Bytes good = c.statement ? statementBytes(7, 0, 0, 10000, 0, 0) : payment;
    Bytes bad = good;
    // A four-byte float has the form of the upper half of an eight-byte one, exponent last.
    // Copying the tail of huge therefore plants an oversized figure at either width: all 8 bytes
    // for FeesDue, the last 4 for FeeTaxDue.
    std::copy(huge.end() - static_cast<long>(c.width), huge.end(),
              bad.begin() + static_cast<long>(c.offset));
    testing::writeBytes(dir.file("l"), testing::concat({ledgerHeader("       2"), good, bad}));
    RecordFile ledger(dir.file("l"), 234, Access::kReadOnly);
    EXPECT_EQ(readLedgerHeader(ledger).ledgerCount(), 2);
    EXPECT_EQ(ledger.read<LedgerRecord>(2).clientNumber(), 7);
    try {
      // The range check runs while the record is read, before a caller asks for a figure. The
      // message names the file, the record and the field, so the damage can be located.
      ledger.read<LedgerRecord>(3);
      ADD_FAILURE() << "read a figure out of range";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), kBadRecordNumber);
      std::string what = f.what();
      std::string start = dir.file("l") + ": damaged data: record 3 " + c.field + " ";
      EXPECT_EQ(what.substr(0, start.size()), start);
      EXPECT_NE(what.find(" is out of range (bytes "), std::string::npos) << what;
    }
  }
}

TEST(LedgerTest, FirstAppendGoesToRecordTwo) {
  ScratchDir dir;
  testing::writeBytes(dir.file("l"), ledgerHeader("       0"));
  RecordFile ledger(dir.file("l"), 234, Access::kReadWrite);
  LedgerRecord header = readLedgerHeader(ledger);
  ClientRecord client = ClientRecord::blank();
  client.setClientNumber(7);  // the client of the entries
  LedgerRecord e = makeWriteOffEntry(7, "022805", DueCategory::kFees, 0, 100);
  // The new record number is the header's count plus 2, since record 1 is the header: count 0
  // gives record 2, and count 1 gives record 3 below.
  EXPECT_EQ(appendLedgerRecord(ledger, header, client, e), 2);
  // The append raised the count in the caller's header; putting it in the file is this separate
  // step.
  writeLedgerHeader(ledger, header);
  EXPECT_EQ(client.ledgerHead(), 2);
  EXPECT_EQ(client.ledgerTail(), 2);
  EXPECT_EQ(ledger.read<LedgerRecord>(2).previousEntry(), 0);
  Bytes after = testing::readBytes(dir.file("l"));
  EXPECT_EQ(std::string(after.begin(), after.begin() + 8), "       1");
  EXPECT_EQ(after[8], '%');  // the rest of the header untouched
  LedgerRecord second = makeWriteOffEntry(7, "022805", DueCategory::kExpenses, 0, 200);
  // Linking the second entry sets NextEntry in record 2 and moves the client's tail, while the
  // head stays at the first entry.
  EXPECT_EQ(appendLedgerRecord(ledger, header, client, second), 3);
  EXPECT_EQ(client.ledgerHead(), 2);
  EXPECT_EQ(client.ledgerTail(), 3);
  EXPECT_EQ(ledgerChain(ledger, 2), (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(ledgerChainBackward(ledger, 3), (std::vector<int64_t>{3, 2}));
  // A header count beyond the file cannot leave a gap.
  header.setLedgerCount(10);
  // A count of 10 asks for record 12, but the file ends at record 3.
  LedgerRecord third = makeWriteOffEntry(7, "022805", DueCategory::kFees, 0, 1);
  EXPECT_EQ(testing::failureOf([&] { appendLedgerRecord(ledger, header, client, third); }),
            kBadRecordNumber);
}

// Repeated from the same header and client record after its writes (its caller failed before
// writing them), the append writes the same record again instead of a second one.
TEST(LedgerTest, AnAppendRepeatedAfterItsWritesAddsItsRecordOnce) {
  ScratchDir dir;
  testing::writeBytes(dir.file("l"), testing::concat({ledgerHeader("       1"),
                                                      statementBytes(7, 0, 0, 100, 0, 0)}));
  RecordFile ledger(dir.file("l"), 234, Access::kReadWrite);
  LedgerRecord header = readLedgerHeader(ledger);
  ClientRecord client = ClientRecord::blank();
  client.setClientNumber(7);
  client.setLedgerHead(2);
  client.setLedgerTail(2);
  // The first append updates these copies. The originals still say one record and tail 2, as they
  // would for a caller that has to start over.
  LedgerRecord firstHeader = header;
  ClientRecord firstClient = client;
  LedgerRecord e = makeWriteOffEntry(7, "022805", DueCategory::kFees, 1, 100);
  EXPECT_EQ(appendLedgerRecord(ledger, firstHeader, firstClient, e), 3);
  const Bytes once = testing::readBytes(dir.file("l"));
  // The record number comes from the header's count, not from the length of the file, so the old
  // header leads to record 3 again. Going by the length would add a record 4.
  EXPECT_EQ(appendLedgerRecord(ledger, header, client, e), 3);
  EXPECT_EQ(testing::readBytes(dir.file("l")), once);
  EXPECT_EQ(header.ledgerCount(), 2);
  EXPECT_EQ(client.bytes(), firstClient.bytes());
  EXPECT_EQ(ledgerChain(ledger, 2), (std::vector<int64_t>{2, 3}));
}

TEST(LedgerTest, RefusedAppendLeavesTheChainAlone) {
  ScratchDir dir;
  // Header count 5, but the file holds only the header and the client's one statement: the new
  // record (7) would leave a gap, and the statement's NextEntry must not be set to it.
  Bytes image = testing::concat({ledgerHeader("       5"), statementBytes(7, 0, 0, 10000, 0, 0)});
  testing::writeBytes(dir.file("l"), image);
  RecordFile ledger(dir.file("l"), 234, Access::kReadWrite);
  LedgerRecord header = readLedgerHeader(ledger);
  ClientRecord client = ClientRecord::blank();
  client.setLedgerHead(2);
  client.setLedgerTail(2);
  LedgerRecord e = makeWriteOffEntry(7, "022805", DueCategory::kFees, 0, 100);
  EXPECT_EQ(testing::failureOf([&] { appendLedgerRecord(ledger, header, client, e); }),
            kBadRecordNumber);
  // The refusal has to come before the first write, because the link in the old tail is stored in
  // a different record from the new entry.
  EXPECT_EQ(testing::readBytes(dir.file("l")), image);
  EXPECT_EQ(client.ledgerTail(), 2);
}

Bytes allocationBytes(const std::string& code, int64_t a, int64_t b, int64_t next, int64_t w3) {
  // The three written-off fields get the same value, matching addWriteOff, which raises them
  // together.
  return RecordBuilder(123, '#')
      .dbl(0, 7)
      .text(8, code)
      .dbl(67, a)
      .dbl(75, b)
      .dbl(91, next)
      .dbl(99, w3)
      .dbl(107, w3)
      .dbl(115, w3)
      .bytes();
}

// The amounts that a write-off spreads over the allocation records are figures too.
TEST(AllocationTest, AnAmountOutOfRangeIsDamagedData) {
  const Bytes huge = {0x0b, 0xa4, 0x1a, 0xa8, 0xb8, 0xdd, 0x45, 0xff};
  for (auto [offset, field] : {std::pair<size_t, std::string>{67, "AmountA"},
                               {75, "AmountB"},
                               {99, "WrittenOff1"},
                               {115, "WrittenOff3"}}) {
    SCOPED_TRACE(field);
    ScratchDir dir;
    Bytes bad = allocationBytes("001", 100, 0, 0, 0);
    std::copy(huge.begin(), huge.end(), bad.begin() + static_cast<long>(offset));
    // Record 1 is only blanks here: with pointers one lower than the record, the first allocation
    // a chain can reach is record 2.
    testing::writeBytes(dir.file("p"), testing::concat({Bytes(123, ' '), bad}));
    RecordFile allocation(dir.file("p"), 123, Access::kReadOnly);
    try {
      allocation.read<AllocationRecord>(2);
      ADD_FAILURE() << "read an amount out of range";
    } catch (const Failure& f) {
      std::string start = dir.file("p") + ": damaged data: record 2 " + field + " ";
      EXPECT_EQ(std::string(f.what()).substr(0, start.size()), start);
    }
  }
}

TEST(AllocationTest, PointerPlusOneAndOpenAmounts) {
  ScratchDir dir;
  // Head pointer 5 designates record 6; record 6 points on with 1 (record 2).
  std::vector<Bytes> records(6, allocationBytes("XX ", 0, 0, 0, 0));
  // Element 5 is record 6. The "XX " records are decoys with next pointer 0, so a walk that forgot
  // to add one would start at record 5 and end there.
  records[5] = allocationBytes("007", 10000, 2000, 1, 500);
  records[1] = allocationBytes("CE ", 3000, 0, 0, 0);
  testing::writeBytes(dir.file("p"), testing::concat(records));
  RecordFile allocation(dir.file("p"), 123, Access::kReadWrite);
  EXPECT_EQ(allocationChain(allocation, 5), (std::vector<int64_t>{6, 2}));
  // Pointer 0 means no allocation and is not turned into record 1.
  EXPECT_TRUE(allocationChain(allocation, 0).empty());
  AllocationRecord tk = allocation.read<AllocationRecord>(6);
  EXPECT_EQ(tk.timekeeperNumber(), 7);
  // Only one of the three written-off fields counts, giving 7500; taking off all three would give
  // 6500.
  EXPECT_EQ(tk.openAmount(), 10000 - 2000 - 500);
  AllocationRecord ce = allocation.read<AllocationRecord>(2);
  // A code that is not numeric has no timekeeper. categoryCode drops the trailing blank, whereas
  // allocationCode keeps it.
  EXPECT_FALSE(ce.timekeeperNumber().has_value());
  EXPECT_EQ(ce.categoryCode(), "CE");
  tk.addWriteOff(250);
  allocation.rewrite(6, tk);
  AllocationRecord again = allocation.read<AllocationRecord>(6);
  // The 250 is added to each of the three fields on top of the 500 already there.
  EXPECT_EQ(again.writtenOff1(), 750);
  EXPECT_EQ(again.writtenOff2(), 750);
  EXPECT_EQ(again.writtenOff3(), 750);
  // Bytes 11 to 66, between the code and the first amount, keep their filler through the read and
  // rewrite.
  EXPECT_EQ(again.textAt(11, 56), std::string(56, '#'));
}

TEST(DeleteClientTest, MarksEveryChainedRecord) {
  ScratchDir dir;
  // The fee records form one chain, 1 to 2 to 3, ending in the transferred entry. The hold status
  // is at offset 39 here but at 28 in a cost record.
  auto fee = [](int64_t next) {
    return RecordBuilder(74, '.').dbl(0, 7).text(17, "0").text(39, "P").dbl(52, next).bytes();
  };
  Bytes transferred =  // billing code 5: transferred in from client 9
      RecordBuilder(74, '.').dbl(0, 9).text(17, "5").text(39, "P").dbl(52, 0).bytes();
  testing::writeBytes(dir.file("fee"), testing::concat({fee(2), fee(3), transferred}));
  testing::writeBytes(dir.file("cost"),
                      RecordBuilder(65, '.').dbl(0, 7).text(28, "H").dbl(30, 0).bytes());
  testing::writeBytes(dir.file("ledger"), testing::concat({ledgerHeader("       1"),
                                                           statementBytes(7, 0, 0, 0, 0, 0)}));
  // Record 1 is a decoy: the allocation head of 1 set below means record 2.
  testing::writeBytes(dir.file("pymt"), testing::concat({allocationBytes("XX ", 0, 0, 0, 0),
                                                         allocationBytes("PR ", 0, 0, 0, 0)}));
  testing::writeBytes(dir.file("billto"), RecordBuilder(183, '.').dbl(0, 7).bytes());
  Bytes ledgerBefore = testing::readBytes(dir.file("ledger"));
  RecordFile feeFile(dir.file("fee"), 74, Access::kReadWrite),
      costFile(dir.file("cost"), 65, Access::kReadWrite),
      ledgerFile(dir.file("ledger"), 234, Access::kReadWrite),
      pymtFile(dir.file("pymt"), 123, Access::kReadWrite),
      billToFile(dir.file("billto"), 183, Access::kReadWrite);
  // The struct holds pointers only, so the five RecordFile objects must outlive it.
  ClientChainFiles files{&feeFile, &costFile, &ledgerFile, &pymtFile, &billToFile};
  ClientRecord client = ClientRecord::blank();
  client.setClientNumber(7);  // the client of every record
  client.setFeeHead(1);
  client.setCostHead(1);
  client.setLedgerHead(2);
  client.setAllocationHead(1);
  client.setBillToRecord(1);
  markClientRecordsDeleted(files, client);
  EXPECT_EQ(feeFile.read<FeeEntry>(1).holdStatus(), 'D');
  EXPECT_EQ(feeFile.read<FeeEntry>(2).holdStatus(), 'D');
  EXPECT_EQ(costFile.read<CostEntry>(1).holdStatus(), 'D');
  EXPECT_TRUE(pymtFile.read<AllocationRecord>(2).isDeleted());
  EXPECT_EQ(pymtFile.read<AllocationRecord>(1).allocationCode(), "XX ");
  EXPECT_TRUE(billToFile.read<BillToRecord>(1).isDeleted());
  Bytes ledgerAfter = testing::readBytes(dir.file("ledger"));
  // The status byte at offset 8 of record 2 goes from 'P' to 'D', and nothing else in the ledger
  // file changes, header included.
  ledgerBefore[234 + 8] = 'D';
  EXPECT_EQ(ledgerAfter, ledgerBefore);

  // Renumbering follows the same heads and also reaches records already marked as deleted.
  writeClientNumberInChains(files, client, 123045);
  EXPECT_EQ(feeFile.read<FeeEntry>(2).clientNumber(), 123045);
  // The transferred entry is in this client's chain but belongs to client 9 by number, so it has
  // to keep that number.
  EXPECT_EQ(feeFile.read<FeeEntry>(3).clientNumber(), 9);
  EXPECT_EQ(costFile.read<CostEntry>(1).clientNumber(), 123045);
  EXPECT_EQ(ledgerFile.read<LedgerRecord>(2).clientNumber(), 123045);
  EXPECT_EQ(pymtFile.read<AllocationRecord>(2).clientNumber(), 123045);
  // No pointer leads to the decoy, so it keeps the old number.
  EXPECT_EQ(pymtFile.read<AllocationRecord>(1).clientNumber(), 7);
  EXPECT_EQ(billToFile.read<BillToRecord>(1).clientNumber(), 123045);

  ClientRecord noBillTo = ClientRecord::blank();
  // With the heads and the bill-to number at 0 there is nothing to mark, and record 0 must not be
  // read.
  EXPECT_NO_THROW(markClientRecordsDeleted(files, noBillTo));
}

TEST(LedgerTest, LoopingChainFails) {
  ScratchDir dir;
  testing::writeBytes(dir.file("l"),
                      testing::concat({ledgerHeader("       2"), statementBytes(7, 3, 0, 0, 0, 0),
                                       statementBytes(7, 2, 2, 0, 0, 0)}));
  RecordFile ledger(dir.file("l"), 234, Access::kReadOnly);
  try {
    // Record 2 points to 3 and 3 back to 2, so without a check the walk would not end. The failure
    // names the file and the pointer field that loops.
    ledgerChain(ledger, 2);
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kBadRecordNumber);
    EXPECT_EQ(f.subject(), dir.file("l"));
    EXPECT_NE(f.detail().find("NextEntry loops"), std::string::npos) << f.detail();
  }
}

}  // namespace
}  // namespace mx::data
