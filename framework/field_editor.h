// The field input editor: every typed answer of the suite goes through EditField. The caller
// describes the field (position, type, width.decimals, value, permissions, range); the editor
// shows it, edits it key by key and returns the text, the scaled number and how the user left.
#pragma once

#include <string>
#include <string_view>

#include "framework/screen.h"
#include "framework/settings.h"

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
  int position = 0;      // screen position code of the first character
  std::string type = kTypeA;
  float length = 1.0f;   // width.decimals: 11.2 is width 11 with 2 decimals
  std::string value;     // for numeric types the scaled whole number as text (" 1250" = 12.50)
  bool allowEscape = false;
  bool allowBrowse = false;  // F3/F4 (and PgUp/PgDn)
  bool allowF2 = false;
  bool allowF5 = false;
  double minimum = 0;
  double maximum = 0;  // the range is checked only when the maximum is not 0
  bool hideValue = false;
};

struct FieldResult {
  std::string text;     // formatted for the type
  double scaled = 0;    // numeric types: value x 10^decimals, signed
  bool escape = false;
  bool backUp = false;
  int browse = 0;       // 1 = advance (F4, PgDn), 2 = back (F3, PgUp)
  bool f2 = false;
  bool f5 = false;
  bool enter = false;
  bool untouched = false;  // accepted with the cursor still at the first position
  // Left the field by a navigation key rather than by accepting it.
  bool left() const { return escape || backUp || browse != 0 || f5; }
};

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

 private:
  Screen& screen_;
  const Settings& settings_;
};

}  // namespace mx
