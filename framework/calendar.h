// The calendar of the suite's two-digit years, 1970 to 2069 (a year YY below 70 is 20YY): in these
// years the leap years are exactly those divisible by 4, 00 included. The one home of the month
// lengths, for the settings (which sit below the rest of the framework) and the date helpers.
#pragma once

#include <string_view>

namespace mx {

// `year`: YY, or the years from 1900 (the same leap years).
bool isLeapYear(int year);
// The days of `month` (a month outside 1-12 is taken as the nearer end).
int daysInMonth(int month, int year);
// Six digits MMDDYY that name a day of the calendar (February 29 in the leap years only).
bool isCalendarDate(std::string_view mmddyy);

}  // namespace mx
