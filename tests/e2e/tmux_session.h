// Drives a real executable in a real terminal: a detached tmux session of 80x25 with its own
// server socket, keys sent with send-keys and the screen read with capture-pane.
#pragma once

#include <string>
#include <vector>

namespace mx::e2e {

class TmuxSession {
 public:
  // Starts `command` (run by the shell in `directory`) with TERM=tmux-256color in the C.UTF-8
  // locale, whatever the locale of the tests.
  TmuxSession(const std::string& command, const std::string& directory, int columns = 80,
              int rows = 25);
  ~TmuxSession();

  // tmux key names ("F3", "Home", "C-Left", "Escape", "Enter") or literal text with `literal`.
  void send(const std::string& keys, bool literal = false);
  // Types `text` (when not empty) and Enter, as the answer to a question.
  void answer(const std::string& text);
  std::string screen();
  // Waits until the screen contains `text` (up to a few seconds); returns whether it did.
  bool waitFor(const std::string& text, int timeoutMs = 5000);
  // Whether the program has ended (the pane is dead).
  bool ended();
  // Waits up to a few seconds for the program to end.
  bool waitForEnd();
  // From now on, every byte the program writes to its terminal is appended to the file `path`.
  void captureOutput(const std::string& path);
  // A tmux format value of the pane, e.g. "#{pane_pid}" or "#{alternate_on}".
  std::string paneValue(const std::string& format);

 private:
  std::string tmux(const std::string& args);
  std::string socket_;
  std::string name_;
};

}  // namespace mx::e2e
