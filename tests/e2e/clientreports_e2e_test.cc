// MXCLPROD in a real terminal: the client ledger report of the small demo firm saved to a file,
// then the return to the menu program.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_support.h"

namespace mx::e2e {
namespace {

TEST(ClientReportsE2e, LedgerReportToAFileThenBackToTheMenu) {
  if (!std::filesystem::exists(kBin + "/mxdemo")) GTEST_SKIP() << "mxdemo is not built";
  DemoFirm firm;
  ASSERT_TRUE(firm.made());
  const std::string& dir = firm.dir();

  TmuxSession session(kBin + "/mxclprod --settings mirvalex.ini --choice 2", dir);
  ASSERT_TRUE(session.waitFor("< CLIENT LEDGER & BILLING SUMMARY REPORTS >")) << session.screen();
  ASSERT_TRUE(session.waitFor("DISPLAY, PRINT OR SAVE TO A FILE? (D/P/S):")) << session.screen();
  for (const char* a : {"s", "", "y", "n", "y", "n"})
    session.answer(a);  // a file, form feeds, 80 columns
  ASSERT_TRUE(session.waitFor("REPORT DATE:")) << session.screen();
  // no beginning date, every timekeeper one by one, every client, the ledger report
  for (const char* a : {"", "n", "", "", "", "", "y", "", "", "", "", "", "l", "n", "n"})
    session.answer(a);
  ASSERT_TRUE(session.waitFor("OK? (Y/N):")) << session.screen();
  EXPECT_NE(session.screen().find("ATTORNEY ORDER? (Y/N): Y"), std::string::npos)
      << session.screen();
  session.answer("y");
  ASSERT_TRUE(session.waitFor("DEPRESS ANY KEY TO CONTINUE", 20000)) << session.screen();
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("PRINT ANOTHER MIRVALEX CLIENT LEDGER REPORT? (Y/N):"))
      << session.screen();
  session.answer("n");
  ASSERT_TRUE(session.waitFor("< MIRVALEX REPORTS AND MAINTENANCE >")) << session.screen();
  session.send("q", true);
  EXPECT_TRUE(session.waitForEnd());

  std::string report = readFile(dir + "/REPORT01.TXT");
  // the first page after the printer's normal codes
  EXPECT_LT(report.find("DATE: 12/22/26          MIRVALEX CLIENT LEDGER REPORT"), 8u)
      << report.substr(0, 200);
  EXPECT_NE(report.find("\r\nPRIMARY ATTORNEY: 1 "), std::string::npos);
  EXPECT_NE(report.find("\r\nSUBTOTAL "), std::string::npos);
  EXPECT_NE(report.find("\r\nTOTAL "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "/qvsort01.dta"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/qvord01.key"));
}

}  // namespace
}  // namespace mx::e2e
