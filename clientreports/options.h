// The run options of MXCLPROD's reports, filled by the dialog and taken by the run: the client
// ledger report and the billing summary (ledger mode, MenuChoice 2) and the client productivity
// report (productivity mode, any other choice). The answers of one report are the defaults of the
// next within one program start.
#pragma once

#include <string>
#include <string_view>

#include "framework/dates.h"
#include "framework/prompts.h"
#include "framework/settings.h"

namespace mx::clientreports {

enum class ReportMode { kLedger, kProductivity };

struct ClientReportOptions {
  ReportMode mode = ReportMode::kProductivity;
  char wide = 'Y';         // "PRINT 132 COLUMNS?"; N whenever the question is not asked
  std::string reportDate;  // MM/DD/YY
  char useBeginDate = 'N';
  DateParts beginDate;
  DateParts endDate;
  char role = 'P';  // 'P' primary, 'S' secondary, 'O' originating timekeeper
  int beginTimekeeper = 1;
  int endTimekeeper = 999;
  char timekeeperOrder = 'Y';                   // one pass and one set of pages per timekeeper
  char clientOrder = 'N';                       // 'N' numerical, 'A' alphabetical
  std::string beginName = std::string(8, ' ');  // 8 characters, upper case
  std::string endName = "Z" + std::string(7, ' ');
  double beginClient = 0;  // stored form
  double endClient = 0;
  char newPagePerClient = 'N';
  FrequencySelection frequency;
  char ledgerOrSummary = 'L';  // 'L' ledger report, 'S' billing summary
  char groupByClient = 'N';
  char subtotalByClient = 'N';

  bool ledgerMode() const { return mode == ReportMode::kLedger; }
  bool ledgerReport() const { return ledgerMode() && ledgerOrSummary == 'L'; }
  bool billingSummary() const { return ledgerMode() && ledgerOrSummary == 'S'; }
  bool isWide() const { return wide == 'Y'; }
  bool beginDateUsed() const { return useBeginDate == 'Y'; }
  bool byTimekeeper() const { return timekeeperOrder == 'Y'; }
  bool alphabetical() const { return clientOrder == 'A'; }
  bool grouped() const { return ledgerMode() && groupByClient == 'Y'; }
  bool subtotalled() const { return ledgerMode() && subtotalByClient == 'Y'; }
};

// The answers of the first report of a program start: today's date, the month to today, every
// timekeeper and every client.
ClientReportOptions initialOptions(const Settings& settings, ReportMode mode);

// "PRIMARY ", "SECONDARY " or "ORIGINATING ".
std::string roleWord(char role);
// "MIRVALEX " + ClientNoun + " PRODUCTIVITY REPORT", " LEDGER REPORT" or " BILLING SUMMARY REPORT".
std::string reportTitle(const ClientReportOptions& options, const Settings& settings);
// Ledger report 79 (117 wide), billing summary 79 (130 wide), productivity report 80.
int reportWidth(const ClientReportOptions& options);
// The ending name of the range test: its trailing blanks become "Z" (SMITH -> SMITHZZZ).
std::string paddedEndingName(std::string_view name);

}  // namespace mx::clientreports
