// One update of the shared files: the write-off lock is taken, the working files are opened
// afresh (so that counts and pointers written by other workstations are current), the update
// runs as one all-or-nothing unit through its rollback journal, and the lock is released. Every
// commit, status change and deletion goes through here, each written as one function of ordinary
// data-file operations that re-reads what it changes: a recoverable failure while it runs starts
// it again on the files as they were; one while the unit is written resumes at the failed write.
#pragma once

#include <type_traits>
#include <utility>

#include "framework/update_unit.h"
#include "writeoff/write_off_run.h"
#include "writeoff/writeoff.h"

namespace mx::writeoff {

void TakeWriteOffLock(WriteOffRun& run);
void ReleaseWriteOffLock(WriteOffRun& run);

template <class Op>
auto RunUpdate(WriteOffRun& run, Location where, Op&& op) {
  using Result = std::invoke_result_t<Op&, WorkingFiles&>;
  run.trap.at(location::kLock);
  TakeWriteOffLock(run);
  if (run.lockMode > 0) run.files.Reopen();
  Result result{};
  {
    UpdateUnit unit(run.shell.files().updateJournal, &run.trap);
    RunUpdateUnit(run.trap, where, location::kCommitWrites, unit, [&] { result = op(run.files); });
  }
  run.trap.at(location::kUnlock);
  ReleaseWriteOffLock(run);
  return result;
}

}  // namespace mx::writeoff
