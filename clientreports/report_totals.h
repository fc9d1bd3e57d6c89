// The report accumulators of MXCLPROD: three levels of the same amounts and an entry count. Level
// 1 is the client (or client group) being printed, level 2 the client number group (subtotals by
// client), level 3 the timekeeper pass. Every scanned amount goes to all three levels at once.
// Amounts are hundredths: cents, and hours in hundredths of an hour.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mx::clientreports {

enum class Amount {
  kBilledHours,
  kFees,  // statements that are not progress statements
  kExpenses,
  kAdvances,
  kFinanceCharge,
  kFeeWriteOff,
  kExpenseWriteOff,
  kAdvanceWriteOff,
  kTotalWriteOff,
  kNonBillableHours,
  kNonBillableFees,
  kNonBillableExpenses,
  kNonBillableAdvances,
  kFeeTax,
  kExpenseTax,
  kAdvanceTax,
  kFeeWriteUp,
  kFeeWriteDown,
  kExpenseWriteUp,
  kExpenseWriteDown,
  kAdvanceWriteUp,
  kAdvanceWriteDown,
  kPayments,
  kProgress,
  kBalanceForward,
};
inline constexpr std::size_t kAmountCount = 25;

// One level: the amounts and the records scanned into them.
struct LevelTotals {
  std::array<double, kAmountCount> amounts{};
  int64_t entryCount = 0;

  double operator[](Amount a) const { return amounts[static_cast<std::size_t>(a)]; }
  double& operator[](Amount a) { return amounts[static_cast<std::size_t>(a)]; }
  void Clear() { *this = LevelTotals{}; }

  double writeUps() const {
    return (*this)[Amount::kFeeWriteUp] + (*this)[Amount::kExpenseWriteUp] +
           (*this)[Amount::kAdvanceWriteUp];
  }
  double writeDowns() const {
    return (*this)[Amount::kFeeWriteDown] + (*this)[Amount::kExpenseWriteDown] +
           (*this)[Amount::kAdvanceWriteDown];
  }
  double taxes() const {
    return (*this)[Amount::kFeeTax] + (*this)[Amount::kExpenseTax] + (*this)[Amount::kAdvanceTax];
  }
  // Balance forward + what was billed (taxes and finance charge included) - write-offs -
  // payments + progress: the balance of the ledger report's subtotals.
  double balance() const;
};

enum class Level { kClient = 1, kGroup = 2, kPass = 3 };

class ReportTotals {
 public:
  void Add(Amount a, double value) {
    for (LevelTotals& l : levels_) l[a] += value;
  }
  // One scanned record (or unposted payment) on every level.
  void CountEntry() { CountEntries(1); }
  void CountEntries(int64_t count) {
    for (LevelTotals& l : levels_) l.entryCount += count;
  }
  LevelTotals& level(Level l) { return levels_[static_cast<std::size_t>(l) - 1]; }
  const LevelTotals& level(Level l) const { return levels_[static_cast<std::size_t>(l) - 1]; }
  void ClearAll() {
    for (LevelTotals& l : levels_) l.Clear();
  }

 private:
  std::array<LevelTotals, 3> levels_;
};

// A value rounded to whole hundredths is not 0 (add 0.5, take the integer part).
bool nonZero(double hundredths);

}  // namespace mx::clientreports
