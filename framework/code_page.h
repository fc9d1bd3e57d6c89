// Code page 437: the characters of the data files, of the screen cells and of printed and saved
// reports, and their Unicode code points.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mx {

// Code page 437 to Unicode, and back (0 when a code point has no code page 437 character).
char32_t cp437ToUnicode(uint8_t ch);
uint8_t unicodeToCp437(char32_t cp);
std::string cp437ToUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t cp);
// Text typed as UTF-8 (a settings file written on this system) in code page 437; text that is
// not UTF-8, or holds a character the code page lacks, is kept as it is (it may be code page 437
// already, as in a settings block the menu wrote).
std::string cp437FromUtf8(std::string_view text);

}  // namespace mx
