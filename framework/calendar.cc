/*
 * Month lengths come from one table plus a leap-day rule, and the check of a six-digit date rests
 * on both.
 */
#include "framework/calendar.h"

#include <algorithm>

namespace mx {

namespace {
constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}  // namespace

bool isLeapYear(int year) { return year % 4 == 0; }

int daysInMonth(int month, int year) {
  int m = std::clamp(month, 1, 12);
  return m == 2 && isLeapYear(year) ? 29 : kDaysInMonth[m - 1];
}

bool isCalendarDate(std::string_view d) {
  // Digits are checked first, so the arithmetic below sees only 0 to 9; 022900 passes, 022901 does
  // not.
  if (d.size() != 6 ||
      !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  int month = (d[0] - '0') * 10 + (d[1] - '0');
  int day = (d[2] - '0') * 10 + (d[3] - '0');
  int year = (d[4] - '0') * 10 + (d[5] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(month, year);
}

}  // namespace mx
