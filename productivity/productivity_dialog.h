// The questions of the productivity report by timekeeper or category: the destination dialog,
// the report date, the reporting months, the number and level ranges, the report type, one number
// per page and the comparison with recommended hours, then "OK? (Y/N):". Backing up out of a
// field returns to the question before it.
#pragma once

#include "framework/report_output.h"
#include "framework/shell.h"
#include "productivity/fiscal_year.h"
#include "productivity/options.h"

namespace mx::productivity {

// The word for the numbers of the report: TimekeeperNoun, or "CATEGORY".
std::string countNoun(const Settings& settings, CountBy countBy);
int maximumNumber(const Settings& settings, CountBy countBy);

// The options of a first report: today, the fiscal year's first month to the period month, the
// whole number range.
ProductivityOptions defaultProductivityOptions(const Settings& settings, CountBy countBy,
                                               int periodMonth);

enum class DialogOutcome { kRun, kMenu };

// Asks every question, starting from `options` (the answers of the last report). `periodNote`,
// when not empty, is shown at row 24 (where the period came from when the period log had none).
DialogOutcome AskProductivityOptions(Shell& shell, ReportOutput& output,
                                     ProductivityOptions& options, const FiscalYear& fiscalYear,
                                     const std::string& periodNote);

// The chosen months as fiscal month indexes.
MonthRange chosenMonths(const ProductivityOptions& options, int fiscalStartMonth);

}  // namespace mx::productivity
