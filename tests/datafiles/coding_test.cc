/*
 * Pins down the byte-level codecs that the data files rest on: MBF singles and doubles, record
 * numbers, blank-padded counts and text, decimal text, date keys and rounding. Encoders are
 * compared with literal bytes or with the separate encoder in the fixtures, and decoders with
 * plain C++ values, so an error shared by both directions can't cancel out. Out-of-range input is
 * expected to throw Failure where a value is written, while the parsers fall back to 0 and the
 * record number conversion to -1.
 */
#include "datafiles/coding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "framework/failure.h"
#include "tests/datafiles/fixtures.h"

namespace mx::data {
namespace {

using testing::Bytes;

// The encoder writes through a bare pointer, so the buffer must already have the full four bytes.
// A Failure passes through to the caller, which the overflow test relies on.
Bytes single(double v) {
  Bytes b(4);
  encodeMbfSingle(v, b.data());
  return b;
}
Bytes dbl(double v) {
  Bytes b(8);
  encodeMbfDouble(v, b.data());
  return b;
}

// The last byte is the exponent plus 128 and the one before it holds the sign in its top bit,
// above a mantissa whose leading 1 is implied. So 3.0 is 0.75 * 2^2: exponent 0x82, and 0x40 for
// the second mantissa bit.
TEST(MbfTest, SingleExamplesOfTheFileFormat) {
  struct Case {
    double value;
    Bytes bytes;
  } cases[] = {
      {1.0, {0x00, 0x00, 0x00, 0x81}},  {0.5, {0x00, 0x00, 0x00, 0x80}},
      {16.0, {0x00, 0x00, 0x00, 0x85}}, {-1.0, {0x00, 0x00, 0x80, 0x81}},
      {0.0, {0x00, 0x00, 0x00, 0x00}},  {3.0, {0x00, 0x00, 0x40, 0x82}},
      {-0.0, {0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(single(c.value), c.bytes) << c.value;
    // For -0.0 this still holds, because 0.0f and -0.0f compare equal; the lost sign shows only in
    // the bytes.
    EXPECT_EQ(decodeMbfSingle(c.bytes.data()), static_cast<float>(c.value)) << c.value;
  }
}

TEST(MbfTest, DoubleExamplesMatchTheIndependentEncoder) {
  for (int64_t v : {int64_t{1}, int64_t{16}, int64_t{-1}, int64_t{12345}, int64_t{123401},
                    int64_t{999999995904}, int64_t{9999999}, int64_t{(int64_t{1} << 53) - 1}}) {
    EXPECT_EQ(dbl(double(v)), testing::mbfDouble(v)) << v;
    EXPECT_EQ(decodeMbfDouble(testing::mbfDouble(v).data()), double(v)) << v;
  }
  // These two can't be int64_t cases: one is a fraction and the other a zero with a sign.
  EXPECT_EQ(dbl(0.5), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(dbl(-0.0), Bytes(8, 0));
}

TEST(MbfTest, ZeroExponentIsZeroWhateverTheMantissa) {
  Bytes d = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
  EXPECT_EQ(decodeMbfDouble(d.data()), 0.0);
  Bytes s = {0x12, 0x34, 0xff, 0x00};
  EXPECT_EQ(decodeMbfSingle(s.data()), 0.0f);
}

TEST(MbfTest, DoubleWithMoreMantissaBitsRoundsToNearestEven) {
  // Exponent 184 makes the value the 56-bit significand itself: 2^55 + low bits.
  const double base = 36028797018963968.0;  // 2^55
  struct Case {
    uint8_t low;
    double expected;
  } cases[] = {
      {3, base},        // below half: down
      {4, base},        // tie, kept part even: down
      {5, base + 8},    // above half: up
      {12, base + 16},  // tie, kept part odd: up to even
      {8, base + 8},    // exact
  };
  // A double keeps 53 of the 56 bits, so neighbours here are 8 apart and the low three bits decide
  // the rounding. Low byte 12 lies halfway between 8 and 16 and goes to 16, the even multiple.
  for (const Case& c : cases) {
    Bytes b = {c.low, 0, 0, 0, 0, 0, 0, 184};
    EXPECT_EQ(decodeMbfDouble(b.data()), c.expected) << int(c.low);
  }
  // All mantissa bits set rounds up into the next power of two.
  Bytes top = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f, 184};
  EXPECT_EQ(decodeMbfDouble(top.data()), 2 * base);
}

TEST(MbfTest, SingleEncodingRoundsToNearestEven) {
  EXPECT_EQ(single(16777216.0), (Bytes{0, 0, 0, 0x99}));  // 2^24
  EXPECT_EQ(single(16777217.0), single(16777216.0));      // tie: even
  // Above 2^24 a single holds only even integers. 16777219 is halfway between 16777218 and
  // 16777220, and the tie goes up because 16777220 / 2 is even.
  EXPECT_EQ(decodeMbfSingle(single(16777219.0).data()), 16777220.0f);
  EXPECT_EQ(decodeMbfSingle(single(0.1).data()), 0.1f);
}

TEST(MbfTest, DoublesRoundTripExactly) {
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, 8);
    // Random bit patterns include NaN, infinities and magnitudes MBF can't hold. The bounds stay
    // just inside its range, which runs from 2^-128 (about 2.9e-39) to below 2^127 (about 1.7e38).
    if (!std::isfinite(v) || std::fabs(v) >= 1e38 || std::fabs(v) < 1e-38) continue;
    ASSERT_EQ(decodeMbfDouble(dbl(v).data()), v);
  }
  for (double cents = -100000; cents <= 100000; cents += 1) {
    ASSERT_EQ(decodeMbfDouble(dbl(cents).data()), cents);
    // Integers up to 100000 need at most 17 bits, so they survive the 24-bit mantissa of a single
    // unchanged.
    ASSERT_EQ(decodeMbfSingleExact(single(cents).data()), cents);
  }
}

TEST(MbfTest, ValuesTooLargeOverflowAndTinyValuesBecomeZero) {
  // The largest exponent byte, 255, scales a fraction below 1 by 2^(255 - 128), so 2^127 itself is
  // the first value that doesn't fit.
  const double limit = std::ldexp(1.0, 127);
  for (double v : {limit, -limit, 1e39, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    try {
      dbl(v);
      ADD_FAILURE() << v;
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), kOverflow);
    }
    EXPECT_THROW(single(v), Failure);
  }
  EXPECT_NO_THROW(dbl(std::nextafter(limit, 0.0)));
  // Rounds up to 2^127 in single precision: does not fit.
  EXPECT_THROW(single(std::nextafter(limit, 0.0)), Failure);
  EXPECT_EQ(dbl(std::ldexp(1.0, -130)), Bytes(8, 0));
  EXPECT_EQ(single(std::ldexp(1.0, -130)), Bytes(4, 0));
  // The smallest nonzero value: exponent byte 1 gives 0.5 * 2^-127. Anything stored lower would
  // need exponent byte 0, which means zero.
  EXPECT_EQ(decodeMbfDouble(dbl(std::ldexp(1.0, -128)).data()), std::ldexp(1.0, -128));
}

TEST(RecordNumberTest, OnlyWholeNonNegativeNumbers) {
  EXPECT_EQ(recordNumberFromDouble(0.0), 0);
  EXPECT_EQ(recordNumberFromDouble(157.0), 157);
  // -1 is also the answer for every rejected value below, so callers can't tell a stored -1 from a
  // fraction, a NaN or a number too large.
  EXPECT_EQ(recordNumberFromDouble(-1.0), -1);
  EXPECT_EQ(recordNumberFromDouble(2.5), -1);
  EXPECT_EQ(recordNumberFromDouble(std::numeric_limits<double>::quiet_NaN()), -1);
  EXPECT_EQ(recordNumberFromDouble(1e300), -1);
}

TEST(CountFieldTest, ReadsTheNumericPrefix) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {
      {"       0", 0}, {"      12", 12}, {"12      ", 12}, {"  12AB34", 12}, {"        ", 0},
      {"ABC     ", 0}, {"   -5   ", 0},  {" 1 2    ", 1},  {"00000007", 7},  {"\t 42", 42},
  };
  // Leading blanks and tabs are skipped and reading stops at the first non-digit, so a minus sign
  // ends it before any digit and "-5" gives 0.
  for (const Case& c : cases) {
    EXPECT_EQ(parseLeadingDigits(c.text), c.value) << c.text;
  }
  Bytes b(8, 0);
  putCount(b.data(), 8, 0);
  EXPECT_EQ(std::string(b.begin(), b.end()), "       0");
  putCount(b.data(), 8, 12);
  EXPECT_EQ(std::string(b.begin(), b.end()), "      12");
  EXPECT_EQ(getCount(b.data(), 8), 12);
  putCount(b.data(), 8, 99999999);
  EXPECT_EQ(std::string(b.begin(), b.end()), "99999999");
  // Nine digits don't fit in eight columns; the count is refused, not cut.
  EXPECT_THROW(putCount(b.data(), 8, 100000000), Failure);
  EXPECT_THROW(putCount(b.data(), 8, -1), Failure);
  EXPECT_EQ(std::string(b.begin(), b.end()), "99999999");  // untouched on failure
}

// Unlike parseLeadingDigits, this reading accepts a sign before the digits, so "      -5" gives -5
// instead of 0.
TEST(CountFieldTest, TheSignedReadingKeepsTheMinus) {
  const std::pair<const char*, int64_t> cases[] = {
      {"      -5", -5}, {"   -0   ", 0}, {"      12", 12}, {"     +12", 12},
      {"        ", 0},  {"ABC     ", 0}, {"  -12AB ", -12}};
  for (auto [text, value] : cases)
    EXPECT_EQ(getSignedCount(reinterpret_cast<const uint8_t*>(text), 8), value) << text;
}

// A figure must be a whole number of hundredths that a double holds exactly: below 2^53, whatever
// its sign, in a single as in a double.
TEST(FigureTest, OutOfRangeFromTwoToTheFiftyThree) {
  const int64_t kLimit = int64_t{1} << 53;
  // Amount is a double in bytes 0 to 7 and Hours a single from byte 8, matching the order in which
  // each record is joined below.
  const FigureField fields[] = {{"Amount", 0, false}, {"Hours", 8, true}};
  struct Case {
    Bytes amount, hours;
    std::string detail;  // "" when the figures are in range
  };
  const Case cases[] = {
      {testing::mbfDouble(kLimit - 1), testing::mbfSingle(100), ""},
      {testing::mbfDouble(-(kLimit - 1)), testing::mbfSingle(kLimit - 1), ""},
      {testing::mbfDouble(kLimit), testing::mbfSingle(100),
       "damaged data: record 7 Amount 9.0072e+15 is out of range (bytes 00 00 00 00 00 00 00 b6)"},
      {testing::mbfDouble(-kLimit), testing::mbfSingle(100),
       "damaged data: record 7 Amount -9.0072e+15 is out of range (bytes 00 00 00 00 00 00 80 "
       "b6)"},
      {testing::mbfDouble(0), testing::mbfSingle(kLimit),
       "damaged data: record 7 Hours 9.0072e+15 is out of range (bytes 00 00 00 b6)"},
  };
  for (const Case& c : cases) {
    Bytes record = testing::concat({c.amount, c.hours});
    try {
      checkFigures(record.data(), fields, "qvfee.dta", 7);
      // Reached only when nothing was thrown, so a case that expects a detail fails here. A throw
      // for an in-range case fails on the detail comparison in the handler.
      EXPECT_EQ(c.detail, "");
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), kBadRecordNumber);
      EXPECT_EQ(f.subject(), "qvfee.dta");
      EXPECT_EQ(f.detail(), c.detail);
    }
  }
}

TEST(TextFieldTest, PadsCutsAndTrims) {
  // Filling with 'x' shows that the padding blanks are really written.
  Bytes b(5, 'x');
  putText(b.data(), 5, "AB");
  EXPECT_EQ(std::string(b.begin(), b.end()), "AB   ");
  putText(b.data(), 5, "ABCDEFG");
  EXPECT_EQ(std::string(b.begin(), b.end()), "ABCDE");
  Bytes t = {'A', ' ', 'B', ' ', ' '};
  // Only trailing blanks go; the one between the letters stays.
  EXPECT_EQ(getTrimmedText(t.data(), 5), "A B");
  EXPECT_EQ(getText(t.data(), 5), "A B  ");
  EXPECT_EQ(zeroPadded(7, 3), "007");
  EXPECT_THROW(zeroPadded(1000, 3), Failure);
}

// Leading blanks are skipped and parsing ends at the first character that can't continue the
// number; with no number at all the result is 0.
TEST(DecimalTest, ArchiveNumbers) {
  EXPECT_EQ(parseDecimal("     1234.01"), 1234.01);
  EXPECT_EQ(parseDecimal("  -12.50"), -12.5);
  EXPECT_EQ(parseDecimal("    12"), 12.0);
  EXPECT_EQ(parseDecimal("   .5x"), 0.5);
  EXPECT_EQ(parseDecimal("  abc"), 0.0);
  EXPECT_EQ(parseDecimal(""), 0.0);
}

// MMDDYY text becomes a number that sorts by date: years below 70 count as 20xx and get 100 added,
// so "013105" is 105 * 10000 + 131 = 1050131.
TEST(DateKeyTest, CenturyFollowsTheYear) {
  EXPECT_EQ(dateKey("013188"), 880131);
  EXPECT_EQ(dateKey("013105"), 1050131);
  EXPECT_EQ(dateKey("010170"), 700101);
  EXPECT_GT(dateKey("123169"), dateKey("010199"));  // 2069 after 1999
  EXPECT_LT(dateKey("123199"), dateKey("010100"));
}

TEST(RoundingTest, AddHalfAndTakeTheIntegerPart) {
  EXPECT_EQ(roundHundredths(6666.5), 6667);
  // -2.5 + 0.5 is -2, so a negative half moves towards zero while a positive half moves up.
  EXPECT_EQ(roundHundredths(-2.5), -2);
  EXPECT_EQ(roundHundredths(3333.4999), 3333);
}

}  // namespace
}  // namespace mx::data
