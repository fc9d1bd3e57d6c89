// Every program built starts on the real terminal from its main(); those whose first question
// takes Escape go back to the menu program, leaving the terminal to it.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_support.h"

namespace mx::e2e {
namespace {

TEST(ProgramsE2e, EachProgramStartsOnTheRealTerminalAndReturnsToTheMenu) {
  if (!std::filesystem::exists(kBin + "/mxdemo")) GTEST_SKIP() << "mxdemo is not built";
  DemoFirm firm;
  ASSERT_TRUE(firm.made());
  const std::string& dir = firm.dir();
  struct Program {
    std::string name;
    int choice;
    std::string title;
    bool escapeReturns = true;  // Escape at the first question returns to the menu
  };
  const Program programs[] = {{"mxtlist", 1, "< TRANSACTION FILE LIST >"},
                              {"mxprod", 1, "PRODUCTIVITY REPORT >"},
                              {"mxclprod", 2, "< CLIENT LEDGER & BILLING SUMMARY REPORTS >"},
                              {"mxwrtoff", 1, "< WRITE OFF ", false},
                              {"mxverwrt", 3, "< WRITE-UP/WRITE-DOWN FEES AND COSTS >"},
                              {"mxrenum", 1, "< RENUMBER MIRVALEX CLIENTS >"}};
  int started = 0;
  for (const Program& p : programs) {
    if (!std::filesystem::exists(kBin + "/" + p.name)) continue;
    ++started;
    TmuxSession session(
        kBin + "/" + p.name + " --settings mirvalex.ini --choice " + std::to_string(p.choice), dir);
    ASSERT_TRUE(session.waitFor(p.title)) << p.name << "\n" << session.screen();
    EXPECT_EQ(session.paneValue("#{alternate_on}"), "1") << p.name;
    if (!p.escapeReturns) continue;
    session.send("Escape");
    ASSERT_TRUE(session.waitFor("< MIRVALEX REPORTS AND MAINTENANCE >")) << p.name << "\n"
                                                                         << session.screen();
    session.send("q", true);
    EXPECT_TRUE(session.waitForEnd()) << p.name;
  }
  EXPECT_GE(started, 2);
}

}  // namespace
}  // namespace mx::e2e
