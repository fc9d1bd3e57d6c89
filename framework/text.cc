/*
 * Pads, cuts, trims and converts text for screens and reports with functions that share no state
 * and return new values. Widths count bytes, so one byte must stand for one column, as in code
 * page 437.
 */
#include "framework/text.h"

#include <cmath>

namespace mx {

std::string rightAligned(long value, int width) {
  return rightAligned(std::to_string(value), width);
}

std::string rightAligned(std::string_view text, int width) {
  std::string out;
  // The signed comparison makes a zero or negative width add no blanks.
  if (static_cast<int>(text.size()) < width)
    out.assign(static_cast<size_t>(width) - text.size(), ' ');
  out += text;
  return out;
}

std::string leftAligned(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string fixedWidth(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

int centredColumn(int width, size_t length) {
  // Adding 0.5 before floor rounds halves up: width 80 and length 5 give 37.5, so floor(40 - 2.5 +
  // 0.5) = 38.
  return static_cast<int>(std::floor(width * 0.5 - static_cast<double>(length) * 0.5 + 0.5));
}

std::string trimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
  return std::string(text.substr(0, end));
}

std::string upperCased(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

int64_t parseLeadingDigits(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  int64_t value = 0;
  int digits = 0;
  // Eighteen digits stay below 10^18, which int64_t holds, so value cannot overflow; a 19th digit
  // is left unread.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 18) {
    value = value * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  return value;
}

std::string timekeeperAbbreviation(std::string_view noun) {
  if (noun == "ATTORNEY") return "ATTY";
  if (noun == "ACCOUNTANT") return "ACCT";
  if (noun == "TIMEKEEPER") return "TMKR";
  return std::string(noun.substr(0, 4));
}

}  // namespace mx
