// Dates as the programs hold them: MMDDYY texts (YY below 70 is 20YY), their month, day and year
// parts, the texts shown for them, their sort key, the month names, and the two day counts: the
// calendar's (with leap days, for walking days and weeks) and the no-leap day number of ages in
// the productivity and client reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/calendar.h"  // daysInMonth

namespace mx {

// Two digits each.
struct DateParts {
  std::string month;
  std::string day;
  std::string year;
};

// The parts of "MM/DD/YY" or "MMDDYY" (a shorter text is filled with zeros).
DateParts datePartsOf(std::string_view date);
// "MM/DD/YY".
std::string dateText(const DateParts& date);
// "MM/DD/YY" of six characters MMDDYY (missing characters blank).
std::string slashedDate(std::string_view mmddyy);

// The sortable key of a date: century digit x 1000000 + YY x 10000 + MMDD, the century digit 1
// when YY < 70 (20YY) and 0 otherwise; 013188 gives 880131, 013105 gives 1050131.
int64_t dateKey(std::string_view mmddyy);
int64_t dateKey(const DateParts& date);

// The default date range of the reports: the first of today's month to today (MMDDYY).
struct DateRange {
  DateParts begin;
  DateParts end;
};
DateRange monthToToday(std::string_view today);

// The day count of ages: YY x 365 + the days before the month + DD, no leap days; 36500 more
// when that is below 25551 (years 00 to 69 belong to 2000-2069).
long noLeapDayNumber(int mm, int dd, int yy);
long noLeapDayNumber(std::string_view mmddyy);

// "JAN" ... "DEC", and "January" ... "December"; a month outside 1-12 is taken as the nearer end.
std::string_view monthAbbreviation(int month);
std::string_view monthFullName(int month);

// The calendar of the years 1970 to 2069 (a two-digit year below 70 is 20YY; in these years the
// leap years are exactly those divisible by 4).
struct CalendarDate {
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int year = 0;   // two digits, 0-99

  int yearsFrom1900() const { return year < 70 ? year + 100 : year; }
  int fullYear() const { return 1900 + yearsFrom1900(); }
  bool operator==(const CalendarDate&) const = default;
};

// MM, DD and YY texts to a date; non-digits read as 0.
CalendarDate calendarDateOf(std::string_view mm, std::string_view dd, std::string_view yy);
CalendarDate calendarDateOf(const DateParts& date);
// The calendar day count: int((y - 69) x 365.25) + the days before the month + the day (+1 from
// March in a leap year), y the years from 1900; 01/01/70 is day 366.
int64_t calendarDayNumber(const CalendarDate& date);
// 1 = Sunday ... 7 = Saturday.
int weekday(const CalendarDate& date);
// The day after.
CalendarDate nextDay(const CalendarDate& date);
// The days of the range counted inclusively (end - begin + 1).
int64_t daysInRange(const CalendarDate& begin, const CalendarDate& end);

}  // namespace mx
