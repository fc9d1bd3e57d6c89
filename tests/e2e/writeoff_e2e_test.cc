// MXWRTOFF in a real terminal on the small demo firm: the first client that can be written off in
// full is written off, the verification list saved to a file and its file deleted, back to the
// menu; then the consistency checker finds the files clean.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_support.h"
#include "tests/support/mxcheck.h"

namespace mx::e2e {
namespace {

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

TEST(WriteOffE2e, AnEntireBalanceWrittenOffLeavesTheFilesConsistent) {
  if (!std::filesystem::exists(kBin + "/mxdemo") || !std::filesystem::exists(kBin + "/mxcheck"))
    GTEST_SKIP() << "mxdemo or mxcheck is not built";
  DemoFirm firm;
  ASSERT_TRUE(firm.made());
  const std::string& dir = firm.dir();
  ASSERT_EQ(testing::runMxcheck(dir, "--settings " + dir + "/mirvalex.ini").exitCode, 0);

  TmuxSession session(kBin + "/mxwrtoff --settings mirvalex.ini --choice 1", dir);
  ASSERT_TRUE(session.waitFor("< WRITE OFF CLIENT >")) << session.screen();
  // F4 from client to client until one shows no message: it can be written off in full.
  bool found = false;
  for (int tries = 0; tries < 60 && !found; ++tries) {
    session.send("F4");
    ASSERT_TRUE(session.waitFor("WRITE OFF ENTIRE BALANCE? (Y/N):")) << session.screen();
    std::string screen = session.screen();
    found = blank(rowOf(screen, 20)) && blank(rowOf(screen, 21)) && blank(rowOf(screen, 22));
    if (!found) {
      session.send("BSpace");  // back to client selection
      ASSERT_TRUE(session.waitFor("F3 - Back up, F4 - Advance")) << session.screen();
    }
  }
  ASSERT_TRUE(found) << session.screen();
  std::string client = rowOf(session.screen(), 4);

  session.answer("");  // Y, the answer offered
  ASSERT_TRUE(session.waitFor("WRITE OFF DATE:")) << session.screen();
  session.answer("");  // today's date
  ASSERT_TRUE(session.waitFor("WRITE OFF THE CLIENT? (Y/N):")) << session.screen();
  session.answer("y");
  ASSERT_TRUE(session.waitFor("THE CLIENT HAS BEEN WRITTEN OFF.")) << session.screen();
  ASSERT_TRUE(session.waitFor("BILLING STATUS TO INACTIVE? (Y/N):")) << session.screen();
  session.answer("n");
  ASSERT_TRUE(session.waitFor("DELETE THE CLIENT? (Y/N):")) << session.screen();
  session.answer("n");
  ASSERT_TRUE(session.waitFor("F3 - Back up, F4 - Advance")) << session.screen();
  session.send("Escape");
  ASSERT_TRUE(session.waitFor("END")) << session.screen();
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("There are 1 records in the VERIFICATION FILE.")) << session.screen();
  for (const char* a : {"s", "", "n", "n", "y"}) session.answer(a);  // a file without form feeds
  ASSERT_TRUE(session.waitFor("OK? (Y/N):")) << session.screen();
  session.answer("");
  ASSERT_TRUE(session.waitFor("DO YOU WANT TO DELETE THE VERIFICATION LIST? (Y/N):"))
      << session.screen();
  session.answer("");  // Y
  ASSERT_TRUE(session.waitFor("< MIRVALEX REPORTS AND MAINTENANCE >")) << session.screen();
  session.send("q", true);
  EXPECT_TRUE(session.waitForEnd());

  std::string report = readFile(dir + "/REPORT01.TXT");
  EXPECT_EQ(report.rfind("MIRVALEX CLIENT WRITE OFF VERIFICATION LIST: 12/22/26", 0), 0u) << report;
  // The client's number and name as the prompt showed them, then "ALL" for the entire balance.
  std::string number = client.substr(13, 12);
  EXPECT_NE(report.find(number + " " + client.substr(27, 20).substr(0, 10)), std::string::npos)
      << client << "\n"
      << report;
  EXPECT_NE(report.find("12/22/26  ALL"), std::string::npos) << report;
  EXPECT_FALSE(std::filesystem::exists(dir + "/qvover01.dta"));

  testing::MxcheckResult check = testing::runMxcheck(dir, "--settings " + dir + "/mirvalex.ini");
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

}  // namespace
}  // namespace mx::e2e
