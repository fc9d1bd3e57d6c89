// One run of MXCLPROD's reports: the start (files, heading, page length and width), one pass per
// timekeeper (or one pass for all), in each pass the selected clients with their ledger scanned
// into the report totals and printed by the ledger or productivity printer, the closing totals,
// and the end of the run (work files deleted, the final pause). ClientReportFunction is the whole
// function of a menu choice: dialog, run, "PRINT ANOTHER ...? (Y/N):".
#pragma once

#include <cstddef>

#include "clientreports/client_data.h"
#include "clientreports/options.h"
#include "framework/report_output.h"
#include "framework/shell.h"

namespace mx::clientreports {

// Where a run takes its clients' figures from (client_data.h): the files read once each before
// the report (when it takes many clients), or each client's chains followed when it comes.
enum class DataSource { kAuto, kFiles, kChains };
// Auto: the files are read whole when the report takes at least one client in this many of the
// client master.
inline constexpr int64_t kFilePassShare = 8;

// Runs per merge of a client's entry sort (more are merged in stages), the sort of a report whose
// files are read whole, where the figures come from; tests lower and choose them.
struct Tuning {
  size_t runsPerMerge = 180;
  FileDataShape fileData;
  DataSource data = DataSource::kAuto;
  DataSource* taken = nullptr;  // when set, receives the source a run took (kFiles or kChains)
};

// Prints one report to the output opened here and finishes it (FinishReport).
void RunClientReport(Shell& shell, ReportOutput& output, const ClientReportOptions& options,
                     const Tuning& tuning = {});

void ClientReportFunction(Shell& shell, ReportMode mode, const Tuning& tuning = {});

}  // namespace mx::clientreports
