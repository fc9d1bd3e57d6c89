/*
 * Locates, checks and updates productivity figures by record number, fiscal-year block and field
 * offset. Calendar months pass through monthBlock first, because the record accessors take a block
 * index of 0 to 11. The read functions check a record's figures before handing it out, while
 * addWriteOff reads, changes and rewrites its record without that check.
 */
#include "datafiles/productivity_history.h"

#include <span>
#include <string>
#include <vector>

#include "framework/failure.h"

namespace mx::data {

// A MonthField's value is its offset within the block, so the offset alone finds the table row
// that gives the encoding.
bool isSingleField(MonthField field) {
  for (const Field& f : kMonthBlockFields) {
    if (f.offset == static_cast<size_t>(field)) return f.encoding == Encoding::kSingle;
  }
  return false;
}

template <size_t Size>
size_t MonthBlocks<Size>::fieldOffset(int month, MonthField field) {
  // Without this check a bad month would address bytes outside the twelve blocks. Block 2 with
  // kWriteOffAmount gives 2 * 60 + 28 = 148.
  if (month < 0 || month > 11) {
    throw Failure(kBadRecordNumber, "productivity history", "month block " + std::to_string(month));
  }
  return static_cast<size_t>(month) * kMonthBlockSize + static_cast<size_t>(field);
}

// The template member is defined in this source file, so each record size in use needs an
// instantiation here; a new size would otherwise fail to link.
template class MonthBlocks<720>;
template class MonthBlocks<744>;

ProductivityWork ProductivityWork::fromHistory(const MonthlyHistory& history) {
  ProductivityWork work = blank();
  // Only the first 720 bytes are overwritten, so the three in-process figures after them keep the
  // zeros from blank().
  work.setBytesAt(0, history.data(), MonthlyHistory::kRecordSize);
  work.clearChanges();
  return work;
}

namespace {

// The 108 figures of a history record: nine in each of the twelve month blocks.
std::span<const FigureField> monthFigureFields() {
  static const char* const kNames[] = {
      "BilledHours",          "BilledAmount",           "WriteUpAmount",
      "WriteDownAmount",      "WriteOffAmount",         "WorkedBillableHours",
      "WorkedBillableAmount", "WorkedNonBillableHours", "WorkedNonBillableAmount"};
  // Must stay in the same order as kNames, or a damaged figure is reported under another field's
  // name.
  static const MonthField kFields[] = {MonthField::kBilledHours,
                                       MonthField::kBilledAmount,
                                       MonthField::kWriteUpAmount,
                                       MonthField::kWriteDownAmount,
                                       MonthField::kWriteOffAmount,
                                       MonthField::kWorkedBillableHours,
                                       MonthField::kWorkedBillableAmount,
                                       MonthField::kWorkedNonBillableHours,
                                       MonthField::kWorkedNonBillableAmount};
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int m = 0; m < 12; ++m)
      for (const char* name : kNames)
        n.push_back(std::string(name) + " of month block " + std::to_string(m));
    return n;
  }();
  // The entries point into the strings of names, which is therefore static, built first and never
  // changed afterwards. For m = 2 and i = 4, name 22 is paired with offset 148.
  static const std::vector<FigureField> fields = [] {
    std::vector<FigureField> f;
    for (int m = 0; m < 12; ++m)
      for (size_t i = 0; i < 9; ++i)
        f.push_back({names[static_cast<size_t>(m) * 9 + i].c_str(),
                     static_cast<size_t>(m) * kMonthBlockSize + static_cast<size_t>(kFields[i]),
                     isSingleField(kFields[i])});
    return f;
  }();
  return fields;
}

constexpr FigureField kCodeYearToDateFigures[] = {{"BilledYtdHours", 0, false},
                                                  {"BilledYtdAmount", 8, false}};

}  // namespace

MonthlyHistory readHistory(const RecordFile& history, int64_t number) {
  MonthlyHistory record = history.read<MonthlyHistory>(number);
  checkFigures(record.data(), monthFigureFields(), history.path(), number);
  return record;
}

int monthBlock(int calendarMonth, int fiscalYearStartMonth) {
  if (calendarMonth < 1 || calendarMonth > 12) {
    throw Failure(kBadRecordNumber, "month",
                  "month " + std::to_string(calendarMonth) + " is not a calendar month");
  }
  // With a fiscal year starting in April (4), April gives 0 and March gives 3 - 4 = -1, hence 11.
  // The result stays within 0 to 11 only for a start month of 1 to 12.
  int m = calendarMonth - fiscalYearStartMonth;
  if (m < 0) m += 12;
  return m;
}

bool addWriteOff(RecordFile& history, int64_t number, int month, double cents) {
  if (number < 1) return false;
  MonthlyHistory record = history.read<MonthlyHistory>(number);
  // Adds to the raw stored value, not the rounded figure(), so that rounding does not alter what
  // is already stored.
  record.setFigure(month, MonthField::kWriteOffAmount,
                   record.raw(month, MonthField::kWriteOffAmount) + cents);
  history.rewrite(number, record);
  return true;
}

int64_t codeYearToDateRecord(int64_t timekeeper, int64_t code, int64_t maxCode) {
  // With maxCode 50, timekeeper 3 and code 5 give 2 * 50 + 5 = 105. Codes must lie in 1 to
  // maxCode: code 51 would land on record 151, which is timekeeper 4's code 1.
  return (timekeeper - 1) * maxCode + code;
}

CodeYearToDate readCodeYearToDate(const RecordFile& file, int64_t timekeeper, int64_t code,
                                  int64_t maxCode) {
  int64_t n = codeYearToDateRecord(timekeeper, code, maxCode);
  CodeYearToDate record = file.read<CodeYearToDate>(n);
  checkFigures(record.data(), kCodeYearToDateFigures, file.path(), n);
  return record;
}

}  // namespace mx::data
