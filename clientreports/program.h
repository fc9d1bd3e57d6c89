// MXCLPROD, the client reports: MenuChoice 2 gives the client ledger and billing summary reports,
// any other choice the client productivity report; the run returns, after which StartProgram ends
// it through ReturnToMenu.
#pragma once

#include "clientreports/client_report.h"
#include "framework/shell.h"

namespace mx::clientreports {

void run(Shell& shell, const Tuning& tuning = {});

}  // namespace mx::clientreports
