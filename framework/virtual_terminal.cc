/*
 * Feeds scripted keys to the program in strict order and describes the colours on the grid. Texts
 * and single keys join one queue, from which a blocking wait takes whatever is in front, while a
 * poll takes only a typed-ahead key.
 */
#include "framework/virtual_terminal.h"

namespace mx {

void VirtualTerminal::type(const std::string& text) {
  // The cast keeps characters above 127 from turning negative.
  for (char c : text) press(keys::plain(static_cast<uint8_t>(c)));
}

void VirtualTerminal::press(std::initializer_list<Input> inputs) {
  for (const Input& input : inputs) {
    if (const auto* text = std::get_if<std::string>(&input.value))
      type(*text);
    else
      press(std::get<Key>(input.value));
  }
}

Key VirtualTerminal::waitForKey() {
  if (script_.empty())
    throw ScriptExhausted("the program waits for a key but the script has none left; screen:\n" +
                          screenText());
  Key key = script_.front().key;
  script_.pop_front();
  return key;
}

bool VirtualTerminal::pollKey(Key& key) {
  if (script_.empty() || !script_.front().typedAhead) return false;
  key = script_.front().key;
  script_.pop_front();
  return true;
}

std::string VirtualTerminal::rowColours(int row) const {
  std::string out;
  int runStart = 1;
  // Runs one column past the edge to close the last run: a row of one colour gives "1-80:7/0".
  for (int c = 2; c <= kColumns + 1; ++c) {
    const Cell& prev = cell(row, c - 1);
    if (c <= kColumns && cell(row, c).fg == prev.fg && cell(row, c).bg == prev.bg) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(runStart) + "-" + std::to_string(c - 1) + ":" + std::to_string(prev.fg) +
           "/" + std::to_string(prev.bg);
    runStart = c;
  }
  return out;
}

}  // namespace mx
