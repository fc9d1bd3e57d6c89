// The field input editor: every typed answer of the suite goes through EditField. The caller
// describes the field (position, type, width.decimals, value, permissions, range); the editor
// shows it, edits it key by key and returns the text, the scaled number and how the user left.
// FieldEditSession holds one field's state and key loop; variants of the editor derive from it.
#pragma once

#include <string>
#include <string_view>

#include "framework/screen.h"
#include "framework/settings.h"
#include "framework/terminal.h"

namespace mx {

// Field types: the first letter S or P marks a dotted field, the last letter the character class.
inline constexpr const char* kTypeSA = "SA";
inline constexpr const char* kTypeSN = "SN";
inline constexpr const char* kTypePA = "PA";
inline constexpr const char* kTypePN = "PN";
inline constexpr const char* kTypeA = "A";
inline constexpr const char* kTypeN = "N";
inline constexpr const char* kTypeD = "D";
inline constexpr const char* kTypeAD = "AD";

// The field description. Permissions and the range hold for one call only.
struct FieldSpec {
  int position = 0;  // screen position code of the first character
  std::string type = kTypeA;
  float length = 1.0f;  // width.decimals: 11.2 is width 11 with 2 decimals
  std::string value;    // for numeric types the scaled whole number as text (" 1250" = 12.50)
  bool allowEscape = false;
  bool allowBrowse = false;  // F3/F4 (and PgUp/PgDn)
  bool allowF2 = false;
  bool allowF5 = false;
  double minimum = 0;
  double maximum = 0;  // the range is checked only when the maximum is not 0
  bool hideValue = false;
};

struct FieldResult {
  std::string text;   // formatted for the type
  double scaled = 0;  // numeric types: value x 10^decimals, signed ("N" types: the number)
  bool escape = false;
  bool backUp = false;
  int browse = 0;  // 1 = advance (F4, PgDn), 2 = back (F3, PgUp)
  bool f2 = false;
  bool f5 = false;
  bool enter = false;
  bool untouched = false;  // accepted with the cursor still at the first position
  // Left the field by a navigation key rather than by accepting it.
  bool left() const { return escape || backUp || browse != 0 || f5; }
};

// Width and decimals of a width.decimals length, taken in single precision (11.2 -> 11, 2).
struct FieldWidth {
  int width;
  int decimals;
};
FieldWidth splitFieldLength(float length);

// The numeric value of a text as the editor reads it: blanks are ignored, then an optional sign,
// digits and one point; reading stops at any other character ("" and "-" are 0).
double numericValue(std::string_view text);

// A value formatted by the display rules of its type. `scaledValue`: the text of a numeric type
// is the scaled whole number (first display of a field, ShowField); otherwise it is a typed
// number, rounded to the decimals (after editing).
struct FormattedValue {
  std::string text;
  double scaled = 0;
};
FormattedValue formatFieldValue(std::string_view type, float length, std::string_view value,
                                bool scaledValue);

// One field being edited: the editor state (buffer, cursor c, text end e, insert mode, blank
// start) and the key loop as small steps. EditField runs one of these as it is; the description-
// line editor of the write-off screens derives from it, sets the options below and fills in the
// hooks (word wrap after a typed character, pull-back after a delete, keeping the text on back-up,
// keeping insert mode when typing fills a line).
class FieldEditSession {
 public:
  FieldEditSession(Screen& screen, const Settings& settings, const FieldSpec& field);
  virtual ~FieldEditSession() = default;
  FieldEditSession(const FieldEditSession&) = delete;
  FieldEditSession& operator=(const FieldEditSession&) = delete;

  // Options, set before Run().
  bool translatePageKeys = true;   // PgUp/PgDn act as F3/F4
  int startCursor = 0;             // cursor offset of the first key (a carried cursor)
  bool startInInsertMode = false;  // insert mode carried over from the previous field

  FieldResult Run();

  int width() const { return width_; }
  int decimals() const { return decimals_; }
  bool insertMode() const { return insert_; }
  const std::string& buffer() const { return buffer_; }

 protected:
  // A key after translation: its code, and how an erase key came about.
  enum class EraseKind { kNone, kMoveOnly, kDeleteUnder };
  struct EditKey {
    int code = 0;
    EraseKind erase = EraseKind::kNone;
  };
  enum class Next { kContinue, kAccept, kFinish };

  // Hooks for variants. The defaults are the plain editor.
  // A typed character was stored at buffer_[c_ - 1] and printed (the moved tail too).
  virtual void AfterCharacter() {}
  // A character was deleted and the tail reprinted.
  virtual void AfterDelete() {}
  // c went below 0: return true to accept the first e characters instead of restoring the value.
  virtual bool AcceptOnBackUp() { return false; }
  // At the end of an accepted field with insert mode on: return true to leave insert mode on.
  virtual bool KeepInsertMode() { return false; }
  // Last step of every exit path, after the redisplay.
  virtual void OnFinish() {}

  // The steps of the key loop.
  void Start(const std::string& value, bool scaledValue, bool firstDisplay);
  Next Step();
  bool ApplyCursorLimits();  // true when c had to fall back
  // Returns false for Ctrl+Left and Ctrl+Right, which only move the cursor.
  bool ReadEditKey(EditKey& key);
  Next Dispatch(const EditKey& key);
  Next Erase(EraseKind kind);
  void DeleteAtCursor();
  bool CharacterFits(int code) const;
  Next TypeCharacter(int code);
  void SetInsertMode(bool on);
  bool Accept();  // false when the range check restarted the field
  void Finish(bool accepted);

  // Screen output of buffer positions (0-based) from `from` to the end of the field.
  void PrintTail(int from);
  char DisplayChar(int index) const;
  // The cursor, and value-coloured text, at an offset from the field's first character.
  void MoveToOffset(int offset);
  void PrintAtOffset(int offset, std::string_view text);

  bool typeStartsWith(char letter) const { return !type_.empty() && type_.front() == letter; }
  bool typeEndsWith(char letter) const { return !type_.empty() && type_.back() == letter; }
  bool dotted() const { return typeStartsWith('S') || typeStartsWith('P'); }

  Screen& screen_;
  const Settings& settings_;
  FieldSpec field_;
  std::string type_;
  int width_ = 1;
  int decimals_ = 0;
  double limit_ = 0;  // P: typed numbers of "D" types stay below it (below P/10 when negative)

  std::string buffer_;  // always width_ characters
  int c_ = 0;           // cursor offset, 0 = first character
  int e_ = 0;           // text end: the number of characters that count as typed
  bool insert_ = false;
  bool blankStart_ = false;
  std::string pushedOut_;        // the character an insertion pushed out ("" for none or a blank)
  bool filledByTyping_ = false;  // an "S" field was accepted because typing brought c to W
  std::string acceptedText_;
  FieldResult result_;
};

// The first character of a one-letter answer folded to upper case: codes above 96 lose 32.
std::string foldedLetter(std::string_view text);

class FieldEditor {
 public:
  FieldEditor(Screen& screen, const Settings& settings);

  FieldResult EditField(const FieldSpec& field);
  // Shows a value in a field without editing (display rules of the type).
  void ShowField(const FieldSpec& field);

  // A one-letter answer: edits an "A" field of width 1 starting from `answer`, folds it to upper
  // case and shows it again; repeats until it is one of `allowed` or the user leaves the field
  // (by a key the permissions of `field` allow). On acceptance `answer` holds the letter.
  FieldResult AskLetter(FieldSpec field, std::string& answer, std::string_view allowed);

  Screen& screen() { return screen_; }
  const Settings& settings() const { return settings_; }

 private:
  Screen& screen_;
  const Settings& settings_;
};

}  // namespace mx
