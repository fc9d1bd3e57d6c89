// The date helpers: texts, keys, month names, the no-leap day number of ages and the calendar.
#include "framework/dates.h"

#include <gtest/gtest.h>

namespace mx {
namespace {

TEST(Dates, TextsKeysAndTheMonthToToday) {
  DateParts slashed = datePartsOf("06/15/26");
  DateParts plain = datePartsOf("061526");
  EXPECT_EQ(dateText(slashed), "06/15/26");
  EXPECT_EQ(dateText(plain), "06/15/26");
  EXPECT_EQ(dateText(datePartsOf("0615")), "06/15/00");
  EXPECT_EQ(slashedDate("123105"), "12/31/05");
  EXPECT_EQ(slashedDate("1231"), "12/31/  ");
  // The key of the parts is the key of the text: 2069 after 1999.
  EXPECT_EQ(dateKey(DateParts{"01", "31", "05"}), dateKey("013105"));
  EXPECT_EQ(dateKey(DateParts{"12", "31", "99"}), 991231);
  EXPECT_LT(dateKey(DateParts{"12", "31", "99"}), dateKey(DateParts{"01", "01", "00"}));
  DateRange range = monthToToday("061526");
  EXPECT_EQ(dateText(range.begin), "06/01/26");
  EXPECT_EQ(dateText(range.end), "06/15/26");
  EXPECT_EQ(monthAbbreviation(1), "JAN");
  EXPECT_EQ(monthAbbreviation(12), "DEC");
  EXPECT_EQ(monthFullName(9), "September");
  EXPECT_EQ(monthFullName(13), "December");
  // No leap days: 03/01 is day 59 + 1 of the year whatever the year.
  EXPECT_EQ(noLeapDayNumber(3, 1, 0) - noLeapDayNumber(2, 28, 0), 1);
  EXPECT_EQ(noLeapDayNumber(3, 1, 0), noLeapDayNumber("030100"));
}

TEST(Calendar, DayNumbersAndWeekdays) {
  struct Case {
    CalendarDate date;
    int64_t dayNumber;
    int weekday;
  } cases[] = {
      {{1, 1, 70}, 366, 5},      // Thursday
      {{12, 31, 70}, 730, 5},    // Thursday
      {{1, 1, 71}, 731, 6},      // Friday
      {{2, 28, 72}, 1154, 2},    // Monday
      {{2, 29, 72}, 1155, 3},    // Tuesday
      {{3, 1, 72}, 1156, 4},     // Wednesday
      {{2, 29, 0}, 11382, 3},    // Tuesday 29 February 2000
      {{3, 1, 0}, 11383, 4},     // Wednesday 1 March 2000
      {{12, 31, 99}, 11322, 6},  // Friday 31 December 1999
      {{1, 1, 0}, 11323, 7},     // Saturday 1 January 2000
      {{6, 3, 26}, 20973, 4},    // Wednesday 3 June 2026
      {{12, 31, 69}, 36890, 3},  // Tuesday 31 December 2069
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calendarDayNumber(c.date), c.dayNumber)
        << c.date.month << "/" << c.date.day << "/" << c.date.year;
    EXPECT_EQ(weekday(c.date), c.weekday)
        << c.date.month << "/" << c.date.day << "/" << c.date.year;
  }
}

TEST(Calendar, WalkingTheDaysAgreesWithTheDayNumbers) {
  CalendarDate d{1, 1, 70};
  int64_t n = calendarDayNumber(d);
  int w = weekday(d);
  int february29 = 0;
  while (!(d == CalendarDate{12, 31, 69})) {
    CalendarDate next = nextDay(d);
    ASSERT_EQ(calendarDayNumber(next), n + 1) << d.month << "/" << d.day << "/" << d.year;
    ASSERT_EQ(weekday(next), w % 7 + 1) << d.month << "/" << d.day << "/" << d.year;
    if (next.month == 2 && next.day == 29) ++february29;
    d = next;
    ++n;
    w = weekday(d);
  }
  EXPECT_EQ(february29, 25);  // 1972 to 2068
  EXPECT_EQ(daysInRange({1, 1, 26}, {9, 27, 28}), 1001);
  EXPECT_EQ(daysInRange({1, 1, 26}, {9, 26, 28}), 1000);
}

}  // namespace
}  // namespace mx
