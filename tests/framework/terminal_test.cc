#include "framework/terminal.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mx
