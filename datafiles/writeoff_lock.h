// The write-off lock: one lock across workstations around every update of the shared files.
// LockFiles and UnlockFiles keep the product's modes, selector and five lock names; on this
// platform both network modes take an exclusive fcntl record lock on the whole of a lock file of
// the selected name in DataDirectory ("MXLOCK.DTA" for selector 1), created when missing. The
// lock is released by UnlockFiles, by closing all files (the error screen, Escape at a retry),
// when the menu program is started and whenever the process ends. Taking it rolls back the hot
// journals of the data directory first (framework/update_unit.h), with a line on the screen.
//
// Use by an updating program, around one update unit:
//   WriteOffLock lock(shell);
//   int mode = lockMode(shell.settings());
//   int selector = 1;
//   lock.LockFiles(mode, selector);
//   ... reopen the working files ...
//   UpdateUnit unit(shell);                           // framework/update_unit.h
//   RunUpdateUnit(shell.trap(), kLogicStep, kCommitStep, unit, [&] { ... the commit ... });
//   selector = 1;
//   lock.UnlockFiles(mode, selector);
#pragma once

#include <string>

#include "framework/error_trap.h"
#include "framework/screen.h"
#include "framework/settings.h"
#include "framework/update_unit.h"

namespace mx {
class Shell;
}

namespace mx::data {

// NetworkSetting rounded to an integer: 1 file-set locking, 2 lock by name, other values none.
int lockMode(const Settings& settings);

// The selected lock file in the 11-character file control block form ("MXLOCK  DTA", ...); a
// selector other than 2 to 5 selects "MXLOCK  DTA".
std::string lockBlockName(int selector);
// The same as a file name: "MXLOCK.DTA".
std::string lockFileName(int selector);

class WriteOffLock {
 public:
  // `screen` shows the line about a journal rolled back; with `trap`, closing all files releases
  // the lock. Journals may name files of `archiveDirectory` too.
  explicit WriteOffLock(std::string dataDirectory, Screen* screen = nullptr,
                        ErrorTrap* trap = nullptr, std::string archiveDirectory = "");
  explicit WriteOffLock(Shell& shell);

  // Mode 1 waits until the lock is granted; mode 2 asks again every 50 ms until it is granted
  // (no update may proceed without it); both store 0 in `selector`. Other modes take no lock and
  // store 0.
  void LockFiles(int mode, int& selector);
  // Syncs every file written under the lock, then releases it. `selector` receives 0 for modes 1
  // and 2, the low byte of the mode for the others.
  void UnlockFiles(int mode, int& selector);
  bool held() const { return lock_.held(); }

 private:
  std::string dataDirectory_;
  std::string archiveDirectory_;
  Screen* screen_;
  ExclusiveFileLock lock_;
  OpenFileRegistration registration_;
};

}  // namespace mx::data
