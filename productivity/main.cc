// mxprod: the productivity reports by timekeeper or category, and by transaction code or category
// for each timekeeper, started by the menu program with the settings block.
#include "datafiles/customisation.h"
#include "framework/program_main.h"
#include "productivity/program.h"

int main(int argc, char** argv) {
  return mx::runProgramMain(argc, argv, "MXPROD",
                            "productivity reports by timekeeper, category and transaction code",
                            mx::productivity::run, mx::data::customisationKeyLength);
}
