// The description lines of the write-off program's description screen and their editor, a variant
// of the field editor: typing that fills a line wraps its last word into the following lines,
// deleting pulls words back from them (and closes a line left empty), insert mode stays on from
// a line filled by typing to the next, backing up keeps what was typed, and PgUp/PgDn are plain
// keys. The lines hold their values here, one width for all, so that a wrap or a pull-back
// changes the other lines in place and shows them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "framework/field_editor.h"
#include "framework/screen.h"
#include "framework/settings.h"

namespace mx::writeoff {

class DescriptionLines {
 public:
  // `positions`: each line's input position code, in screen order.
  DescriptionLines(Screen& screen, const Settings& settings, std::vector<int> positions, int width);

  size_t count() const { return values_.size(); }
  int width() const { return width_; }
  // Always `width` characters.
  const std::string& value(size_t line) const { return values_[line]; }
  // Padded with blanks or cut to the width; not shown.
  void SetValue(size_t line, std::string_view text);
  bool isBlank(size_t line) const;
  // The position of the last line that is not blank, counting from 1 (0 when all are blank).
  size_t lastNonBlank() const;
  // In the value colour at the line's position; a blank line shows as dots.
  void Show(size_t line);
  void ShowAll();

  // Edits line `line` (from 0) with the type and permissions of `field` (its position, value and
  // length come from the lines) and stores the result as the line's value. A carried cursor and
  // insert mode kept from the line before apply to this edit. `keepTextOnBackUp`: backing up
  // returns what was typed instead of the line as it was.
  FieldResult Edit(size_t line, FieldSpec field, bool keepTextOnBackUp);

  // The cursor offset at which the next Edit starts (a wrap sets it; so can a caller).
  void CarryCursor(int offset) { carriedCursor_ = offset; }
  // Drops a carried cursor and a kept insert mode (the cursor shape goes back to normal).
  void ResetCarried();

  // The last Edit as it stood when it ended: the cursor offset and the line's whole text (an
  // F2 result holds only the text left of the cursor).
  int lastCursor() const { return lastCursor_; }
  const std::string& lastBuffer() const { return lastBuffer_; }

  // Wrap: `moved` goes in front of line `first`, the overflow of each line into the next.
  void PushInto(size_t first, std::string moved);
  // Pull-back after a delete that left `current` (the line being edited, not yet stored) with
  // two blanks at its end; the cursor at offset `cursor`. Returns whether anything moved.
  bool PullBack(size_t line, std::string& current, int cursor);

 private:
  friend class DescriptionLineSession;
  void CloseGap(size_t empty);

  Screen& screen_;
  const Settings& settings_;
  std::vector<int> positions_;
  std::vector<std::string> values_;
  int width_;
  int carriedCursor_ = 0;
  bool carriedInsert_ = false;
  int lastCursor_ = 0;
  std::string lastBuffer_;
};

}  // namespace mx::writeoff
