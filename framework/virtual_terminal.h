// An in-memory terminal for tests and non-interactive runs: the 80x25 grid and a scripted queue of
// keys. Keys are handed out only when the program waits for one, except keys scripted as typed
// ahead, which the program sees as waiting in the keyboard buffer once the keys before them are
// used up (this is how a test presses Escape during a running report).
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <variant>

#include "framework/terminal.h"

namespace mx {

// The script ran out while the program waited for a key.
struct ScriptExhausted : std::logic_error {
  using std::logic_error::logic_error;
};

class VirtualTerminal : public Terminal {
 public:
  // One scripted input: a text (each character a plain key) or a single key.
  struct Input {
    Input(const char* text) : value(std::string(text)) {}
    Input(std::string text) : value(std::move(text)) {}
    Input(Key key) : value(key) {}
    std::variant<std::string, Key> value;
  };

  void press(std::initializer_list<Input> inputs);
  void press(Key key) { script_.push_back({key, false}); }
  void type(const std::string& text);
  // A key that will be waiting in the keyboard buffer when the program polls.
  void typeAhead(Key key) { script_.push_back({key, true}); }

  size_t keysLeft() const { return script_.size(); }
  // Each row with the colours of its cells: "fg/bg" runs, for checking colours in tests.
  std::string rowColours(int row) const;

 protected:
  Key waitForKey() override;
  bool pollKey(Key& key) override;

 private:
  struct Scripted {
    Key key;
    bool typedAhead;
  };
  std::deque<Scripted> script_;
};

}  // namespace mx
