#include "writeoff/description_lines.h"

#include <algorithm>

namespace mx::writeoff {

namespace {

constexpr size_t npos = std::string::npos;

bool allBlank(std::string_view text) { return text.find_first_not_of(' ') == npos; }

// The position (from 1) of the last character that is not a blank; 0 when there is none.
size_t lastNonBlankPosition(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == npos ? 0 : last + 1;
}

// Text moved into the next line ends with exactly one blank, so that it never runs into the
// word it is put in front of; all blanks make it empty.
void endWithOneBlank(std::string& moved) {
  size_t last = moved.find_last_not_of(' ');
  if (last == npos) {
    moved.clear();
    return;
  }
  moved.resize(last + 1);
  moved += ' ';
}

}  // namespace

// One description line being edited. The hooks of the field editor add the word wrap after a
// typed character, the pull-back after a delete, the kept text on back-up and the kept insert
// mode; everything else is the plain editor.
class DescriptionLineSession : public FieldEditSession {
 public:
  DescriptionLineSession(DescriptionLines& lines, size_t line, const FieldSpec& field,
                         bool keepTextOnBackUp)
      : FieldEditSession(lines.screen_, lines.settings_, field),
        lines_(lines),
        line_(line),
        keepTextOnBackUp_(keepTextOnBackUp) {
    translatePageKeys = false;
  }

  int cursor() const { return c_; }
  int carried() const { return carried_; }

 protected:
  void AfterCharacter() override { Wrap(); }

  void AfterDelete() override {
    const auto w = static_cast<size_t>(width_);
    if (type_ != kTypeSA || line_ + 1 >= lines_.count() || w < 2) return;
    if (buffer_[w - 1] != ' ' || buffer_[w - 2] != ' ') return;
    if (!lines_.PullBack(line_, buffer_, c_)) return;
    PrintAtOffset(0, buffer_);
    e_ = static_cast<int>(lastNonBlankPosition(buffer_));
    reflowed_ = true;
  }

  bool AcceptOnBackUp() override { return keepTextOnBackUp_; }
  bool KeepInsertMode() override { return filledByTyping_; }

  void OnFinish() override {
    // Once text has moved between this line and the next ones, restoring the line as it was
    // would lose or repeat that text: every way out keeps the line as it stands.
    if (reflowed_ && (result_.escape || result_.browse != 0 || result_.f5)) result_.text = buffer_;
  }

 private:
  // A full "SA" line whose last character is not a blank breaks at a blank; the part after it
  // goes in front of the following lines. So does a character an insertion pushed out although
  // a blank took its place: it goes on alone, so that no typing loses text.
  void Wrap() {
    carried_ = 0;
    if (type_ != kTypeSA || (buffer_.back() == ' ' && pushedOut_.empty())) return;
    const auto w = static_cast<size_t>(width_);
    const auto c = static_cast<size_t>(c_);
    size_t lastBlank = buffer_.rfind(' ');
    size_t keep;  // the line keeps its first `keep` characters
    if (c == w) {
      if (lastBlank == npos) return;
      keep = lastBlank + 1;
    } else {
      // An insertion filled the line: break at the last blank at or after the cursor's
      // position, else at the cursor.
      keep = lastBlank != npos && lastBlank + 1 >= c ? lastBlank + 1 : c;
    }
    std::string moved = buffer_.substr(keep);
    if (c < w) {
      moved += pushedOut_ + " ";
    } else {
      carried_ = static_cast<int>(moved.size());  // the next line goes on after the moved word
    }
    buffer_.replace(keep, npos, w - keep, ' ');
    PrintAtOffset(0, buffer_);
    e_ = std::max(c_, static_cast<int>(lastNonBlankPosition(buffer_)));
    reflowed_ = true;
    lines_.PushInto(line_ + 1, moved);
  }

  DescriptionLines& lines_;
  size_t line_;
  bool keepTextOnBackUp_;
  bool reflowed_ = false;
  int carried_ = 0;
};

DescriptionLines::DescriptionLines(Screen& screen, const Settings& settings,
                                   std::vector<int> positions, int width)
    : screen_(screen),
      settings_(settings),
      positions_(std::move(positions)),
      values_(positions_.size(), std::string(static_cast<size_t>(width), ' ')),
      width_(width) {}

void DescriptionLines::SetValue(size_t line, std::string_view text) {
  std::string value(text.substr(0, static_cast<size_t>(width_)));
  value.resize(static_cast<size_t>(width_), ' ');
  values_[line] = value;
}

bool DescriptionLines::isBlank(size_t line) const { return allBlank(values_[line]); }

size_t DescriptionLines::lastNonBlank() const {
  for (size_t n = values_.size(); n > 0; --n)
    if (!isBlank(n - 1)) return n;
  return 0;
}

void DescriptionLines::Show(size_t line) {
  screen_.PrintValueAt(positions_[line], isBlank(line)
                                             ? std::string(static_cast<size_t>(width_), '.')
                                             : values_[line]);
}

void DescriptionLines::ShowAll() {
  for (size_t line = 0; line < count(); ++line) Show(line);
}

FieldResult DescriptionLines::Edit(size_t line, FieldSpec field, bool keepTextOnBackUp) {
  field.position = positions_[line];
  field.value = values_[line];
  field.length = static_cast<float>(width_);
  DescriptionLineSession session(*this, line, field, keepTextOnBackUp);
  session.startCursor = carriedCursor_;
  session.startInInsertMode = carriedInsert_;
  carriedCursor_ = 0;
  carriedInsert_ = false;
  FieldResult result = session.Run();
  SetValue(line, result.text);
  carriedCursor_ = session.carried();
  carriedInsert_ = session.insertMode();
  lastCursor_ = session.cursor();
  lastBuffer_ = session.buffer();
  Show(line);
  return result;
}

void DescriptionLines::ResetCarried() {
  carriedCursor_ = 0;
  if (carriedInsert_) screen_.terminal().setCursorShape(CursorShape::kNormal);
  carriedInsert_ = false;
}

void DescriptionLines::PushInto(size_t first, std::string moved) {
  const auto w = static_cast<size_t>(width_);
  for (size_t k = first; k < count(); ++k) {
    endWithOneBlank(moved);
    if (moved.empty()) return;
    std::string joined = moved + values_[k];
    size_t cut = joined.rfind(' ', w - 1);
    size_t keep = cut + 1;
    size_t rest = keep;
    if (cut == npos) {
      // A word longer than a line is split at the line's end, so that it cannot push out every
      // line after it; a blank right after the split goes with it.
      keep = w;
      rest = joined.size() > w && joined[w] == ' ' ? w + 1 : w;
    }
    SetValue(k, joined.substr(0, keep));
    moved = joined.substr(rest);
    Show(k);
  }
  // Whatever is left after the last line is dropped.
}

bool DescriptionLines::PullBack(size_t line, std::string& current, int cursor) {
  const auto w = static_cast<size_t>(width_);
  std::string& next = values_[line + 1];
  size_t firstBlank = next.find(' ');
  size_t p = firstBlank == npos ? 0 : firstBlank + 1;  // the next line's first word and its blank
  if (p == 1) return false;
  size_t end = lastNonBlankPosition(current);
  if (w - end < p + 1) return false;  // the line must end with p + 1 blanks
  size_t q = lastNonBlankPosition(std::string_view(current).substr(0, w - p));
  if (static_cast<size_t>(cursor) > q) return false;
  current.replace(q + 1, p, next.substr(0, p));
  SetValue(line + 1, next.substr(p));
  Show(line + 1);
  if (isBlank(line + 1)) {
    CloseGap(line + 1);
    return true;
  }
  // The later lines fill up in turn, each from the one after it, as far as whole words fit.
  for (size_t k = line + 1; k + 1 < count(); ++k) {
    if (isBlank(k)) continue;
    size_t qk = lastNonBlankPosition(values_[k]);
    if (qk + 2 > w) continue;  // no room
    size_t room = w - qk - 1;
    size_t blank = values_[k + 1].rfind(' ', room - 1);
    if (blank == npos) break;
    values_[k].replace(qk + 1, blank + 1, values_[k + 1].substr(0, blank + 1));
    SetValue(k + 1, values_[k + 1].substr(blank + 1));
    Show(k);
    Show(k + 1);
  }
  return true;
}

void DescriptionLines::CloseGap(size_t empty) {
  bool textAfter = false;
  for (size_t k = empty + 1; k < count(); ++k) textAfter = textAfter || !isBlank(k);
  if (!textAfter) return;
  for (size_t k = empty; k + 1 < count(); ++k) values_[k] = values_[k + 1];
  SetValue(count() - 1, "");
  for (size_t k = empty; k < count(); ++k) Show(k);
}

}  // namespace mx::writeoff
