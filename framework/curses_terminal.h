// The terminal on a real screen through ncurses: the only module that talks to curses. It shows
// the 80x25 grid in the top left corner of the terminal, maps the 16 PC colours (and blink) onto
// the terminal's, and restores the terminal on every exit, including fatal signals.
#pragma once

#include <map>
#include <utility>

#include "framework/key_translation.h"
#include "framework/terminal.h"

namespace mx {

class CursesTerminal : public Terminal {
 public:
  CursesTerminal();
  ~CursesTerminal() override;

  // Gives the terminal back to the shell (also safe to call twice); used before exec.
  static void restore();
  void release() override { restore(); }

 protected:
  Key waitForKey() override;
  bool pollKey(Key& key) override;
  bool keyCheckDue() override;
  void paint() override;
  void soundBell() override;

 private:
  bool tooSmall() const;
  void paintTooSmallMessage();
  int colourPair(int fg, int bg);
  void applyCursor();
  std::optional<Key> readTranslated(int timeoutMs);
  // Whether the last read found nothing (no key within the time-out, or the end of the input).
  bool lastReadFailed_ = false;

  CursesExtraKeys extraKeys_;
  bool manyColours_ = false;
  bool haveColour_ = false;
  std::map<std::pair<int, int>, int> pairs_;
  Cell shown_[kRows][kColumns];
  bool shownValid_ = false;
  bool showedTooSmall_ = false;
  int shownCursorMode_ = -1;
  int64_t lastKeyCheckMs_ = 0;
};

}  // namespace mx
