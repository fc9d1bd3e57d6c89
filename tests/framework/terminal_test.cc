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

// A display with the real terminal's repaint limit on a clock the test moves; it keeps the
// screen of each paint, as the user would see it.
class LimitedDisplay : public VirtualTerminal {
 public:
  LimitedDisplay() {
    limitRepaints(50, [this] { return now; });
  }
  int64_t now = 1000;
  std::vector<std::pair<int64_t, std::string>> paints;  // time, row 1
  std::string shown() const { return paints.empty() ? "" : paints.back().second; }

 protected:
  void paint() override { paints.push_back({now, rowText(1).substr(0, 8)}); }
};

// A counter printed every millisecond, then a long step that only polls the keyboard (a scan) or
// calls refreshIfDue (a step that never polls): the last figure shows within the interval, and
// the display is painted no more than once per interval, not at all while nothing is held.
TEST(Terminal, HeldOutputIsPaintedAtTheNextCheckWithinTheInterval) {
  for (bool polls : {true, false}) {
    SCOPED_TRACE(polls ? "keyboard polls" : "refreshIfDue");
    LimitedDisplay d;
    for (int i = 1; i <= 1000; ++i, ++d.now) {
      d.moveCursor(1, 1);
      d.write(std::to_string(i));
    }
    int64_t lastPrinted = d.now - 1;
    EXPECT_NE(d.shown(), "1000    ");  // held: the last paint was less than 50 ms before
    for (; d.now < lastPrinted + 1000; ++d.now) {
      if (polls) {
        d.keyWaiting();
      } else {
        d.refreshIfDue();
      }
    }
    EXPECT_EQ(d.shown(), "1000    ");
    EXPECT_LE(d.paints.back().first, lastPrinted + 50);
    for (size_t k = 1; k < d.paints.size(); ++k)
      EXPECT_GE(d.paints[k].first - d.paints[k - 1].first, 50) << k;
    EXPECT_EQ(d.paints.size(), 21u);  // 1000 ms of output, then one paint of the held figure
  }
}

// Before a wait for a key, and on flush, held output is painted at once.
TEST(Terminal, WaitAndFlushPaintAtOnce) {
  LimitedDisplay d;
  d.write("A");  // painted: nothing painted before
  d.now += 10;
  d.write("B");
  ASSERT_EQ(d.shown(), "A       ");
  d.flush();
  EXPECT_EQ(d.shown(), "AB      ");
  d.write("C");
  d.press({"x"});
  d.readKey();
  EXPECT_EQ(d.shown(), "ABC     ");
  EXPECT_EQ(d.paints.size(), 3u);
}

}  // namespace
}  // namespace mx
