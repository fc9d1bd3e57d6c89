// The run of one transaction file list: the selection pass over the WIP file and/or the archive
// with its progress row, the external sort of the selected entries' keys through the sort work
// file, and the merge and print pass with the detail lines, descriptions and the three levels
// of totals (subtotal, total, grand total).
#pragma once

#include "framework/external_sort.h"
#include "framework/report_output.h"
#include "framework/shell.h"
#include "translist/list_options.h"

namespace mx::translist {

struct ListRunResult {
  int64_t scanned = 0;
  int64_t selected = 0;
  bool escaped = false;
};

// Opens the output, selects, sorts and prints, and ends the report (FinishReport). The options
// are those the dialog confirmed; `output` holds the destination. `sortShape` sizes the sort's
// runs (its payloads are always of variable size).
ListRunResult RunTransactionList(Shell& shell, ReportOutput& output, const ListOptions& options,
                                 const SortShape& sortShape);

}  // namespace mx::translist
