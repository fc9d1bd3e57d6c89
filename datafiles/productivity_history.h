// Productivity history: per timekeeper and per category the twelve month blocks of the current
// fiscal year (qvemplpr.dta, qvcatpr.dta), the year-to-date billed figures per timekeeper and
// transaction code or category (qvtprod.dta, qvcprod.dta), and MXPROD's per-terminal work copy
// (qvprodTT.tmp). Hours are hundredths of an hour, amounts cents.
//
// MonthlyHistory, 720 bytes: block m (0-11, the m-th month of the fiscal year) at 60 * m, its
// fields in kMonthBlockFields. CodeYearToDate, 16 bytes (its kFields): timekeeper t, code c is
// record (t - 1) * MaxTransactionCode + c (qvtprod) or (t - 1) * MaxCategoryNumber + c.
// ProductivityWork, 744 bytes: 0 the MonthlyHistory; 720 double WipHours; 728 double WipAmount;
// 736 double WipAgeSum.
#pragma once

#include <cstdint>

#include "datafiles/record_file.h"

namespace mx::data {

inline constexpr int kMonthBlockSize = 60;

// The field offsets within a month block.
// The fields of a month block (offsets within the block); hours are singles, amounts doubles.
inline constexpr Field kMonthBlockFields[] = {
    {"BilledHours", 0, 4, Encoding::kSingle},
    {"BilledAmount", 4, 8, Encoding::kDouble},
    {"WriteUpAmount", 12, 8, Encoding::kDouble},
    {"WriteDownAmount", 20, 8, Encoding::kDouble},
    {"WriteOffAmount", 28, 8, Encoding::kDouble},
    {"WorkedBillableHours", 36, 4, Encoding::kSingle},
    {"WorkedBillableAmount", 40, 8, Encoding::kDouble},
    {"WorkedNonBillableHours", 48, 4, Encoding::kSingle},
    {"WorkedNonBillableAmount", 52, 8, Encoding::kDouble},
};
inline constexpr int kMonthBlocks = 12;

// The month block fields by name (the value is the field's offset within the block).
enum class MonthField : size_t {
  kBilledHours = fieldIn(kMonthBlockFields, "BilledHours").offset,
  kBilledAmount = fieldIn(kMonthBlockFields, "BilledAmount").offset,
  kWriteUpAmount = fieldIn(kMonthBlockFields, "WriteUpAmount").offset,
  kWriteDownAmount = fieldIn(kMonthBlockFields, "WriteDownAmount").offset,
  kWriteOffAmount = fieldIn(kMonthBlockFields, "WriteOffAmount").offset,
  kWorkedBillableHours = fieldIn(kMonthBlockFields, "WorkedBillableHours").offset,
  kWorkedBillableAmount = fieldIn(kMonthBlockFields, "WorkedBillableAmount").offset,
  kWorkedNonBillableHours = fieldIn(kMonthBlockFields, "WorkedNonBillableHours").offset,
  kWorkedNonBillableAmount = fieldIn(kMonthBlockFields, "WorkedNonBillableAmount").offset,
};
// Hours are singles, amounts doubles.
bool isSingleField(MonthField field);

// Month blocks of one history record, shared by the history and the work copy.
template <size_t Size>
class MonthBlocks : public FixedRecord<Size> {
 public:
  using FixedRecord<Size>::FixedRecord;
  // The figure as stored, and taken to the nearest whole hundredth as readers use it.
  double raw(int month, MonthField field) const {
    size_t offset = fieldOffset(month, field);
    return isSingleField(field) ? this->singleAt(offset) : this->doubleAt(offset);
  }
  double figure(int month, MonthField field) const { return roundHundredths(raw(month, field)); }
  void setFigure(int month, MonthField field, double value) {
    size_t offset = fieldOffset(month, field);
    if (isSingleField(field)) {
      this->setSingleAt(offset, value);
    } else {
      this->setDoubleAt(offset, value);
    }
  }
  // The standard value of billed work: BilledAmount - WriteUpAmount + WriteDownAmount.
  double billedStandardValue(int month) const {
    return figure(month, MonthField::kBilledAmount) - figure(month, MonthField::kWriteUpAmount) +
           figure(month, MonthField::kWriteDownAmount);
  }

 private:
  static size_t fieldOffset(int month, MonthField field);
};

class MonthlyHistory : public MonthBlocks<720> {
 public:
  using MonthBlocks::MonthBlocks;
  static MonthlyHistory blank() { return MonthlyHistory(0); }  // every figure 0
};

class ProductivityWork : public MonthBlocks<744> {
 public:
  using MonthBlocks::MonthBlocks;
  static ProductivityWork blank() { return ProductivityWork(0); }
  // A work record that starts as a copy of the history with the in-process figures 0.
  static ProductivityWork fromHistory(const MonthlyHistory& history);
  double wipHours() const { return mbfDouble(720); }
  void setWipHours(double v) { setMbfDouble(720, v); }
  double wipAmount() const { return mbfDouble(728); }
  void setWipAmount(double v) { setMbfDouble(728, v); }
  double wipAgeSum() const { return mbfDouble(736); }
  void setWipAgeSum(double v) { setMbfDouble(736, v); }
};

class CodeYearToDate : public FixedRecord<16> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"BilledYtdHours", 0, 8, Encoding::kDouble},
      {"BilledYtdAmount", 8, 8, Encoding::kDouble},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  double billedYtdHours() const { return mbfDouble(field("BilledYtdHours")); }
  void setBilledYtdHours(double v) { setMbfDouble(field("BilledYtdHours"), v); }
  double billedYtdAmount() const { return mbfDouble(field("BilledYtdAmount")); }
  void setBilledYtdAmount(double v) { setMbfDouble(field("BilledYtdAmount"), v); }
};

// The history of timekeeper or category `number` (record `number` of the file). A figure out of
// range (coding.h) is damaged data naming the file, the record and the field.
MonthlyHistory readHistory(const RecordFile& history, int64_t number);

// The fiscal-year block index of a calendar month: month - FiscalYearStartMonth, plus 12 when
// negative. A month outside 1..12 fails (kBadRecordNumber): it can only come from damaged data.
int monthBlock(int calendarMonth, int fiscalYearStartMonth);

// Adds `cents` to WriteOffAmount of block `month` of record `number` and writes back those 8
// bytes only. A number below 1 (a client without a category) has no record: nothing is written
// and false returned.
bool addWriteOff(RecordFile& history, int64_t number, int month, double cents);

// The record number of timekeeper t and code (or category) c; `maxCode` is MaxTransactionCode
// for qvtprod.dta, MaxCategoryNumber for qvcprod.dta.
int64_t codeYearToDateRecord(int64_t timekeeper, int64_t code, int64_t maxCode);
// Its figures are checked as readHistory checks them.
CodeYearToDate readCodeYearToDate(const RecordFile& file, int64_t timekeeper, int64_t code,
                                  int64_t maxCode);

}  // namespace mx::data
