// Whole-program runs of the client productivity report: the billed and written-off figures with
// their rates, the work in process with its age, which clients are printed, and the pass total.
#include <gtest/gtest.h>

#include "tests/clientreports/client_fixture.h"

namespace mx::clientreports::testing {
namespace {

// Eight figures of an amount line (or of a total) at their columns.
std::string amountLine(std::string prefix, const std::vector<std::string>& f) {
  return placed({{1, std::move(prefix)},
                 at(8, 8, f[0]),
                 at(16, 10, f[1]),
                 at(26, 9, f[2]),
                 at(35, 9, f[3]),
                 at(44, 10, f[4]),
                 at(54, 10, f[5]),
                 at(64, 10, f[6]),
                 at(74, 7, f[7])});
}

std::string nonBillableLine(std::string marks, const std::string& wip, const std::string& age) {
  return placed({{1, std::move(marks)},
                 {5, "NB:"},
                 at(8, 8, "0.00"),
                 at(16, 10, "0.00"),
                 at(26, 9, "0.00"),
                 at(35, 9, "0.00"),
                 at(44, 10, "0.00"),
                 {55, "WIP:"},
                 at(59, 10, wip),
                 {70, "AGE:"},
                 at(74, 5, age)});
}

std::string writeOffLine(const std::string& rate) {
  return placed({{3, "WRITE OFF"},
                 at(16, 10, "-50.00"),
                 at(26, 9, "0.00"),
                 at(35, 9, "0.00"),
                 at(44, 10, "-50.00"),
                 at(74, 7, rate)});
}

std::string headingOf(const std::string& number, const std::string& name) {
  return number + " " + fixture::padded(name, 50) + "  RE:";
}

const std::vector<std::string> kZeros(8, "0.00");

class ProductivityReport : public ClientReportTest {};

TEST_F(ProductivityReport, FiguresRatesWorkInProcessAndAgesOfTheClientsWithActivity) {
  firm.clients = {{.number = 10000, .name = "ABLE"},
                  {.number = 20000, .name = "BAKER"},
                  {.number = 30000, .name = "CHARLIE"},
                  {.number = 40000, .name = "DELTA"},
                  {.number = 50000, .name = "ECHO", .progressBilling = 'Y', .marker = "X"}};
  firm.fees = {
      // 10 and 30 days before the ending date (the second before the beginning date): counted
      {.client = 10000, .date = "060526", .amount = 10000},
      {.client = 10000, .date = "051626", .amount = 10000},
      // after the ending date, a progress entry, out of process, non-billable: never work in
      // process
      {.client = 10000, .date = "062026", .amount = 99999},
      {.client = 10000, .date = "060126", .type = '6', .amount = 99999},
      {.client = 10000, .date = "060126", .amount = 99999, .hold = 'D'},
      {.client = 10000, .date = "060126", .billingCode = 1, .amount = 99999},
      // on hold: work in process, 0 days old
      {.client = 20000, .date = "061526", .amount = 5000, .hold = 'H'},
  };
  firm.costs = {{.client = 20000, .date = "051626", .amount = 2500, .kind = 'E'},
                {.client = 20000, .date = "060126", .type = '1', .amount = 9999},
                {.client = 20000, .date = "060126", .amount = 1000, .hold = 'D', .kind = 'A'}};
  firm.ledger = {
      // a payment only: not printed
      Payment{.client = 30000, .date = "060526", .amount = 5000},
      Statement{.client = 40000, .date = "050126", .feesBilled = 99999},  // before the period
      Statement{.client = 40000,
                .date = "060526",
                .number = 2,
                .billableHours = 200,
                .feesBilled = 30000},
      WriteOff{.client = 40000, .date = "061026", .category = "F ", .amount = 5000},
      Statement{.client = 50000, .date = "060526", .feesBilled = 10000},
      Statement{
          .client = 50000, .date = "060626", .number = 2, .feesBilled = 40000, .progress = 'P'},
  };
  firm.write();
  // Printer-ready: 56 lines a page, and no question about the width in this report.
  runReport({.ledger = false, .formFeed = "Y", .beginDate = "060126"});
  std::string expected =
      joined({
          placed({{1, "DATE: 06/15/26"},
                  {23, "MIRVALEX CLIENT PRODUCTIVITY REPORT"},
                  {74, "PAGE: 1"}}),
          placed({{33, "SMALL TEST FIRM"}}),
          "PRIMARY ATTORNEY: 1 ADAMS",
          "FROM 06/01/26 THRU 06/15/26",
          "",
          placed({{11, "HOURS      FEES     EXPS     ADVS     TOTAL  WRITE-UP  WRITE-DN   RATE"}}),
          placed({{11, "-----      ----     ----     ----     -----  --------  --------   ----"}}),
          headingOf("      100.00M", "ABLE"),
          amountLine("", kZeros),
          nonBillableLine("", "200.00", "20"),
          "",
          headingOf("      200.00M", "BAKER"),
          amountLine("", kZeros),
          nonBillableLine("", "75.00", "10"),
          "",
          headingOf("      400.00M", "DELTA"),
          // 300.00 for 2.00 hours: 150.00 an hour; 125.00 after the write-off of 50.00
          amountLine("", {"2.00", "300.00", "0.00", "0.00", "300.00", "0.00", "0.00", "150.00"}),
          writeOffLine("125.00"),
          nonBillableLine("", "0.00", "0"),
          "",
          headingOf("      500.00M", "ECHO"),
          // no billed hours: rate 0.00; the progress statement shows as billed work in process
          amountLine("", {"0.00", "100.00", "0.00", "0.00", "100.00", "0.00", "0.00", "0.00"}),
          nonBillableLine("P*", "0.00", "0"),
          placed({{21, "BILLED WIP:"}, at(32, 10, "400.00")}),
          "",
          "",
          amountLine("  TOTAL",
                     {"2.00", "400.00", "0.00", "0.00", "400.00", "0.00", "0.00", "200.00"}),
          writeOffLine("175.00"),
          // 475000 cent-days over 275.00
          nonBillableLine("", "275.00", "17"),
          placed({{21, "BILLED WIP:"}, at(32, 10, "400.00")}),
      }) +
      "<FF>";
  EXPECT_EQ(readableReport(), expected);
}

// A rate that is exactly half a cent rounds up, as on paper: 112.86 for 0.80 hours is 141.075
// an hour, printed 141.08; 102.86 after the write-off of 10.00 is 128.575, printed 128.58.
TEST_F(ProductivityReport, RatesOfExactlyHalfACentRoundUp) {
  firm.clients = {{.number = 10000, .name = "ABLE"}};
  firm.ledger = {
      Statement{.client = 10000, .date = "060526", .billableHours = 80, .feesBilled = 11286},
      WriteOff{.client = 10000, .date = "061026", .category = "F ", .amount = 1000},
  };
  firm.write();
  runReport({.ledger = false});
  std::vector<std::string> lines = reportLines();
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[8],
            amountLine("", {"0.80", "112.86", "0.00", "0.00", "112.86", "0.00", "0.00", "141.08"}));
  EXPECT_EQ(lines[9], placed({{3, "WRITE OFF"},
                              at(16, 10, "-10.00"),
                              at(26, 9, "0.00"),
                              at(35, 9, "0.00"),
                              at(44, 10, "-10.00"),
                              at(74, 7, "128.58")}));
}

TEST_F(ProductivityReport, AgesCountDaysAcrossTheCenturyWithoutLeapDays) {
  settings.todayDate = "011501";
  firm.clients = {{.number = 10000, .name = "ABLE"}};
  // 12/31/99 lies before 01/15/01 (day 36500 and day 36880); 02/01/01 after it
  firm.costs = {{.client = 10000, .date = "123199", .amount = 10000},
                {.client = 10000, .date = "020101", .amount = 10000}};
  firm.write();
  runReport({.ledger = false});
  std::vector<std::string> lines = reportLines();
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[9], nonBillableLine("", "100.00", "380"));
}

TEST_F(ProductivityReport, OnePassForAllLeadsWithTheTimekeeperAndWithoutHeadingsHasNoTotal) {
  firm.clients = {{.number = 10000, .name = "ABLE", .primary = 3}};
  firm.fees = {{.client = 10000, .date = "060526", .amount = 10000}};
  firm.write();
  runReport({.ledger = false, .headings = "N", .timekeeperOrder = "N"});
  EXPECT_EQ(report(), joined({headingOf("      100.00M", "ABLE"), amountLine("  3 CC", kZeros),
                              nonBillableLine("", "100.00", "10"), ""}));
}

}  // namespace
}  // namespace mx::clientreports::testing
