// The curses backend's key translation: the one test area that links ncurses.
#include "framework/key_translation.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace mx {
namespace {

// The flag beside each code decides how the number is read: 27 with false is the Escape character,
// 600 with true is a key code matched against extra. Characters beyond ASCII come in as Unicode
// and leave as code page 437 codes, so 0xE9 becomes 0x82.
TEST(KeyTranslation, CursesKeysBecomeEditorCodes) {
  CursesExtraKeys extra{600, 601, 0, 0, 0, 0};
  struct Case {
    int ch;
    bool keyCode;
    Key expected;
  };
  const Case cases[] = {
      {'\r', false, keys::kEnter},
      {'\n', false, keys::kEnter},
      {127, false, keys::kBackspace},
      {8, false, keys::kBackspace},
      {KEY_BACKSPACE, true, keys::kBackspace},
      {27, false, keys::kEscape},
      {9, false, keys::kTab},
      {'a', false, keys::plain('a')},
      {0xE9, false, keys::plain(0x82)},    // é
      {0x20AC, false, keys::extended(0)},  // € has no code page 437 character
      {KEY_F(2), true, keys::kF2},
      {KEY_F(3), true, keys::kF3},
      {KEY_F(4), true, keys::kF4},
      {KEY_F(5), true, keys::kF5},
      {KEY_F(10), true, keys::kF10},
      {KEY_HOME, true, keys::kHome},
      {KEY_UP, true, keys::kUp},
      {KEY_PPAGE, true, keys::kPgUp},
      {KEY_LEFT, true, keys::kLeft},
      {KEY_RIGHT, true, keys::kRight},
      {KEY_END, true, keys::kEnd},
      {KEY_DOWN, true, keys::kDown},
      {KEY_NPAGE, true, keys::kPgDn},
      {KEY_IC, true, keys::kIns},
      {KEY_DC, true, keys::kDel},
      {600, true, keys::kCtrlLeft},
      {601, true, keys::kCtrlRight},
      {KEY_ENTER, true, keys::kEnter},
  };
  for (const Case& c : cases) {
    std::optional<Key> key = translateCursesKey(c.ch, c.keyCode, extra);
    // Has to stop the test on an empty result, because *key below may not be read then.
    ASSERT_TRUE(key.has_value()) << c.ch;
    EXPECT_EQ(*key, c.expected) << c.ch;
  }
  // Curses reports a resized window as a key code, but no key was pressed, so the result is empty.
  EXPECT_FALSE(translateCursesKey(KEY_RESIZE, true, extra).has_value());
}

}  // namespace
}  // namespace mx
