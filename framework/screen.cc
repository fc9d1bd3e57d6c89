/*
 * Draws on one Terminal at places given as a single number, which MoveTo turns into a row and
 * column. PrintAt, PrintValueAt and ClearLine build on it, and the pause prompt and the progress
 * row are made of these. The terminal's current colour is shared state: PrintAt writes in whatever
 * colour is in force, while PrintValueAt puts the prompt colour back when it is done.
 */
#include "framework/screen.h"

namespace mx {

namespace {
constexpr char kTopLeft = '\xC9';      // 201
constexpr char kHorizontal = '\xCD';   // 205
constexpr char kTopRight = '\xBB';     // 187
constexpr char kVertical = '\xBA';     // 186
constexpr char kBottomLeft = '\xC8';   // 200
constexpr char kBottomRight = '\xBC';  // 188
constexpr int kIgnoredKeyCode = 31;
}  // namespace

// Integer division drops the last two digits, and offsets count from column 1: 2215 gives row 22,
// column 16.
ScreenPosition positionFromCode(int code) {
  int row = code / 100;
  return {row, code - 100 * row + 1};
}

std::string signedNumberText(long value) { return (value < 0 ? "" : " ") + std::to_string(value); }

// Seven digits still fit, since 1234567 loses only its sign blank; a longer number loses its
// leading digits.
std::string progressCounterText(long value) {
  std::string text = "       " + signedNumberText(value);
  return text.substr(text.size() - 7);
}

// Both references are kept, so the terminal and the settings must outlive the screen.
Screen::Screen(Terminal& terminal, const Settings& settings)
    : terminal_(terminal), settings_(settings) {
  terminal_.setForeground(settings_.promptColour);
  terminal_.setBackground(settings_.backgroundColour);
}

void Screen::MoveTo(int positionCode) {
  ScreenPosition p = positionFromCode(positionCode);
  terminal_.moveCursor(p.row, p.column);
  terminal_.setCursorVisible(true);
}

void Screen::UseValueColour() { terminal_.setForeground(settings_.valueColour); }

void Screen::UseValueColourNewLine() {
  UseValueColour();
  terminal_.newLine();
}

void Screen::UsePromptColour() { terminal_.setForeground(settings_.promptColour); }

void Screen::UsePromptColourNewLine() {
  UsePromptColour();
  terminal_.newLine();
}

void Screen::UseValueColourBlink() { terminal_.setForeground(settings_.valueColour + 16); }

void Screen::UsePromptColourBlink() { terminal_.setForeground(settings_.promptColour + 16); }

void Screen::ClearScreen() {
  terminal_.setBackground(settings_.backgroundColour);
  terminal_.clear();
}

void Screen::DrawTitleFrame(std::string_view title, int positionCode, int height) {
  if (positionCode == 0) positionCode = 100;
  if (height < 2) height = 2;
  int length = static_cast<int>(title.size());
  int left = 37;
  int right = 37;
  if (length > 0) {
    // Two corners, two blanks, the title and both runs must make 78 columns, so left + right is 74
    // - length. A title of 11 characters gives 31 and 32: the odd column goes to the right.
    left = static_cast<int>((78 - length) * 0.5) - 2;
    right = 74 - length - left;
  }
  UsePromptColour();
  MoveTo(positionCode);
  std::string top(1, kTopLeft);
  // A title over 74 characters can make a run negative, which the cast would turn into a huge
  // count.
  top.append(static_cast<size_t>(std::max(left, 0)), kHorizontal);
  if (length == 0) {
    top += kHorizontal;
    Print(top);
  } else {
    top += ' ';
    Print(top);
    UseValueColour();
    Print(title);
    UsePromptColour();
    top.clear();
    top += ' ';
  }
  std::string rest = length == 0 ? std::string(1, kHorizontal) : top;
  rest.append(static_cast<size_t>(std::max(right, 0)), kHorizontal);
  rest += kTopRight;
  Print(rest);
  for (int inner = 1; inner <= height - 2; ++inner) {
    PrintAt(positionCode + 100 * inner, std::string(1, kVertical));
    PrintAt(positionCode + 100 * inner + 77, std::string(1, kVertical));
  }
  std::string bottom(1, kBottomLeft);
  bottom.append(76, kHorizontal);
  bottom += kBottomRight;
  PrintAt(positionCode + 100 * (height - 1), bottom);
}

bool Screen::PauseForKey(bool showPrompt) {
  // Keys typed ahead are dropped, so that they cannot end the pause before the screen is read.
  terminal_.discardKeys();
  if (showPrompt) {
    PrintValueAt(2200, "DEPRESS ANY KEY TO CONTINUE");
  }
  bool escape = false;
  for (;;) {
    Key key = terminal_.readKey();
    if (key.code == kIgnoredKeyCode) continue;
    escape = key.code == settings_.keyEscape && !key.extended();
    break;
  }
  if (showPrompt) ClearLine(2200, 70);
  return escape;
}

void ScanProgress::Start(int64_t total) {
  screen_.ClearLine(2200, 80);
  // Each counter starts where its label ends: 2200 + 15 = 2215, 2223 + 21 = 2244, 2251 + 18 =
  // 2269. Moving a label means moving its counter in ShowProcessed or ShowSelected too.
  screen_.PrintAt(2200, "TOTAL RECORDS: ");
  screen_.PrintValueAt(2215, progressCounterText(static_cast<long>(total)));
  screen_.PrintAt(2223, "PROCESSING RECORD #: ");
  screen_.PrintAt(2251, "RECORDS SELECTED: ");
}

void ScanProgress::ShowProcessed(int64_t processed) {
  screen_.PrintValueAt(2244, progressCounterText(static_cast<long>(processed)));
}

void ScanProgress::ShowSelected(int64_t selected) {
  screen_.PrintValueAt(2269, progressCounterText(static_cast<long>(selected)));
}

void ScanProgress::Clear() { screen_.ClearLine(2200, 80); }

void Screen::ClearLine(int positionCode, int blanks) {
  PrintAt(positionCode, std::string(static_cast<size_t>(blanks), ' '));
}

void Screen::PrintAt(int positionCode, std::string_view text) {
  MoveTo(positionCode);
  Print(text);
}

void Screen::PrintValueAt(int positionCode, std::string_view text) {
  MoveTo(positionCode);
  UseValueColour();
  Print(text);
  UsePromptColour();
}

}  // namespace mx
