/*
 * Splits and checks key lengths and converts stored numbers and archive text to more decimals.
 * Both conversions separate the integer part from the decimals, add the zeros on the chosen side
 * and join the parts again.
 */
#include "renumber/key_length_rules.h"

#include <cmath>
#include <cstdint>

namespace mx::renumber {

namespace {
int64_t powerOfTen(int n) {
  int64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}
}  // namespace

KeyLength splitNewKeyLength(float k) {
  KeyLength split;
  split.digits = static_cast<int>(std::floor(k));
  float tenths = 10.0f * k - 10.0f * static_cast<float>(split.digits);
  split.decimals = static_cast<int>(std::floor(tenths + 0.5f));
  return split;
}

bool acceptableKeyLength(float k) {
  if (k < 3.0f || k > 12.9f + 1e-5f) return false;
  KeyLength split = splitNewKeyLength(k);
  // 3.1 passes (2 > 1), 3.2 does not (2 > 2 fails).
  return split.digits - 1 > split.decimals;
}

double ConvertNumber(double x, const KeyLengthChange& change) {
  int d = change.oldDecimals;
  int n = change.newDecimals;
  // Below 4e15 a double holds whole numbers exactly. From two to three decimals, 12345 splits into
  // 123 and 45 and gives 123045 with "B", 123450 with "E".
  if (x == std::floor(x) && std::fabs(x) < 4e15 && n >= d) {
    int64_t v = static_cast<int64_t>(x);
    int64_t scale = powerOfTen(d);
    int64_t i = v >= 0 ? v / scale : -((-v + scale - 1) / scale);  // the whole part, rounded down
    int64_t f = v - scale * i;
    if (change.zeroPosition == 'E') f *= powerOfTen(n - d);
    return static_cast<double>(powerOfTen(n) * i + f);
  }
  double scale = std::pow(10.0, d);
  double i = std::floor(x / scale);
  double f = x - scale * i;
  if (change.zeroPosition == 'E') f *= std::pow(10.0, n - d);
  return std::pow(10.0, n) * i + f;
}

std::string ConvertArchiveNumber(std::string_view text, const KeyLengthChange& change) {
  std::string field(text.substr(0, 12));
  field.resize(12, ' ');
  size_t d = static_cast<size_t>(change.oldDecimals);
  std::string decimalPart = field.substr(12 - d);
  std::string integerPart = field.substr(0, 12 - d);
  // Without old decimals the text has no point yet, so "123" becomes "123." before the zeros.
  if (d == 0) integerPart += ".";
  std::string zeros(static_cast<size_t>(std::max(change.addedDecimals(), 0)), '0');
  decimalPart = change.zeroPosition == 'E' ? decimalPart + zeros : zeros + decimalPart;
  std::string all = std::string(12, ' ') + integerPart + decimalPart;
  // "123.45" becomes "123.045" with "B"; the growth on the right is taken from the leading blanks.
  return all.substr(all.size() - 12);
}

}  // namespace mx::renumber
