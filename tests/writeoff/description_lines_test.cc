// The description-line editor on the twelve lines of the description screen (rows 10 to 21 from
// column 14): word wrap, pull-back with gap closing, insert mode and the cursor carried to the
// next line, and the ways out of a line; each checked on whole screen rows.
#include "writeoff/description_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/virtual_terminal.h"

namespace mx::writeoff {
namespace {

constexpr int kWidth = 50;

std::vector<int> linePositions() {
  std::vector<int> positions;
  for (int row = 10; row <= 21; ++row) positions.push_back(100 * row + 13);
  return positions;
}

// A screen row holding one description line: 13 blanks, the line's 50 cells, 17 blanks.
std::string lineRow(const std::string& text) {
  std::string cells = text;
  cells.resize(kWidth, ' ');
  return std::string(13, ' ') + cells + std::string(17, ' ');
}
std::string dottedRow() { return lineRow(std::string(kWidth, '.')); }

class DescriptionLinesTest : public ::testing::Test {
 protected:
  VirtualTerminal terminal;
  Settings settings;
  Screen screen{terminal, settings};
  DescriptionLines lines{screen, settings, linePositions(), kWidth};

  void SetUp() override { screen.ClearScreen(); }

  void start(const std::vector<std::string>& texts) {
    for (size_t k = 0; k < texts.size(); ++k) lines.SetValue(k, texts[k]);
    lines.ShowAll();
  }
  FieldResult edit(size_t line, std::initializer_list<VirtualTerminal::Input> keys,
                   const char* type = kTypeSA, bool keepTextOnBackUp = true) {
    terminal.press(keys);
    FieldSpec field;
    field.type = type;
    field.allowBrowse = true;
    field.allowEscape = true;
    field.allowF2 = true;
    FieldResult r = lines.Edit(line, field, keepTextOnBackUp);
    EXPECT_EQ(terminal.keysLeft(), 0u);
    return r;
  }
  // Rows 10 onward, one per description line.
  void expectRows(const std::vector<std::string>& rows) {
    for (size_t k = 0; k < rows.size(); ++k)
      EXPECT_EQ(terminal.rowText(10 + int(k)), rows[k]) << "line " << k + 1;
  }
};

TEST_F(DescriptionLinesTest, TheFiftiethCharacterWrapsItsWordAndTheNextLineGoesOnAfterIt) {
  const std::string lead = "THE BALANCE OF THE ACCOUNTS WAS WRITTEN OFF AS ";
  ASSERT_EQ(lead.size(), 47u);
  start({});
  FieldResult first = edit(0, {lead + "UNC"});
  EXPECT_FALSE(first.enter);  // the full line accepted itself
  EXPECT_EQ(first.text, lead + "   ");
  expectRows({lineRow(lead), lineRow("UNC"), dottedRow()});

  // Editing goes on right after the moved letters, so that the word is finished there.
  FieldResult second = edit(1, {"OLLECTIBLE.", keys::kEnter});
  EXPECT_EQ(second.text, lineRow("UNCOLLECTIBLE.").substr(13, kWidth));
  expectRows({lineRow(lead), lineRow("UNCOLLECTIBLE."), dottedRow()});
  EXPECT_EQ(terminal.cursorShape(), CursorShape::kNormal);
}

TEST_F(DescriptionLinesTest, InsertModeStaysOnIntoTheNextLineAndTheMovedWordKeepsItsBlank) {
  const std::string lead = "THE BALANCE OF THE ACCOUNTS WAS WRITTEN OFF AS ";
  start({"", "EXISTING TEXT"});
  edit(0, {keys::kIns, lead + "UNC"});
  // The moved letters do not run into the word they are put in front of.
  expectRows({lineRow(lead), lineRow("UNC EXISTING TEXT")});
  EXPECT_EQ(terminal.cursorShape(), CursorShape::kBlock);

  FieldResult second = edit(1, {"OLLECTIBLE.", keys::kEnter});
  EXPECT_EQ(second.text, lineRow("UNCOLLECTIBLE. EXISTING TEXT").substr(13, kWidth));
  expectRows({lineRow(lead), lineRow("UNCOLLECTIBLE. EXISTING TEXT"), dottedRow()});
  EXPECT_EQ(terminal.cursorShape(), CursorShape::kNormal);
}

TEST_F(DescriptionLinesTest, AnInsertionIntoAFullLineCascadesOverTwoLines) {
  start({"ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TENTH",
         "ALPHA BRAVO CHARLIE DELTA ECHO FOXTROT GOLF HOTELS", "LAST LINE"});
  FieldResult r = edit(0, {keys::kIns, "X", keys::kEnter});
  EXPECT_EQ(r.text, lineRow("XONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE").substr(13, kWidth));
  // TENTH (its H pushed out by the insertion) and a blank go to the front of line 2; line 2
  // too long, its last word HOTELS goes on to line 3.
  expectRows({lineRow("XONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE"),
              lineRow("TENTH ALPHA BRAVO CHARLIE DELTA ECHO FOXTROT GOLF"),
              lineRow("HOTELS LAST LINE"), dottedRow()});
}

TEST_F(DescriptionLinesTest, ACharacterPushedOutBehindABlankGoesToTheNextLine) {
  // The line's last character stands alone after a blank: the insertion pushes it out and
  // leaves a blank at the end, so nothing else wraps; the character must not be lost.
  const std::string text = "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN";
  ASSERT_EQ(text.size(), 48u);
  start({text + " X", "NEXT LINE"});
  FieldResult r = edit(0, {keys::kIns, "Z", keys::kEnter});
  EXPECT_EQ(r.text, lineRow("Z" + text).substr(13, kWidth));
  expectRows({lineRow("Z" + text), lineRow("X NEXT LINE"), dottedRow()});
}

TEST_F(DescriptionLinesTest, DeletingPullsTheNextWordBackAndClosesTheGap) {
  start({"WE AGREED TO WRITE OFF THE REST OF THE UNPAID OLD", "FEE", "AS AGREED"});
  // Erasing " OLD": only the last erase leaves room for "FEE " with the cursor at the text.
  FieldResult r = edit(0, {keys::kCtrlRight, keys::kIns, keys::kBackspace, keys::kBackspace,
                           keys::kBackspace, keys::kBackspace, keys::kEnter});
  EXPECT_EQ(r.text,
            lineRow("WE AGREED TO WRITE OFF THE REST OF THE UNPAID FEE").substr(13, kWidth));
  expectRows({lineRow("WE AGREED TO WRITE OFF THE REST OF THE UNPAID FEE"), lineRow("AS AGREED"),
              dottedRow()});
  EXPECT_EQ(lines.value(2), std::string(kWidth, ' '));
}

TEST_F(DescriptionLinesTest, PullBackFillsTheLaterLinesAsFarAsWholeWordsFit) {
  start({"ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE", "TEN ELEVEN", "TWELVE THIRTEEN",
         "FOURTEEN"});
  edit(0, {keys::kDel, keys::kEnter});
  // Line 2 is pulled into line 1, line 3 into line 2 (the whole of it fits), and line 3 is
  // left blank: only an empty next line closes the gap.
  expectRows({lineRow("NE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN"),
              lineRow("ELEVEN TWELVE THIRTEEN"), dottedRow(), lineRow("FOURTEEN"), dottedRow()});
  // A next line that begins with a blank, or a line without room, pulls nothing.
  start({"ONE", " TWO", "THREE", "FOUR"});
  edit(0, {keys::kDel, keys::kEnter});
  expectRows({lineRow("NE"), lineRow(" TWO"), lineRow("THREE"), lineRow("FOUR")});
}

TEST_F(DescriptionLinesTest, WaysOutOfALine) {
  start({"OLD TEXT"});
  // Backing up keeps what was typed, unless the caller says not to (the last line).
  FieldResult r = edit(0, {"NEW", keys::kLeft, keys::kLeft, keys::kLeft, keys::kLeft});
  EXPECT_TRUE(r.backUp);
  EXPECT_EQ(lines.value(0).substr(0, 8), "NEW TEXT");
  lines.SetValue(11, "LAST");
  r = edit(11, {"XY", keys::kLeft, keys::kLeft, keys::kLeft}, kTypePA, false);
  EXPECT_TRUE(r.backUp);
  EXPECT_EQ(terminal.rowText(21), lineRow("LAST"));

  // PgUp and PgDn are plain keys, rejected with the bell; F4 leaves the line.
  int bells = terminal.bellCount();
  r = edit(0, {keys::kPgDn, keys::kPgUp, keys::kF4});
  EXPECT_EQ(r.browse, 1);
  EXPECT_EQ(terminal.bellCount() - bells, 2);

  // A line that took a word from the next line keeps it whichever way it is left.
  start({"WORDS AND MORE", "PULLED BACK"});
  r = edit(0, {keys::kDel, keys::kCtrlLeft, keys::kF4});
  EXPECT_EQ(r.browse, 1);
  expectRows({lineRow("ORDS AND MORE PULLED"), lineRow("BACK")});
  EXPECT_EQ(lines.value(0).substr(0, 20), "ORDS AND MORE PULLED");
}

TEST_F(DescriptionLinesTest, AWordLongerThanALineIsSplitAtTheLineEnd) {
  const std::string word(kWidth, 'W');
  start({word, "NEXT LINE", "THIRD"});
  edit(0, {keys::kIns, "X", keys::kEnter});
  // Nothing after the cursor's position has a blank: the line breaks at the cursor, and the
  // rest of the word (its last letter pushed out) fills line 2, whose text moves on.
  expectRows({lineRow("X"), lineRow(std::string(kWidth, 'W')), lineRow("NEXT LINE THIRD")});
}

}  // namespace
}  // namespace mx::writeoff
