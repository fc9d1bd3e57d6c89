// The option dialog of MXCLPROD: the destination, the width (ledger mode, printer-ready output),
// the report date, the period, the timekeeper role, range and order, the client order and range
// by number or name, a new page per client, the frequency selection, the ledger or summary
// layout, grouping or subtotals by client number group, then "OK? (Y/N):". Back-up returns to the
// question asked before; Escape is taken only by the destination dialog and "OK? (Y/N):".
#pragma once

#include "clientreports/options.h"
#include "framework/report_output.h"
#include "framework/shell.h"

namespace mx::clientreports {

enum class DialogOutcome { kRun, kMenu };

// Asks every question, starting from `options` (the answers of the last report).
DialogOutcome AskClientReportOptions(Shell& shell, ReportOutput& output,
                                     ClientReportOptions& options);

// The screen title: "< " + ClientNoun + " PRODUCTIVITY REPORT >" or
// "< " + ClientNoun + " LEDGER & BILLING SUMMARY REPORTS >".
std::string dialogTitle(const ClientReportOptions& options, const Settings& settings);

}  // namespace mx::clientreports
