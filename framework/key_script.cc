/*
 * Turns a key script into the list of keys to be typed, in one pass over the text. The names in
 * angle brackets are looked up in a table built on each call, because the codes for Escape and
 * Backspace come from the settings.
 */
#include "framework/key_script.h"

#include <map>
#include <stdexcept>

namespace mx {

std::vector<Key> parseKeyScript(const std::string& text, const Settings& settings) {
  const std::map<std::string, Key> named = {
      {"ENTER", keys::kEnter},
      {"ESC", keys::plain(settings.keyEscape)},
      {"BS", keys::plain(settings.keyBackspace)},
      {"TAB", keys::kTab},
      {"F1", keys::kF1},
      {"F2", keys::kF2},
      {"F3", keys::kF3},
      {"F4", keys::kF4},
      {"F5", keys::kF5},
      {"F6", keys::kF6},
      {"F7", keys::kF7},
      {"F8", keys::kF8},
      {"F9", keys::kF9},
      {"F10", keys::kF10},
      {"F11", keys::kF11},
      {"F12", keys::kF12},
      {"UP", keys::kUp},
      {"DOWN", keys::kDown},
      {"LEFT", keys::kLeft},
      {"RIGHT", keys::kRight},
      {"PGUP", keys::kPgUp},
      {"PGDN", keys::kPgDn},
      {"HOME", keys::kHome},
      {"END", keys::kEnd},
      {"INS", keys::kIns},
      {"DEL", keys::kDel},
      {"LT", keys::plain('<')},
  };
  std::vector<Key> out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r') continue;
    if (c != '<') {
      // The cast keeps bytes above 127 positive: byte 130 stays 130, where a signed char would
      // give -126.
      out.push_back(keys::plain(static_cast<unsigned char>(c)));
      continue;
    }
    size_t end = text.find('>', i);
    if (end == std::string::npos)
      throw std::invalid_argument("unclosed key name at offset " + std::to_string(i));
    // For <F2> at offset 0, end is 3 and the name is the two characters from offset 1. Names must
    // match exactly, capitals included.
    std::string name = text.substr(i + 1, end - i - 1);
    auto found = named.find(name);
    if (found == named.end()) throw std::invalid_argument("unknown key name <" + name + ">");
    out.push_back(found->second);
    // The loop's own increment then steps past the closing bracket.
    i = end;
  }
  return out;
}

}  // namespace mx
