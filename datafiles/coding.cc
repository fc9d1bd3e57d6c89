/*
 * Converts record fields between raw bytes and C++ values: MBF reals, text, right-aligned counts
 * and zero-padded digits. Both MBF encoders take a double apart with splitDouble() and lay its
 * bits out in MBF order, while the decoders assemble the bits of a double straight from the bytes.
 * The text and number readers work on a view of the field's bytes; the count and digit writers
 * format a string first and copy it once it is known to fit. Nothing here keeps state between
 * calls.
 */
#include "datafiles/coding.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/failure.h"

namespace mx::data {

namespace {

constexpr uint64_t kBit(int n) { return uint64_t{1} << n; }

// Rounds an unsigned significand right by `shift` bits, to nearest with ties to even.
uint64_t shiftRoundEven(uint64_t value, int shift) {
  if (shift <= 0) return value;
  if (shift >= 64) return 0;
  uint64_t kept = value >> shift;
  uint64_t rest = value & (kBit(shift) - 1);
  uint64_t half = kBit(shift - 1);
  // `rest` is the part cut off and `half` its midpoint. With shift 3, 12 leaves kept 1 and rest 4,
  // a tie on an odd value, so it becomes 2; 20 leaves kept 2 and rest 4, a tie on an even value,
  // so it stays 2. The increment can carry into one more bit, which the callers handle.
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  return kept;
}

Failure overflow(double value, const char* kind) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return Failure(kOverflow, kind, std::string("value ") + text + " does not fit");
}

// Splits a finite non-zero double into sign, 53-bit significand and the exponent e with
// |value| = significand * 2^(e - 53), significand in [2^52, 2^53).
void splitDouble(double value, bool& negative, uint64_t& significand, int& e) {
  negative = std::signbit(value);
  // frexp() also normalises subnormals, so every finite non-zero input gets a full 53-bit
  // significand; 1.0 gives f = 0.5, e = 1 and significand 2^52.
  double f = std::frexp(std::fabs(value), &e);  // f in [0.5, 1)
  significand = static_cast<uint64_t>(std::ldexp(f, 53));
}

}  // namespace

double decodeMbfDouble(const uint8_t* p) {
  int exponent = p[7];
  if (exponent == 0) return 0.0;
  uint64_t mantissa = uint64_t{p[6] & 0x7fu} << 48;
  for (int i = 5; i >= 0; --i) mantissa |= uint64_t{p[i]} << (8 * i);
  uint64_t significand = kBit(55) | mantissa;         // 56 bits
  uint64_t rounded = shiftRoundEven(significand, 3);  // in [2^52, 2^53]
  // |value| = rounded * 2^(exponent - 181), always a normal double: its bits are built directly
  // (the same value as ldexp, without its cost on every field of every record).
  int power = exponent - 181 + 52;
  // Rounding up a significand of all ones carries to 2^53, one bit too many. Without this step the
  // mask below would drop the carry and yield half the value.
  if (rounded == kBit(53)) {
    rounded >>= 1;
    ++power;
  }
  // For 1.0 the exponent byte is 129, so power is 0 and the biased exponent 1023. Exponent bytes
  // 1..255 give powers -128..127, well inside a double's normal range.
  uint64_t bits = uint64_t{static_cast<uint32_t>(power + 1023)} << 52 | (rounded & (kBit(52) - 1));
  if (p[6] & 0x80) bits |= kBit(63);
  return std::bit_cast<double>(bits);
}

void encodeMbfDouble(double value, uint8_t* p) {
  if (!std::isfinite(value)) throw overflow(value, "MBF double");
  // Zeroing first lets the early returns below leave a complete MBF zero; negative zero also
  // becomes eight zero bytes.
  std::memset(p, 0, 8);
  if (value == 0.0) return;
  bool negative;
  uint64_t significand;
  int e;
  splitDouble(value, negative, significand, e);
  int exponent = e + 128;  // value = (significand / 2^53) * 2^(exponent - 128)
  if (exponent > 255) throw overflow(value, "MBF double");
  if (exponent < 1) return;                            // too small for MBF: zero
  // Three zero bits widen the 53 bits to 56, so nothing is rounded. Clearing bit 55 frees the top
  // bit of byte 6 for the sign.
  uint64_t mbf = (significand << 3) & (kBit(55) - 1);  // 56-bit significand, hidden bit dropped
  for (int i = 0; i < 7; ++i) p[i] = static_cast<uint8_t>(mbf >> (8 * i));
  if (negative) p[6] |= 0x80;
  p[7] = static_cast<uint8_t>(exponent);
}

double decodeMbfSingleExact(const uint8_t* p) {
  int exponent = p[3];
  if (exponent == 0) return 0.0;
  uint32_t fraction = (uint32_t{p[2] & 0x7fu} << 16) | (uint32_t{p[1]} << 8) | p[0];
  // |value| = (2^23 + fraction) * 2^(exponent - 152), a normal double built from its bits.
  int power = exponent - 152 + 23;
  // The single's 23 fraction bits go to the top of the double's 52, hence the shift by 29.
  uint64_t bits = uint64_t{static_cast<uint32_t>(power + 1023)} << 52 | uint64_t{fraction} << 29;
  if (p[2] & 0x80) bits |= kBit(63);
  return std::bit_cast<double>(bits);
}

float decodeMbfSingle(const uint8_t* p) { return static_cast<float>(decodeMbfSingleExact(p)); }

void encodeMbfSingle(double value, uint8_t* p) {
  if (!std::isfinite(value)) throw overflow(value, "MBF single");
  std::memset(p, 0, 4);
  if (value == 0.0) return;
  bool negative;
  uint64_t significand;
  int e;
  splitDouble(value, negative, significand, e);
  uint64_t rounded = shiftRoundEven(significand, 29);  // 24 bits
  // The exponent check must come after this carry: a value just below 2^127 that rounds up to
  // 2^127 needs exponent 256 and has to be refused.
  if (rounded == kBit(24)) {
    rounded >>= 1;
    ++e;
  }
  int exponent = e + 128;
  if (exponent > 255) throw overflow(value, "MBF single");
  if (exponent < 1) return;
  uint32_t mantissa = static_cast<uint32_t>(rounded) & ((1u << 23) - 1);
  p[0] = static_cast<uint8_t>(mantissa);
  p[1] = static_cast<uint8_t>(mantissa >> 8);
  p[2] = static_cast<uint8_t>(mantissa >> 16);
  if (negative) p[2] |= 0x80;
  p[3] = static_cast<uint8_t>(exponent);
}

int64_t recordNumberFromDouble(double value) {
  // The negated comparison also refuses NaN, for which `value >= 0.0` is false. The upper bound
  // keeps the cast below within int64_t.
  if (!(value >= 0.0) || value > 9007199254740992.0) return -1;
  // Exact in this range: a whole number survives the round trip through int64_t.
  int64_t whole = static_cast<int64_t>(value);
  if (static_cast<double>(whole) != value) return -1;
  return whole;
}

std::string getText(const uint8_t* p, size_t width) {
  return std::string(reinterpret_cast<const char*>(p), width);
}

std::string getTrimmedText(const uint8_t* p, size_t width) {
  return trimRight(std::string_view(reinterpret_cast<const char*>(p), width));
}

void putText(uint8_t* p, size_t width, std::string_view text) {
  size_t n = text.size() < width ? text.size() : width;
  std::memcpy(p, text.data(), n);
  std::memset(p + n, ' ', width - n);
}

int64_t getDigits(const uint8_t* p, size_t width) {
  return parseLeadingDigits(std::string_view(reinterpret_cast<const char*>(p), width));
}

double parseDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // The accepted characters are copied out because strtod() needs a terminating null, which a
  // string_view need not have. This also keeps strtod() from seeing an exponent or a name such as
  // inf: "1E5" gives 1.
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') number += text[i++], digits = true;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') number += text[i++], digits = true;
  }
  if (!digits) return 0.0;
  return std::strtod(number.c_str(), nullptr);
}

int64_t getCount(const uint8_t* p, size_t width) { return getDigits(p, width); }

int64_t getSignedCount(const uint8_t* p, size_t width) {
  std::string_view text(reinterpret_cast<const char*>(p), width);
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  bool negative = text[i] == '-';
  if (negative || text[i] == '+') ++i;
  int64_t value = parseLeadingDigits(text.substr(i));
  return negative ? -value : value;
}

std::string formatCount(int64_t value, size_t width) {
  std::string digits = value >= 0 ? std::to_string(value) : std::string();
  if (value < 0 || digits.size() > width) {
    throw Failure(kOverflow, "count field",
                  "value " + std::to_string(value) + " does not fit in " + std::to_string(width) +
                      " characters");
  }
  return std::string(width - digits.size(), ' ') + digits;
}

void putCount(uint8_t* p, size_t width, int64_t value) {
  // formatCount() throws before anything is copied, so a value that does not fit leaves the
  // field's bytes unchanged.
  std::string text = formatCount(value, width);
  std::memcpy(p, text.data(), width);
}

std::string zeroPadded(int64_t value, size_t width) {
  std::string digits = value >= 0 ? std::to_string(value) : std::string();
  if (value < 0 || digits.size() > width) {
    throw Failure(
        kOverflow, "digit field",
        "value " + std::to_string(value) + " does not fit in " + std::to_string(width) + " digits");
  }
  return std::string(width - digits.size(), '0') + digits;
}

void putZeroPaddedDigits(uint8_t* p, size_t width, int64_t value) {
  std::string text = zeroPadded(value, width);
  std::memcpy(p, text.data(), width);
}

double roundHundredths(double value) { return std::floor(value + 0.5); }

void checkFigures(const uint8_t* record, std::span<const FigureField> fields,
                  const std::string& path, int64_t n) {
  for (const FigureField& field : fields) {
    // An exponent byte of 182 is the first one refused, since it starts at 2^53.
    if (!figureOutOfRange(record, field)) continue;
    const uint8_t* p = record + field.offset;
    size_t width = field.single ? kMbfSingleSize : kMbfDoubleSize;
    char text[64];
    std::snprintf(text, sizeof text, " %.6g is out of range (bytes",
                  field.single ? decodeMbfSingleExact(p) : decodeMbfDouble(p));
    std::string detail = "record " + std::to_string(n) + " " + field.name + text;
    for (size_t i = 0; i < width; ++i) {
      std::snprintf(text, sizeof text, " %02x", p[i]);
      detail += text;
    }
    throw corruptData(path, detail + ")");
  }
}

}  // namespace mx::data
