#include "framework/prompts.h"

#include <gtest/gtest.h>

#include "framework/virtual_terminal.h"

namespace mx {
namespace {

constexpr int kDate = 716;  // row 7, column 17

class PromptsTest : public ::testing::Test {
 protected:
  VirtualTerminal terminal;
  Settings settings;
  Screen screen{terminal, settings};
  FieldEditor editor{screen, settings};

  void SetUp() override { screen.ClearScreen(); }
  std::string dateShown() { return terminal.rowText(7).substr(16, 8); }
  DateEntry enter(std::initializer_list<VirtualTerminal::Input> keys, bool allowEscape = false) {
    terminal.press(keys);
    DateEntry d = EnterDate(editor, screen, kDate, {"04", "15", "86"}, allowEscape);
    EXPECT_EQ(terminal.keysLeft(), 0u);
    return d;
  }
};

TEST_F(PromptsTest, DateEntry) {
  struct Case {
    const char* name;
    std::initializer_list<VirtualTerminal::Input> keys;
    const char* text;
    int bells;
  };
  const Case cases[] = {
      // The month and day fields complete by themselves; the year waits for Enter.
      {"full date typed", {"123185", keys::kEnter}, "12/31/85", 0},
      {"Enter at the month keeps the date", {keys::kEnter}, "04/15/86", 0},
      {"one-digit month with Enter",
       {"3", keys::kEnter, "1", keys::kEnter, keys::kEnter},
       "03/01/86",
       0},
      // 29 passes the day check for February; the February check makes it 28 and starts again.
      {"02/29/85", {"022985", keys::kEnter, keys::kEnter}, "02/28/85", 1},
      {"02/29/84", {"022984", keys::kEnter}, "02/29/84", 0},
      {"02/29/00", {"022900", keys::kEnter}, "02/29/00", 0},
      {"02/30 refused", {"0230", "28", keys::kEnter}, "02/28/86", 1},
      // The day field refuses 31 in April and asks again from the day it had.
      {"04/31/86", {"0431", "30", "86", keys::kEnter}, "04/30/86", 1},
      {"month 13 refused", {"13", "1201", keys::kEnter}, "12/01/86", 1},
      {"back-up from the day to the month",
       {"05", keys::kBackspace, "06", "0187", keys::kEnter},
       "06/01/87",
       0},
      {"back-up from the year to the day",
       {"0510", keys::kLeft, "20", "88", keys::kEnter},
       "05/20/88",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int bells = terminal.bellCount();
    DateEntry d = enter(c.keys);
    EXPECT_EQ(d.text, c.text);
    EXPECT_FALSE(d.backUp);
    EXPECT_FALSE(d.escape);
    EXPECT_EQ(d.parts.month + "/" + d.parts.day + "/" + d.parts.year, c.text);
    EXPECT_EQ(dateShown(), c.text);
    EXPECT_EQ(terminal.bellCount() - bells, c.bells);
  }
}

TEST_F(PromptsTest, DateIsShownWithPromptColouredSlashes) {
  DateEntry d = enter({keys::kEnter});
  EXPECT_EQ(d.text, "04/15/86");
  EXPECT_EQ(terminal.rowColours(7),
            "1-16:7/1 17-18:15/1 19-19:7/1 20-21:15/1 22-22:7/1 "
            "23-24:15/1 25-80:7/1");
}

TEST_F(PromptsTest, DateBackUpAndEscapeLeaveAtTheMonth) {
  DateEntry d = enter({keys::kBackspace});
  EXPECT_TRUE(d.backUp);
  EXPECT_EQ(d.parts.month, "04");
  d = enter({"0229", keys::kLeft, keys::kLeft, keys::kBackspace});  // back out of an unchecked date
  EXPECT_TRUE(d.backUp);
  d = enter({keys::kEscape}, true);
  EXPECT_TRUE(d.escape);
  int bells = terminal.bellCount();
  d = enter({keys::kEscape, keys::kEnter});  // escape not allowed: a rejected key
  EXPECT_FALSE(d.escape);
  EXPECT_EQ(terminal.bellCount() - bells, 1);
  // Escape is not allowed at the day.
  bells = terminal.bellCount();
  d = enter({"04", keys::kEscape, "16", "86", keys::kEnter}, true);
  EXPECT_EQ(d.text, "04/16/86");
  EXPECT_EQ(terminal.bellCount() - bells, 1);
}

TEST_F(PromptsTest, FrequencySelection) {
  const int p = 1000;
  std::string row;
  // Choice 3 never asks for a letter, and erases an old letter prompt.
  screen.PrintAt(p + 60, "ENTER FREQ: Q");
  terminal.press({keys::kEnter});
  FrequencyResult r = SelectFrequency(editor, screen, p, {});
  EXPECT_FALSE(r.backUp);
  EXPECT_EQ(r.selection.choice, "3");
  EXPECT_EQ(terminal.rowText(10),
            "SELECT FREQ (1-SPECIFIC,2-ALL BUT SPECIFIC,3-ALL): 3" + std::string(28, ' '));

  // Choice 1 with letter m stores M; a choice outside 1-3 and a non-letter ring the bell.
  int bells = terminal.bellCount();
  terminal.press({"4", keys::kEnter, "1", keys::kEnter, "5", keys::kEnter, "m", keys::kEnter});
  r = SelectFrequency(editor, screen, p, {});
  EXPECT_EQ(r.selection.choice, "1");
  EXPECT_EQ(r.selection.frequency, "M");
  EXPECT_EQ(terminal.rowText(10).substr(50), " 1        ENTER FREQ: M       ");
  EXPECT_EQ(terminal.bellCount() - bells, 2);
  EXPECT_EQ(terminal.keysLeft(), 0u);

  // Back-up at the letter returns to the choice; back-up at the choice leaves.
  terminal.press({keys::kEnter, keys::kBackspace, "3", keys::kEnter});
  r = SelectFrequency(editor, screen, p, {"2", "B"});
  EXPECT_EQ(r.selection.choice, "3");
  EXPECT_EQ(r.selection.frequency, "B");
  terminal.press({keys::kBackspace});
  r = SelectFrequency(editor, screen, p, {"2", "B"});
  EXPECT_TRUE(r.backUp);
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST(FrequencySelects, ChoiceAndLetter) {
  EXPECT_TRUE(frequencySelects({"1", "M"}, "M"));
  EXPECT_FALSE(frequencySelects({"1", "M"}, "Q"));
  EXPECT_FALSE(frequencySelects({"2", "M"}, "M"));
  EXPECT_TRUE(frequencySelects({"2", "M"}, "Q"));
  EXPECT_TRUE(frequencySelects({"2", "M"}, ""));
  EXPECT_TRUE(frequencySelects({"3", "M"}, "M"));
}

}  // namespace
}  // namespace mx
