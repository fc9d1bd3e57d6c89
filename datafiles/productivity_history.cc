#include "datafiles/productivity_history.h"

#include <string>

#include "framework/failure.h"

namespace mx::data {

bool isSingleField(MonthField field) {
  for (const Field& f : kMonthBlockFields) {
    if (f.offset == static_cast<size_t>(field)) return f.encoding == Encoding::kSingle;
  }
  return false;
}

template <size_t Size>
size_t MonthBlocks<Size>::fieldOffset(int month, MonthField field) {
  if (month < 0 || month > 11) {
    throw Failure(kBadRecordNumber, "productivity history", "month block " + std::to_string(month));
  }
  return static_cast<size_t>(month) * kMonthBlockSize + static_cast<size_t>(field);
}

template class MonthBlocks<720>;
template class MonthBlocks<744>;

ProductivityWork ProductivityWork::fromHistory(const MonthlyHistory& history) {
  ProductivityWork work = blank();
  work.setBytesAt(0, history.data(), MonthlyHistory::kRecordSize);
  work.clearChanges();
  return work;
}

MonthlyHistory readHistory(const RecordFile& history, int64_t number) {
  return history.read<MonthlyHistory>(number);
}

int monthBlock(int calendarMonth, int fiscalYearStartMonth) {
  if (calendarMonth < 1 || calendarMonth > 12) {
    throw Failure(kBadRecordNumber, "month",
                  "month " + std::to_string(calendarMonth) + " is not a calendar month");
  }
  int m = calendarMonth - fiscalYearStartMonth;
  if (m < 0) m += 12;
  return m;
}

bool addWriteOff(RecordFile& history, int64_t number, int month, double cents) {
  if (number < 1) return false;
  MonthlyHistory record = history.read<MonthlyHistory>(number);
  record.setFigure(month, MonthField::kWriteOffAmount,
                   record.raw(month, MonthField::kWriteOffAmount) + cents);
  history.rewrite(number, record);
  return true;
}

int64_t codeYearToDateRecord(int64_t timekeeper, int64_t code, int64_t maxCode) {
  return (timekeeper - 1) * maxCode + code;
}

CodeYearToDate readCodeYearToDate(const RecordFile& file, int64_t timekeeper, int64_t code,
                                  int64_t maxCode) {
  return file.read<CodeYearToDate>(codeYearToDateRecord(timekeeper, code, maxCode));
}

}  // namespace mx::data
