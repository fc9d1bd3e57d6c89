// The text helpers of screens and reports.
#include "framework/text.h"

#include <gtest/gtest.h>

namespace mx {
namespace {

TEST(Text, AlignmentCentringTrimmingAndDigits) {
  EXPECT_EQ(rightAligned(7, 3), "  7");
  EXPECT_EQ(rightAligned(-12, 3), "-12");
  EXPECT_EQ(rightAligned(12345, 3), "12345");  // longer texts stay whole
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
