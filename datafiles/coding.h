// Byte primitives of the data files: MBF singles and doubles, count fields, padded text, digit
// fields and date keys. Every data-file record reads and writes its fields through these, as
// explicit byte arithmetic on a record's raw bytes; callers pass pointers to at least `width`
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/dates.h"
#include "framework/text.h"

namespace mx::data {

// MBF single (4 bytes): bytes 0-2 the low 23 mantissa bits little-endian, bit 7 of byte 2 the
// sign, byte 3 the exponent E; E = 0 is zero, else +-(2^23 + m) * 2^(E - 152).
// MBF double (8 bytes): bytes 0-6 the low 55 mantissa bits, bit 7 of byte 6 the sign, byte 7 E;
// +-(2^55 + m) * 2^(E - 184).
//
// Decoding is total: every MBF single is exactly a double, and an MBF double is rounded to the
// nearest double (ties to even) where its 56 significant bits do not fit in 53. Encoding is exact
// for every double into an MBF double, rounds to nearest (ties to even) into an MBF single, maps
// values too small for MBF to 0, and throws mx::Failure kOverflow for a value too large (|v| >=
// 2^127 after rounding), an infinity or a NaN.
double decodeMbfDouble(const uint8_t* p);
void encodeMbfDouble(double value, uint8_t* p);
double decodeMbfSingleExact(const uint8_t* p);  // the single's exact value
float decodeMbfSingle(const uint8_t* p);        // the same, as float (rounded if subnormal)
void encodeMbfSingle(double value, uint8_t* p);

inline constexpr size_t kMbfSingleSize = 4;
inline constexpr size_t kMbfDoubleSize = 8;

// A whole record number held in a double. Returns -1 for a value that is not a whole number in
// 0..2^53 (negative, fractional, huge), which every pointer check reports as outside the file.
int64_t recordNumberFromDouble(double value);

// Text: `width` bytes taken as they stand (getText) or without trailing blanks (getTrimmedText).
// putText writes `text` left-aligned, blank-padded, cut to `width`.
std::string getText(const uint8_t* p, size_t width);
std::string getTrimmedText(const uint8_t* p, size_t width);
void putText(uint8_t* p, size_t width, std::string_view text);
using mx::trimRight;  // framework/text.h

// Decimal value of a digit or count field: parseLeadingDigits of framework/text.h (leading blanks
// and tabs skipped, then the digits up to the first non-digit; no digits give 0; signs are not
// digits, "-5" reads as 0; at most 18 digits).
using mx::parseLeadingDigits;
int64_t getDigits(const uint8_t* p, size_t width);

// Decimal number with an optional sign, point and fraction after leading blanks ("  -12.50"), as
// VAL reads it: the longest numeric prefix; none gives 0. Used for the archive text fields.
double parseDecimal(std::string_view text);

// Count field: decimal digits right-aligned in `width`, blanks on the left ("       0" for 0).
// putCount throws mx::Failure kOverflow when the value is negative or does not fit.
int64_t getCount(const uint8_t* p, size_t width);
// The count with its sign, as VAL reads it ("      -5" gives -5): for the readers that must tell
// a damaged count from 0.
int64_t getSignedCount(const uint8_t* p, size_t width);
void putCount(uint8_t* p, size_t width, int64_t value);
std::string formatCount(int64_t value, size_t width);

// Digit field written with leading zeros ("007"); throws kOverflow when it does not fit.
void putZeroPaddedDigits(uint8_t* p, size_t width, int64_t value);
std::string zeroPadded(int64_t value, size_t width);

// Money and hours are whole hundredths: "rounded" means add 0.5 and take the integer part (floor).
double roundHundredths(double value);

// Hours, amounts and rates are whole hundredths held in MBF reals so that sums stay exact: a
// figure of 2^53 or more cannot be one (an exponent byte above 181, in a single as in a double)
// and is damaged data. Readers check the exponent bytes as they take a record, one compare per
// figure, so that every program refuses the same damaged value.
inline constexpr uint8_t kLargestFigureExponent = 181;

struct FigureField {
  const char* name;
  size_t offset;
  bool single;  // a 4-byte MBF single, else an 8-byte double
};
inline bool figureOutOfRange(const uint8_t* record, const FigureField& field) {
  return record[field.offset + (field.single ? 3 : 7)] > kLargestFigureExponent;
}
// Fails with corrupt data naming `path`, record `n`, the first of `fields` out of range, its
// value and its bytes; returns when none is.
void checkFigures(const uint8_t* record, std::span<const FigureField> fields,
                  const std::string& path, int64_t n);

// Sortable key of an MMDDYY date (framework/dates.h): 013188 gives 880131, 013105 gives 1050131.
using mx::dateKey;

}  // namespace mx::data
