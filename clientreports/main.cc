// mxclprod: the client ledger and billing summary reports (menu choice 2) and the client
// productivity report (any other choice), started by the menu program with the settings block.
#include "clientreports/program.h"
#include "datafiles/customisation.h"
#include "framework/program_main.h"

int main(int argc, char** argv) {
  return mx::runProgramMain(
      argc, argv, "MXCLPROD", "client ledger, billing summary and client productivity reports",
      [](mx::Shell& shell) { mx::clientreports::run(shell); }, mx::data::customisationKeyLength);
}
