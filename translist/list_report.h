// The run of one transaction file list: the selection pass over the WIP file and/or the archive
// with its progress row, the external sort of the selected entries' keys through the sort work
// file, and the merge and print pass with the detail lines, descriptions and the three levels
// of totals (subtotal, total, grand total).
#pragma once

#include "framework/report_output.h"
#include "framework/shell.h"
#include "translist/list_options.h"
#include "translist/sort_work.h"

namespace mx::translist {

struct ListRunResult {
  int64_t scanned = 0;
  int64_t selected = 0;
  bool escaped = false;
};

// Opens the output, selects, sorts and prints, and ends the report (FinishReport). The options
// are those the dialog confirmed; `output` holds the destination.
ListRunResult RunTransactionList(Shell& shell, ReportOutput& output, const ListOptions& options,
                                 const SortTuning& tuning);

}  // namespace mx::translist
