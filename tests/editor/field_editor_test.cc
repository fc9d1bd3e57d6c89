/*
 * Plays scripted key presses into a field editor on a virtual terminal and checks the returned
 * result, the cells and colours drawn, the bells rung and the cursor shape. The fixture holds one
 * terminal, settings, screen and editor. A test queues its keys with script(), then starts an
 * edit, which takes them from the queue, so the keys must be queued first. A script that stops
 * before the field is finished makes the edit throw ScriptExhausted, which leaves the screen as it
 * stood in mid-edit for inspection. A table of cases covers typing, movement, erasing, leaving and
 * ranges; the smaller tests cover display, key codes, letter questions and the session hooks.
 */
#include "framework/field_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/virtual_terminal.h"

namespace mx {
namespace {

// Records the cursor shape each time the editor waits for a key.
class ShapeRecordingTerminal : public VirtualTerminal {
 public:
  // One entry per wait, in order, so shapes[n] is the shape shown while key n (from 0) was
  // awaited. The list is not cleared between edits in the same test.
  std::vector<CursorShape> shapes;

 protected:
  Key waitForKey() override {
    // Noted before the base call fetches the key, so an entry shows the effect of the earlier keys
    // and not of the one about to be read.
    shapes.push_back(cursorShape());
    return VirtualTerminal::waitForKey();
  }
};

using Keys = std::vector<VirtualTerminal::Input>;

// A position is the row times 100 plus the column counted from 0: 5 * 100 + 10.
constexpr int kField = 510;  // row 5, column 11

// GoogleTest builds a new fixture for each TEST_F, so settings, bell count and recorded shapes
// start afresh there but run on through the edits within one test.
class FieldEditorTest : public ::testing::Test {
 protected:
  // The order of these members matters: they are built in the order declared, and the screen needs
  // the terminal and settings, the editor the screen.
  ShapeRecordingTerminal terminal;
  Settings settings;
  Screen screen{terminal, settings};
  FieldEditor editor{screen, settings};

  // A string stands for one key press per character and a Key for a single special key; both join
  // the same queue in the order listed.
  void script(const Keys& keys) {
    for (const auto& input : keys) {
      if (const auto* text = std::get_if<std::string>(&input.value))
        terminal.type(*text);
      else
        terminal.press(std::get<Key>(input.value));
    }
  }
  // The field's cells on row 5 from column 11.
  std::string shown(int width) {
    return terminal.rowText(5).substr(10, static_cast<size_t>(width));
  }
};

// The length packs width and decimals into one number: 6.2 is six cells with two decimals, the
// point and any minus sign included. For a "D" field the value is the number without its point, so
// "1250" in a 6.2 field means 12.50.
FieldSpec field(const char* type, float length, const char* value) {
  FieldSpec f;
  f.position = kField;
  f.type = type;
  f.length = length;
  f.value = value;
  return f;
}

// Sets all four flags, so a second permit() around the first would undo what the first allowed.
// The spec is taken by value, and the caller's own copy stays as it was.
FieldSpec permit(FieldSpec f, bool escape, bool browse = false, bool f2 = false, bool f5 = false) {
  f.allowEscape = escape;
  f.allowBrowse = browse;
  f.allowF2 = f2;
  f.allowF5 = f5;
  return f;
}

// The limits are in shown units, not scaled ones: with 1 to 100 on a 6.2 field, the value "500"
// passes because it means 5.00, while a typed 150 is refused.
FieldSpec ranged(FieldSpec f, double minimum, double maximum) {
  f.minimum = minimum;
  f.maximum = maximum;
  return f;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The expected way out of a case. kAccepted is the exit that sets no flag: the field ended by
// itself, when typing filled it or the right arrow ran past its end. Down counts as kEnter in
// these cases.
enum Exit { kAccepted, kEnter, kBackUp, kEscape, kAdvance, kBack, kF2, kF5 };

struct Case {
  const char* name;
  FieldSpec field;
  Keys keys;
  std::string text;  // result text, also what the field shows at the end
  // The number with its decimals moved in front of the point, as 1234 for 12.34; the rows with "A"
  // fields expect 0.
  double scaled;
  Exit exit;
  int bells;
  // Expected only where Enter accepts the starting text and no key has typed, moved or erased
  // anything. Refused keys do not clear it; back-up, escape and function key exits expect false
  // even when the text is unchanged.
  bool untouched = false;
  std::string shownAfter = "";  // when the screen differs from the text (dots)
};

TEST_F(FieldEditorTest, EditsByTypeAndKey) {
  // Exactly fills a field of 50: "SA" completes on the last character, while "PA" waits for Enter
  // and rings the bell for one character more.
  const std::string fifty = repeated("ABCDEFGHIJ", 5);
  // How Enter and Down differ explains many rows. When overwriting, Enter keeps what lies left of
  // the cursor, so XY over ABCDE gives "XY   ", while Down keeps the rest, "XYCDE". In insert mode
  // Enter keeps the whole text: X before ABCDE gives "XABCD". The digit limits count cells: 6.2
  // leaves three before the point, so the fourth 9 of 9999 is refused; in -999 the minus takes one
  // of them, so the third 9 is refused and the result is -99.00.
  const Case cases[] = {
      // "D"-class limits: P = 10^8 for 11.2; at most D decimals; one point; minus only in "D".
      {"AD 11.2 ninth digit",
       field("AD", 11.2f, ""),
       {"123456789", keys::kEnter},
       "12345678.00",
       1234567800,
       kEnter,
       1},
      {"AD 11.2 third decimal",
       field("AD", 11.2f, ""),
       {"12.345", keys::kEnter},
       "      12.34",
       1234,
       kEnter,
       1},
      {"AD no minus", field("AD", 6.2f, ""), {"-5", keys::kEnter}, "  5.00", 500, kEnter, 1},
      {"D second point", field("D", 6.2f, ""), {"1..5", keys::kEnter}, "  1.50", 150, kEnter, 1},
      {"D 6.2 widest negative",
       field("D", 6.2f, ""),
       {"-99.99", keys::kEnter},
       "-99.99",
       -9999,
       kEnter,
       0},
      {"D 6.2 negative limit",
       field("D", 6.2f, ""),
       {"-999", keys::kEnter},
       "-99.00",
       -9900,
       kEnter,
       1},
      {"D 6.2 positive limit",
       field("D", 6.2f, ""),
       {"9999", keys::kEnter},
       "999.00",
       99900,
       kEnter,
       1},
      {"D minus only first", field("D", 6.2f, ""), {"5-", keys::kEnter}, "  5.00", 500, kEnter, 1},
      {"D 4.0 whole", field("D", 4.0f, ""), {"12", keys::kEnter}, "  12", 12, kEnter, 0},
      // Display of scaled values.
      {"D scaled start",
       field("D", 6.2f, " 1250"),
       {keys::kEnter},
       " 12.50",
       1250,
       kEnter,
       0,
       true},
      {"D typed over", field("D", 6.2f, " 1250"), {"5", keys::kEnter}, "  5.00", 500, kEnter, 0},
      {"D .05", field("D", 6.2f, "5"), {keys::kEnter}, "   .05", 5, kEnter, 0, true},
      {"D 0.00", field("D", 6.2f, "0"), {keys::kEnter}, "  0.00", 0, kEnter, 0, true},
      {"D negative .05", field("D", 6.2f, "-5"), {keys::kEnter}, "  -.05", -5, kEnter, 0, true},
      {"D cut on the left",
       field("D", 4.2f, "123456"),
       {keys::kEnter},
       "4.56",
       456,
       kEnter,
       0,
       true},
      // "N" class.
      {"N 3 padding", field("N", 3, ""), {"7", keys::kEnter}, "007", 7, kEnter, 0},
      {"N rejects letters and point",
       field("N", 3, "1"),
       {"A.", keys::kEnter},
       "001",
       1,
       kEnter,
       2,
       true},
      {"SN completes", field("SN", 2, ""), {"12"}, "12", 12, kAccepted, 0},
      {"SN blank start", field("SN", 2, ""), {"4", keys::kEnter}, "04", 4, kEnter, 0},
      {"N full field", field("N", 2, ""), {"123", keys::kEnter}, "12", 12, kEnter, 1},
      // "A" class: what Enter keeps.
      {"A XY Enter", field("A", 5, "ABCDE"), {"XY", keys::kEnter}, "XY   ", 0, kEnter, 0},
      {"A Enter at once", field("A", 5, "ABCDE"), {keys::kEnter}, "ABCDE", 0, kEnter, 0, true},
      {"A XY Down", field("A", 5, "ABCDE"), {"XY", keys::kDown}, "XYCDE", 0, kEnter, 0},
      {"A rejects codes above 122", field("A", 3, ""), {"a{~b", keys::kEnter}, "ab ", 0, kEnter, 2},
      {"A cut on the left", field("A", 3, "ABCDE"), {keys::kEnter}, "CDE", 0, kEnter, 0, true},
      {"SA 50 completes", field("SA", 50, ""), {fifty}, fifty, 0, kAccepted, 0},
      {"PA 50 waits", field("PA", 50, ""), {fifty, "Z", keys::kEnter}, fifty, 0, kEnter, 1},
      {"SA right arrow to the end",
       field("SA", 3, "AB"),
       {keys::kRight, keys::kRight, keys::kRight},
       "AB ",
       0,
       kAccepted,
       0},
      // Cursor movement.
      {"Ctrl+Right to text end",
       field("A", 5, "ABC"),
       {keys::kCtrlRight, "D", keys::kEnter},
       "ABCD ",
       0,
       kEnter,
       0},
      {"Ctrl+Left to start",
       field("A", 5, "ABC"),
       {"XY", keys::kCtrlLeft, "Z", keys::kEnter},
       "Z    ",
       0,
       kEnter,
       0},
      {"Left then retype",
       field("A", 5, "ABCDE"),
       {"XY", keys::kLeft, "Z", keys::kEnter},
       "XZ   ",
       0,
       kEnter,
       0},
      {"overwrite backspace only moves",
       field("A", 5, "ABCDE"),
       {"XY", keys::kBackspace, keys::kDown},
       "XYCDE",
       0,
       kEnter,
       0},
      {"cursor limit",
       field("A", 3, "ABC"),
       {keys::kRight, keys::kRight, keys::kRight, keys::kRight, keys::kEnter},
       "ABC",
       0,
       kEnter,
       1},
      {"key code 31 ignored", field("A", 3, ""), {"\x1f", "A", keys::kEnter}, "A  ", 0, kEnter, 0},
      {"unknown extended key",
       field("A", 3, ""),
       {keys::kF10, "A", keys::kEnter},
       "A  ",
       0,
       kEnter,
       1},
      // Erasing in insert mode and with Del.
      {"insert typing",
       field("A", 5, "ABCDE"),
       {keys::kIns, "X", keys::kEnter},
       "XABCD",
       0,
       kEnter,
       0},
      {"insert backspace",
       field("A", 5, "ABCDE"),
       {keys::kRight, keys::kRight, keys::kIns, keys::kBackspace, keys::kEnter},
       "ACDE ",
       0,
       kEnter,
       0},
      {"insert backspace at start does nothing",
       field("A", 5, "ABCDE"),
       {keys::kIns, keys::kBackspace, keys::kUp, keys::kEnter},
       "ABCDE",
       0,
       kEnter,
       0,
       true},
      {"Del under cursor",
       field("A", 5, "ABCDE"),
       {keys::kRight, keys::kDel, keys::kDown},
       "ACDE ",
       0,
       kEnter,
       0},
      {"Del at the end erases the last",
       field("A", 3, "ABC"),
       {keys::kRight, keys::kRight, keys::kRight, keys::kDel, keys::kDown},
       "AB ",
       0,
       kEnter,
       1},
      {"insert mode ignored in N",
       field("N", 3, "12"),
       {keys::kIns, "5", keys::kEnter},
       "005",
       5,
       kEnter,
       1},
      {"PA dots refill",
       field("PA", 5, ""),
       {"AB", keys::kIns, keys::kBackspace, keys::kEnter},
       "A    ",
       0,
       kEnter,
       0},
      // Leaving the field.
      {"back-up by Backspace", field("A", 5, "ABCDE"), {keys::kBackspace}, "ABCDE", 0, kBackUp, 0},
      {"back-up by Left", field("D", 6.2f, " 1250"), {keys::kLeft}, " 12.50", 1250, kBackUp, 0},
      {"back-up by Up", field("N", 3, "5"), {keys::kUp}, "005", 5, kBackUp, 0},
      {"back-up restores typed text",
       field("A", 5, "ABCDE"),
       {"XY", keys::kLeft, keys::kLeft, keys::kLeft},
       "ABCDE",
       0,
       kBackUp,
       0},
      {"back-up of a blank dotted field",
       field("PN", 3, ""),
       {"12", keys::kLeft, keys::kLeft, keys::kLeft},
       "   ",
       0,
       kBackUp,
       0,
       false,
       "..."},
      {"escape allowed",
       permit(field("A", 5, "ABCDE"), true),
       {keys::kEscape},
       "ABCDE",
       0,
       kEscape,
       0},
      {"End is escape",
       permit(field("A", 5, "ABCDE"), true),
       {"X", keys::kLeft, keys::kEnd},
       "ABCDE",
       0,
       kEscape,
       0},
      {"escape refused",
       field("A", 5, "ABCDE"),
       {keys::kEscape, keys::kEnter},
       "ABCDE",
       0,
       kEnter,
       1,
       true},
      {"escape only at first position",
       permit(field("A", 5, "ABCDE"), true),
       {"X", keys::kEscape, keys::kEnter},
       "X    ",
       0,
       kEnter,
       1},
      {"F4 advances",
       permit(field("A", 5, "ABCDE"), false, true),
       {keys::kF4},
       "ABCDE",
       0,
       kAdvance,
       0},
      {"PgUp backs",
       permit(field("A", 5, "ABCDE"), false, true),
       {keys::kPgUp},
       "ABCDE",
       0,
       kBack,
       0},
      {"F3 refused",
       field("A", 5, "ABCDE"),
       {keys::kF3, keys::kEnter},
       "ABCDE",
       0,
       kEnter,
       1,
       true},
      {"F2 keeps left of cursor",
       permit(field("A", 5, "ABCDE"), false, false, true),
       {"XY", keys::kF2},
       "XY   ",
       0,
       kF2,
       0},
      {"F5",
       permit(field("A", 5, "ABCDE"), false, false, false, true),
       {keys::kF5},
       "ABCDE",
       0,
       kF5,
       0},
      // Range: restart with the typed number shown as it is.
      {"range restart N",
       ranged(field("N", 3, "5"), 1, 12),
       {"13", keys::kEnter, "9", keys::kEnter},
       "009",
       9,
       kEnter,
       1},
      {"range restart D",
       ranged(field("D", 6.2f, "500"), 1, 100),
       {"150", keys::kEnter, keys::kEnter, "99", keys::kEnter},
       " 99.00",
       9900,
       kEnter,
       2},
      {"range passes",
       ranged(field("D", 6.2f, "500"), 1, 100),
       {keys::kEnter},
       "  5.00",
       500,
       kEnter,
       0,
       true},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since the checks below are the same lines for the whole
    // table.
    SCOPED_TRACE(c.name);
    screen.ClearScreen();
    script(c.keys);
    // The terminal's count runs on from row to row, so a row is judged by the difference.
    int bellsBefore = terminal.bellCount();
    FieldResult r = editor.EditField(c.field);
    // Shows that the edit did not end early; keys left over would also be read by the next row's
    // edit.
    EXPECT_EQ(terminal.keysLeft(), 0u);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.scaled, c.scaled);
    EXPECT_EQ(terminal.bellCount() - bellsBefore, c.bells);
    EXPECT_EQ(r.untouched, c.untouched);
    // The flags are checked one by one, so a row fails if a second exit is reported beside the
    // expected one. For kAccepted they must all be false and browse 0.
    EXPECT_EQ(r.enter, c.exit == kEnter);
    EXPECT_EQ(r.backUp, c.exit == kBackUp);
    EXPECT_EQ(r.escape, c.exit == kEscape);
    // browse is a number and not a flag: 1 for going forward with F4, 2 for going back with PgUp,
    // 0 otherwise.
    EXPECT_EQ(r.browse, c.exit == kAdvance ? 1 : c.exit == kBack ? 2 : 0);
    EXPECT_EQ(r.f2, c.exit == kF2);
    EXPECT_EQ(r.f5, c.exit == kF5);
    // Reads one cell more than the field is wide, and that cell must still be blank, which catches
    // drawing past the field's end.
    EXPECT_EQ(shown(static_cast<int>(r.text.size()) + 1),
              (c.shownAfter.empty() ? c.text : c.shownAfter) + " ");
    // Rows such as "insert typing" end while insert mode is on, so this also shows that leaving
    // the field puts the normal cursor back.
    EXPECT_EQ(terminal.cursorShape(), CursorShape::kNormal);
    EXPECT_EQ(terminal.foreground(), settings.promptColour);
  }
}

TEST_F(FieldEditorTest, ShowsTheValueInValueColourAndDotsForABlankStart) {
  screen.ClearScreen();
  script({"A"});
  // The script ends after "A" with the field still open, so the exception leaves the dots of the
  // four empty positions on the screen.
  EXPECT_THROW(editor.EditField(field("PA", 5, "")), ScriptExhausted);
  EXPECT_EQ(shown(6), "A.... ");
  // Columns 11 to 15 are the field's five cells: the dots have the same colour as the typed
  // letter.
  EXPECT_EQ(terminal.rowColours(5), "1-10:7/1 11-15:15/1 16-80:7/1");

  screen.ClearScreen();
  // Fills the cells beforehand, so that any drawing by the editor at the start would show as a
  // lost X.
  screen.PrintAt(kField, "XXXXXX");
  FieldSpec hidden = field("D", 6.2f, " 1250");
  hidden.hideValue = true;
  script({"7"});
  EXPECT_THROW(editor.EditField(hidden), ScriptExhausted);
  EXPECT_EQ(shown(6), "7XXXXX");  // nothing shown at the start

  screen.ClearScreen();
  script({keys::kEnter});
  FieldResult r = editor.EditField(hidden);
  EXPECT_EQ(r.scaled, 1250);  // the hidden value is still the starting text
  // Hiding applies to the start only: accepting the field draws its value.
  EXPECT_EQ(shown(6), " 12.50");
}

TEST_F(FieldEditorTest, ErasedPositionsOfABlankStartedPFieldShowDots) {
  screen.ClearScreen();
  // After ABC the cursor is at offset 3; Left puts it on C, and Backspace in insert mode erases B
  // and pulls C back. That leaves AC and four empty positions, whose look is what the test
  // compares.
  script({"ABC", keys::kIns, keys::kLeft, keys::kBackspace});
  EXPECT_THROW(editor.EditField(field("PA", 6, "")), ScriptExhausted);
  EXPECT_EQ(shown(6), "AC....");
  screen.ClearScreen();
  script({"ABC", keys::kIns, keys::kLeft, keys::kBackspace});
  EXPECT_THROW(editor.EditField(field("SA", 6, "")), ScriptExhausted);
  EXPECT_EQ(shown(6), "AC    ");  // "S" fields show blanks
  screen.ClearScreen();
  script({keys::kIns, keys::kDel});
  EXPECT_THROW(editor.EditField(field("PA", 6, "ABC")), ScriptExhausted);
  EXPECT_EQ(shown(6), "BC    ");  // a field that started with a value
}

TEST_F(FieldEditorTest, InsertModeSetsTheBlockCursorAndFinishRestoresIt) {
  screen.ClearScreen();
  script({keys::kIns, "X", keys::kIns, "Y", keys::kIns, keys::kEnter});
  FieldResult r = editor.EditField(field("A", 5, "ABCDE"));
  // Insert mode puts X before ABCDE and pushes E out, giving XABCD. The second Ins returns to
  // overwriting, so Y replaces A. The third Ins turns insert mode on again, and Enter then keeps
  // the whole text.
  EXPECT_EQ(r.text, "XYBCD");
  // An ASSERT, because the indexes below would run past the end of a shorter list. Six keys make
  // six waits.
  ASSERT_EQ(terminal.shapes.size(), 6u);
  EXPECT_EQ(terminal.shapes[0], CursorShape::kNormal);
  EXPECT_EQ(terminal.shapes[1], CursorShape::kBlock);
  EXPECT_EQ(terminal.shapes[2], CursorShape::kBlock);
  EXPECT_EQ(terminal.shapes[3], CursorShape::kNormal);
  EXPECT_EQ(terminal.shapes[5], CursorShape::kBlock);
  EXPECT_EQ(terminal.cursorShape(), CursorShape::kNormal);
  // Width 1 has no insert mode: KeyInsert is an ordinary, rejected key.
  script({keys::kIns, "Y", keys::kEnter});
  EXPECT_EQ(editor.EditField(field("A", 1, "N")).text, "Y");
  // The last entry is the wait for Enter, after the refused Ins and the Y.
  EXPECT_EQ(terminal.shapes.back(), CursorShape::kNormal);
}

TEST_F(FieldEditorTest, CursorSitsAtFieldPositionPlusOffset) {
  screen.ClearScreen();
  script({"AB"});
  EXPECT_THROW(editor.EditField(field("A", 5, "")), ScriptExhausted);
  EXPECT_EQ(terminal.row(), 5);
  // Column 11 plus the two characters typed.
  EXPECT_EQ(terminal.column(), 13);
}

TEST_F(FieldEditorTest, KeyCodesComeFromTheSettings) {
  // Changed after the editor was built; the edits below must use the new codes.
  settings.keyBackspace = 127;
  settings.keyCursorRight = 6;
  settings.keyInsert = 22;
  settings.keyEscape = 17;
  FieldSpec f = permit(field("A", 5, "ABCDE"), true);
  screen.ClearScreen();
  // Right, insert X (pushing E out), delete X, delete A.
  script({"\x06\x16X\x7f\x7f", keys::kDown});
  // The codes 6, 22 and 127 reach the editor as \x06, \x16 and \x7f. The X in that string may not
  // become a letter from A to F, which C++ would read as part of the hex escape before it.
  FieldResult r = editor.EditField(f);
  EXPECT_EQ(r.text, "BCD  ");
  script({"\x11"});
  EXPECT_TRUE(editor.EditField(f).escape);
  script({keys::kBackspace, keys::kEscape, keys::kEnd});  // plain 8 and 27 are now characters
  // The two refused keys leave the cursor at the first position, where End still counts as escape.
  EXPECT_TRUE(editor.EditField(f).escape);
  // The total for the whole test: one bell each for the old Backspace and Escape codes, none in
  // the two edits before.
  EXPECT_EQ(terminal.bellCount(), 2);
}

TEST_F(FieldEditorTest, ShowFieldUsesTheDisplayRules) {
  screen.ClearScreen();
  editor.ShowField(field("D", 8.2f, "-123456"));
  EXPECT_EQ(shown(8), "-1234.56");
  editor.ShowField(field("N", 4, "12"));
  EXPECT_EQ(shown(4), "0012");
  editor.ShowField(field("SA", 4, "ab"));
  // Showing a field touches only its own width: the last four cells still hold "4.56" from the
  // eight-cell number drawn first.
  EXPECT_EQ(shown(8), "ab  4.56");
  EXPECT_EQ(terminal.rowColours(5), "1-10:7/1 11-18:15/1 19-80:7/1");
}

TEST(FieldValues, WidthDecimalsAndNumbers) {
  // The decimals have to be rounded, not cut off: 11.2f is stored as about 11.1999998, so ten
  // times its fraction is 1.999998, which would be cut to 1.
  EXPECT_EQ(splitFieldLength(11.2f).width, 11);
  EXPECT_EQ(splitFieldLength(11.2f).decimals, 2);
  EXPECT_EQ(splitFieldLength(6.2f).decimals, 2);
  EXPECT_EQ(splitFieldLength(4.1f).decimals, 1);
  EXPECT_EQ(splitFieldLength(12.9f).decimals, 9);
  EXPECT_EQ(splitFieldLength(1).decimals, 0);
  // Blanks are skipped even between digits, reading stops at the first character that cannot
  // belong to a number, and text without digits gives 0.
  EXPECT_EQ(numericValue(" 1 250"), 1250);
  EXPECT_EQ(numericValue("-12.5x7"), -12.5);
  EXPECT_EQ(numericValue(".5"), 0.5);
  EXPECT_EQ(numericValue("-"), 0);
  EXPECT_EQ(numericValue("ABC"), 0);
  // With false as the last argument the text is in shown units and is rounded to the field's
  // decimals: 12.344 becomes 1234 and 12.345 becomes 1235. With true it is already scaled, and its
  // fraction is dropped, so 1234.5 becomes 1234.
  EXPECT_EQ(formatFieldValue("D", 6.2f, "12.344", false).scaled, 1234);
  EXPECT_EQ(formatFieldValue("D", 6.2f, "12.345", false).text, " 12.35");
  EXPECT_EQ(formatFieldValue("D", 6.2f, "1234.5", true).text, " 12.34");  // integer part
}

TEST_F(FieldEditorTest, AskLetterFoldsAndRepeats) {
  screen.ClearScreen();
  std::string answer = "Y";
  script({"x", keys::kEnter, "n", keys::kEnter});
  FieldSpec f = field("A", 1, "");
  // answer is both the starting letter and the place for the new one. "x" is not among the letters
  // offered, so the question is put again, and "n" is then stored as a capital.
  FieldResult r = editor.AskLetter(f, answer, "YN");
  EXPECT_EQ(answer, "N");
  EXPECT_EQ(r.text, "N");
  EXPECT_EQ(shown(1), "N");
  // A letter outside the list repeats the question without a bell.
  EXPECT_EQ(terminal.bellCount(), 0);

  answer = "";
  script({"d", keys::kEnter});
  editor.AskLetter(f, answer, "DPS");
  EXPECT_EQ(answer, "D");

  // Enter on an empty answer is no letter: asked again.
  script({keys::kEnter, "p", keys::kEnter});
  answer = "";
  editor.AskLetter(f, answer, "DPS");
  EXPECT_EQ(answer, "P");

  answer = "Y";
  script({keys::kEscape});
  r = editor.AskLetter(permit(f, true), answer, "YN");
  EXPECT_TRUE(r.escape);
  // Leaving by escape does not alter the caller's letter.
  EXPECT_EQ(answer, "Y");
  script({keys::kBackspace});
  EXPECT_TRUE(editor.AskLetter(f, answer, "YN").backUp);
}

// A session with the hooks a description-line editor fills in, to show that they are reached.
class HookedSession : public FieldEditSession {
 public:
  using FieldEditSession::FieldEditSession;
  int characters = 0;
  int deletes = 0;
  bool keepText = false;
  bool keepInsert = false;

 protected:
  void AfterCharacter() override { ++characters; }
  void AfterDelete() override { ++deletes; }
  // Chooses what back-up returns: true keeps the text as typed, false restores the starting text
  // as in the table of cases.
  bool AcceptOnBackUp() override { return keepText; }
  // Insert mode outlives the field only if the test asks for it and the base class has set
  // filledByTyping_.
  bool KeepInsertMode() override { return keepInsert && filledByTyping_; }
};

TEST_F(FieldEditorTest, SessionHooksAndOptions) {
  screen.ClearScreen();
  {
    HookedSession s(screen, settings, field("SA", 5, "ABCDE"));
    s.keepText = true;
    s.startCursor = 2;  // a carried cursor: typing goes on at the third position
    script({"X", keys::kIns, "Y", keys::kBackspace, keys::kLeft, keys::kLeft, keys::kLeft,
            keys::kLeft});
    // X overwrites C (ABXDE), Y is inserted (ABXYD), and Backspace erases Y (ABXD). Three Lefts
    // then bring the cursor from offset 3 to 0, and the fourth backs up.
    FieldResult r = s.Run();
    EXPECT_TRUE(r.backUp);
    EXPECT_EQ(r.text, "ABXD ");  // back-up kept the typed text (E was pushed out by Y)
    EXPECT_EQ(s.characters, 2);
    EXPECT_EQ(s.deletes, 1);
  }
  {
    FieldSpec f = permit(field("SA", 3, ""), false, true);
    HookedSession s(screen, settings, f);
    // With this off, PgDn is refused with a bell although the spec allows browsing.
    s.translatePageKeys = false;
    s.keepInsert = true;
    script({keys::kPgDn, keys::kIns, "ABC"});
    FieldResult r = s.Run();
    EXPECT_EQ(r.browse, 0);
    // The third letter fills the field, so the edit ends without Enter.
    EXPECT_EQ(r.text, "ABC");
    EXPECT_EQ(terminal.bellCount(), 1);
    EXPECT_TRUE(s.insertMode());
    // The cursor stays a block after Run because KeepInsertMode returned true.
    EXPECT_EQ(terminal.cursorShape(), CursorShape::kBlock);
  }
  {
    HookedSession s(screen, settings, field("SA", 3, ""));
    // Stands in for pressing Ins; the first letter is already typed in insert mode.
    s.startInInsertMode = true;
    script({"AB", keys::kEnter});
    EXPECT_EQ(s.Run().text, "AB ");
    EXPECT_EQ(terminal.shapes.back(), CursorShape::kBlock);
    // keepInsert is false here, so the normal cursor comes back.
    EXPECT_EQ(terminal.cursorShape(), CursorShape::kNormal);  // accepted by Enter
  }
}

}  // namespace
}  // namespace mx
