/*
 * Checks the verification, write-off, ledger and client rate data files at byte level, mostly by
 * comparing what the library reads or writes with images the tests build themselves. The record
 * files share one layout: record 1 is a header whose leading text field holds the count, and data
 * records follow from record 2. An append therefore has to read the count before it knows where to
 * write, which is why damaged and truncated headers get tests of their own. The adjustment list is
 * the exception, being plain text lines without a header. Each test that touches files works in
 * its own scratch directory.
 */
#include "datafiles/verification.h"

#include <gtest/gtest.h>

#include <functional>

#include "datafiles/client_rate.h"
#include "datafiles/ledger.h"
#include "datafiles/writeoff_verification.h"
#include "framework/failure.h"
#include "tests/datafiles/fixtures.h"

namespace mx::data {
namespace {

using testing::Bytes;
using testing::RecordBuilder;
using testing::ScratchDir;

TEST(EntryVerificationTest, CountRecordsAndEmptying) {
  ScratchDir dir;
  std::vector<Bytes> records{RecordBuilder(14, '*').text(0, "     12").bytes()};
  for (int i = 1; i <= 12; ++i) {
    records.push_back(RecordBuilder(14)
                          .text(0, "A")
                          .text(1, "0000" + std::to_string(i % 10))
                          .dbl(6, i == 5 ? 0 : i)
                          .bytes());
  }
  testing::writeBytes(dir.file("qvfver01.dta"), testing::concat(records));
  RecordFile file = openEntryVerificationFile(dir.file("qvfver01.dta"));
  EXPECT_EQ(readVerificationCount(file), 12);
  // Entries are numbered without the header: entry 3 is the fourth 14-byte record in the file.
  EXPECT_EQ(readVerificationRecord(file, 3).entryRecord(), 3);
  EXPECT_EQ(readVerificationRecord(file, 3).changeKind(), 'A');
  EXPECT_EQ(readVerificationRecord(file, 3).entryReference(), "00003");
  EXPECT_TRUE(readVerificationRecord(file, 5).ignored());
  emptyVerificationList(file);
  Bytes after = testing::readBytes(dir.file("qvfver01.dta"));
  // Emptying rewrites just the seven-character count. The asterisks after it survive, and the file
  // keeps its 13 records, so the old entries stay on disk beyond the count.
  EXPECT_EQ(std::string(after.begin(), after.begin() + 14), "      0*******");
  EXPECT_EQ(after.size(), 13u * 14);
  EXPECT_EQ(readVerificationCount(file), 0);
}

TEST(EntryVerificationTest, MissingFileIsCreatedEmpty) {
  ScratchDir dir;
  RecordFile file = openEntryVerificationFile(dir.file("qvever03.dta"));
  EXPECT_EQ(readVerificationCount(file), 0);
  VerificationRecord r(' ');
  r.setChangeKind('C');
  r.setEntryRecord(9);
  appendVerificationRecord(file, r);
  EXPECT_EQ(readVerificationCount(file), 1);
  EXPECT_EQ(readVerificationRecord(file, 1).entryRecord(), 9);
}

// A second writer on the same path adds to the file instead of replacing it, and each line, even
// an empty one, ends in CR LF.
TEST(AdjustmentVerificationTest, AppendsAcrossRunsWithCrLf) {
  ScratchDir dir;
  std::string path = dir.file("qvwver03.dta");
  EXPECT_TRUE(adjustmentVerificationIsEmpty(path));
  {
    // The block ends this writer's life before the next one opens the same file.
    AdjustmentVerificationWriter w(path);
    w.writeLine("     1234.01 SMITH");
    w.writeLine("");
  }
  {
    AdjustmentVerificationWriter w(path);
    w.writeLine("             RE LINE");
  }
  Bytes bytes = testing::readBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "     1234.01 SMITH\r\n\r\n             RE LINE\r\n");
  std::vector<std::string> lines = readAdjustmentVerificationLines(path);
  // The blank line counts as a line of its own, but the final CR LF does not start a fourth.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(isAdjustmentClientLine(lines[0]));
  EXPECT_FALSE(isAdjustmentClientLine(lines[2]));
  EXPECT_FALSE(adjustmentVerificationIsEmpty(path));
  deleteAdjustmentVerificationFile(path);
  EXPECT_EQ(adjustmentVerificationSize(path), 0u);
  // Deleting a file that is already gone is not an error, so callers need not check for it first.
  EXPECT_NO_THROW(deleteAdjustmentVerificationFile(path));
  // A missing file is created, but a missing directory is not: the constructor fails.
  EXPECT_EQ(testing::failureOf([&] { AdjustmentVerificationWriter(dir.file("no/such.dta")); }),
            kPathNotFound);
}

TEST(WriteOffVerificationTest, AppendsAfterTheCount) {
  ScratchDir dir;
  RecordFile file = openWriteOffVerificationFile(dir.file("qvover03.dta"));
  EXPECT_EQ(readWriteOffVerificationCount(file), 0);
  WriteOffVerificationRecord r = WriteOffVerificationRecord::blank();
  r.setClientRecord(12);
  r.setWriteOffDate("022805");
  r.setAmount(DueCategory::kFees, 1000);
  r.setAmount(DueCategory::kFeeTax, 50);
  r.setStatementNumber(42);
  // The return value is the physical record number, header included, so the first append gives 2
  // and the second 3, while the header count after both is 2.
  EXPECT_EQ(WriteVerificationRecord(file, r), 2);
  WriteOffVerificationRecord all = WriteOffVerificationRecord::blank();
  all.setClientRecord(3);
  EXPECT_EQ(WriteVerificationRecord(file, all), 3);
  Bytes bytes = testing::readBytes(dir.file("qvover03.dta"));
  ASSERT_EQ(bytes.size(), 3u * 74);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "       2");
  // Fields left unset must be zero bytes, hence the fill of 0. The amounts are eight-byte doubles
  // from offset 14, so fee tax at 46 is the fifth of them, and the statement number is four digits
  // of text at 70.
  Bytes expected = RecordBuilder(74, 0)
                       .dbl(0, 12)
                       .text(8, "022805")
                       .dbl(14, 1000)
                       .dbl(46, 50)
                       .text(70, "0042")
                       .bytes();
  EXPECT_EQ(testing::slice(bytes, 74, 2, 0, 74), expected);
  // Reading goes by entry number, not by the record number the append returned: entry 2 is
  // physical record 3. A statement number that was never set reads as four zeros.
  EXPECT_EQ(readWriteOffVerificationRecord(file, 2).statementNumberText(), "0000");
  EXPECT_EQ(readWriteOffVerificationRecord(file, 1).amount(DueCategory::kFeeTax), 50);
}

// A negative count in a header record is damaged data, not an empty file: read as 0, the next
// append would write over record 2, another client's statement or entry.
TEST(HeaderCountTest, ANegativeCountStopsTheAppendAndLeavesTheFileAlone) {
  struct Case {
    std::string name;
    size_t recordSize;
    // Eight characters wide in the ledger and write-off files but seven in the entry verification
    // file, so the padding differs between cases.
    std::string count;  // the count field of record 1
    std::function<void(RecordFile&)> append;
    // The failure text without the scratch path, which is put in front when comparing.
    std::string message;
  };
  std::vector<Case> cases = {
      {"qvledger.dta", 234, "      -5",
       [](RecordFile& f) {
         LedgerRecord header = readLedgerHeader(f);
         ClientRecord client = ClientRecord::blank();  // a client without ledger records
         LedgerRecord e = makeWriteOffEntry(7, "022805", DueCategory::kFees, 0, 100);
         appendLedgerRecord(f, header, client, e);
       },
       "damaged data: record 1 LedgerCount \"      -5\" is negative"},
      {"qvover07.dta", 74, "      -1",
       [](RecordFile& f) {
         WriteOffVerificationRecord r = WriteOffVerificationRecord::blank();
         WriteVerificationRecord(f, r);
       },
       "damaged data: record 1 Count \"      -1\" is negative"},
      {"qvfver07.dta", 14, "     -3",
       [](RecordFile& f) {
         VerificationRecord r(' ');
         appendVerificationRecord(f, r);
       },
       "damaged data: record 1 VerificationCount \"     -3\" is negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // The second record is filled with '#' so that an append landing on record 2 would show up in
    // the final comparison.
    Bytes image = testing::concat({RecordBuilder(c.recordSize, ' ').text(0, c.count).bytes(),
                                   RecordBuilder(c.recordSize, '#').bytes()});
    testing::writeBytes(dir.file(c.name), image);
    RecordFile file(dir.file(c.name), c.recordSize, Access::kReadWrite);
    try {
      c.append(file);
      // Without this line an append that returned quietly and left the file alone would pass.
      ADD_FAILURE() << "appended past a negative count";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), kBadRecordNumber);
      EXPECT_EQ(std::string(f.what()), dir.file(c.name) + ": " + c.message);
    }
    EXPECT_EQ(testing::readBytes(dir.file(c.name)), image);
  }
}

// An empty verification file is a list of none; one whose header is cut short is damaged, not
// empty: its list would come out empty without a word.
TEST(HeaderCountTest, AHeaderCutShortIsMissingNotAnEmptyList) {
  ScratchDir dir;
  testing::writeBytes(dir.file("qvfver07.dta"), {});
  testing::writeBytes(dir.file("qvover07.dta"), {});
  // These files are opened as temporaries, gone by the end of the statement and so before the same
  // paths are rewritten below.
  EXPECT_EQ(readVerificationCount(openEntryVerificationFile(dir.file("qvfver07.dta"))), 0);
  EXPECT_EQ(readWriteOffVerificationCount(openWriteOffVerificationFile(dir.file("qvover07.dta"))),
            0);
  // Five bytes are too few for either count field, seven characters in one file and eight in the
  // other.
  Bytes cut(5, ' ');
  testing::writeBytes(dir.file("qvfver07.dta"), cut);
  testing::writeBytes(dir.file("qvover07.dta"), cut);
  // Opening a cut file succeeds; the failure comes only when the header is read, by a count or by
  // an append.
  RecordFile entries = openEntryVerificationFile(dir.file("qvfver07.dta"));
  RecordFile writeOffs = openWriteOffVerificationFile(dir.file("qvover07.dta"));
  VerificationRecord entry(' ');
  WriteOffVerificationRecord writeOff = WriteOffVerificationRecord::blank();
  for (const std::function<void()>& read :
       std::vector<std::function<void()>>{[&] { readVerificationCount(entries); },
                                          [&] { appendVerificationRecord(entries, entry); },
                                          [&] { readWriteOffVerificationCount(writeOffs); },
                                          [&] { WriteVerificationRecord(writeOffs, writeOff); }}) {
    EXPECT_EQ(testing::failureOf(read), kInputPastEnd);
  }
  // The failed appends must neither complete the header nor lengthen the file.
  EXPECT_EQ(testing::readBytes(dir.file("qvfver07.dta")), cut);
  EXPECT_EQ(testing::readBytes(dir.file("qvover07.dta")), cut);
}

TEST(ClientRateTest, RecordsEntriesAndEmptiness) {
  ScratchDir dir;
  Bytes header = RecordBuilder(176).text(0, "       2").bytes();
  Bytes full = RecordBuilder(176)
                   .dbl(0, 12345)
                   .text(8, "ABC")
                   .sgl(11, 1500)
                   .text(8 + 7 * 23, "XYZ")
                   .sgl(8 + 7 * 23 + 3, 7)
                   .bytes();
  Bytes empty = RecordBuilder(176).dbl(0, 22222).bytes();
  testing::writeBytes(dir.file("qvclrate.dta"), testing::concat({header, full, empty}));
  RecordFile file(dir.file("qvclrate.dta"), 176, Access::kReadWrite);
  EXPECT_EQ(ReadRateCount(file), 2);
  // Here the number is the physical record, so 2 is the first client, unlike the entry numbers
  // used by the verification readers.
  RateRecord r = ReadRateRecord(file, 2);
  EXPECT_EQ(r.clientNumber(), 12345);
  EXPECT_EQ(r.entryCode(1), "ABC");
  EXPECT_EQ(r.entryValue(1), 1500);
  EXPECT_EQ(r.entryCode(24), "XYZ");
  EXPECT_EQ(r.entryValue(24), 7);
  EXPECT_FALSE(RateRecordIsEmpty(r));
  // This record does have a client number, so emptiness depends on the rate entries alone.
  EXPECT_TRUE(RateRecordIsEmpty(ReadRateRecord(file, 3)));
  r.setClientNumber(123045);
  WriteRateRecord(file, 2, r);
  Bytes after = testing::readBytes(dir.file("qvclrate.dta"));
  Bytes expected = testing::concat({header, full, empty});
  Bytes number = testing::mbfDouble(123045);
  // Record 2 starts at byte 176. Only its first eight bytes may change; the rates and the
  // neighbouring records must come back untouched.
  std::copy(number.begin(), number.end(), expected.begin() + 176);
  EXPECT_EQ(after, expected);
  RecordFile fresh(dir.file("qvclrate.new"), 176, Access::kReadWrite, Creation::kTruncate);
  RateRecord h = RateRecord::header(0);
  fresh.write(1, h);
  Bytes written = testing::readBytes(dir.file("qvclrate.new"));
  // A new header is the count right-aligned in eight characters, then spaces up to 176 bytes.
  EXPECT_EQ(std::string(written.begin(), written.end()), "       0" + std::string(168, ' '));
  EXPECT_EQ(ReadRateCount(fresh), 0);
}

TEST(SortPairTest, TwoDoubles) {
  SortPair p(123450000002.0, 2);
  // The pair must be 16 contiguous bytes, key first, with nothing between the two doubles.
  EXPECT_EQ(Bytes(p.data(), p.data() + 16),
            testing::concat({testing::mbfDouble(123450000002), testing::mbfDouble(2)}));
}

}  // namespace
}  // namespace mx::data
