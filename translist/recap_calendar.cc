/*
 * Computes day numbers, weekdays and the following day for dates with two-digit years, using month
 * tables and plain arithmetic. Day number and weekday share the table of days before each month
 * and the same leap-day shift, so they stay in step. Months are clamped before a table is indexed,
 * so a month read as 0 counts as January.
 */
#include "translist/recap_calendar.h"

#include <cmath>

#include "datafiles/coding.h"

namespace mx::translist {

namespace {

constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kDaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool leap(int y) { return y % 4 == 0; }

int clampMonth(int m) { return m < 1 ? 1 : (m > 12 ? 12 : m); }

// The day of the month, one more from March in a leap year.
int shiftedDay(const CalendarDate& d) {
  int m = clampMonth(d.month);
  return d.day + (m > 2 && leap(d.yearsFrom1900()) ? 1 : 0);
}

}  // namespace

CalendarDate calendarDateOf(const std::string& mm, const std::string& dd, const std::string& yy) {
  CalendarDate d;
  d.month = static_cast<int>(data::parseLeadingDigits(mm));
  d.day = static_cast<int>(data::parseLeadingDigits(dd));
  d.year = static_cast<int>(data::parseLeadingDigits(yy));
  return d;
}

int daysInMonth(int month, int y) {
  int m = clampMonth(month);
  return m == 2 && leap(y) ? 29 : kDaysIn[m - 1];
}

// January 1, 1970 gives 365 + 0 + 1 = 366, and December 31 gives 365 + 334 + 31 = 730; the next
// January 1 gives 731.
int64_t dayNumber(const CalendarDate& d) {
  int y = d.yearsFrom1900();
  return static_cast<int64_t>(std::floor((y - 69) * 365.25)) +
         kDaysBefore[clampMonth(d.month) - 1] + shiftedDay(d);
}

int weekday(const CalendarDate& d) {
  int y = d.yearsFrom1900();
  // Each year moves the weekday on by one, and each earlier leap year by one more. January 1, 1970
  // gives n = 1, raised to 8, less 3: 5, a Thursday.
  int64_t n = kDaysBefore[clampMonth(d.month) - 1] + shiftedDay(d) + (y - 70) +
              static_cast<int64_t>(std::floor((y - 69) * 0.25));
  int64_t w = n % 7;
  if (w < 0) w += 7;
  if (w < 4) w += 7;
  return static_cast<int>(w - 3);
}

CalendarDate nextDay(const CalendarDate& d) {
  CalendarDate n = d;
  ++n.day;
  if (n.day > daysInMonth(n.month, n.yearsFrom1900())) {
    n.day = 1;
    if (++n.month > 12) {
      n.month = 1;
      // Year 99 wraps to 0, which yearsFrom1900 reads as 2000.
      n.year = (n.year + 1) % 100;
    }
  }
  return n;
}

// The same day twice gives 1; an end before the beginning gives 0 or less.
int64_t daysInRange(const CalendarDate& begin, const CalendarDate& end) {
  return dayNumber(end) - dayNumber(begin) + 1;
}

const char* monthName(int month) {
  static const char* const kNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
  return kNames[clampMonth(month) - 1];
}

}  // namespace mx::translist
