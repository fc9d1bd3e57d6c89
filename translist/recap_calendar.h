// The calendar of the recap of hours report: day numbers and weekdays of dates from 1970 to 2069
// (years counted from 1900: a two-digit year below 70 is 20YY; in these years the leap years are
// exactly those divisible by 4), and the walk from one day to the next.
#pragma once

#include <cstdint>
#include <string>

namespace mx::translist {

struct CalendarDate {
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int year = 0;   // two digits, 0-99

  int yearsFrom1900() const { return year < 70 ? year + 100 : year; }
  int fullYear() const { return 1900 + yearsFrom1900(); }
  bool operator==(const CalendarDate&) const = default;
};

// MMDDYY (or MM, DD, YY texts) to a date; non-digits read as 0.
CalendarDate calendarDateOf(const std::string& mm, const std::string& dd, const std::string& yy);

int daysInMonth(int month, int yearsFrom1900);
// int((y - 69) * 365.25) + days before the month + the day (+1 from March in a leap year).
int64_t dayNumber(const CalendarDate& date);
// 1 = Sunday ... 7 = Saturday.
int weekday(const CalendarDate& date);
// The day after.
CalendarDate nextDay(const CalendarDate& date);
// The days of the range counted inclusively (end - begin + 1).
int64_t daysInRange(const CalendarDate& begin, const CalendarDate& end);

// "January" ... "December".
const char* monthName(int month);

}  // namespace mx::translist
