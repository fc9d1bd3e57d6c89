/*
 * Edits one fixed-width field on the screen key by key, and formats values for display. Each edit
 * gets its own FieldEditSession: Run loads the value through Start, then repeats Step until a key
 * ends the edit or Accept passes the text, and Finish fills the result and redraws the field.
 * Within a step ReadEditKey turns the raw key into an edit code and Dispatch acts on it. The steps
 * share buffer_, which stays width_ characters long, the cursor offset c_ and the text end e_; c_
 * may pass either edge for a moment before it is corrected or ends the edit.
 */
#include "framework/field_editor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace mx {

namespace {

// Key codes the editor gives to translated extended keys.
constexpr int kCodeAdvance = 1;  // F4, PgDn
constexpr int kCodeBack = 2;     // F3, PgUp
constexpr int kCodeF5 = 5;
constexpr int kCodeF2 = 20;
constexpr int kCodeEnter = 13;
constexpr int kCodeIgnored = 31;
constexpr int kCodeRejected = 0;

// PC scan codes of the extended keys the editor knows.
constexpr int kScanF2 = 60;
constexpr int kScanF3 = 61;
constexpr int kScanF4 = 62;
constexpr int kScanF5 = 63;
constexpr int kScanUp = 72;
constexpr int kScanPgUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPgDn = 81;
constexpr int kScanIns = 82;
constexpr int kScanDel = 83;
constexpr int kScanCtrlLeft = 115;
constexpr int kScanCtrlRight = 116;

constexpr int kMaxWidth = Terminal::kColumns;

bool allBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return ch == ' '; });
}

bool endsWith(std::string_view type, char letter) { return !type.empty() && type.back() == letter; }

// Keeps the last `width` characters of a text that is too long for its field.
std::string cutLeft(std::string text, int width) {
  // The front is lost, so 12345 in a field of 3 becomes 345.
  if (static_cast<int>(text.size()) > width)
    text.erase(0, text.size() - static_cast<size_t>(width));
  return text;
}

std::string wholeNumberDigits(double value) {
  // The largest finite double has 309 digits before the point, so 400 characters hold any value
  // with its sign.
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", value);
  return digits;
}

// A scaled whole number (not negative) as text with `decimals` decimals: 1250 -> "12.50",
// 5 -> ".05", 0 -> "0.00".
std::string decimalText(double scaled, int decimals) {
  if (scaled == 0)
    return decimals > 0 ? "0." + std::string(static_cast<size_t>(decimals), '0') : "0";
  std::string digits = wholeNumberDigits(scaled);
  if (decimals == 0) return digits;
  auto d = static_cast<size_t>(decimals);
  if (digits.size() <= d) return "." + std::string(d - digits.size(), '0') + digits;
  return digits.substr(0, digits.size() - d) + "." + digits.substr(digits.size() - d);
}

}  // namespace

// The whole part of the length is the width and its first decimal digit the number of decimals:
// 7.2 gives width 7, then 72 - 70 = 2 decimals. The width is clamped last, so a length of 0 still
// gives a field of one cell.
FieldWidth splitFieldLength(float length) {
  int width = static_cast<int>(length);
  float tenTimes = 10.0f * length;  // single precision, so that 11.2 gives 2 decimals
  int decimals = static_cast<int>(tenTimes - static_cast<float>(10 * width));
  return {std::clamp(width, 1, kMaxWidth), std::clamp(decimals, 0, 9)};
}

// Reads the number at the front of the text, skipping blanks and tabs wherever they stand and
// stopping at the first character that does not fit: "1 2.5x" gives 12.5. Text without a digit, or
// a number out of range, gives 0.
double numericValue(std::string_view text) {
  std::string s;
  for (char ch : text)
    if (ch != ' ' && ch != '\t') s += ch;
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::string number;
  bool point = false;
  bool digit = false;
  for (; i < s.size(); ++i) {
    char ch = s[i];
    if (ch >= '0' && ch <= '9') {
      digit = true;
      number += ch;
    } else if (ch == '.' && !point) {
      point = true;
      number += ch;
    } else {
      break;
    }
  }
  if (!digit) return 0;
  if (number.front() == '.') number.insert(0, "0");
  double value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || !std::isfinite(value)) return 0;
  return negative ? -value : value;
}

// The last letter of the type picks the layout: D is right-justified with decimals, N is filled
// with leading zeros, others are left-justified. scaledValue matters for D alone: with length 7.2,
// "1250" scaled and "12.5" unscaled both give "  12.50" and a scaled value of 1250.
FormattedValue formatFieldValue(std::string_view type, float length, std::string_view value,
                                bool scaledValue) {
  FieldWidth fw = splitFieldLength(length);
  auto width = static_cast<size_t>(fw.width);
  FormattedValue out;
  if (endsWith(type, 'D')) {
    double x = numericValue(value);
    double scale = std::pow(10.0, fw.decimals);
    // Rounding works on the magnitude, so halves go away from zero: with no decimals 1.5 gives 2
    // and -1.5 gives -2.
    double magnitude =
        scaledValue ? std::trunc(std::fabs(x)) : std::floor(std::fabs(x) * scale + 0.5);
    // A negative value that rounds to zero loses its sign: -0.001 with 2 decimals shows 0.00.
    bool negative = x < 0 && magnitude != 0;
    std::string text = (negative ? "-" : "") + decimalText(magnitude, fw.decimals);
    // The cut must come before the padding, since width - text.size() is unsigned and would wrap
    // for a longer text.
    text = cutLeft(text, fw.width);
    out.text = std::string(width - text.size(), ' ') + text;
    out.scaled = negative ? -magnitude : magnitude;
  } else if (endsWith(type, 'N')) {
    std::string text = cutLeft(std::string(value), fw.width);
    out.text = std::string(width - text.size(), '0') + text;
    out.scaled = numericValue(out.text);
  } else {
    std::string text = cutLeft(std::string(value), fw.width);
    out.text = text + std::string(width - text.size(), ' ');
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// FieldEditSession

FieldEditSession::FieldEditSession(Screen& screen, const Settings& settings, const FieldSpec& field)
    : screen_(screen), settings_(settings), field_(field), type_(field.type) {
  FieldWidth fw = splitFieldLength(field.length);
  width_ = fw.width;
  decimals_ = fw.decimals;
  // Places left for whole digits once the decimals and the point are taken out: width 7 with 2
  // decimals leaves 4, so limit_ is 10000 and typed values must stay below it.
  int n = decimals_ > 0 ? width_ - decimals_ - 1 : width_;
  limit_ = std::pow(10.0, n);
  buffer_.assign(static_cast<size_t>(width_), ' ');
}

FieldResult FieldEditSession::Run() {
  Start(field_.value, /*scaledValue=*/true, /*firstDisplay=*/true);
  // Set after Start, which puts the cursor at 0. A restart after a range error therefore begins at
  // the first cell, not at startCursor.
  c_ = std::clamp(startCursor, 0, width_);
  if (startInInsertMode) SetInsertMode(true);
  for (;;) {
    Next next = Step();
    if (next == Next::kFinish) {
      Finish(false);
      break;
    }
    if (next == Next::kAccept && Accept()) {
      Finish(true);
      break;
    }
  }
  return result_;
}

// Also reopens the field when Accept refuses a value, so it clears the result flags, insert mode
// and cursor left by the previous round.
void FieldEditSession::Start(const std::string& value, bool scaledValue, bool firstDisplay) {
  result_ = FieldResult{};
  if (insert_) SetInsertMode(false);
  c_ = 0;
  pushedOut_.clear();
  filledByTyping_ = false;
  std::string shown;
  // The dots exist on the screen only; the buffer holds blanks, so they never become part of the
  // accepted text.
  if (dotted() && allBlank(value)) {
    buffer_.assign(static_cast<size_t>(width_), ' ');
    shown.assign(static_cast<size_t>(width_), '.');
  } else {
    buffer_ = formatFieldValue(type_, field_.length, value, scaledValue).text;
    shown = buffer_;
  }
  if (!(firstDisplay && field_.hideValue)) PrintAtOffset(0, shown);
  // e_ is the offset just past the last nonblank: "ABC  " gives 3. Leading blanks count as text,
  // so a right-justified number reaches the full width.
  size_t last = buffer_.find_last_not_of(' ');
  blankStart_ = last == std::string::npos;
  e_ = blankStart_ ? 0 : static_cast<int>(last) + 1;
}

FieldEditSession::Next FieldEditSession::Step() {
  ApplyCursorLimits();
  // An S field accepts without another key once the cursor stands past its last cell, even if a
  // cursor key brought it there.
  if (typeStartsWith('S') && c_ == width_) return Next::kAccept;
  MoveToOffset(c_);
  EditKey key;
  if (!ReadEditKey(key)) return Next::kContinue;
  if (key.code == kCodeIgnored) return Next::kContinue;
  return Dispatch(key);
}

// Typing or moving right at the end leaves c_ at width_ + 1. This pulls it back with a bell and
// counts the whole field as text.
bool FieldEditSession::ApplyCursorLimits() {
  if (c_ <= width_) return false;
  c_ = width_;
  e_ = c_;
  screen_.Bell();
  return true;
}

// Returns false when the key was a pure cursor jump, already carried out here, so that nothing is
// left to dispatch.
bool FieldEditSession::ReadEditKey(EditKey& key) {
  Key raw = screen_.terminal().readKey();
  key = EditKey{};
  if (!raw.extended()) {
    key.code = raw.code;
    return true;
  }
  switch (raw.scan) {
    case kScanF2:
      key.code = kCodeF2;
      break;
    case kScanF3:
      key.code = kCodeBack;
      break;
    case kScanF4:
      key.code = kCodeAdvance;
      break;
    case kScanF5:
      key.code = kCodeF5;
      break;
    case kScanPgUp:
      key.code = translatePageKeys ? kCodeBack : kCodeRejected;
      break;
    case kScanPgDn:
      key.code = translatePageKeys ? kCodeAdvance : kCodeRejected;
      break;
    case kScanLeft:
      // Left shares the erase key's code, but kMoveOnly keeps it from deleting in insert mode. Up
      // carries no such mark and acts just like the erase key.
      key = {settings_.keyBackspace, EraseKind::kMoveOnly};
      break;
    case kScanRight:
      key.code = settings_.keyCursorRight;
      break;
    case kScanEnd:
      key.code = settings_.keyEscape;
      break;
    case kScanIns:
      key.code = settings_.keyInsert;
      break;
    case kScanDel:
      key = {settings_.keyBackspace, EraseKind::kDeleteUnder};
      break;
    case kScanUp:
      key.code = settings_.keyBackspace;
      break;
    case kScanDown:
      // Enter that keeps the whole text: accepting in insert mode takes all e characters.
      key.code = kCodeEnter;
      insert_ = true;
      break;
    case kScanCtrlLeft:
      c_ = 0;
      return false;
    case kScanCtrlRight:
      c_ = e_;
      return false;
    default:
      key.code = kCodeRejected;
      break;
  }
  return true;
}

// Commands are tested before characters, so a configured key code wins over typing it. Escape, F5
// and browse need the cursor at the first cell; a function key that is not allowed falls through
// to CharacterFits, which refuses its low code with a bell.
FieldEditSession::Next FieldEditSession::Dispatch(const EditKey& key) {
  const int code = key.code;
  if (code == settings_.keyEscape && field_.allowEscape && c_ == 0) {
    result_.escape = true;
    return Next::kFinish;
  }
  if (code == kCodeF5 && field_.allowF5 && c_ == 0) {
    result_.f5 = true;
    return Next::kFinish;
  }
  if (code == kCodeF2 && field_.allowF2) {
    // Cuts the text at the cursor, so Accept takes only what stands to its left, even in insert
    // mode; at the first cell that is nothing.
    e_ = c_;
    result_.f2 = true;
    return Next::kAccept;
  }
  if ((code == kCodeAdvance || code == kCodeBack) && field_.allowBrowse && c_ == 0) {
    result_.browse = code == kCodeAdvance ? 1 : 2;
    return Next::kFinish;
  }
  if (code == settings_.keyInsert && typeEndsWith('A') && width_ > 1) {
    SetInsertMode(!insert_);
    return Next::kContinue;
  }
  if (code == settings_.keyBackspace) return Erase(key.erase);
  if (code == settings_.keyCursorRight) {
    ++c_;
    // Moving right past the text makes the skipped blanks part of it.
    if (c_ > e_) e_ = c_;
    return Next::kContinue;
  }
  if (code == kCodeEnter) {
    result_.enter = true;
    return Next::kAccept;
  }
  if (!CharacterFits(code)) {
    screen_.Bell();
    return Next::kContinue;
  }
  return TypeCharacter(code);
}

FieldEditSession::Next FieldEditSession::Erase(EraseKind kind) {
  switch (kind) {
    case EraseKind::kMoveOnly:
      --c_;
      break;
    case EraseKind::kDeleteUnder:
      // Steps over the character, then deletes to the left, so the cursor ends where it was: "ABC"
      // with c_ at 1 becomes "AC" with c_ at 1. At the right edge the limits first bring c_ back
      // to a valid buffer position.
      ++c_;
      if (c_ > e_) ++e_;
      ApplyCursorLimits();
      DeleteAtCursor();
      break;
    case EraseKind::kNone:
      if (!insert_)
        --c_;  // overwrite mode: the erase key only moves left
      else if (c_ > 0)
        DeleteAtCursor();
      break;
  }
  // A negative offset means the user backed out of the field. The erase key does this in overwrite
  // mode only; in insert mode it stops at the first cell.
  if (c_ >= 0) return Next::kContinue;
  result_.backUp = true;
  if (AcceptOnBackUp()) {
    c_ = 0;
    return Next::kAccept;
  }
  return Next::kFinish;
}

// Needs c_ of at least 1, which both callers ensure.
void FieldEditSession::DeleteAtCursor() {
  // Buffer position c (counting from 1) goes; the tail moves left and a blank fills the end.
  buffer_.erase(static_cast<size_t>(c_ - 1), 1);
  buffer_ += ' ';
  --c_;
  if (c_ < e_) --e_;
  PrintTail(c_);
  AfterDelete();
}

bool FieldEditSession::CharacterFits(int code) const {
  if (typeEndsWith('A')) return code >= 32 && code <= 122;
  if (code == '-') return type_ == kTypeD && c_ == 0;
  // In ASCII the slash lies between the point and the digits, so this leaves just the point and 0
  // to 9.
  if (code < '.' || code > '9' || code == '/') return false;
  if (typeEndsWith('N')) return code != '.';
  if (!typeEndsWith('D')) return true;
  // Only the text left of the cursor plus the new character is judged; what stands to the right is
  // not counted.
  std::string typed = buffer_.substr(0, static_cast<size_t>(std::min(c_, width_)));
  size_t point = typed.find('.');
  if (code == '.' && point != std::string::npos) return false;  // one decimal point
  std::string formed = typed + static_cast<char>(code);
  double value = numericValue(formed);
  size_t first = formed.find_first_not_of(' ');
  bool negative = first != std::string::npos && formed[first] == '-';
  // A minus sign uses up one place: width 7 with 2 decimals allows positive values below 10000 but
  // negative ones only above -1000.
  if (negative ? std::fabs(value) >= limit_ / 10 : value >= limit_) return false;
  // Counts the decimals already typed: for "12.34" c_ is 5 and the point is at 2, so 5 - 3 = 2 and
  // a third decimal is refused.
  if (code != '.' && point != std::string::npos && c_ - (static_cast<int>(point) + 1) >= decimals_)
    return false;
  return true;
}

FieldEditSession::Next FieldEditSession::TypeCharacter(int code) {
  const char ch = static_cast<char>(code);
  const int cBefore = c_;
  const int eBefore = e_;
  ++c_;
  if (c_ <= width_ && c_ > e_) e_ = c_;
  pushedOut_.clear();
  bool shifted = false;
  // Opens a gap at the cursor and drops the last character, keeping a nonblank one in pushedOut_.
  // Typing X at offset 1 of "ABC  " gives "A BC ", then "AXBC ", and e_ goes from 3 to 4. In the
  // last cell there is no tail to move, so the character simply overwrites.
  if (insert_ && c_ < width_) {
    char last = buffer_.back();
    if (last != ' ') pushedOut_.assign(1, last);
    buffer_.insert(static_cast<size_t>(cBefore), 1, ' ');
    buffer_.pop_back();
    // Inserting inside the text makes it one longer; typing at its end was counted above.
    if (cBefore < eBefore && eBefore < width_) e_ = eBefore + 1;
    shifted = true;
  }
  if (c_ > width_) return Next::kContinue;  // dropped; the cursor limits sound the bell
  buffer_[static_cast<size_t>(c_ - 1)] = ch;
  PrintAtOffset(c_ - 1, std::string(1, ch));
  if (shifted) PrintTail(c_);
  AfterCharacter();
  if (typeStartsWith('S') && c_ == width_) {
    filledByTyping_ = true;
    return Next::kAccept;
  }
  return Next::kContinue;
}

void FieldEditSession::SetInsertMode(bool on) {
  insert_ = on;
  screen_.terminal().setCursorShape(on ? CursorShape::kBlock : CursorShape::kNormal);
}

bool FieldEditSession::Accept() {
  // In overwrite mode the cursor ends the text: "ABCDE" with c_ at 2 is accepted as "AB". Insert
  // mode, or a cursor at the first cell, takes all e_ characters.
  size_t count = static_cast<size_t>(insert_ || c_ == 0 ? e_ : c_);
  std::string text = buffer_.substr(0, std::min(count, buffer_.size()));
  result_.untouched = c_ == 0 && !result_.backUp;
  // A maximum of 0 switches off the whole range test, the minimum included. The limits are
  // compared with the number as typed, 12.5 and not 1250.
  if (field_.maximum != 0) {
    double value = numericValue(text);
    if (value < field_.minimum || value > field_.maximum) {
      screen_.Bell();
      // The typed number is shown as it is, not read as a scaled whole number.
      Start(text, /*scaledValue=*/false, /*firstDisplay=*/false);
      return false;
    }
  }
  acceptedText_ = text;
  return true;
}

// Writes only the text and scaled value, so the flags set by Dispatch and Erase reach the caller
// unchanged.
void FieldEditSession::Finish(bool accepted) {
  std::string shown;
  if (accepted) {
    // The accepted text is what the user typed, so it is read as unscaled, while the given value
    // below is a scaled whole number.
    FormattedValue v = formatFieldValue(type_, field_.length, acceptedText_, false);
    result_.text = v.text;
    result_.scaled = v.scaled;
    shown = v.text;
  } else {
    // Escape, back-up, browse and F5 keep the value the field was given, shown as at the start.
    if (dotted() && allBlank(field_.value)) {
      result_.text.assign(static_cast<size_t>(width_), ' ');
      shown.assign(static_cast<size_t>(width_), '.');
    } else {
      FormattedValue v = formatFieldValue(type_, field_.length, field_.value, true);
      result_.text = v.text;
      result_.scaled = v.scaled;
      shown = v.text;
    }
  }
  if (insert_ && !(accepted && KeepInsertMode())) SetInsertMode(false);
  PrintAtOffset(0, shown);
  OnFinish();
}

void FieldEditSession::PrintTail(int from) {
  std::string tail;
  for (int i = from; i < width_; ++i) tail += DisplayChar(i);
  if (!tail.empty()) PrintAtOffset(from, tail);
}

char FieldEditSession::DisplayChar(int index) const {
  char ch = buffer_[static_cast<size_t>(index)];
  // A "P" field that started blank shows dots where nothing is typed.
  if (ch == ' ' && typeStartsWith('P') && blankStart_ && index >= e_) return '.';
  return ch;
}

void FieldEditSession::MoveToOffset(int offset) {
  ScreenPosition p = positionFromCode(field_.position);
  // Cells are counted from 0 across rows, so a field that starts in the last column continues in
  // column 1 of the next row.
  int cell = (p.row - 1) * Terminal::kColumns + (p.column - 1) + offset;
  screen_.terminal().moveCursor(cell / Terminal::kColumns + 1, cell % Terminal::kColumns + 1);
  screen_.terminal().setCursorVisible(true);
}

// Leaves the cursor after the printed text; Step moves it back to c_ before reading a key.
void FieldEditSession::PrintAtOffset(int offset, std::string_view text) {
  MoveToOffset(offset);
  screen_.UseValueColour();
  screen_.Print(text);
  screen_.UsePromptColour();
}

// ---------------------------------------------------------------------------------------------
// FieldEditor

std::string foldedLetter(std::string_view text) {
  auto letter = static_cast<unsigned char>(text.empty() ? ' ' : text.front());
  // Maps a to z onto A to Z (97 becomes 65); other codes above 96 are shifted too. Empty text
  // counts as a blank.
  if (letter > 96) letter = static_cast<unsigned char>(letter - 32);
  return std::string(1, static_cast<char>(letter));
}

FieldEditor::FieldEditor(Screen& screen, const Settings& settings)
    : screen_(screen), settings_(settings) {}

FieldResult FieldEditor::EditField(const FieldSpec& field) {
  FieldEditSession session(screen_, settings_, field);
  return session.Run();
}

void FieldEditor::ShowField(const FieldSpec& field) {
  screen_.PrintValueAt(field.position,
                       formatFieldValue(field.type, field.length, field.value, true).text);
}

// Repeats until an allowed letter is given or the user leaves the field; answer changes only in
// the first case. The letter is folded before the lookup, so allowed must list capitals.
FieldResult FieldEditor::AskLetter(FieldSpec field, std::string& answer, std::string_view allowed) {
  field.type = kTypeA;
  field.length = 1;
  for (;;) {
    field.value = answer;
    FieldResult result = EditField(field);
    if (result.left()) return result;
    result.text = foldedLetter(result.text);
    char letter = result.text[0];
    FieldSpec shown = field;
    shown.value = result.text;
    // The folded letter is shown even when it is about to be refused; the next round then starts
    // from the old answer.
    ShowField(shown);
    if (letter != ' ' && allowed.find(letter) != std::string_view::npos) {
      answer = result.text;
      return result;
    }
  }
}

}  // namespace mx
