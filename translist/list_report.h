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

// Knobs that change only speed and memory, never the output (tests use small runs and chunks).
struct Tuning {
  // The list's sort: large runs, each record carrying the entry's payload.
  SortShape sort{.runLength = 65536, .payloadBytes = kVariablePayload};
  // Threads that format the pages of a list saved to a file and not shown (-1: one fewer than
  // the processor's cores, at most 3; 0: the list is printed as it goes), and the entries each
  // takes at a time.
  int printThreads = -1;
  size_t printChunkEntries = 1024;
};

struct ListRunResult {
  int64_t scanned = 0;
  int64_t selected = 0;
  bool escaped = false;
};

// Opens the output, selects, sorts and prints, and ends the report (FinishReport). The options
// are those the dialog confirmed; `output` holds the destination.
ListRunResult RunTransactionList(Shell& shell, ReportOutput& output, const ListOptions& options,
                                 const Tuning& tuning);

}  // namespace mx::translist
