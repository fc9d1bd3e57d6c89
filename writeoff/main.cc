// mxwrtoff: writes off client balances (the entire open balance, or amounts of one statement) and
// prints the write-off verification list; started by the menu program with the settings block.
#include "datafiles/customisation.h"
#include "framework/program_main.h"
#include "writeoff/writeoff.h"

int main(int argc, char** argv) {
  return mx::runProgramMain(argc, argv, "MXWRTOFF", "write-off of client balances",
                            mx::writeoff::run, mx::data::customisationKeyLength);
}
