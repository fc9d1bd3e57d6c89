// The text helpers of screens and reports.
#include "framework/text.h"

#include <gtest/gtest.h>

namespace mx {
namespace {

TEST(Text, AlignmentCentringTrimmingCaseAndDigits) {
  EXPECT_EQ(rightAligned(7, 3), "  7");
  EXPECT_EQ(rightAligned(-12, 3), "-12");
  EXPECT_EQ(rightAligned(12345, 3), "12345");  // longer texts stay whole
  EXPECT_EQ(leftAligned("AB", 4), "AB  ");
  EXPECT_EQ(leftAligned("ABCDE", 4), "ABCDE");
  EXPECT_EQ(fixedWidth("AB", 4), "AB  ");
  EXPECT_EQ(fixedWidth("ABCDE", 4), "ABCD");
  EXPECT_EQ(upperCased("m\x81ller & co"), "M\x81LLER & CO");  // code page 437 bytes stay
  // Halves go up: 79 / 2 - 29 / 2 = 25, 80 / 2 - 29 / 2 = 25.5 -> 26.
  EXPECT_EQ(centredColumn(79, 29), 25);
  EXPECT_EQ(centredColumn(80, 29), 26);
  EXPECT_EQ(centredColumn(80, 30), 25);
  EXPECT_EQ(trimRight(std::string("AB \0\0", 5)), "AB");  // NUL bytes are trailing blanks too
  EXPECT_EQ(trimRight("   "), "");
  EXPECT_EQ(timekeeperAbbreviation("ATTORNEY"), "ATTY");
  EXPECT_EQ(timekeeperAbbreviation("ACCOUNTANT"), "ACCT");
  EXPECT_EQ(timekeeperAbbreviation("TIMEKEEPER"), "TMKR");
  EXPECT_EQ(timekeeperAbbreviation("PARTNER"), "PART");
  EXPECT_EQ(timekeeperAbbreviation("CPA"), "CPA");
}

}  // namespace
}  // namespace mx
