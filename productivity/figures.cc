/*
 * Adds up month blocks and turns the sums into columns, shares, rates and ages. The sums stay in
 * whole hundredths and cents, and the divisions come last, on summed figures, so a total's
 * percentage is not a sum of rounded percentages.
 */
#include "productivity/figures.h"

#include <cmath>

namespace mx::productivity {

MonthFigures& MonthFigures::operator+=(const MonthFigures& o) {
  billedHours += o.billedHours;
  billedAmount += o.billedAmount;
  writeUpAmount += o.writeUpAmount;
  writeDownAmount += o.writeDownAmount;
  writeOffAmount += o.writeOffAmount;
  workedBillableHours += o.workedBillableHours;
  workedBillableAmount += o.workedBillableAmount;
  workedNonBillableHours += o.workedNonBillableHours;
  workedNonBillableAmount += o.workedNonBillableAmount;
  return *this;
}

NumberFigures& NumberFigures::operator+=(const NumberFigures& o) {
  for (size_t m = 0; m < months.size(); ++m) months[m] += o.months[m];
  wipHours += o.wipHours;
  wipAmount += o.wipAmount;
  wipAgeSum += o.wipAgeSum;
  return *this;
}

std::vector<MonthFigures> columnFigures(const NumberFigures& figures, const MonthRange& months) {
  std::vector<MonthFigures> columns;
  MonthFigures total;
  for (int m = months.first; m <= months.last; ++m) {
    columns.push_back(figures.months[static_cast<size_t>(m)]);
    total += figures.months[static_cast<size_t>(m)];
  }
  // With one month a TOTAL would repeat that month, so months 3 to 5 give five columns but month 3
  // alone gives two.
  if (months.count() > 1) columns.push_back(total);
  MonthFigures ytd;
  for (int m = 0; m <= months.last; ++m) ytd += figures.months[static_cast<size_t>(m)];
  columns.push_back(ytd);
  return columns;
}

double percentTenths(double part, double whole) {
  // A negative whole of at least one hundredth still divides; 1 of 3 gives 333, which stands for
  // 33.3%.
  if (std::fabs(whole) < 1) return 0;
  // Multiplied first: a share of exactly half a tenth stays exact and rounds up.
  return std::floor(part * 1000 / whole + 0.5);
}

double ratePerHour(double amount, double hours) {
  if (hours < 1) return 0;
  // 30000 cents over 150 hundredths of an hour give 20000 cents an hour.
  return amount * 100 / hours;  // multiplied first, so that an exact half stays exact
}

double averageAge(double ageSum, double amount) {
  if (amount <= 1) return 0;
  return ageSum / amount;
}

}  // namespace mx::productivity
