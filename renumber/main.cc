// mxrenum: renumbers clients throughout the data files, converts every client number to a new key
// length, and reorganises the client rate file; started by the menu program with the settings
// block.
#include "datafiles/customisation.h"
#include "framework/program_main.h"
#include "renumber/renumber.h"

int main(int argc, char** argv) {
  return mx::runProgramMain(argc, argv, "MXRENUM", "client renumbering", mx::renumber::run,
                            mx::data::customisationKeyLength);
}
