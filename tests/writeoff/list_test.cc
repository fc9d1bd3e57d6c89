// The write-off verification list at the end of a run: both layouts, the heading, page breaks,
// the totals, and the question about deleting the file.
#include <gtest/gtest.h>

#include "tests/support/report_text.h"
#include "writeoff_fixture.h"

namespace mx::writeoff::testing {
namespace {

fixture::WriteOffVerification row(int64_t client, const std::string& date, int statement, Seven a) {
  return {.client = client,
          .date = date,
          .fees = a[0],
          .expenses = a[1],
          .advances = a[2],
          .financeCharge = a[3],
          .feeTax = a[4],
          .expenseTax = a[5],
          .advanceTax = a[6],
          .statement = statement};
}

class VerificationList : public ::testing::Test {
 protected:
  void SetUp() override {
    firm.clients = {{.number = 100, .name = "BAKER LTD", .re = "RE BAKER"},
                    {.number = 123456, .name = "LONG NUMBER LLP"}};
    firm.writeOffVerification = {row(100, "061526", 0, {10000, 3000, 0, 0, 500, 0, 0}),
                                 row(123456, "061026", 12, {1000, 0, 0, 0, 50, 0, 0}),
                                 row(100, "061126", 0, {0, 0, 2500, 125, 0, 0, 0}),
                                 row(123456, "061226", 3, {0, 700, 0, 0, 0, 35, 99})};
  }
  void endRun() { terminal.press({keys::kEscape, keys::kEnter}); }
  std::string report() { return firm.readText("REPORT07.TXT"); }

  Firm firm;
  VirtualTerminal terminal;
};

using fixture::crlf;
using fixture::text;

// A new page when the line count plus 2 exceeds 20 lines: before the totals here, not before the
// fourth entry (18 + 2 lines).
TEST_F(VerificationList, EightyColumnsToAFileWithPagesOfTwentyLines) {
  firm.write();
  endRun();
  answer(terminal, {"S", "", "N", "N", "Y", "", "N"});  // file, no form feed; OK; keep the file
  run(firm, terminal);
  EXPECT_EQ(report(), text(R"(
MIRVALEX CLIENT WRITE OFF VERIFICATION LIST: 06/15/26                PAGE: 1

  DATE   STMT #         FEES    EXPENSES    ADVANCES   FIN. CHG.       TOTAL
  ----   ------         ----    --------    --------   ---------       -----
        1.00 BAKER LTD
         RE: RE BAKER
06/15/26  ALL         100.00       30.00
      TAX:              5.00                                          135.00

     1234.56 LONG NUMBER LLP
         RE: 
06/10/26  0012         10.00
      TAX:              0.50                                           10.50

        1.00 BAKER LTD
         RE: RE BAKER
06/11/26  ALL                                  25.00        1.25       26.25

     1234.56 LONG NUMBER LLP
         RE: 
06/12/26  0003                      7.00
      TAX:                          0.35        0.99                    8.34

MIRVALEX CLIENT WRITE OFF VERIFICATION LIST: 06/15/26                PAGE: 2

  DATE   STMT #         FEES    EXPENSES    ADVANCES   FIN. CHG.       TOTAL
  ----   ------         ----    --------    --------   ---------       -----
                     -------      ------      ------       -----     -------
TOTALS:               110.00       37.00       25.00        1.25
      TAX:              5.50        0.35        0.99                  180.09
)"));
  EXPECT_TRUE(std::filesystem::exists(firm.path("qvover07.dta")));
}

TEST_F(VerificationList, HundredThirtyTwoColumnsPrinterReadyWithTheTerminalLine) {
  firm.settings.terminalCount = 2;
  firm.settings.printerCompressedCodes = "\x1b\x0f";
  firm.settings.printerNormalCodes = "\x12";
  firm.writeOffVerification.resize(2);
  firm.write();
  endRun();
  // File with form feeds: the 132-column question is asked, its default Y; then delete the file.
  answer(terminal, {"S", "", "Y", "N", "Y", "", "", ""});
  run(firm, terminal);
  std::string lines = text(R"(
MIRVALEX CLIENT WRITE OFF VERIFICATION LIST: 06/15/26                                                    PAGE: 1
                                                  TERMINAL #: 07

  DATE   STMT #         FEES    EXPENSES    ADVANCES   FIN. CHG.     FEE TAX     EXP TAX     ADV TAX       TOTAL
  ----   ------         ----    --------    --------   ---------     -------     -------     -------       -----
        1.00 BAKER LTD                                          RE: RE BAKER
06/15/26  ALL         100.00       30.00                                5.00                              135.00

     1234.56 LONG NUMBER LLP                                    RE: 
06/10/26  0012         10.00                                            0.50                               10.50

                     -------      ------                               -----                             -------
TOTALS:               110.00       30.00                                5.50                              145.50
)");
  EXPECT_EQ(report(), "\x1b\x0f" + crlf(lines) + "\x0c\x12");
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvover07.dta")));  // deleted on "Y"
}

TEST_F(VerificationList, WithoutHeadingsNoHeadingLinesAndNoTotals) {
  firm.writeOffVerification.resize(1);
  firm.write();
  endRun();
  answer(terminal, {"S", "", "N", "N", "N", "", "N"});
  run(firm, terminal);
  EXPECT_EQ(report(), text(R"(
        1.00 BAKER LTD
         RE: RE BAKER
06/15/26  ALL         100.00       30.00
      TAX:              5.00                                          135.00

)"));
}

// On the screen the list starts on a cleared screen, not under the questions of its dialog.
TEST_F(VerificationList, ShownOnTheScreenBelowNothingOfTheDialog) {
  firm.writeOffVerification.resize(1);
  firm.write();
  fixture::RecordingTerminal t;
  t.press({keys::kEscape, keys::kEnter});
  answer(t, {"D", "C", "", "", "N"});  // continuous pages, OK; the final key; keep the file
  run(firm, t);
  std::string screen;  // at the final pause
  for (const std::string& s : t.screensAtWait) {
    if (s.find("DEPRESS ANY KEY TO CONTINUE") != std::string::npos) screen = s;
  }
  EXPECT_EQ(screen.find("There are"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("OK? (Y/N)"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("DISPLAY CONTINUOUS PAGES"), std::string::npos) << screen;
  EXPECT_NE(screen.find("MIRVALEX CLIENT WRITE OFF VERIFICATION LIST: 06/15/26"), std::string::npos)
      << screen;
}

TEST_F(VerificationList, EscapeInTheDialogSkipsTheDeleteQuestionWhenTheOptionIsN) {
  firm.settings.verificationListOption = "N";
  firm.write();
  endRun();
  terminal.press({keys::kEscape});
  run(firm, terminal);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_TRUE(std::filesystem::exists(firm.path("qvover07.dta")));

  // With the option Y the question follows, without a default; N keeps the file.
  firm.settings.verificationListOption = "Y";
  VirtualTerminal again;
  again.press({keys::kEscape, keys::kEnter, keys::kEscape});
  again.press({keys::kEnter});  // no default: asked again
  answer(again, {"N"});
  run(firm, again);
  EXPECT_TRUE(std::filesystem::exists(firm.path("qvover07.dta")));
}

}  // namespace
}  // namespace mx::writeoff::testing
