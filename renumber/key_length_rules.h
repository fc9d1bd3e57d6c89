// The rules of a change of the client key length: how a new key length splits, which ones are
// accepted, and how a stored client number and the 12-character archive text take on the new
// number of decimals. Added decimal digits are zeros, put before the old decimals ("B") or after
// them ("E"). Both conversions keep the order of client numbers.
#pragma once

#include <string>
#include <string_view>

namespace mx::renumber {

struct KeyLength {
  int digits = 0;
  int decimals = 0;
};

// The digits are the whole part of K, the decimals the whole number nearest to 10 K - 10 digits
// (K taken in single precision: 7.3 gives 7 and 3).
KeyLength splitNewKeyLength(float k);

// 3 to 12.9, with at least one integer digit beside the point (digits - 1 > decimals).
bool acceptableKeyLength(float k);

struct KeyLengthChange {
  int oldDecimals = 0;
  int newDecimals = 0;
  char zeroPosition = 'B';  // "B" zeros before the old decimals, "E" after them
  int addedDecimals() const { return newDecimals - oldDecimals; }
};

// x is a stored number (number x 10^old decimals): i = whole part of x / 10^d, f = x - 10^d i;
// with "E" f is scaled by 10^(n - d); the result is 10^n i + f. Whole numbers are converted in
// integer arithmetic, exactly.
double ConvertNumber(double x, const KeyLengthChange& change);

// The archive's client number: text with its point right-aligned in 12 characters. The decimal
// part is the last d characters, the integer part the rest (a point added when d = 0); the zeros
// go before or after the decimal part; the result is the last 12 characters of 12 blanks, the
// integer part and the decimal part.
std::string ConvertArchiveNumber(std::string_view text, const KeyLengthChange& change);

}  // namespace mx::renumber
