/*
 * Gathers additions per pair of month and number in memory and adds them into the work records in
 * sorted batches. `slot_` gives a pair's place in `pairs_`, so at() needs no search, and Flush()
 * resets both together. The caller must call Flush() once more after the last at(), or the pairs
 * still held never reach the file.
 */
#include "productivity/work_file.h"

#include <algorithm>

#include "datafiles/coding.h"

namespace mx::productivity {

NumberFigures workFigures(const data::ProductivityWork& work) {
  NumberFigures f = monthFigures(work);
  f.wipHours = data::roundHundredths(work.wipHours());
  f.wipAmount = data::roundHundredths(work.wipAmount());
  f.wipAgeSum = data::roundHundredths(work.wipAgeSum());
  return f;
}

PendingAdditions::PendingAdditions(data::RecordFile& work, int maxNumber)
    : work_(work), slot_(static_cast<size_t>(std::max(maxNumber, 0) + 1) * 12, int16_t{-1}) {
  pairs_.reserve(kCapacity);
}

// `month` runs from 0 to 11, since 12 would land on month 0 of the next number; a number beyond
// the table makes slot_.at() throw. The reference holds only until the next Flush(), which a later
// at() may trigger.
PendingAddition& PendingAdditions::at(int month, int number) {
  size_t key = static_cast<size_t>(number) * 12 + static_cast<size_t>(month);
  int16_t index = slot_.at(key);
  if (index >= 0) return pairs_[static_cast<size_t>(index)];
  if (pairs_.size() == kCapacity) Flush();
  slot_[key] = static_cast<int16_t>(pairs_.size());
  PendingAddition& pair = pairs_.emplace_back();
  pair.month = month;
  pair.number = number;
  return pair;
}

void PendingAdditions::Flush() {
  if (pairs_.empty()) return;
  ++flushes_;
  // One read and one write per number, however many of its months are pending.
  std::sort(pairs_.begin(), pairs_.end(), [](const PendingAddition& a, const PendingAddition& b) {
    return a.number != b.number ? a.number < b.number : a.month < b.month;
  });
  using data::MonthField;
  using data::roundHundredths;
  size_t i = 0;
  while (i < pairs_.size()) {
    int number = pairs_[i].number;
    data::ProductivityWork record = work_.read<data::ProductivityWork>(number);
    auto add = [&record](int m, MonthField field, double value) {
      record.setFigure(m, field, roundHundredths(record.raw(m, field) + value));
    };
    for (; i < pairs_.size() && pairs_[i].number == number; ++i) {
      const PendingAddition& p = pairs_[i];
      int m = p.month;
      add(m, MonthField::kWorkedBillableHours, p.workedBillableHours);
      add(m, MonthField::kWorkedBillableAmount, p.workedBillableAmount);
      add(m, MonthField::kWorkedNonBillableHours, p.workedNonBillableHours);
      add(m, MonthField::kWorkedNonBillableAmount, p.workedNonBillableAmount);
      record.setWipHours(roundHundredths(record.wipHours() + p.wipHours));
      record.setWipAmount(roundHundredths(record.wipAmount() + p.wipAmount));
      record.setWipAgeSum(roundHundredths(record.wipAgeSum() + p.wipAgeSum));
      // The index is stale once the pairs are sorted and cleared; without this reset the next at()
      // for the pair would return another pair's entry.
      slot_[static_cast<size_t>(p.number) * 12 + static_cast<size_t>(m)] = -1;
    }
    work_.write(number, record);
  }
  pairs_.clear();
}

}  // namespace mx::productivity
