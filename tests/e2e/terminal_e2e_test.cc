// The curses backend in a real terminal: key translation, the frame characters and the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tmux_session.h"

namespace mx::e2e {
namespace {

const std::string kBin = MX_BIN_DIR;

TEST(RealTerminal, KeysArriveAsEditorCodes) {
  TmuxSession session(kBin + "/mxkeys", ::testing::TempDir());
  ASSERT_TRUE(session.waitFor("< KEY TEST >")) << session.screen();
  EXPECT_NE(session.screen().find("╔"), std::string::npos);
  const std::pair<const char*, const char*> cases[] = {
      {"F3", "0 + SCAN 61 (F3)"},       {"Home", "0 + SCAN 71 (HOME)"},
      {"End", "0 + SCAN 79 (END)"},     {"C-Left", "0 + SCAN 115 (CTRL+LEFT)"},
      {"C-Right", "0 + SCAN 116 (CTRL+RIGHT)"}, {"DC", "0 + SCAN 83 (DEL)"},
      {"BSpace", "CODE 8 (BACKSPACE)"}, {"Enter", "CODE 13 (ENTER)"},
      {"PPage", "0 + SCAN 73 (PGUP)"},  {"Escape", "CODE 27 (ESCAPE)"},
  };
  for (auto [key, shown] : cases) {
    session.send(key);
    if (std::string(key) == "Escape") session.send("x", true);  // not a second Escape
    EXPECT_TRUE(session.waitFor(shown)) << key << "\n" << session.screen();
  }
  session.send("Escape");
  session.send("Escape");
  for (int i = 0; i < 100 && !session.ended(); ++i) usleep(50000);
  EXPECT_TRUE(session.ended());
}

TEST(RealTerminal, MenuShowsTheFunctionsAndLeavesOnQ) {
  std::string dir = ::testing::TempDir() + "/e2e_menu";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/firm.ini") << "FirmName = E2E TEST FIRM\nTimekeeperNoun = ATTORNEY\n";
  TmuxSession session(kBin + "/mxsub --settings firm.ini", dir);
  ASSERT_TRUE(session.waitFor("< MIRVALEX REPORTS AND MAINTENANCE >")) << session.screen();
  std::string screen = session.screen();
  EXPECT_NE(screen.find("E2E TEST FIRM"), std::string::npos);
  EXPECT_NE(screen.find("RECAP OF HOURS REPORT"), std::string::npos);
  EXPECT_NE(screen.find("PRODUCTIVITY REPORT BY ATTORNEY"), std::string::npos);
  session.send("q", true);
  for (int i = 0; i < 100 && !session.ended(); ++i) usleep(50000);
  EXPECT_TRUE(session.ended());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mx::e2e
