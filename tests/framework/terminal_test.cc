#include "framework/terminal.h"

#include <curses.h>
#include <gtest/gtest.h>

#include "framework/key_translation.h"
#include "framework/virtual_terminal.h"

namespace mx {
namespace {

TEST(Terminal, WrapsPastColumn80AndScrollsAtTheBottom) {
  VirtualTerminal t;
  t.moveCursor(25, 76);
  t.write("ABCDEF");  // F wraps onto a new bottom row
  EXPECT_EQ(t.rowText(24).substr(75), "ABCDE");
  EXPECT_EQ(t.rowText(25).substr(0, 1), "F");
  t.newLine();
  t.write("G");
  EXPECT_EQ(t.rowText(23).substr(75), "ABCDE");
  EXPECT_EQ(t.rowText(25).substr(0, 1), "G");
}

TEST(Terminal, WritingTheLastCellDoesNotScroll) {
  VirtualTerminal t;
  t.moveCursor(1, 1);
  t.write("TOP");
  t.moveCursor(25, 80);
  t.write("X");
  EXPECT_EQ(t.rowText(1).substr(0, 3), "TOP");
  EXPECT_EQ(t.cell(25, 80).ch, 'X');
}

TEST(Terminal, TabMovesToTheNextStopOfEight) {
  VirtualTerminal t;
  t.moveCursor(1, 43);
  t.write("HOURS\tX");
  EXPECT_EQ(t.cell(1, 49).ch, 'X');  // HOURS ends at 47, the tab blanks 48
  t.moveCursor(2, 1);
  t.write("\tY\t\tZ");
  EXPECT_EQ(t.cell(2, 9).ch, 'Y');
  EXPECT_EQ(t.cell(2, 25).ch, 'Z');
  t.moveCursor(3, 78);
  t.write("\tW");  // the last stop is past column 80: the text goes on at the next row
  EXPECT_EQ(t.cell(4, 1).ch, 'W');
}

TEST(Terminal, ShowsCodePage437AsUnicode) {
  VirtualTerminal t;
  t.write("\xC9\xCD\xBB\x82\x9C");
  EXPECT_EQ(t.rowText(1).substr(0, 13), "╔═╗é£");
  EXPECT_EQ(unicodeToCp437(U'é'), 0x82);
  EXPECT_EQ(unicodeToCp437(U'A'), 'A');
  EXPECT_EQ(unicodeToCp437(U'€'), 0);
}

TEST(VirtualTerminal, TypedAheadKeysWaitOnlyAfterTheKeysBeforeThem) {
  VirtualTerminal t;
  t.press({"A"});
  t.typeAhead(keys::kEscape);
  EXPECT_FALSE(t.keyWaiting());  // "A" is answered only to a read
  EXPECT_EQ(t.readKey(), keys::plain('A'));
  EXPECT_TRUE(t.keyWaiting());
  t.discardKeys();
  EXPECT_FALSE(t.keyWaiting());
  EXPECT_THROW(t.readKey(), ScriptExhausted);
}

TEST(KeyTranslation, CursesKeysBecomeEditorCodes) {
  CursesExtraKeys extra{600, 601, 0, 0, 0, 0};
  struct Case {
    int ch;
    bool keyCode;
    Key expected;
  };
  const Case cases[] = {
      {'\r', false, keys::kEnter},
      {'\n', false, keys::kEnter},
      {127, false, keys::kBackspace},
      {8, false, keys::kBackspace},
      {KEY_BACKSPACE, true, keys::kBackspace},
      {27, false, keys::kEscape},
      {9, false, keys::kTab},
      {'a', false, keys::plain('a')},
      {0xE9, false, keys::plain(0x82)},    // é
      {0x20AC, false, keys::extended(0)},  // € has no code page 437 character
      {KEY_F(2), true, keys::kF2},
      {KEY_F(3), true, keys::kF3},
      {KEY_F(4), true, keys::kF4},
      {KEY_F(5), true, keys::kF5},
      {KEY_F(10), true, keys::kF10},
      {KEY_HOME, true, keys::kHome},
      {KEY_UP, true, keys::kUp},
      {KEY_PPAGE, true, keys::kPgUp},
      {KEY_LEFT, true, keys::kLeft},
      {KEY_RIGHT, true, keys::kRight},
      {KEY_END, true, keys::kEnd},
      {KEY_DOWN, true, keys::kDown},
      {KEY_NPAGE, true, keys::kPgDn},
      {KEY_IC, true, keys::kIns},
      {KEY_DC, true, keys::kDel},
      {600, true, keys::kCtrlLeft},
      {601, true, keys::kCtrlRight},
      {KEY_ENTER, true, keys::kEnter},
  };
  for (const Case& c : cases) {
    std::optional<Key> key = translateCursesKey(c.ch, c.keyCode, extra);
    ASSERT_TRUE(key.has_value()) << c.ch;
    EXPECT_EQ(*key, c.expected) << c.ch;
  }
  EXPECT_FALSE(translateCursesKey(KEY_RESIZE, true, extra).has_value());
}

}  // namespace
}  // namespace mx
