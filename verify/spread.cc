#include "verify/spread.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "framework/dates.h"

namespace mx::verify {

namespace {

bool oneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// The stored billing code character (a transfer mark is a different character, not tested).
template <class Entry>
char billingCharacter(const Entry& entry, size_t offset) {
  return static_cast<char>(entry.data()[offset]);
}

template <class Entry>
bool withinDates(const Entry& entry, const WriteUpSelection& s) {
  int64_t key = data::entryDateKey(entry);
  if (s.useBeginDate && key < dateKey(s.beginDate)) return false;
  if (s.useEndDate && key > dateKey(s.endDate)) return false;
  return true;
}

bool within(int64_t value, int low, int high) { return value >= low && value <= high; }

// value x numerator / denominator rounded half up. The product is formed first, in extended
// precision, where products of whole amounts up to about 9 x 10^18 are exact: a share of exactly
// half a cent then rounds up, which value x (numerator / denominator) in doubles can miss.
double roundedShare(double value, double numerator, double denominator) {
  long double share = static_cast<long double>(value) * numerator / denominator;
  return static_cast<double>(std::floor(share + 0.5L));
}

}  // namespace

double standardValue(const SpreadEntry& entry) {
  return std::floor(entry.hours * entry.rate + 0.5);
}

SelectionTotals totalsOf(const std::vector<SpreadEntry>& entries, EntryKind kind) {
  SelectionTotals t;
  for (const SpreadEntry& e : entries) {
    ++t.count;
    t.total += e.amount;
    if (kind == EntryKind::kFees) {
      t.hours += e.hours;
      t.standardValue += standardValue(e);
    }
  }
  return t;
}

std::vector<double> spreadNewTotal(const std::vector<SpreadEntry>& entries, EntryKind kind,
                                   double newTotal) {
  std::vector<double> amounts(entries.size());
  if (entries.empty()) return amounts;
  const SelectionTotals t = totalsOf(entries, kind);
  const bool nothingToWeigh = t.total == 0 && t.standardValue == 0;
  // The factor as numerator / denominator: 1 / n, N / S or N / T.
  double numerator = newTotal;
  double denominator;
  if (nothingToWeigh) {
    numerator = 1;
    denominator = static_cast<double>(t.count);
  } else if (std::fabs(t.total) < 0.001) {
    denominator = t.standardValue;
  } else {
    denominator = t.total;
  }

  double sum = 0;
  std::optional<size_t> holder;
  for (size_t i = 0; i < entries.size(); ++i) {
    const SpreadEntry& e = entries[i];
    double base = e.amount;
    double num = numerator, den = denominator;
    if (nothingToWeigh) {
      // Each entry gets its share of the hours; without hours an equal share.
      base = newTotal;
      if (t.hours != 0) {
        num = e.hours;
        den = t.hours;
      }
    } else if (t.total == 0 && base == 0 && kind == EntryKind::kFees) {
      base = standardValue(e);
    }
    if (!holder || base > 0) holder = i;
    amounts[i] = roundedShare(base, num, den);
    sum += amounts[i];
  }

  if (!holder || sum == newTotal) return amounts;
  double held = amounts[*holder] + (newTotal - sum);
  if (held >= 0) {
    amounts[*holder] = held;
    return amounts;
  }
  // The holder cannot give that much: what it lacks comes from the entries before it.
  amounts[*holder] = 0;
  double owed = -held;
  for (size_t j = entries.size(); j-- > 0 && owed > 0;) {
    if (j == *holder || amounts[j] <= 0) continue;
    double taken = std::min(amounts[j], owed);
    amounts[j] -= taken;
    owed -= taken;
  }
  return amounts;
}

bool selectEntry(const data::FeeEntry& entry, const WriteUpSelection& s) {
  if (oneOf(entry.entryType(), "123469")) return false;
  if (oneOf(billingCharacter(entry, 17), "12")) return false;
  if (entry.amount() < 0) return false;
  char hold = entry.holdStatus();
  if (hold == 'D' || (hold == 'H' && !s.adjustHeld)) return false;
  if (!withinDates(entry, s)) return false;
  if (!within(entry.transactionCode(), s.beginCode, s.endCode)) return false;
  return within(entry.timekeeperNumber(), s.beginTimekeeper, s.endTimekeeper) &&
         within(entry.categoryNumber(), s.beginCategory, s.endCategory);
}

bool selectEntry(const data::CostEntry& entry, const WriteUpSelection& s) {
  if (oneOf(entry.entryType(), "123469")) return false;
  if (oneOf(billingCharacter(entry, 14), "12")) return false;
  if (entry.amount() < 0) return false;
  char hold = entry.holdStatus();
  if (hold == 'D' || (hold == 'H' && !s.adjustHeld)) return false;
  if (!withinDates(entry, s)) return false;
  if (!within(entry.transactionCode(), s.beginCode, s.endCode)) return false;
  return s.costKind == 'B' || entry.costKind() == s.costKind;
}

bool flatFeeSelects(const data::FeeEntry& entry) {
  if (oneOf(entry.entryType(), "46")) return false;
  if (oneOf(billingCharacter(entry, 17), "12")) return false;
  if (entry.amount() < 0) return false;
  return !oneOf(entry.holdStatus(), "HD");
}

double percentageNewTotal(double total, double percent) {
  double change = roundedShare(total, std::fabs(percent), 100);
  return percent < 0 ? total - change : total + change;
}

}  // namespace mx::verify
