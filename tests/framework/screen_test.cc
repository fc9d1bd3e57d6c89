/*
 * Draws through a Screen onto an in-memory terminal, then reads back cells, colours and remaining
 * keys. The fixture gives each test its own terminal, settings and screen, and the screen works on
 * the other two, so scripted keys and changed settings reach its next call. Position codes and the
 * counter text are checked as plain functions.
 */
#include "framework/screen.h"

#include <gtest/gtest.h>

#include "framework/virtual_terminal.h"

namespace mx {
namespace {

std::string repeat(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Members are built in order of declaration, so terminal and settings must stay above screen,
// which is constructed from them.
class ScreenTest : public ::testing::Test {
 protected:
  VirtualTerminal terminal;
  Settings settings;
  Screen screen{terminal, settings};
  std::string row(int r) { return terminal.rowText(r); }
};

TEST(PositionCode, RowAndColumn) {
  // The hundreds are the row and the rest is the column less one: 545 gives row 5 and column 45 +
  // 1 = 46.
  const std::tuple<int, int, int> cases[] = {
      {100, 1, 1}, {545, 5, 46}, {2200, 22, 1}, {2325, 23, 26}, {2332, 23, 33}, {1529, 15, 30}};
  for (auto [code, row, column] : cases) {
    ScreenPosition p = positionFromCode(code);
    EXPECT_EQ(p.row, row) << code;
    EXPECT_EQ(p.column, column) << code;
  }
}

TEST_F(ScreenTest, TitleFrameRuns) {
  struct Case {
    int titleLength;
    int left, right;
  };
  // 20 -> 27/27, 21 -> 26/27 (the integer part of 28.5 is 28, minus 2), empty -> 37 + 1 each side.
  for (Case c : {Case{20, 27, 27}, Case{21, 26, 27}, Case{1, 36, 37}}) {
    std::string title(static_cast<size_t>(c.titleLength), 'T');
    screen.ClearScreen();
    screen.DrawTitleFrame(title);
    // The frame is 78 columns wide, 76 between the corners: 20 letters and two blanks leave 54, or
    // 27 each side.
    std::string expected = "╔" + repeat("═", c.left) + " " + title + " " + repeat("═", c.right) +
                           "╗" + std::string(80 - 78, ' ');
    EXPECT_EQ(row(1), expected) << c.titleLength;
    EXPECT_EQ(row(2), "╚" + repeat("═", 76) + "╝  ");
  }
  screen.ClearScreen();
  screen.DrawTitleFrame("");
  EXPECT_EQ(row(1), "╔" + repeat("═", 76) + "╗  ");
}

TEST_F(ScreenTest, TitleInValueColourFrameInPromptColour) {
  screen.DrawTitleFrame("< RECAP OF HOURS REPORT >");  // 25 characters: left run 24
  EXPECT_EQ(terminal.cell(1, 1).fg, settings.promptColour);
  EXPECT_EQ(terminal.cell(1, 27).fg, settings.valueColour);  // '<' after 201, 24 x 205, blank
  EXPECT_EQ(terminal.cell(1, 26).fg, settings.promptColour);
  EXPECT_EQ(terminal.cell(1, 52).fg, settings.promptColour);
  EXPECT_EQ(terminal.foreground(), settings.promptColour);
}

TEST_F(ScreenTest, TallFrameHasSides) {
  screen.DrawTitleFrame("X", 300, 4);
  // A box character takes three bytes in UTF-8, so substr(0, 3) is the first cell.
  EXPECT_EQ(row(4).substr(0, 3), "║");
  EXPECT_EQ(terminal.cell(4, 78).ch, 186);
  EXPECT_EQ(terminal.cell(5, 78).ch, 186);
  EXPECT_EQ(terminal.cell(6, 1).ch, 200);
  EXPECT_EQ(terminal.cell(6, 78).ch, 188);
}

TEST_F(ScreenTest, PauseIgnoresCode31AndReportsEscape) {
  // Had code 31 ended the pause, x would still be queued and keysLeft would be 1.
  terminal.press({keys::plain(31), "x"});
  EXPECT_FALSE(screen.PauseForKey(true));
  EXPECT_EQ(terminal.keysLeft(), 0u);
  terminal.press({keys::plain(31), keys::kEscape});
  EXPECT_TRUE(screen.PauseForKey(false));
}

TEST_F(ScreenTest, PausePromptShownAtRow22AndErased) {
  terminal.typeAhead(keys::plain('a'));  // discarded: typed before the pause
  terminal.press(keys::kEnter);
  screen.PauseForKey(true);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(row(22), std::string(80, ' '));

  // While the pause waits, the prompt is on row 22.
  VirtualTerminal waiting;
  Screen s2(waiting, settings);
  // With no key scripted the read throws, which leaves the prompt on the screen to be inspected.
  EXPECT_THROW(s2.PauseForKey(true), ScriptExhausted);
  EXPECT_EQ(waiting.rowText(22).substr(0, 27), "DEPRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(waiting.cell(22, 1).fg, settings.valueColour);
}

TEST_F(ScreenTest, ClearScreenUsesBackground) {
  // Changed after the screen was built, so ClearScreen has to use the current value.
  settings.backgroundColour = 4;
  screen.ClearScreen();
  EXPECT_EQ(terminal.cell(25, 80).bg, 4);
  EXPECT_EQ(terminal.row(), 1);
}

TEST(ProgressCounter, SevenColumnsWithSignPosition) {
  EXPECT_EQ(progressCounterText(0), "      0");
  EXPECT_EQ(progressCounterText(123), "    123");
  EXPECT_EQ(progressCounterText(-5), "     -5");
  EXPECT_EQ(progressCounterText(1234567), "1234567");
  EXPECT_EQ(progressCounterText(12345678), "2345678");
}

}  // namespace
}  // namespace mx
