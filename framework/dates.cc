/*
 * Turns date texts into parts, sort keys and day counts, and parts back into slashed texts. Fields
 * are cut at fixed positions and months are clamped before they index a table, so an impossible
 * date still yields a result. The functions share only constant tables and keep no state between
 * calls.
 */
#include "framework/dates.h"

#include <algorithm>
#include <cmath>

#include "framework/text.h"

namespace mx {

namespace {

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::string_view kMonthAbbreviations[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::string_view kMonthNames[12] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};

int clampMonth(int month) { return std::clamp(month, 1, 12); }

// The day of the month, one more from March in a leap year.
int shiftedDay(const CalendarDate& d) {
  // March 1, 1972 gives 2, which with the table's 59 days before March makes day 61 of the year.
  return d.day + (clampMonth(d.month) > 2 && isLeapYear(d.yearsFrom1900()) ? 1 : 0);
}

}  // namespace

DateParts datePartsOf(std::string_view date) {
  if (date.size() >= 8 && date[2] == '/')
    return {std::string(date.substr(0, 2)), std::string(date.substr(3, 2)),
            std::string(date.substr(6, 2))};
  // The padding keeps all three cuts in range even for an empty text; "0131" gives 01, 31 and 00.
  std::string d = std::string(date) + "000000";
  return {d.substr(0, 2), d.substr(2, 2), d.substr(4, 2)};
}

std::string dateText(const DateParts& date) {
  return date.month + "/" + date.day + "/" + date.year;
}

std::string slashedDate(std::string_view d) {
  auto at = [&](size_t i) { return i < d.size() ? d[i] : ' '; };
  std::string out(8, '/');
  out[0] = at(0);
  out[1] = at(1);
  out[3] = at(2);
  out[4] = at(3);
  out[6] = at(4);
  out[7] = at(5);
  return out;
}

int64_t dateKey(std::string_view mmddyy) {
  std::string_view mmdd = mmddyy.substr(0, std::min<size_t>(mmddyy.size(), 4));
  // Cutting at position 4 of a shorter text could throw, so a missing year becomes an empty view.
  std::string_view yy = mmddyy.size() > 4 ? mmddyy.substr(4, 2) : std::string_view();
  int64_t year = parseLeadingDigits(yy);
  int64_t century = year < 70 ? 1 : 0;
  return century * 1000000 + year * 10000 + parseLeadingDigits(mmdd);
}

int64_t dateKey(const DateParts& date) {
  int64_t yy = parseLeadingDigits(date.year);
  int64_t key = yy * 10000 + parseLeadingDigits(date.month) * 100 + parseLeadingDigits(date.day);
  return yy < 70 ? key + 1000000 : key;
}

DateRange monthToToday(std::string_view today) {
  std::string month(today.size() >= 2 ? today.substr(0, 2) : "01");
  std::string day(today.size() >= 4 ? today.substr(2, 2) : "01");
  std::string year(today.size() >= 6 ? today.substr(4, 2) : "00");
  return {{month, "01", year}, {month, day, year}};
}

long noLeapDayNumber(int mm, int dd, int yy) {
  long n = long{yy} * 365 + kDaysBeforeMonth[clampMonth(mm) - 1] + dd;
  // 25551 is 01/01/70 (70 x 365 + 1) and 36500 is a hundred such years, so 12/31/99 gives 36500
  // and 01/01/00 follows as 36501.
  return n < 25551 ? n + 36500 : n;
}

long noLeapDayNumber(std::string_view mmddyy) {
  auto part = [&](size_t at) {
    return static_cast<int>(parseLeadingDigits(mmddyy.substr(std::min(at, mmddyy.size()), 2)));
  };
  return noLeapDayNumber(part(0), part(2), part(4));
}

std::string_view monthAbbreviation(int month) { return kMonthAbbreviations[clampMonth(month) - 1]; }

std::string_view monthFullName(int month) { return kMonthNames[clampMonth(month) - 1]; }

CalendarDate calendarDateOf(std::string_view mm, std::string_view dd, std::string_view yy) {
  CalendarDate d;
  d.month = static_cast<int>(parseLeadingDigits(mm));
  d.day = static_cast<int>(parseLeadingDigits(dd));
  d.year = static_cast<int>(parseLeadingDigits(yy));
  return d;
}

CalendarDate calendarDateOf(const DateParts& date) {
  return calendarDateOf(date.month, date.day, date.year);
}

int64_t calendarDayNumber(const CalendarDate& d) {
  int y = d.yearsFrom1900();
  // The floor takes in a leap day only from the following year on; shiftedDay supplies it within
  // the leap year. Thus 12/31/72 is 1095 + 334 + 32 = 1461 and 01/01/73 is 1462.
  return static_cast<int64_t>(std::floor((y - 69) * 365.25)) +
         kDaysBeforeMonth[clampMonth(d.month) - 1] + shiftedDay(d);
}

int weekday(const CalendarDate& d) {
  int y = d.yearsFrom1900();
  // A year of 365 days moves the weekday by one, hence y - 70, plus one for each leap year already
  // past.
  int64_t n = kDaysBeforeMonth[clampMonth(d.month) - 1] + shiftedDay(d) + (y - 70) +
              static_cast<int64_t>(std::floor((y - 69) * 0.25));
  int64_t w = n % 7;
  if (w < 0) w += 7;
  // Brings 0-6 to 4-10, so that subtracting 3 gives 1-7: 01/01/70 has n = 1, which becomes 8 and
  // then 5, Thursday.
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
      // Year 99 is followed by 00, read as 2000, and 69 by 70, read as 1970.
      n.year = (n.year + 1) % 100;
    }
  }
  return n;
}

int64_t daysInRange(const CalendarDate& begin, const CalendarDate& end) {
  // Equal dates give 1; an end before the beginning gives 0 or less.
  return calendarDayNumber(end) - calendarDayNumber(begin) + 1;
}

}  // namespace mx
