/*
 * Converts between calendar months and positions in the fiscal year, and sizes the report.
 */
#include "productivity/fiscal_year.h"

#include <algorithm>

namespace mx::productivity {

int monthKey(int yy, int mm) { return (yy < 70 ? yy + 100 : yy) * 100 + mm; }

int monthIndex(int month, int startMonth) {
  int m = month - startMonth;
  return m < 0 ? m + 12 : m;
}

// With start month 7, period 03/05 belongs to the year begun in 04; adding 99 modulo 100 also
// turns year 00 into 99.
FiscalYear::FiscalYear(int periodMonth, int periodYear, int startMonth)
    : startMonth_(startMonth),
      startYear_(startMonth > periodMonth ? (periodYear + 99) % 100 : periodYear) {}

int FiscalYear::calendarMonth(int m) const { return (startMonth_ - 1 + m) % 12 + 1; }

int FiscalYear::year(int m) const {
  // A month before the start month lies in the following calendar year.
  return calendarMonth(m) < startMonth_ ? (startYear_ + 1) % 100 : startYear_;
}

int reportWidth(int months) {
  // Four months need 35 + 33 + 12 = 80 columns.
  int width = 35 + 11 * (months - 1) + (months > 1 ? 12 : 0);
  return std::max(width, 76);
}

}  // namespace mx::productivity
