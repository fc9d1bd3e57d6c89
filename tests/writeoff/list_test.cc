// The write-off verification list at the end of a run: both layouts, the heading, page breaks,
// the totals, and the question about deleting the file.
#include <gtest/gtest.h>

#include "writeoff_fixture.h"

namespace mx::writeoff::testing {
namespace {

VerificationRow row(int64_t clientRecord, const std::string& date, int statement, Seven amounts) {
  VerificationRow r;
  r.clientRecord = clientRecord;
  r.date = date;
  r.statement = statement;
  r.amounts = amounts;
  return r;
}

class VerificationList : public ::testing::Test {
 protected:
  void SetUp() override {
    firm.clients = {ClientRow(100, "BAKER LTD", "RE BAKER"),
                    ClientRow(123456, "LONG NUMBER LLP", "")};
    firm.verification = {row(1, "061526", 0, {10000, 3000, 0, 0, 500, 0, 0}),
                         row(2, "061026", 12, {1000, 0, 0, 0, 50, 0, 0}),
                         row(1, "061126", 0, {0, 0, 2500, 125, 0, 0, 0}),
                         row(2, "061226", 3, {0, 700, 0, 0, 0, 35, 99})};
  }
  void endRun() { terminal.press({keys::kEscape, keys::kEnter}); }
  std::string report() {
    Bytes b = firm.bytes("REPORT07.TXT");
    return std::string(b.begin(), b.end());
  }

  WriteOffFirm firm;
  VirtualTerminal terminal;
};

// Expected texts start with a line end after R"( for readability.
std::string text(const char* raw) { return std::string(raw + 1); }

// A new page when the line count plus 2 exceeds 20 lines: before the totals here, not before the
// fourth entry (18 + 2 lines).
TEST_F(VerificationList, EightyColumnsToAFileWithPagesOfTwentyLines) {
  firm.write();
  endRun();
  answer(terminal, {"S", "", "N", "N", "Y", "", "N"});  // file, no form feed; OK; keep the file
  firm.run(terminal);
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
  firm.verification.resize(2);
  firm.write();
  endRun();
  // File with form feeds: the 132-column question is asked, its default Y; then delete the file.
  answer(terminal, {"S", "", "Y", "N", "Y", "", "", ""});
  firm.run(terminal);
  std::string crlf = text(R"(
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
  std::string expected = "\x1b\x0f";
  for (char c : crlf) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  expected += "\x0c\x12";
  EXPECT_EQ(report(), expected);
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvover07.dta")));  // deleted on "Y"
}

TEST_F(VerificationList, WithoutHeadingsNoHeadingLinesAndNoTotals) {
  firm.verification.resize(1);
  firm.write();
  endRun();
  answer(terminal, {"S", "", "N", "N", "N", "", "N"});
  firm.run(terminal);
  EXPECT_EQ(report(), text(R"(
        1.00 BAKER LTD
         RE: RE BAKER
06/15/26  ALL         100.00       30.00
      TAX:              5.00                                          135.00

)"));
}

TEST_F(VerificationList, EscapeInTheDialogSkipsTheDeleteQuestionWhenTheOptionIsN) {
  firm.settings.verificationListOption = "N";
  firm.write();
  endRun();
  terminal.press({keys::kEscape});
  firm.run(terminal);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_TRUE(std::filesystem::exists(firm.path("qvover07.dta")));

  // With the option Y the question follows, without a default; N keeps the file.
  firm.settings.verificationListOption = "Y";
  VirtualTerminal again;
  again.press({keys::kEscape, keys::kEnter, keys::kEscape});
  again.press({keys::kEnter});  // no default: asked again
  answer(again, {"N"});
  firm.run(again);
  EXPECT_TRUE(std::filesystem::exists(firm.path("qvover07.dta")));
}

}  // namespace
}  // namespace mx::writeoff::testing
