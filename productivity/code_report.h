// The productivity report by transaction code or category for each timekeeper: per timekeeper of
// a range, the hours and amounts billed so far in the fiscal year for each code of a range (from
// qvtprod.dta or qvcprod.dta), each code's share of the timekeeper's hours and amount, its average
// billed rate, and the timekeeper's totals.
#pragma once

#include <string>

#include "framework/report_output.h"
#include "framework/shell.h"
#include "productivity/options.h"

namespace mx::productivity {

// "CATEGORY" or "TRANS CODE".
std::string codeKindWord(CodeKind kind);
int maximumCode(const Settings& settings, CodeKind kind);

CodeReportOptions defaultCodeReportOptions(const Settings& settings, CodeKind kind);

// The questions, starting from `options`; kMenu when the user left for the menu program.
enum class CodeDialogOutcome { kRun, kMenu };
CodeDialogOutcome AskCodeReportOptions(Shell& shell, ReportOutput& output,
                                       CodeReportOptions& options);

struct CodeRunResult {
  bool complete = false;  // no Escape
  int timekeepersPrinted = 0;
};
// Searches the year-to-date file and prints the report to the output opened here; the caller
// finishes it.
CodeRunResult RunCodeReport(Shell& shell, ReportOutput& output, const CodeReportOptions& options);

// The whole function of MenuChoice 3 or 4: dialog, report, "PRINT ANOTHER REPORT?".
void CodeReportFunction(Shell& shell, CodeKind kind);

}  // namespace mx::productivity
