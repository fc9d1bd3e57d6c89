// Scripted keys for running the program without a keyboard (benchmarks, scripted runs): a text
// in which every character is typed as it stands, except line ends (ignored) and key names in
// angle brackets: <ENTER>, <ESC>, <BS>, <TAB>, <F1> to <F12>, <UP>, <DOWN>, <LEFT>, <RIGHT>,
// <PGUP>, <PGDN>, <HOME>, <END>, <INS>, <DEL>, and <LT> for a literal "<".
#pragma once

#include <string>
#include <vector>

#include "framework/settings.h"
#include "framework/terminal.h"

namespace mx {

// Throws std::invalid_argument naming an unknown key name.
std::vector<Key> parseKeyScript(const std::string& text, const Settings& settings);

}  // namespace mx
