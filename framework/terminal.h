// The 80x25 text screen and the keyboard, in the manner of a PC text console. The grid, cursor and
// colours live here; a backend shows the grid and supplies keys (curses_terminal for a real
// terminal, virtual_terminal for tests). Text is in code page 437, as the data files hold it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/code_page.h"

namespace mx {

// A key as the field editor expects it: a plain key gives its code (Enter 13, Backspace 8,
// Escape 27, Tab 9); an extended key gives code 0 and its scan code.
struct Key {
  int code = 0;
  int scan = 0;
  bool extended() const { return code == 0; }
  bool operator==(const Key&) const = default;
};

namespace keys {
constexpr Key plain(int code) { return Key{code, 0}; }
constexpr Key extended(int scan) { return Key{0, scan}; }
inline constexpr Key kEnter = plain(13);
inline constexpr Key kBackspace = plain(8);
inline constexpr Key kTab = plain(9);
inline constexpr Key kEscape = plain(27);
inline constexpr Key kF1 = extended(59);
inline constexpr Key kF2 = extended(60);
inline constexpr Key kF3 = extended(61);
inline constexpr Key kF4 = extended(62);
inline constexpr Key kF5 = extended(63);
inline constexpr Key kF6 = extended(64);
inline constexpr Key kF7 = extended(65);
inline constexpr Key kF8 = extended(66);
inline constexpr Key kF9 = extended(67);
inline constexpr Key kF10 = extended(68);
inline constexpr Key kHome = extended(71);
inline constexpr Key kUp = extended(72);
inline constexpr Key kPgUp = extended(73);
inline constexpr Key kLeft = extended(75);
inline constexpr Key kRight = extended(77);
inline constexpr Key kEnd = extended(79);
inline constexpr Key kDown = extended(80);
inline constexpr Key kPgDn = extended(81);
inline constexpr Key kIns = extended(82);
inline constexpr Key kDel = extended(83);
inline constexpr Key kCtrlLeft = extended(115);
inline constexpr Key kCtrlRight = extended(116);
inline constexpr Key kF11 = extended(133);
inline constexpr Key kF12 = extended(134);
}  // namespace keys

enum class CursorShape { kNormal, kBlock };

struct Cell {
  uint8_t ch = ' ';  // code page 437
  uint8_t fg = 7;    // 0-15, +16 blinking
  uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

class Terminal {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  Terminal();
  virtual ~Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Writes text at the cursor in the current colours. Past column 80 the text goes on at the
  // start of the next row; below row 25 the screen scrolls up one row. A tab moves to the next
  // tab stop (columns 9, 17, ...).
  void write(std::string_view text);
  // Ends the current output line: the cursor goes to column 1 of the next row, scrolling at the
  // bottom.
  void newLine();
  void moveCursor(int row, int column);  // 1-based; clipped to the screen
  int row() const { return row_; }
  int column() const { return column_; }

  void setForeground(int colour) { fg_ = static_cast<uint8_t>(colour & 31); }
  void setBackground(int colour) { bg_ = static_cast<uint8_t>(colour & 15); }
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  // Fills the screen with blanks in the current background; cursor to row 1, column 1.
  void clear();
  void setCursorVisible(bool visible);
  void setCursorShape(CursorShape shape);
  bool cursorVisible() const { return cursorVisible_; }
  CursorShape cursorShape() const { return cursorShape_; }
  void bell();
  int bellCount() const { return bells_; }

  // Waits for one key.
  Key readKey();
  // Whether a key is waiting in the keyboard buffer (typed ahead while the program worked).
  // Cheap enough to ask once per record of a long scan: a backend whose keyboard costs a system
  // call looks at it only every few tens of milliseconds (keyCheckDue) and answers false between.
  bool keyWaiting();
  // Throws away every waiting key.
  void discardKeys();

  // Gives the display back before another program replaces this process; nothing for a terminal
  // that holds none.
  virtual void release() {}

  // Shows the screen now, e.g. before a long pause without input. Output is otherwise shown
  // at most about 20 times a second (a real display), and always before waiting for a key.
  void flush() { present(true); }
  // Shows output that the repaint limit held back, once the limit allows. keyWaiting does the
  // same; a long step that prints nothing and does not poll the keyboard calls this now and then
  // (a flag test when nothing is held), so that the last figure printed shows within the interval.
  void refreshIfDue();

  const Cell& cell(int row, int column) const { return grid_[index(row, column)]; }
  // One row as UTF-8 text (code page 437 shown as Unicode), all 80 columns.
  std::string rowText(int row) const;
  // The whole screen: 25 rows of 80 columns, each ended by '\n'.
  std::string screenText() const;

 protected:
  virtual Key waitForKey() = 0;
  virtual bool pollKey(Key& key) = 0;  // a waiting key, without waiting
  // Whether keyWaiting looks at the keyboard now (every time unless a backend says otherwise).
  virtual bool keyCheckDue() { return true; }
  // Shows the grid on the real display.
  virtual void paint() {}
  virtual void soundBell() {}
  void afterOutput() { present(false); }
  // A real display's repaint limit: output that comes less than `intervalMs` after the last
  // paint is held back and painted at the first keyboard poll or refreshIfDue once the interval
  // has passed (or at once before a wait for a key), so that the display is never painted more
  // often and never stays behind while the program polls. `clockMs` gives the time in
  // milliseconds. Without a limit every output paints.
  void limitRepaints(int64_t intervalMs, std::function<int64_t()> clockMs);

 private:
  // `urgent` when the program is about to wait, or asked for the screen to be shown.
  void present(bool urgent);
  void paintNow();
  void wrapIfPending();
  void toNextLine();  // column 1 of the next row, scrolling at the last
  void scrollUp();

  static constexpr size_t index(int row, int column) {
    return static_cast<size_t>((row - 1) * kColumns + (column - 1));
  }
  std::array<Cell, kRows * kColumns> grid_;
  int row_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;  // a character was written in column 80
  uint8_t fg_ = 7;
  uint8_t bg_ = 0;
  bool cursorVisible_ = true;
  CursorShape cursorShape_ = CursorShape::kNormal;
  int bells_ = 0;
  int64_t repaintIntervalMs_ = 0;  // 0: no limit
  std::function<int64_t()> clockMs_;
  int64_t lastPaintMs_ = 0;
  bool held_ = false;  // output not yet painted
  bool havePushedBack_ = false;
  Key pushedBack_;
};

}  // namespace mx
