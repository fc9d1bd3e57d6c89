// The recap of hours report: for each timekeeper of a range, a calendar of the hours recorded on
// each day of a date range of at most 1000 days, one block per week (Sunday to Saturday), with
// grand totals. One pass over the fee file per timekeeper; the first pass, for the beginning
// timekeeper, discovers the others that need one.
#pragma once

#include "framework/prompts.h"
#include "framework/report_output.h"
#include "framework/shell.h"

namespace mx::translist {

inline constexpr int64_t kMaxRecapDays = 1000;

struct RecapOptions {
  DateParts beginDate;
  DateParts endDate;
  int beginTimekeeper = 1;
  int endTimekeeper = 0;
};

RecapOptions initialRecapOptions(const Settings& settings);

enum class RecapDialogOutcome { kRun, kMenu };
RecapDialogOutcome AskRecapOptions(Shell& shell, ReportOutput& output, RecapOptions& options);

struct RecapRunResult {
  int passes = 0;  // passes over the fee file
  int timekeepersPrinted = 0;
  bool escaped = false;
};
RecapRunResult RunRecapOfHours(Shell& shell, ReportOutput& output, const RecapOptions& options);

}  // namespace mx::translist
