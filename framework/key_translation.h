// Turns what curses reads into the keys of the field editor: plain keys keep their code
// (Enter 13, Backspace and DEL 8, Escape 27, Tab 9), extended keys become 0 + PC scan code.
#pragma once

#include <optional>

#include "framework/terminal.h"

namespace mx {

// Codes that curses assigns at run time to keys without a fixed KEY_ constant (0 = not known).
struct CursesExtraKeys {
  int ctrlLeft = 0;
  int ctrlRight = 0;
  int ctrlHome = 0;
  int ctrlEnd = 0;
  int ctrlPageUp = 0;
  int ctrlPageDown = 0;
};

// `ch` and `isKeyCode` are as returned by wget_wch (KEY_CODE_YES). Returns nothing for input that
// is not a key (a resize, a mouse event). A character outside code page 437 becomes an extended
// key with scan code 0, which the editor rejects with the bell.
std::optional<Key> translateCursesKey(int ch, bool isKeyCode, const CursesExtraKeys& extra);

}  // namespace mx
