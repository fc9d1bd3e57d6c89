// The productivity report by timekeeper or category: for each number of a range, month by month
// over the chosen months of the fiscal year, what was billed (from the history) and what was
// worked (the history plus the fee entries in process, merged in the work file), with the chosen
// months' TOTAL, the YEAR TO DATE, the work in process, and a grand-totals block.
#pragma once

#include <string>

#include "framework/report_output.h"
#include "framework/shell.h"
#include "productivity/fiscal_year.h"
#include "productivity/options.h"

namespace mx::productivity {

// The period of the report: from the period log, or (when the log is missing, empty or holds no
// period) the month and year of TodayDate, with a note saying so.
struct ReportPeriod {
  int month = 1;
  int year = 0;
  std::string note;  // empty when the period came from the log
};
ReportPeriod readReportPeriod(Shell& shell);

struct ProductivityRunResult {
  bool complete = false;  // every block and the grand block printed, no Escape
  int printed = 0;        // blocks printed
};

// Prepares and prints one report to the output opened here; the caller finishes it.
ProductivityRunResult RunProductivityReport(Shell& shell, ReportOutput& output,
                                            const ProductivityOptions& options,
                                            const FiscalYear& fiscalYear);

// The whole function of MenuChoice 1 or 2: dialog, report, period-log mark, "PRINT ANOTHER".
void ProductivityReportFunction(Shell& shell, CountBy countBy);

}  // namespace mx::productivity
