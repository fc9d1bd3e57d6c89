// One update of the shared files: the write-off lock is taken, the working files are opened
// afresh (so that counts and pointers written by other workstations are current), the update
// runs, and the lock is released. Every commit, status change and deletion goes through here.
#pragma once

#include <utility>

#include "writeoff/write_off_run.h"
#include "writeoff/writeoff.h"

namespace mx::writeoff {

void TakeWriteOffLock(WriteOffRun& run);
void ReleaseWriteOffLock(WriteOffRun& run);

template <class Op>
decltype(auto) RunUpdate(WriteOffRun& run, Location where, Op&& op) {
  run.trap.at(location::kLock);
  TakeWriteOffLock(run);
  if (run.lockMode > 0) run.files.Reopen();
  run.trap.at(where);
  decltype(auto) result = op(run.files);
  run.trap.at(location::kUnlock);
  ReleaseWriteOffLock(run);
  return result;
}

}  // namespace mx::writeoff
