// MXPROD, the productivity reports: branches on MenuChoice (1 by timekeeper, 2 by category, 3 by
// category for each timekeeper, 4 by transaction code for each timekeeper) and returns, after
// which StartProgram ends the run through ReturnToMenu.
#pragma once

#include "framework/shell.h"

namespace mx::productivity {

void run(Shell& shell);

}  // namespace mx::productivity
