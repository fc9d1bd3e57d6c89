#include "writeoff/statement_writeoff.h"

namespace mx::writeoff {

// The amounts and description screens are not built yet: the path goes straight back to client
// selection, as when the user backs out of its first prompt.
void RunStatementWriteOff(WriteOffRun& /*run*/) {}

}  // namespace mx::writeoff
