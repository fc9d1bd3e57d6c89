/*
 * Turns record 1 of the period log into a Period and, after a report is printed, updates the log's
 * flag and date records. A caller gets a Period from the log, or from today's date when there is
 * no log, and can pass it on to be turned into a fiscal-year block index. Printing touches record
 * 1 only on request, but record 2 on each call.
 */
#include "datafiles/period_log.h"

#include <sys/stat.h>

#include <cerrno>

#include "datafiles/productivity_history.h"
#include "framework/failure.h"

namespace mx::data {

Period readPeriod(const RecordFile& log) {
  PeriodRecord record = log.read<PeriodRecord>(1);
  Period period;
  period.statementsPending = record.statementsPending();
  // While statements are pending the month characters are the letters "MM", so they are not parsed
  // and the month stays 0.
  period.month = period.statementsPending ? 0 : record.periodMonth();
  period.year = record.periodYear();
  return period;
}

std::optional<Period> readPeriodLog(const std::string& path) {
  struct stat st;
  // Only a file that does not exist counts as no log; after any other stat failure the open below
  // is still tried.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
  RecordFile log(path, PeriodRecord::kRecordSize, Access::kReadOnly);
  if (log.recordCount() < 1) return std::nullopt;
  return readPeriod(log);
}

Period periodOfDate(std::string_view mmddyy) {
  Period period;
  period.month = static_cast<int>(parseLeadingDigits(mmddyy.substr(0, 2)));
  // "071599" gives month 7 and year 99; a text shorter than six characters gives year 0.
  period.year = mmddyy.size() >= 6 ? static_cast<int>(parseLeadingDigits(mmddyy.substr(4, 2))) : 0;
  return period;
}

int periodMonthIndex(const Period& period, int fiscalYearStartMonth, const std::string& logPath) {
  // A pending period has month 0 and would be reported as damaged here, so callers must test
  // statementsPending first.
  if (period.month < 1 || period.month > 12) {
    throw corruptData(logPath,
                      "record 1: period month " + std::to_string(period.month) + " is not a month");
  }
  return monthBlock(period.month, fiscalYearStartMonth);
}

void markReportPrinted(RecordFile& log, ProductivityReportKind kind, std::string_view date,
                       bool blankFlag) {
  bool byTimekeeper = kind == ProductivityReportKind::kByTimekeeper;
  if (blankFlag) {
    PeriodRecord first = log.read<PeriodRecord>(1);
    if (byTimekeeper) {
      first.setTimekeeperReportFlag(' ');
    } else {
      first.setCategoryReportFlag(' ');
    }
    log.rewrite(1, first);
  }
  // A record 2 cut short keeps what it holds; a missing one is written as blanks and the date.
  ReportDatesRecord second = log.readHeld(2, ReportDatesRecord::blank());
  if (byTimekeeper) {
    second.setTimekeeperReportDate(date);
  } else {
    second.setCategoryReportDate(date);
  }
  log.rewrite(2, second);
}

}  // namespace mx::data
