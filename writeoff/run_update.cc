#include "writeoff/run_update.h"

namespace mx::writeoff {

// The shared write-off lock is not on this branch yet; updates run unlocked until it is.
void TakeWriteOffLock(WriteOffRun& /*run*/) {}
void ReleaseWriteOffLock(WriteOffRun& /*run*/) {}

}  // namespace mx::writeoff
