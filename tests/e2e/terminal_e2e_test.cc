// The curses backend in a real terminal: key translation, the frame characters and the menu.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "e2e_support.h"

namespace mx::e2e {
namespace {

TEST(RealTerminal, KeysArriveAsEditorCodes) {
  TmuxSession session(kBin + "/mxkeys", ::testing::TempDir());
  ASSERT_TRUE(session.waitFor("< KEY TEST >")) << session.screen();
  EXPECT_NE(session.screen().find("╔"), std::string::npos);
  const std::pair<const char*, const char*> cases[] = {
      {"F3", "0 + SCAN 61 (F3)"},
      {"Home", "0 + SCAN 71 (HOME)"},
      {"End", "0 + SCAN 79 (END)"},
      {"C-Left", "0 + SCAN 115 (CTRL+LEFT)"},
      {"C-Right", "0 + SCAN 116 (CTRL+RIGHT)"},
      {"DC", "0 + SCAN 83 (DEL)"},
      {"BSpace", "CODE 8 (BACKSPACE)"},
      {"Enter", "CODE 13 (ENTER)"},
      {"PPage", "0 + SCAN 73 (PGUP)"},
      {"Escape", "CODE 27 (ESCAPE)"},
  };
  for (auto [key, shown] : cases) {
    session.send(key);
    if (std::string(key) == "Escape") session.send("x", true);  // not a second Escape
    EXPECT_TRUE(session.waitFor(shown)) << key << "\n" << session.screen();
  }
  session.send("Escape");
  session.send("Escape");
  EXPECT_TRUE(session.waitForEnd());
  EXPECT_EQ(session.paneValue("#{alternate_on}"), "0");  // the terminal was given back
}

// The keys arrive as the same codes whatever TERM says the terminal is, also when its keys are
// those of another kind of terminal: tmux sends xterm's sequences under TERM=linux, PuTTY sends
// ESC [ 13 ~ for F3 under TERM=xterm, a Linux console ESC [ [ D for F4.
TEST(RealTerminal, KeysArriveWhateverTheTerminalEntry) {
  struct Press {
    const char* keys;
    bool literal;
    const char* shown;
  };
  const Press presses[] = {
      {"F3", false, "0 + SCAN 61 (F3)"},
      {"F4", false, "0 + SCAN 62 (F4)"},
      {"End", false, "0 + SCAN 79 (END)"},
      {"Home", false, "0 + SCAN 71 (HOME)"},
      {"C-Left", false, "0 + SCAN 115 (CTRL+LEFT)"},
      {"\x1b[13~", true, "0 + SCAN 61 (F3)"},
      {"\x1b[[D", true, "0 + SCAN 62 (F4)"},
      {"\x1b[4~", true, "0 + SCAN 79 (END)"},
  };
  for (const char* term : {"linux", "xterm-256color", "xterm"}) {
    TmuxSession session(std::string("env TERM=") + term + " " + kBin + "/mxkeys",
                        ::testing::TempDir());
    ASSERT_TRUE(session.waitFor("< KEY TEST >")) << term << "\n" << session.screen();
    for (const Press& p : presses) {
      session.send(p.keys, p.literal);
      // The newest key stands on row 6, above the earlier ones.
      bool shown = false;
      for (int i = 0; i < 100 && !shown; ++i) {
        std::istringstream rows(session.screen());
        std::string row;
        for (int r = 1; r <= 6; ++r) std::getline(rows, row);
        shown = row.rfind(p.shown, 0) == 0;
        if (!shown) ::usleep(20000);
      }
      EXPECT_TRUE(shown) << term << " " << p.keys << "\n" << session.screen();
    }
  }
}

// A UTF-8 terminal whose session leaves the locale at C (a container, a login whose locale is
// not installed on this machine) still gets the frame characters.
TEST(RealTerminal, FrameCharactersAlsoInTheCLocale) {
  for (const char* locale : {"LANG=C", "LANG=xx_XX.UTF-8"}) {
    TmuxSession session(std::string("env -u LC_ALL -u LC_CTYPE ") + locale + " " + kBin + "/mxkeys",
                        ::testing::TempDir());
    ASSERT_TRUE(session.waitFor("< KEY TEST >")) << locale << "\n" << session.screen();
    EXPECT_EQ(rowOf(session.screen(), 1).rfind("╔═", 0), 0u) << locale << "\n" << session.screen();
  }
}

TEST(RealTerminal, SmallTerminalGetsAMessageInsteadOfTheScreen) {
  TmuxSession session(kBin + "/mxkeys", ::testing::TempDir(), 70, 20);
  ASSERT_TRUE(session.waitFor("at least 80 columns and 25 rows")) << session.screen();
  EXPECT_EQ(session.screen().find("KEY TEST"), std::string::npos);
}

TEST(RealTerminal, TerminalIsRestoredAfterSignals) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV}) {
    TmuxSession session(kBin + "/mxkeys", ::testing::TempDir());
    ASSERT_TRUE(session.waitFor("< KEY TEST >")) << session.screen();
    ASSERT_EQ(session.paneValue("#{alternate_on}"), "1");
    ::kill(std::stoi(session.paneValue("#{pane_pid}")), sig);
    ASSERT_TRUE(session.waitForEnd()) << sig;
    // A program killed without restoring (SIGKILL) leaves the alternate screen on.
    EXPECT_EQ(session.paneValue("#{alternate_on}"), "0") << sig;
  }
}

// A program whose input ends (started with its input redirected from an empty file) ends as on a
// hang-up, the terminal given back, instead of waiting for a key in a busy loop.
TEST(RealTerminal, AProgramWithoutKeyboardInputEnds) {
  TmuxSession session("sh -c '" + kBin + "/mxkeys < /dev/null; echo ENDED $?; sleep 30'",
                      ::testing::TempDir());
  EXPECT_TRUE(session.waitFor("ENDED 129")) << session.screen();  // 128 + SIGHUP
  EXPECT_EQ(session.paneValue("#{alternate_on}"), "0");
}

TEST(ProgramStart, BadSettingsStopBeforeTheScreenWithExitCode2) {
  fixture::ScratchDir scratch;
  const std::string& dir = scratch.path();
  std::ofstream(dir + "/bad.ini") << "FirmName = X\nValueColour = 40\n";
  FILE* pipe = ::popen((kBin + "/mxsub --settings " + dir + "/bad.ini 2>&1").c_str(), "r");
  ASSERT_TRUE(pipe);
  char buf[512] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, pipe);
  int status = ::pclose(pipe);
  std::string out(buf, n);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(out.find(dir + "/bad.ini:2: field ValueColour"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b"), std::string::npos) << "the screen was touched";
}

TEST(RealTerminal, MenuShowsTheFunctionsAndLeavesOnQ) {
  fixture::ScratchDir scratch;
  const std::string& dir = scratch.path();
  std::ofstream(dir + "/firm.ini") << "FirmName = E2E TEST FIRM\nTimekeeperNoun = ATTORNEY\n";
  TmuxSession session(kBin + "/mxsub --settings firm.ini", dir);
  ASSERT_TRUE(session.waitFor("< MIRVALEX REPORTS AND MAINTENANCE >")) << session.screen();
  std::string screen = session.screen();
  EXPECT_NE(screen.find("E2E TEST FIRM"), std::string::npos);
  EXPECT_NE(screen.find("RECAP OF HOURS REPORT"), std::string::npos);
  EXPECT_NE(screen.find("PRODUCTIVITY REPORT BY ATTORNEY"), std::string::npos);
  session.send("q", true);
  EXPECT_TRUE(session.waitForEnd());
}

}  // namespace
}  // namespace mx::e2e
