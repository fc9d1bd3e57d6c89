/*
 * Maps one curses read to an editor key. Key codes go through fixed KEY_ constants first and then
 * the codes found at run time; characters are reduced to ASCII or code page 437. A key code
 * without a mapping still yields a key, with scan code 0, so an empty result is left to resize and
 * mouse events.
 */
#include "framework/key_translation.h"

#include <curses.h>

namespace mx {

namespace {

std::optional<Key> translateKeyCode(int ch, const CursesExtraKeys& extra) {
  // F1 gives 59 and F10 gives 59 + 9 = 68.
  if (ch >= KEY_F(1) && ch <= KEY_F(10)) return keys::extended(59 + ch - KEY_F(1));
  if (ch == KEY_F(11)) return keys::kF11;
  if (ch == KEY_F(12)) return keys::kF12;
  // Shift+F1 to Shift+F10 arrive as F13 to F22.
  if (ch >= KEY_F(13) && ch <= KEY_F(22)) return keys::extended(84 + ch - KEY_F(13));
  switch (ch) {
    case KEY_HOME: return keys::kHome;
    case KEY_UP: return keys::kUp;
    case KEY_PPAGE: return keys::kPgUp;
    case KEY_LEFT: return keys::kLeft;
    case KEY_RIGHT: return keys::kRight;
    case KEY_END: return keys::kEnd;
    case KEY_DOWN: return keys::kDown;
    case KEY_NPAGE: return keys::kPgDn;
    case KEY_IC: return keys::kIns;
    case KEY_DC: return keys::kDel;
    case KEY_BTAB: return keys::extended(15);
    case KEY_BACKSPACE: return keys::kBackspace;
    case KEY_ENTER: return keys::kEnter;
    case KEY_RESIZE:
    case KEY_MOUSE: return std::nullopt;
    default: break;
  }
  // The test for nonzero keeps a code that is not known from matching.
  if (extra.ctrlLeft && ch == extra.ctrlLeft) return keys::kCtrlLeft;
  if (extra.ctrlRight && ch == extra.ctrlRight) return keys::kCtrlRight;
  if (extra.ctrlHome && ch == extra.ctrlHome) return keys::extended(119);
  if (extra.ctrlEnd && ch == extra.ctrlEnd) return keys::extended(117);
  if (extra.ctrlPageUp && ch == extra.ctrlPageUp) return keys::extended(132);
  if (extra.ctrlPageDown && ch == extra.ctrlPageDown) return keys::extended(118);
  return keys::extended(0);
}

}  // namespace

std::optional<Key> translateCursesKey(int ch, bool isKeyCode, const CursesExtraKeys& extra) {
  // Key codes and characters share one number range, so this split must come first: 259 is KEY_UP
  // as a key code but the letter U+0103 as a character.
  if (isKeyCode) return translateKeyCode(ch, extra);
  if (ch == '\n' || ch == '\r') return keys::kEnter;
  if (ch == 127 || ch == 8) return keys::kBackspace;
  // Enter and Backspace are below 128 too, so their tests have to stand before this one.
  if (ch >= 0 && ch < 128) return keys::plain(ch);
  uint8_t code = unicodeToCp437(static_cast<char32_t>(ch));
  if (code == 0) return keys::extended(0);
  return keys::plain(code);
}

}  // namespace mx
