// mxverwrt: the fee and cost/payment entry verification lists, the write-up/write-down of fees
// and costs and the flat fee client adjustment, started by the menu program with the settings
// block.
#include "datafiles/customisation.h"
#include "framework/program_main.h"
#include "verify/verify.h"

int main(int argc, char** argv) {
  return mx::runProgramMain(argc, argv, "MXVERWRT",
                            "entry verification lists, write-up/write-down, flat fee adjustment",
                            mx::verify::run, mx::data::customisationKeyLength);
}
