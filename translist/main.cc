// mxtlist: the transaction file list (menu choice 1) and the recap of hours report (any other
// choice), started by the menu program with the settings block.
#include "datafiles/customisation.h"
#include "framework/program_main.h"
#include "translist/translist.h"

int main(int argc, char** argv) {
  return mx::runProgramMain(
      argc, argv, "MXTLIST", "transaction file list and recap of hours report",
      [](mx::Shell& shell) { mx::translist::run(shell); }, mx::data::customisationKeyLength);
}
