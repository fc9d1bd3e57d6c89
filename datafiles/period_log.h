// Period log qvlog.dta: the billing period that month-end processing has reached, whether
// statements await updating, the month-end productivity report flags and the dates of the last
// full reports. 70-byte records; only records 1 (PeriodRecord) and 2 (ReportDatesRecord) are
// used. The layouts are the field tables below; all other bytes are kept as read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "datafiles/record_file.h"

namespace mx::data {

class PeriodRecord : public FixedRecord<70> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"Period", 0, 5, Encoding::kText},  // "MM/YY", or "MM" first while statements await updating
      {"CategoryReportFlag", 56, 1, Encoding::kCharacter},    // blank once printed
      {"TimekeeperReportFlag", 57, 1, Encoding::kCharacter},  // blank once printed
  };
  // The parts of Period, "MM/YY".
  static constexpr Field kPeriodParts[] = {
      {"PeriodMonth", 0, 2, Encoding::kDigits},
      {"Separator", 2, 1, Encoding::kCharacter},
      {"PeriodYear", 3, 2, Encoding::kDigits},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static consteval Field part(std::string_view name) { return fieldIn(kPeriodParts, name); }
  static PeriodRecord blank() { return PeriodRecord(' '); }
  std::string periodMonthText() const { return textAt(part("PeriodMonth")); }
  int periodMonth() const { return static_cast<int>(digits(part("PeriodMonth"))); }
  int periodYear() const { return static_cast<int>(digits(part("PeriodYear"))); }
  void setPeriod(int month, int year) {
    setDigits(part("PeriodMonth"), month);
    setCharacter(part("Separator"), '/');
    setDigits(part("PeriodYear"), year);
  }
  void setStatementsPending() { setText(part("PeriodMonth"), "MM"); }
  bool statementsPending() const { return periodMonthText() == "MM"; }
  char categoryReportFlag() const { return character(field("CategoryReportFlag")); }
  void setCategoryReportFlag(char c) { setCharacter(field("CategoryReportFlag"), c); }
  char timekeeperReportFlag() const { return character(field("TimekeeperReportFlag")); }
  void setTimekeeperReportFlag(char c) { setCharacter(field("TimekeeperReportFlag"), c); }
};

class ReportDatesRecord : public FixedRecord<70> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"TimekeeperReportDate", 0, 8, Encoding::kText},  // MM/DD/YY
      {"CategoryReportDate", 16, 8, Encoding::kText},   // MM/DD/YY
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static ReportDatesRecord blank() { return ReportDatesRecord(' '); }
  std::string timekeeperReportDate() const { return textAt(field("TimekeeperReportDate")); }
  void setTimekeeperReportDate(std::string_view v) { setText(field("TimekeeperReportDate"), v); }
  std::string categoryReportDate() const { return textAt(field("CategoryReportDate")); }
  void setCategoryReportDate(std::string_view v) { setText(field("CategoryReportDate"), v); }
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
