/*
 * Picks the report mode from the menu choice and runs the client report.
 */
#include "clientreports/program.h"

namespace mx::clientreports {

void run(Shell& shell, const Tuning& tuning) {
  ClientReportFunction(
      shell, shell.settings().menuChoice == 2 ? ReportMode::kLedger : ReportMode::kProductivity,
      tuning);
}

}  // namespace mx::clientreports
