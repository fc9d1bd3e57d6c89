// Period log qvlog.dta: the billing period that month-end processing has reached, whether
// statements await updating, the month-end productivity report flags and the dates of the last
// full reports. 70-byte records; only records 1 and 2 are used.
//
// Record 1 (PeriodRecord):
//   OFFSET WIDTH ENCODING  FIELD
//        0     2 digits    period month (01-12), or "MM" while statements await updating
//        2     1 char      separator
//        3     2 digits    period year (two digits)
//       56     1 char      category productivity report flag (blank once printed)
//       57     1 char      timekeeper productivity report flag (blank once printed)
// Record 2 (ReportDatesRecord):
//        0     8 MM/DD/YY  date of the last full productivity report by timekeeper
//       16     8 MM/DD/YY  date of the last full productivity report by category
// All other bytes are kept as read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "datafiles/record_file.h"

namespace mx::data {

class PeriodRecord : public FixedRecord<70> {
 public:
  using FixedRecord::FixedRecord;
  static PeriodRecord blank() { return PeriodRecord(' '); }
  std::string periodMonthText() const { return textAt(0, 2); }
  int periodMonth() const { return static_cast<int>(digits(0, 2)); }
  int periodYear() const { return static_cast<int>(digits(3, 2)); }
  void setPeriod(int month, int year) {  // "MM/YY"
    setDigits(0, 2, month);
    setCharacter(2, '/');
    setDigits(3, 2, year);
  }
  void setStatementsPending() { setText(0, 2, "MM"); }
  bool statementsPending() const { return periodMonthText() == "MM"; }
  char categoryReportFlag() const { return character(56); }
  void setCategoryReportFlag(char c) { setCharacter(56, c); }
  char timekeeperReportFlag() const { return character(57); }
  void setTimekeeperReportFlag(char c) { setCharacter(57, c); }
};

class ReportDatesRecord : public FixedRecord<70> {
 public:
  using FixedRecord::FixedRecord;
  static ReportDatesRecord blank() { return ReportDatesRecord(' '); }
  std::string timekeeperReportDate() const { return textAt(0, 8); }
  void setTimekeeperReportDate(std::string_view v) { setText(0, 8, v); }
  std::string categoryReportDate() const { return textAt(16, 8); }
  void setCategoryReportDate(std::string_view v) { setText(16, 8, v); }
};

struct Period {
  bool statementsPending = false;  // record 1 begins with "MM"
  int month = 0;                   // 1-12 (0 while pending)
  int year = 0;                    // two digits
};

// Record 1 of an open log.
Period readPeriod(const RecordFile& log);
// Opens, reads and closes the log; nullopt when the file is missing or holds no record 1.
std::optional<Period> readPeriodLog(const std::string& path);
// The fallback for a missing or empty log: the month and year of today's MMDDYY date.
Period periodOfDate(std::string_view mmddyy);

// Month index of the period within the fiscal year (0-11). A period month outside 1..12 (and not
// pending) is corrupt data of `logPath`, record 1.
int periodMonthIndex(const Period& period, int fiscalYearStartMonth, const std::string& logPath);

enum class ProductivityReportKind { kByTimekeeper, kByCategory };
// Marks a full month-end report printed: when `blankFlag`, the report's flag in record 1 (57 by
// timekeeper, 56 by category) becomes a blank; `date` (MM/DD/YY) goes into record 2 (offset 0 or
// 16). Only those bytes are written, also in a record 2 cut short by the end of the file; a
// missing record 2 is written as blanks and the date.
void markReportPrinted(RecordFile& log, ProductivityReportKind kind, std::string_view date,
                       bool blankFlag);

}  // namespace mx::data
