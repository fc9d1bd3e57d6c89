// Running a whole program in a test: a virtual terminal that keeps the screen as it was at each
// wait for a key, and the start-up of a program (as its main() does) up to its return to the
// menu program, which a test shell turns into the exception ReturnedToMenu.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "framework/settings.h"
#include "framework/shell.h"
#include "framework/virtual_terminal.h"

namespace mx::fixture {

class RecordingTerminal : public VirtualTerminal {
 public:
  std::vector<std::string> screensAtWait;  // screenText() at each wait for a key
  std::function<void()> onWait;            // runs at each wait, before the key is taken

  // Row `row` (1-based) of the screen at the n-th wait (0-based).
  std::string rowAtWait(size_t wait, int row) const { return rowOf(screensAtWait.at(wait), row); }
  // Row `row` of the screen at the last (or first) wait whose screen contains `text`; "" when
  // none.
  std::string rowWhenShown(const std::string& text, int row, bool last = true) const {
    for (size_t k = 0; k < screensAtWait.size(); ++k) {
      const std::string& screen = screensAtWait[last ? screensAtWait.size() - 1 - k : k];
      if (screen.find(text) != std::string::npos) return rowOf(screen, row);
    }
    return "";
  }

 protected:
  Key waitForKey() override {
    screensAtWait.push_back(screenText());
    if (onWait) onWait();
    return VirtualTerminal::waitForKey();
  }

 private:
  static std::string rowOf(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string line;
    for (int r = 1; r <= row; ++r) std::getline(in, line);
    return line;
  }
};

// Starts `program` with `settings` on `terminal` and expects it to end through the return to the
// menu program; the screen is shown when it does not.
inline void RunToMenu(const Settings& settings, VirtualTerminal& terminal,
                      const ProgramBody& program,
                      const std::string& settingsPath = "/etc/firm.ini") {
  Shell shell(settings, settingsPath, terminal);
  shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
  EXPECT_THROW(StartProgram(shell, program), ReturnedToMenu) << terminal.screenText();
}

// Each answer typed and followed by Enter ("" = Enter alone, keeping the shown default).
inline void answer(VirtualTerminal& terminal, std::initializer_list<std::string> answers) {
  for (const std::string& a : answers) {
    if (!a.empty()) terminal.type(a);
    terminal.press(keys::kEnter);
  }
}

}  // namespace mx::fixture
