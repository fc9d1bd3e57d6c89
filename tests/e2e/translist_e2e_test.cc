// MXTLIST in a real terminal: a fee transaction file list of the small demo firm saved to a
// file, then the return to the menu program.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_support.h"

namespace mx::e2e {
namespace {

TEST(TransactionListE2e, FeeListToAFileThenBackToTheMenu) {
  if (!std::filesystem::exists(kBin + "/mxdemo")) GTEST_SKIP() << "mxdemo is not built";
  DemoFirm firm;
  ASSERT_TRUE(firm.made());
  const std::string& dir = firm.dir();

  TmuxSession session(kBin + "/mxtlist --settings mirvalex.ini --choice 1", dir);
  ASSERT_TRUE(session.waitFor("< TRANSACTION FILE LIST >")) << session.screen();
  ASSERT_TRUE(session.waitFor("DISPLAY, PRINT OR SAVE TO A FILE? (D/P/S):")) << session.screen();
  for (const char* a : {"s", "", "n", "n", "y"}) session.answer(a);  // file, its name, no form feed
  ASSERT_TRUE(session.waitFor("DETAIL OR SUMMARY? (D/S):")) << session.screen();
  for (const char* a :
       {"d", "n", "f", "n", "n", "", "", "", "", "y", "", "", "", "", "1", "1", "1", "1", "a", "b"})
    session.answer(a);
  ASSERT_TRUE(session.waitFor("OK? (Y/N):")) << session.screen();
  EXPECT_NE(session.screen().find("PRIMARY ORDER? (1-CLIENT,2-DATE,3-TCODE,4-ATTORNEY,5-CAT): 1"),
            std::string::npos)
      << session.screen();
  session.answer("y");
  ASSERT_TRUE(session.waitFor("PRINT ANOTHER LIST? (Y/N):", 20000)) << session.screen();
  session.answer("n");
  ASSERT_TRUE(session.waitFor("< MIRVALEX REPORTS AND MAINTENANCE >")) << session.screen();
  session.send("q", true);
  EXPECT_TRUE(session.waitForEnd());

  std::string report = readFile(dir + "/REPORT01.TXT");
  EXPECT_EQ(report.rfind("DATE: 12/22/26         DETAIL FEE TRANSACTION FILE LIST", 0), 0u)
      << report.substr(0, 200);
  EXPECT_NE(report.find("     GRAND TOTALS                            BILLABLE"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "/qvsort01.dta"));
}

}  // namespace
}  // namespace mx::e2e
