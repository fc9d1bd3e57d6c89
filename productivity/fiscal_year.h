// Months and fiscal years of the productivity reports (their day numbers are the no-leap day
// numbers of framework/dates.h). A month is compared through its month key (YY + 100 when YY <
// 70, else YY) x 100 + MM; the fiscal year being reported starts in FiscalYearStartMonth and holds
// months 0 to 11 (the month blocks of the history files).
#pragma once

#include <string>
#include <string_view>

namespace mx::productivity {

// (YY + 100 when YY < 70, else YY) x 100 + MM: 12/99 gives 9912, 01/05 gives 10501.
int monthKey(int yy, int mm);

// Position of a calendar month within a fiscal year starting in `startMonth`: 0 to 11.
int monthIndex(int month, int startMonth);

// The fiscal year that holds the period month: it starts in `startMonth` of the period's year, or
// of the year before when `startMonth` lies after the period month.
class FiscalYear {
 public:
  FiscalYear(int periodMonth, int periodYear, int startMonth);

  int startMonth() const { return startMonth_; }
  // Calendar month and two-digit year of month index m (0 to 11).
  int calendarMonth(int m) const;
  int year(int m) const;
  int key(int m) const { return monthKey(year(m), calendarMonth(m)); }
  // The fiscal-year window: keys of month 0 and month 11.
  int firstKey() const { return key(0); }
  int lastKey() const { return key(11); }
  bool inWindow(int monthKey) const { return monthKey >= firstKey() && monthKey <= lastKey(); }

 private:
  int startMonth_;
  int startYear_;  // two-digit year of month 0
};

// Width of the report by number or category: 35 + 11 x (months - 1), plus 12 for the TOTAL column
// when more than one month is chosen; at least 76.
int reportWidth(int months);

}  // namespace mx::productivity
