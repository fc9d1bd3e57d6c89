// The statement path of the write-off program ("N" to "WRITE OFF ENTIRE BALANCE?"): amounts of
// one statement, chosen on the amounts screen, with a description-only fee entry from the
// description screen. It returns to client selection after its commit or when the user backs
// out of its first prompt.
#pragma once

#include "writeoff/write_off_run.h"

namespace mx::writeoff {

void RunStatementWriteOff(WriteOffRun& run);

}  // namespace mx::writeoff
