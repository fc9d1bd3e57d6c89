#include "writeoff/run_update.h"

namespace mx::writeoff {

// The program always passes selector 1, the product's own lock file.
void TakeWriteOffLock(WriteOffRun& run) {
  int selector = 1;
  run.lock.LockFiles(run.lockMode, selector);
}

void ReleaseWriteOffLock(WriteOffRun& run) {
  int selector = 1;
  run.lock.UnlockFiles(run.lockMode, selector);
}

}  // namespace mx::writeoff
