#include "writeoff/statement_writeoff.h"

namespace mx::writeoff {

// The amounts and description screens are not built yet: the path goes straight back to client
// selection, as when the user backs out of its first prompt. What they build on: the run's
// write-off date, statement position and number, transaction code and amounts (write_off_run.h);
// the statement commit belongs beside CommitEntireBalance (commits.h), made of the shared steps
// AppendWriteOffEntries, WriteVerification and AllocateWriteOff, and runs through
// RunUpdate(run, location::kCommitStatement, ...) (run_update.h).
void RunStatementWriteOff(WriteOffRun& /*run*/) {}

}  // namespace mx::writeoff
