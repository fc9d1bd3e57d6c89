/*
 * Works out a level's ledger balance and tests whether an amount rounds to zero.
 */
#include "clientreports/report_totals.h"

#include <cmath>

namespace mx::clientreports {

double LevelTotals::balance() const {
  const LevelTotals& t = *this;
  return t[Amount::kBalanceForward] + t[Amount::kFees] + t[Amount::kExpenses] +
         t[Amount::kAdvances] + taxes() + t[Amount::kFinanceCharge] - t[Amount::kTotalWriteOff] -
         t[Amount::kPayments] + t[Amount::kProgress];
}

// 0.5 rounds to 1 and counts, -0.5 rounds to 0.
bool nonZero(double hundredths) { return std::floor(hundredths + 0.5) != 0; }

}  // namespace mx::clientreports
