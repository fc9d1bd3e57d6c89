/*
 * Pins the byte layout and arithmetic of the monthly productivity history, the code year-to-date
 * file, the working copy of a history record and the two-record period log. Record images are
 * built by hand at fixed offsets, put in a scratch directory and read back through RecordFile and
 * the layer's functions. Where a function changes a file, the raw bytes are compared with an
 * expected image, so a stray change to a neighbouring byte fails as well as a wrong value. No
 * state passes from one test to another.
 */
#include <gtest/gtest.h>

#include "datafiles/period_log.h"
#include "datafiles/productivity_history.h"
#include "framework/failure.h"
#include "tests/datafiles/fixtures.h"

namespace mx::data {
namespace {

using testing::Bytes;
using testing::failureOf;
using testing::RecordBuilder;
using testing::ScratchDir;

// History record whose block m holds m + 1 in every field, with BilledHours 150 in block 0.
Bytes historyBytes() {
  // Twelve blocks of 60 bytes fill the 720-byte record. The first two fields vary with the block,
  // so reading a wrong block shows; the others hold the same distinct values in each block, so
  // reading a wrong field shows.
  RecordBuilder b(720, 0);
  for (int m = 0; m < 12; ++m) {
    size_t o = size_t(m) * 60;
    b.sgl(o + 0, m == 0 ? 150 : m + 1)
        .dbl(o + 4, 10000 * (m + 1))
        .dbl(o + 12, 300)
        .dbl(o + 20, 500);
    b.dbl(o + 28, 7).sgl(o + 36, 8).dbl(o + 40, 9).sgl(o + 48, 10).dbl(o + 52, 11);
  }
  return b.bytes();
}

TEST(ProductivityHistoryTest, BlocksAndFields) {
  ScratchDir dir;
  testing::writeBytes(dir.file("h"), testing::concat({historyBytes(), historyBytes()}));
  RecordFile file(dir.file("h"), 720, Access::kReadOnly);
  MonthlyHistory h = readHistory(file, 2);
  EXPECT_EQ(h.figure(0, MonthField::kBilledHours), 150);
  EXPECT_EQ(h.figure(3, MonthField::kBilledAmount), 40000);
  EXPECT_EQ(h.figure(11, MonthField::kWriteOffAmount), 7);
  EXPECT_EQ(h.figure(5, MonthField::kWorkedBillableHours), 8);
  EXPECT_EQ(h.figure(5, MonthField::kWorkedNonBillableAmount), 11);
  // The billed amount less the field at offset 12 plus the one at offset 20, which is 10200.
  EXPECT_EQ(h.billedStandardValue(0), 10000 - 300 + 500);
  // Blocks run from 0 to 11, so 12 is the first one refused.
  EXPECT_THROW(h.figure(12, MonthField::kBilledHours), Failure);
}

TEST(ProductivityHistoryTest, FiguresAreTakenToTheNearestHundredth) {
  MonthlyHistory h = MonthlyHistory::blank();
  h.setFigure(2, MonthField::kBilledAmount, 1234.5);
  h.setFigure(2, MonthField::kBilledHours, 99.49);
  // A half goes up: 1234.5 becomes 1235, while 99.49 falls to 99.
  EXPECT_EQ(h.figure(2, MonthField::kBilledAmount), 1235);
  EXPECT_EQ(h.figure(2, MonthField::kBilledHours), 99);
}

TEST(ProductivityHistoryTest, MonthBlockOfTheFiscalYear) {
  EXPECT_EQ(monthBlock(7, 7), 0);   // July in block 0
  EXPECT_EQ(monthBlock(6, 7), 11);  // June in block 11
  // Blocks count from the first month of the fiscal year and wrap after December: 2 - 7 = -5, and
  // adding 12 gives 7.
  EXPECT_EQ(monthBlock(2, 7), 7);
  EXPECT_EQ(monthBlock(1, 1), 0);
  EXPECT_EQ(monthBlock(12, 1), 11);
  EXPECT_THROW(monthBlock(13, 1), Failure);
}

TEST(ProductivityHistoryTest, AddWriteOffChangesOnlyThatAmount) {
  ScratchDir dir;
  Bytes image = testing::concat({historyBytes(), historyBytes()});
  testing::writeBytes(dir.file("h"), image);
  RecordFile file(dir.file("h"), 720, Access::kReadWrite);
  EXPECT_TRUE(addWriteOff(file, 2, 7, 2500));
  // Timekeeper 0 is declined with false and nothing is written, as the comparison below confirms.
  // Timekeeper 3, past the end of this two-record file, raises a Failure instead.
  EXPECT_FALSE(addWriteOff(file, 0, 7, 2500));
  Bytes expected = image;
  Bytes amount = testing::mbfDouble(2507);
  // Record 2 starts at byte 720, block 7 at 420 within it and the write-off amount at 28 within
  // the block. The old 7 plus 2500 makes 2507.
  std::copy(amount.begin(), amount.end(), expected.begin() + 720 + 7 * 60 + 28);
  EXPECT_EQ(testing::readBytes(dir.file("h")), expected);
  EXPECT_EQ(failureOf([&] { addWriteOff(file, 3, 0, 1); }), kInputPastEnd);
}

TEST(CodeYearToDateTest, RecordOfTimekeeperAndCode) {
  // Each timekeeper has a run of 150 records, one per code: (2 - 1) * 150 + 7 = 157.
  EXPECT_EQ(codeYearToDateRecord(2, 7, 150), 157);
  EXPECT_EQ(codeYearToDateRecord(1, 1, 150), 1);
  ScratchDir dir;
  // The file ends at the wanted record and the earlier ones are zero, so a record number too low
  // reads zeros and one too high runs past the end.
  std::vector<Bytes> records(157, RecordBuilder(16, 0).bytes());
  records[156] = RecordBuilder(16, 0).dbl(0, 1250).dbl(8, 187500).bytes();
  testing::writeBytes(dir.file("qvtprod.dta"), testing::concat(records));
  RecordFile file(dir.file("qvtprod.dta"), 16, Access::kReadOnly);
  CodeYearToDate ytd = readCodeYearToDate(file, 2, 7, 150);
  EXPECT_EQ(ytd.billedYtdHours(), 1250);
  EXPECT_EQ(ytd.billedYtdAmount(), 187500);
}

TEST(ProductivityWorkTest, CopyOfTheHistoryWithInProcessFigures) {
  ScratchDir dir;
  testing::writeBytes(dir.file("h"), historyBytes());
  RecordFile history(dir.file("h"), 720, Access::kReadOnly);
  ProductivityWork work = ProductivityWork::fromHistory(readHistory(history, 1));
  EXPECT_EQ(work.wipHours(), 0);
  work.setWipAmount(5000);
  work.setFigure(1, MonthField::kWorkedBillableHours, 208);
  // The 720 bytes of the history come first and 24 more follow for the in-process figures, hence
  // 744.
  RecordFile tmp(dir.file("qvprod01.tmp"), 744, Access::kReadWrite, Creation::kTruncate);
  tmp.write(1, work);
  Bytes bytes = testing::readBytes(dir.file("qvprod01.tmp"));
  ASSERT_EQ(bytes.size(), 744u);
  Bytes original = historyBytes();
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 60),
            Bytes(original.begin(), original.begin() + 60));
  // Block 1 starts at 60 and its worked billable hours lie 36 further on, at 96.
  EXPECT_EQ(testing::slice(bytes, 744, 1, 96, 4), testing::mbfSingle(208));
  EXPECT_EQ(testing::slice(bytes, 744, 1, 728, 8), testing::mbfDouble(5000));
}

Bytes logBytes(const std::string& period) {
  // The filler differs between the two records, so a byte written in the wrong place shows up in a
  // whole-file comparison.
  return testing::concat({RecordBuilder(70, '=').text(0, period).text(56, "YY").bytes(),
                          RecordBuilder(70, '-').text(0, "01/31/05").text(16, "01/31/05").bytes()});
}

TEST(PeriodLogTest, PeriodAndMonthIndex) {
  ScratchDir dir;
  testing::writeBytes(dir.file("qvlog.dta"), logBytes("02/05"));
  std::optional<Period> p = readPeriodLog(dir.file("qvlog.dta"));
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->statementsPending);
  EXPECT_EQ(p->month, 2);
  EXPECT_EQ(p->year, 5);
  EXPECT_EQ(periodMonthIndex(*p, 7, "qvlog.dta"), 7);
  p->month = 7;
  EXPECT_EQ(periodMonthIndex(*p, 7, "qvlog.dta"), 0);
  // "MM" in place of the month digits marks statements as pending.
  testing::writeBytes(dir.file("qvlog.dta"), logBytes("MM/05"));
  EXPECT_TRUE(readPeriodLog(dir.file("qvlog.dta"))->statementsPending);
  testing::writeBytes(dir.file("qvlog.dta"), logBytes("XX/05"));
  try {
    periodMonthIndex(*readPeriodLog(dir.file("qvlog.dta")), 1, dir.file("qvlog.dta"));
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kBadRecordNumber);
    // The Failure carries the path given to periodMonthIndex, so the user learns which file holds
    // the bad month.
    EXPECT_EQ(f.subject(), dir.file("qvlog.dta"));
  }
  // A missing file and an empty one both give no value. periodOfDate can then supply a period from
  // an MMDDYY date.
  EXPECT_FALSE(readPeriodLog(dir.file("missing.dta")).has_value());
  testing::writeBytes(dir.file("empty.dta"), {});
  EXPECT_FALSE(readPeriodLog(dir.file("empty.dta")).has_value());
  Period fallback = periodOfDate("031505");
  EXPECT_EQ(fallback.month, 3);
  EXPECT_EQ(fallback.year, 5);
}

TEST(PeriodLogTest, MarkReportPrintedWritesOnlyItsBytes) {
  ScratchDir dir;
  Bytes image = logBytes("02/05");
  testing::writeBytes(dir.file("qvlog.dta"), image);
  {
    RecordFile log(dir.file("qvlog.dta"), 70, Access::kReadWrite);
    markReportPrinted(log, ProductivityReportKind::kByTimekeeper, "02/28/05", true);
    markReportPrinted(log, ProductivityReportKind::kByCategory, "03/01/05", false);
  }
  Bytes expected = image;
  // The last argument true blanks byte 57, the second Y of record 1, and leaves byte 56; false
  // changes neither.
  expected[57] = ' ';
  std::string d1 = "02/28/05", d2 = "03/01/05";
  std::copy(d1.begin(), d1.end(), expected.begin() + 70);
  // The timekeeper report's date opens record 2, and the category report's date lies 16 bytes
  // further on.
  std::copy(d2.begin(), d2.end(), expected.begin() + 70 + 16);
  EXPECT_EQ(testing::readBytes(dir.file("qvlog.dta")), expected);
}

// A log cut inside record 2: the bytes that exist survive. A date that lies wholly in them is all
// that is written; one that reaches past the end completes the record with blanks.
TEST(PeriodLogTest, MarkingALogCutShortKeepsTheBytesThatExist) {
  struct Case {
    size_t length;  // of the file as cut
    ProductivityReportKind kind;
    size_t dateAt;  // file offset of the date written
    size_t lengthAfter;
  };
  // At 105 bytes record 2 still has 35, which hold both dates (70 to 77 and 86 to 93). At 90 the
  // second date runs four bytes past the end, so the record is completed to 140.
  const Case cases[] = {
      {105, ProductivityReportKind::kByTimekeeper, 70, 105},
      {105, ProductivityReportKind::kByCategory, 86, 105},
      {90, ProductivityReportKind::kByCategory, 86, 140},  // the date straddles the end
      {70, ProductivityReportKind::kByCategory, 86, 140},  // no record 2: blanks and the date
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Bytes image = logBytes("02/05");
    image.resize(c.length);
    testing::writeBytes(dir.file("qvlog.dta"), image);
    {
      RecordFile log(dir.file("qvlog.dta"), 70, Access::kReadWrite);
      markReportPrinted(log, c.kind, "02/28/05", false);
    }
    Bytes expected = image;
    // The padding has to come before the date is copied: in the 70-byte case offset 86 does not
    // exist until the image has grown.
    expected.resize(c.lengthAfter, ' ');
    std::string date = "02/28/05";
    std::copy(date.begin(), date.end(), expected.begin() + long(c.dateAt));
    EXPECT_EQ(testing::readBytes(dir.file("qvlog.dta")), expected) << c.length;
  }
}

}  // namespace
}  // namespace mx::data
