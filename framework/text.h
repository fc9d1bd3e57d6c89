// Small text helpers of screens and reports: texts aligned or fitted in a width, the column that
// centres a text, trailing blanks, upper case, leading digits, and the short form of the
// timekeeper noun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mx {

// `value` as decimal text with blanks on the left up to `width` (longer texts stay whole).
std::string rightAligned(long value, int width);
std::string rightAligned(std::string_view text, int width);

// `text` with blanks on the right up to `width` (longer texts stay whole).
std::string leftAligned(std::string text, size_t width);
// `text` in exactly `width` columns: blanks on the right, or cut at `width`.
std::string fixedWidth(std::string text, size_t width);

// The column (from 1) that centres a text of `length` in `width` columns: the whole number
// nearest to width / 2 - length / 2, halves up.
int centredColumn(int width, size_t length);

// The text without its trailing blanks and NUL bytes.
std::string trimRight(std::string_view text);

// The letters a-z in upper case; every other byte (code page 437 letters included) as it is.
std::string upperCased(std::string text);

// The digits after leading blanks as a number, up to 18 of them; anything else ends them ("" and
// "  x" give 0, " 12a" gives 12).
int64_t parseLeadingDigits(std::string_view text);

// The timekeeper column heading: "ATTY" for ATTORNEY, "ACCT" for ACCOUNTANT, "TMKR" for
// TIMEKEEPER, otherwise the first four letters of the noun.
std::string timekeeperAbbreviation(std::string_view timekeeperNoun);

}  // namespace mx
