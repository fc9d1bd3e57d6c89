// MXTLIST in a real terminal: a fee transaction file list of the small demo firm saved to a
// file, then the return to the menu program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tmux_session.h"

namespace mx::e2e {
namespace {

const std::string kBin = MX_BIN_DIR;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TransactionListE2e, FeeListToAFileThenBackToTheMenu) {
  if (!std::filesystem::exists(kBin + "/mxdemo")) GTEST_SKIP() << "mxdemo is not built";
  std::string dir = ::testing::TempDir() + "/e2e_translist_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  ASSERT_EQ(std::system((kBin + "/mxdemo " + dir + " --size small -q").c_str()), 0);

  TmuxSession session(kBin + "/mxtlist --settings mirvalex.ini --choice 1", dir);
  ASSERT_TRUE(session.waitFor("< TRANSACTION FILE LIST >")) << session.screen();
  ASSERT_TRUE(session.waitFor("DISPLAY, PRINT OR SAVE TO A FILE? (D/P/S):")) << session.screen();
  auto answer = [&](const std::string& text) {
    if (!text.empty()) session.send(text, true);
    session.send("Enter");
  };
  for (const char* a : {"s", "", "n", "n", "y"}) answer(a);  // file, its name, no form feed
  ASSERT_TRUE(session.waitFor("DETAIL OR SUMMARY? (D/S):")) << session.screen();
  for (const char* a :
       {"d", "n", "f", "n", "n", "", "", "", "", "y", "", "", "", "", "1", "1", "1", "1", "a", "b"})
    answer(a);
  ASSERT_TRUE(session.waitFor("OK? (Y/N):")) << session.screen();
  EXPECT_NE(session.screen().find("PRIMARY ORDER? (1-CLIENT,2-DATE,3-TCODE,4-ATTORNEY,5-CAT): 1"),
            std::string::npos)
      << session.screen();
  answer("y");
  ASSERT_TRUE(session.waitFor("PRINT ANOTHER LIST? (Y/N):", 20000)) << session.screen();
  answer("n");
  ASSERT_TRUE(session.waitFor("< MIRVALEX REPORTS AND MAINTENANCE >")) << session.screen();
  session.send("q", true);
  EXPECT_TRUE(session.waitForEnd());

  std::string report = readFile(dir + "/REPORT01.TXT");
  EXPECT_EQ(report.rfind("DATE: 12/22/26         DETAIL FEE TRANSACTION FILE LIST", 0), 0u)
      << report.substr(0, 200);
  EXPECT_NE(report.find("     GRAND TOTALS                            BILLABLE"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "/qvsort01.dta"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mx::e2e
