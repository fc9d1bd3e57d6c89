/*
 * Keeps the text grid and cursor in memory and decides when a backend paints them. Output from
 * write, newLine and clear ends in afterOutput, which paints at once or, within the repaint
 * interval, only sets held_; refreshIfDue, keyWaiting or the wait in readKey shows it later. A key
 * that keyWaiting polls stays in pushedBack_ until readKey or discardKeys takes it.
 */
#include "framework/terminal.h"

#include <algorithm>

namespace mx {

// During construction paint resolves to Terminal's own empty version, so no backend is called
// before it exists.
Terminal::Terminal() { clear(); }

void Terminal::wrapIfPending() {
  if (wrapPending_) toNextLine();
}

void Terminal::toNextLine() {
  wrapPending_ = false;
  column_ = 1;
  if (row_ == kRows)
    scrollUp();
  else
    ++row_;
}

void Terminal::scrollUp() {
  std::copy(grid_.begin() + kColumns, grid_.end(), grid_.begin());
  std::fill(grid_.end() - kColumns, grid_.end(), Cell{' ', fg_, bg_});
}

void Terminal::write(std::string_view text) {
  for (char c : text) {
    if (c == '\t') {
      // A tab moves to the next tab stop (every 8 columns), blanking the cells it passes.
      wrapIfPending();
      // From column 10 the stop is (9 / 8 + 1) * 8 + 1 = 17; from column 75 it is 81, so the loop
      // blanks through column 80 and leaves a wrap pending.
      int stop = std::min(((column_ - 1) / 8 + 1) * 8 + 1, kColumns + 1);
      while (column_ < stop && !wrapPending_) {
        grid_[index(row_, column_)] = Cell{' ', fg_, bg_};
        if (column_ == kColumns)
          wrapPending_ = true;
        else
          ++column_;
      }
      continue;
    }
    wrapIfPending();
    grid_[index(row_, column_)] = Cell{static_cast<uint8_t>(c), fg_, bg_};
    // The wrap waits for the next character, so filling row 25 up to column 80 does not scroll by
    // itself.
    if (column_ == kColumns)
      wrapPending_ = true;
    else
      ++column_;
  }
  afterOutput();
}

void Terminal::newLine() {
  // Drops a pending wrap too, so a full 80-column row followed by newLine advances one row, not
  // two.
  toNextLine();
  afterOutput();
}

void Terminal::moveCursor(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  wrapPending_ = false;
}

void Terminal::clear() {
  grid_.fill(Cell{' ', fg_, bg_});
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  afterOutput();
}

void Terminal::setCursorVisible(bool visible) { cursorVisible_ = visible; }

void Terminal::setCursorShape(CursorShape shape) { cursorShape_ = shape; }

void Terminal::bell() {
  ++bells_;
  soundBell();
}

Key Terminal::readKey() {
  if (havePushedBack_) {
    havePushedBack_ = false;
    return pushedBack_;
  }
  present(true);
  return waitForKey();
}

void Terminal::limitRepaints(int64_t intervalMs, std::function<int64_t()> clockMs) {
  repaintIntervalMs_ = intervalMs;
  clockMs_ = std::move(clockMs);
  lastPaintMs_ = clockMs_() - intervalMs;  // the first output paints at once
}

void Terminal::present(bool urgent) {
  if (!urgent && repaintIntervalMs_ > 0 && clockMs_() - lastPaintMs_ < repaintIntervalMs_) {
    held_ = true;
    return;
  }
  paintNow();
}

void Terminal::refreshIfDue() {
  if (held_ && clockMs_() - lastPaintMs_ >= repaintIntervalMs_) paintNow();
}

void Terminal::paintNow() {
  held_ = false;
  if (repaintIntervalMs_ > 0) lastPaintMs_ = clockMs_();
  paint();
}

bool Terminal::keyWaiting() {
  if (havePushedBack_) return true;
  refreshIfDue();
  if (!keyCheckDue()) return false;
  if (!pollKey(pushedBack_)) return false;
  havePushedBack_ = true;
  return true;
}

void Terminal::discardKeys() {
  // A key that keyWaiting already took is out of pollKey's reach, so it is dropped here.
  havePushedBack_ = false;
  Key ignored;
  while (pollKey(ignored)) {
  }
}

std::string Terminal::rowText(int row) const {
  std::string out;
  for (int c = 0; c < kColumns; ++c) appendUtf8(out, cp437ToUnicode(grid_[index(row, c + 1)].ch));
  return out;
}

std::string Terminal::screenText() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += rowText(r) + "\n";
  return out;
}

}  // namespace mx
