#include "productivity/fiscal_year.h"

#include <algorithm>

#include "datafiles/coding.h"

namespace mx::productivity {

namespace {
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::string_view kMonthNames[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
}  // namespace

int monthKey(int yy, int mm) { return (yy < 70 ? yy + 100 : yy) * 100 + mm; }

int monthIndex(int month, int startMonth) {
  int m = month - startMonth;
  return m < 0 ? m + 12 : m;
}

FiscalYear::FiscalYear(int periodMonth, int periodYear, int startMonth)
    : startMonth_(startMonth),
      startYear_(startMonth > periodMonth ? (periodYear + 99) % 100 : periodYear) {}

int FiscalYear::calendarMonth(int m) const { return (startMonth_ - 1 + m) % 12 + 1; }

int FiscalYear::year(int m) const {
  // A month before the start month lies in the following calendar year.
  return calendarMonth(m) < startMonth_ ? (startYear_ + 1) % 100 : startYear_;
}

long dayNumber(int mm, int dd, int yy) {
  int month = std::clamp(mm, 1, 12);
  long n = long{yy} * 365 + kDaysBeforeMonth[month - 1] + dd;
  return n < 25551 ? n + 36500 : n;
}

long dayNumber(std::string_view mmddyy) {
  auto part = [&](size_t at) {
    return static_cast<int>(
        data::parseLeadingDigits(mmddyy.substr(std::min(at, mmddyy.size()), 2)));
  };
  return dayNumber(part(0), part(2), part(4));
}

std::string_view monthName(int month) { return kMonthNames[std::clamp(month, 1, 12) - 1]; }

int reportWidth(int months) {
  int width = 35 + 11 * (months - 1) + (months > 1 ? 12 : 0);
  return std::max(width, 76);
}

}  // namespace mx::productivity
