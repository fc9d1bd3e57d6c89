// The month arithmetic, the shares and rates with their zero divisors, and the table of pending
// (month, number) pairs in front of the work file.
#include "productivity/figures.h"

#include <gtest/gtest.h>

#include "datafiles/productivity_history.h"
#include "framework/dates.h"
#include "productivity/fiscal_year.h"
#include "productivity/work_file.h"
#include "tests/productivity/productivity_fixture.h"

namespace mx::productivity::testing {
namespace {

TEST(FiscalYear, MonthsKeysAndWindowAcrossTheTurnOfTheYear) {
  struct Case {
    int periodMonth, periodYear, start;
    int firstKey, lastKey;  // the window
    int month0, year0, month11, year11;
  };
  for (const Case& c : std::vector<Case>{
           {3, 26, 7, 12507, 12606, 7, 25, 6, 26},  // start after the period: the year before
           {7, 26, 7, 12607, 12706, 7, 26, 6, 27},  // the period is the first month
           {12, 99, 1, 9901, 9912, 1, 99, 12, 99},  // 1999
           {2, 0, 3, 9903, 10002, 3, 99, 2, 0},     // from 1999 into 2000
       }) {
    FiscalYear f(c.periodMonth, c.periodYear, c.start);
    EXPECT_EQ(f.firstKey(), c.firstKey) << c.periodMonth << "/" << c.periodYear;
    EXPECT_EQ(f.lastKey(), c.lastKey);
    EXPECT_EQ(f.calendarMonth(0), c.month0);
    EXPECT_EQ(f.year(0), c.year0);
    EXPECT_EQ(f.calendarMonth(11), c.month11);
    EXPECT_EQ(f.year(11), c.year11);
  }
  EXPECT_EQ(monthIndex(2, 7), 7);
  EXPECT_EQ(monthIndex(7, 7), 0);
  EXPECT_EQ(monthIndex(6, 7), 11);
}

TEST(FiscalYear, DayNumbersAndReportWidths) {
  EXPECT_EQ(noLeapDayNumber("041526"), 26 * 365 + 90 + 15 + 36500);
  EXPECT_EQ(noLeapDayNumber("123199"), 99 * 365 + 334 + 31);  // 1999: no 36500
  EXPECT_EQ(noLeapDayNumber("010170"), 70 * 365 + 1);
  EXPECT_EQ(reportWidth(1), 76);
  EXPECT_EQ(reportWidth(3), 76);  // 69
  EXPECT_EQ(reportWidth(4), 80);
  EXPECT_EQ(reportWidth(12), 168);
}

TEST(Figures, ZeroDivisorsGiveZero) {
  EXPECT_EQ(percentTenths(50, 200), 250);
  EXPECT_EQ(percentTenths(1, 3), 333);  // 333.33 + 0.5
  EXPECT_EQ(percentTenths(2, 3), 667);
  EXPECT_EQ(percentTenths(-1, 3), -333);  // integer part of -332.8: rounded down
  EXPECT_EQ(percentTenths(5, 0.5), 0);    // whole below one hundredth
  EXPECT_EQ(percentTenths(5, -0.99), 0);
  EXPECT_EQ(percentTenths(5, -1), -5000);
  EXPECT_EQ(ratePerHour(150000, 1000), 15000);
  EXPECT_EQ(ratePerHour(150000, 0.9), 0);
  EXPECT_EQ(ratePerHour(150000, -100), 0);  // hours below one hundredth
  EXPECT_EQ(averageAge(2990000, 45000), 2990000.0 / 45000);
  EXPECT_EQ(averageAge(500, 1), 0);  // not above one cent
}

// A share or rate that is exactly half a unit rounds up, as on paper: 2.01 of 4.00 hours is
// 50.25%, shown 50.3%; 112.86 for 0.80 hours is 141.075, shown 141.08. Dividing first would
// leave both a hair below the half in binary and round them down.
TEST(Figures, ExactHalvesRoundUp) {
  EXPECT_EQ(percentTenths(201, 400), 503);
  EXPECT_EQ(percentTenths(-201, 400), -502);  // integer part of -502.0
  EXPECT_EQ(ratePerHour(11286, 80), 14107.5);
}

TEST(Figures, ColumnsAreTheChosenMonthsTheirTotalAndTheYearToDate) {
  NumberFigures f;
  for (int m = 0; m < 12; ++m) f.months[static_cast<size_t>(m)].billedHours = 100 * (m + 1);
  std::vector<MonthFigures> c = columnFigures(f, {3, 5});
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0].billedHours, 400);
  EXPECT_EQ(c[2].billedHours, 600);
  EXPECT_EQ(c[3].billedHours, 400 + 500 + 600);
  EXPECT_EQ(c[4].billedHours, 100 + 200 + 300 + 400 + 500 + 600);
  c = columnFigures(f, {4, 4});  // one month: no TOTAL column
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1].billedHours, 1500);
}

class PendingTable : public ProductivityTest {};

TEST_F(PendingTable, TwoHundredPairsAtMostAndEveryAdditionReachesItsRecord) {
  // 30 numbers x 12 months = 360 distinct pairs, each visited twice in a round.
  const int numbers = 30;
  std::vector<Bytes> records(numbers, Bytes(744, 0));
  write("work.tmp", records);
  data::RecordFile work(path("work.tmp"), 744, data::Access::kReadWrite);
  PendingAdditions table(work, numbers);
  for (int round = 0; round < 2; ++round) {
    for (int n = 1; n <= numbers; ++n) {
      for (int m = 0; m < 12; ++m) {
        PendingAddition& p = table.at(m, n);
        EXPECT_LE(table.size(), PendingAdditions::kCapacity);
        p.workedBillableHours += n;
        p.wipAgeSum += 1000;
      }
    }
  }
  table.Flush();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_GE(table.flushes(), 3);
  for (int n = 1; n <= numbers; ++n) {
    data::ProductivityWork r = work.read<data::ProductivityWork>(n);
    for (int m = 0; m < 12; ++m) {
      EXPECT_EQ(r.raw(m, data::MonthField::kWorkedBillableHours), 2 * n) << n << " " << m;
      EXPECT_EQ(r.raw(m, data::MonthField::kBilledHours), 0);
    }
    EXPECT_EQ(r.wipAgeSum(), 24000);
  }
}

}  // namespace
}  // namespace mx::productivity::testing
