// The figures of one productivity block (a timekeeper, a category, or the grand totals) and the
// arithmetic of its rows: column sums over the chosen months and the year to date, shares,
// percentages and rates. All figures are whole hundredths (hours) or cents (amounts); a zero
// divisor gives 0, never a failure.
#pragma once

#include <array>
#include <vector>

namespace mx::productivity {

// One month of a history record, each figure taken to the nearest hundredth.
struct MonthFigures {
  double billedHours = 0;
  double billedAmount = 0;
  double writeUpAmount = 0;
  double writeDownAmount = 0;
  double writeOffAmount = 0;
  double workedBillableHours = 0;
  double workedBillableAmount = 0;
  double workedNonBillableHours = 0;
  double workedNonBillableAmount = 0;

  MonthFigures& operator+=(const MonthFigures& other);
  double workedHours() const { return workedBillableHours + workedNonBillableHours; }
  double workedAmount() const { return workedBillableAmount + workedNonBillableAmount; }
  // The standard value of the billed work: billed - write-up + write-down.
  double standardValue() const { return billedAmount - writeUpAmount + writeDownAmount; }
};

// A number's year: twelve month blocks and the work in process.
struct NumberFigures {
  std::array<MonthFigures, 12> months{};
  double wipHours = 0;
  double wipAmount = 0;
  double wipAgeSum = 0;

  NumberFigures& operator+=(const NumberFigures& other);
};

// The chosen reporting months as fiscal month indexes `first` to `last`.
struct MonthRange {
  int first = 0;
  int last = 0;
  int count() const { return last - first + 1; }
};

// The columns of a block: each chosen month, then TOTAL (more than one month), then YTD TOTAL
// (months 0 to the last chosen one).
std::vector<MonthFigures> columnFigures(const NumberFigures& figures, const MonthRange& months);

// Integer part of (part / whole x 1000 + 0.5): a percentage in tenths; 0 when the whole is below
// one hundredth in absolute value.
double percentTenths(double part, double whole);

// Amount per hour in cents (amount / hours x 100); 0 when the hours are below one hundredth.
double ratePerHour(double amount, double hours);

// Average age of the work in process in days; 0 unless the amount is above one cent.
double averageAge(double ageSum, double amount);

}  // namespace mx::productivity
