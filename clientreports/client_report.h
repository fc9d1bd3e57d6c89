// One run of MXCLPROD's reports: the start (files, heading, page length and width), one pass per
// timekeeper (or one pass for all), in each pass the selected clients with their ledger scanned
// into the report totals and printed by the ledger or productivity printer, the closing totals,
// and the end of the run (work files deleted, the final pause). ClientReportFunction is the whole
// function of a menu choice: dialog, run, "PRINT ANOTHER ...? (Y/N):".
#pragma once

#include <cstddef>

#include "clientreports/options.h"
#include "framework/report_output.h"
#include "framework/shell.h"

namespace mx::clientreports {

// Runs per merge of a client's entry sort (more are merged in stages); tests lower it.
struct Tuning {
  size_t runsPerMerge = 180;
};

// Prints one report to the output opened here and finishes it (FinishReport).
void RunClientReport(Shell& shell, ReportOutput& output, const ClientReportOptions& options,
                     const Tuning& tuning = {});

void ClientReportFunction(Shell& shell, ReportMode mode, const Tuning& tuning = {});

}  // namespace mx::clientreports
