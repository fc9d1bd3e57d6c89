// MXTLIST in a real terminal: a fee transaction file list of the small demo firm saved to a
// file, then the return to the menu program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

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

// The last cursor style the program sent (the n of ESC [ n SP q), waiting up to a few seconds for
// it to become `expected`; -1 when it sent none.
int lastCursorStyle(const std::string& output, int expected) {
  int style = -1;
  for (int i = 0; i < 100; ++i) {
    std::string bytes = readFile(output);
    size_t at = bytes.rfind(" q");
    style = at != std::string::npos && at >= 3 && bytes.compare(at - 3, 2, "\x1b[") == 0
                ? bytes[at - 1] - '0'
                : -1;
    if (style == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return style;
}

// The field editor's cursor on a terminal with a cursor-style control: a block while insert mode
// is on, an underline in overwrite mode, each sent when it changes (not only when the program
// ends).
TEST(TransactionListE2e, InsertModeShowsABlockCursorAndOverwriteAnUnderline) {
  if (!std::filesystem::exists(kBin + "/mxdemo")) GTEST_SKIP() << "mxdemo is not built";
  DemoFirm firm;
  ASSERT_TRUE(firm.made());
  const std::string output = firm.dir() + "/terminal.out";
  TmuxSession session(kBin + "/mxtlist --settings mirvalex.ini --choice 1", firm.dir());
  ASSERT_TRUE(session.waitFor("DISPLAY, PRINT OR SAVE TO A FILE? (D/P/S):")) << session.screen();
  session.captureOutput(output);
  session.answer("s");
  ASSERT_TRUE(session.waitFor("PATH & FILENAME: REPORT01.TXT")) << session.screen();
  session.send("IC");
  session.send("X", true);
  ASSERT_TRUE(session.waitFor("PATH & FILENAME: XREPORT01.TXT")) << session.screen();
  EXPECT_EQ(lastCursorStyle(output, 1), 1);  // blinking block
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("FORM FEED? (Y/N):")) << session.screen();
  EXPECT_EQ(lastCursorStyle(output, 3), 3);  // blinking underline
}

}  // namespace
}  // namespace mx::e2e
