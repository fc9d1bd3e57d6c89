// MXPROD's work file qvprodNN.tmp (data::ProductivityWork records, record n = number n): a copy
// of each history record in the report's range with the worked time of the fee entries still in
// process added, and the work in process itself. The additions of the fee scan are gathered in a
// table of at most 200 (month, number) pairs, which is added into the work records whenever it
// fills and at the end of the scan, so that the work file is touched in batches.
#pragma once

#include <cstdint>
#include <vector>

#include "datafiles/productivity_history.h"
#include "datafiles/record_file.h"
#include "productivity/figures.h"

namespace mx::productivity {

// The figures of a history or work record, each taken to the nearest hundredth.
template <size_t Size>
NumberFigures monthFigures(const data::MonthBlocks<Size>& record) {
  using F = data::MonthField;
  NumberFigures f;
  for (int m = 0; m < 12; ++m) {
    MonthFigures& b = f.months[static_cast<size_t>(m)];
    b.billedHours = record.figure(m, F::kBilledHours);
    b.billedAmount = record.figure(m, F::kBilledAmount);
    b.writeUpAmount = record.figure(m, F::kWriteUpAmount);
    b.writeDownAmount = record.figure(m, F::kWriteDownAmount);
    b.writeOffAmount = record.figure(m, F::kWriteOffAmount);
    b.workedBillableHours = record.figure(m, F::kWorkedBillableHours);
    b.workedBillableAmount = record.figure(m, F::kWorkedBillableAmount);
    b.workedNonBillableHours = record.figure(m, F::kWorkedNonBillableHours);
    b.workedNonBillableAmount = record.figure(m, F::kWorkedNonBillableAmount);
  }
  return f;
}
NumberFigures workFigures(const data::ProductivityWork& work);

// What the fee entries in process add to one (month index, number) pair.
struct PendingAddition {
  int month = 0;
  int number = 0;
  double workedBillableHours = 0;
  double workedBillableAmount = 0;
  double workedNonBillableHours = 0;
  double workedNonBillableAmount = 0;
  double wipHours = 0;
  double wipAmount = 0;
  double wipAgeSum = 0;
};

// The table of pairs in front of the work file, for numbers 1 to `maxNumber`.
class PendingAdditions {
 public:
  static constexpr size_t kCapacity = 200;

  PendingAdditions(data::RecordFile& work, int maxNumber);

  // The pair's entry; a new pair when the table is full first adds the table into the work file.
  PendingAddition& at(int month, int number);
  // Adds every pair into the work record of its number, each sum taken to whole hundredths, and
  // empties the table.
  void Flush();

  size_t size() const { return pairs_.size(); }
  int64_t flushes() const { return flushes_; }

 private:
  data::RecordFile& work_;
  std::vector<PendingAddition> pairs_;
  std::vector<int16_t> slot_;  // number x 12 + month -> index in pairs_, -1 when none
  int64_t flushes_ = 0;
};

}  // namespace mx::productivity
