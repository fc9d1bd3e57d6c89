// Whole runs of the recap of hours report on the virtual terminal.
#include <gtest/gtest.h>

#include "firm_fixture.h"

namespace mx::translist::testing {
namespace {

Fee hours(int timekeeper, const std::string& date, int64_t hundredths, int billingCode = 0) {
  Fee f;
  f.client = 100;
  f.timekeeper = timekeeper;
  f.date = date;
  f.hours = hundredths;
  f.amount = hundredths * 100;
  f.billingCode = billingCode;
  return f;
}

class RecapOfHours : public ::testing::Test {
 protected:
  void SetUp() override {
    firm.settings.menuChoice = 2;
    firm.clients = {{100, "ABLE & CO"}};
    firm.timekeepers = {{.name = "JANE DOE"}, {.name = "RICHARD ROE"}};
  }
  // Destination, dates, the whole timekeeper range, OK; then no other report.
  void recap(const std::string& begin, const std::string& end, const std::string& formFeed = "N") {
    saveToFile(terminal, "Y", formFeed);
    answer(terminal, {begin, end, "", "", "Y", "N"});
  }
  FirmFixture firm;
  VirtualTerminal terminal;
};

TEST_F(RecapOfHours, WednesdayStartSaturdayEndAndASecondTimekeeper) {
  Fee deleted = hours(1, "060426", 900);
  deleted.deleted = 'Y';
  firm.fees = {hours(1, "060326", 200),    hours(1, "060526", 150, 1),
               hours(1, "060826", 300, 5), deleted,
               hours(2, "061026", 75),     hours(1, "061326", 100),
               hours(1, "062026", 400),    hours(3, "070126", 100)};
  firm.write();
  recap("060326", "061326", "Y");
  firm.run(terminal);
  firm.expectReport(crlf(text(R"(
DATE: 06/15/26      MIRVALEX RECAP OF HOURS REPORT               PAGE: 1
                            SMALL TEST FIRM
                 FROM June 03, 2026 THRU June 13, 2026
                                JANE DOE

                   SUN    MON    TUE    WED    THU    FRI    SAT   TOTAL
           -----  -----  -----  -----  -----  -----  -----  -----  -----
DAY                                     6/03   6/04   6/05   6/06
BILLABLE                                2.00                        2.00
NON-BILLABLE                                          1.50          1.50
TOTAL                                   2.00          1.50          3.50

DAY                6/07   6/08   6/09   6/10   6/11   6/12   6/13
BILLABLE                  3.00                               1.00   4.00
NON-BILLABLE
TOTAL                     3.00                               1.00   4.00

GRAND TOTALS:  BILLABLE      6.00 NON-BILLABLE      1.50 TOTAL      7.50
DATE: 06/15/26      MIRVALEX RECAP OF HOURS REPORT               PAGE: 1
                            SMALL TEST FIRM
                 FROM June 03, 2026 THRU June 13, 2026
                               RICHARD ROE

                   SUN    MON    TUE    WED    THU    FRI    SAT   TOTAL
           -----  -----  -----  -----  -----  -----  -----  -----  -----
DAY                                     6/03   6/04   6/05   6/06
BILLABLE
NON-BILLABLE
TOTAL

DAY                6/07   6/08   6/09   6/10   6/11   6/12   6/13
BILLABLE                                0.75                        0.75
NON-BILLABLE
TOTAL                                   0.75                        0.75

GRAND TOTALS:  BILLABLE      0.75 NON-BILLABLE      0.00 TOTAL      0.75
)")));
}

TEST_F(RecapOfHours, TheTwentyNinthOfFebruary2000IsADayOfItsOwn) {
  firm.fees = {hours(1, "022900", 100), hours(1, "030100", 200, 2), hours(1, "022800", 50)};
  firm.write();
  recap("022700", "030400");
  firm.run(terminal);
  firm.expectReport(text(R"(
DATE: 06/15/26      MIRVALEX RECAP OF HOURS REPORT               PAGE: 1
                            SMALL TEST FIRM
              FROM February 27, 2000 THRU March 04, 2000
                                JANE DOE

                   SUN    MON    TUE    WED    THU    FRI    SAT   TOTAL
           -----  -----  -----  -----  -----  -----  -----  -----  -----
DAY                2/27   2/28   2/29   3/01   3/02   3/03   3/04
BILLABLE                  0.50   1.00                               1.50
NON-BILLABLE                            2.00                        2.00
TOTAL                     0.50   1.00   2.00                        3.50

GRAND TOTALS:  BILLABLE      1.50 NON-BILLABLE      2.00 TOTAL      3.50
)"));
}

TEST_F(RecapOfHours, ARangeOfAThousandDaysIsTheLongestAccepted) {
  firm.write();
  saveToFile(terminal);
  answer(terminal, {"010126", "092728", "092628"});  // 1001 days refused, 1000 accepted
  Shell shell(firm.settings, firm.path("mirvalex.ini"), terminal);
  shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
  EXPECT_THROW(StartProgram(shell, [](Shell& s) { translist::run(s); }), ScriptExhausted);
  EXPECT_EQ(terminal.bellCount(), 1);
  EXPECT_EQ(terminal.rowText(6).substr(0, 61),
            "BEGINNING DATE: 01/01/26                ENDING DATE: 09/26/28");
  EXPECT_EQ(terminal.rowText(8).substr(0, 23), "BEGINNING ATTORNEY:   1");
}
TEST_F(RecapOfHours, EscapeDuringThePassPrintsNothing) {
  firm.fees = {hours(1, "060326", 200), hours(2, "060426", 100)};
  firm.write();
  saveToFile(terminal);
  answer(terminal, {"060126", "061526", "", "", "Y"});
  terminal.typeAhead(keys::kEscape);
  terminal.press(keys::kEscape);  // the second Escape, at the pause, ends the report
  answer(terminal, {"N"});
  firm.run(terminal);
  EXPECT_EQ(firm.report(), "");
}

TEST_F(RecapOfHours, EscapeDuringPrintingStopsAfterTheCurrentWeek) {
  firm.settings.printerDevice = firm.path("printer.out");
  firm.fees = {hours(1, "060326", 200), hours(1, "060826", 300)};
  firm.write();
  answer(terminal, {"P", "S"});  // the printer, single pages: a stop before page 1
  answer(terminal, {"060326", "061326", "", "", "Y"});
  terminal.press(keys::kEnter);  // paper in
  terminal.typeAhead(keys::kEscape);
  terminal.press(keys::kEscape);
  answer(terminal, {"N"});
  firm.run(terminal);
  std::string printed = firm.readText("printer.out");
  // The first week is printed whole; the second week and the grand totals are not.
  EXPECT_NE(printed.find("TOTAL                                   2.00"), std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("6/07"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("GRAND TOTALS"), std::string::npos) << printed;
}

}  // namespace
}  // namespace mx::translist::testing
