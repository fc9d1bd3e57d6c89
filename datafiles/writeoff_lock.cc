/*
 * Holds a lock file during updates of shared files and ties it to write tracking and journal
 * recovery. LockFiles takes the lock, starts tracking, then rolls back leftover journals;
 * UnlockFiles syncs the tracked writes before letting go. Both need the same mode, because with a
 * mode other than 1 or 2 each merely sets the selector.
 */
#include "datafiles/writeoff_lock.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "framework/shell.h"

namespace mx::data {

namespace {

constexpr const char* kLockBlockNames[] = {"MXLOCK  DTA", "QALOCK  DTA", "QBLOCK  DTA",
                                           "QCLOCK  DTA", "QDLOCK  DTA"};
constexpr auto kLockRetryInterval = std::chrono::milliseconds(50);
constexpr int kRecoveryMessageRow = 23;

}  // namespace

int lockMode(const Settings& settings) {
  char* end = nullptr;
  double value = std::strtod(settings.networkSetting.c_str(), &end);
  if (end == settings.networkSetting.c_str() || !std::isfinite(value)) return 0;
  // Keeps the value within the range of int, since converting a larger double is undefined.
  if (value > 1e6 || value < -1e6) return 0;
  // Halves round up: 1.4 gives 1 and 1.5 gives 2.
  return static_cast<int>(std::floor(value + 0.5));
}

std::string lockBlockName(int selector) {
  return kLockBlockNames[selector >= 2 && selector <= 5 ? selector - 1 : 0];
}

std::string lockFileName(int selector) {
  std::string block = lockBlockName(selector);
  std::string name = block.substr(0, 8);
  // Drops the padding of the 8-character name part: "MXLOCK  " becomes "MXLOCK", then "." and
  // "DTA" follow.
  name.erase(name.find_last_not_of(' ') + 1);
  return name + "." + block.substr(8);
}

WriteOffLock::WriteOffLock(std::string dataDirectory, Screen* screen, ErrorTrap* trap,
                           std::string archiveDirectory)
    : dataDirectory_(std::move(dataDirectory)),
      archiveDirectory_(std::move(archiveDirectory)),
      screen_(screen) {
  // The callback uses this object's lock_; registration_ is declared after it and so is destroyed
  // first.
  if (trap != nullptr) registration_ = OpenFileRegistration(*trap, [this] { lock_.release(); });
}

WriteOffLock::WriteOffLock(Shell& shell)
    : WriteOffLock(shell.settings().dataDirectory, &shell.screen(), &shell.trap(),
                   shell.settings().archiveDirectory) {}

void WriteOffLock::LockFiles(int mode, int& selector) {
  std::string path = dataDirectory_ + lockFileName(selector);
  if (mode == 1) {
    lock_.acquire(path, true);
  } else if (mode == 2) {
    while (!lock_.acquire(path, false)) std::this_thread::sleep_for(kLockRetryInterval);
  } else {
    selector = 0;
    return;
  }
  selector = 0;
  beginTrackingWrites();
  // A workstation that died in the middle of an update left its journal: undo it before this
  // update reads anything.
  for (const JournalRecovery& recovery : RollBackHotJournals(dataDirectory_, {archiveDirectory_})) {
    if (screen_ != nullptr) {
      screen_->ClearLine(kRecoveryMessageRow * 100, 80);
      screen_->PrintValueAt(kRecoveryMessageRow * 100, journalRecoveryMessage(recovery));
    }
  }
}

void WriteOffLock::UnlockFiles(int mode, int& selector) {
  if (mode != 1 && mode != 2) {
    selector = mode & 0xff;
    return;
  }
  selector = 0;
  try {
    // Synced while the lock is still held, so the next holder finds the writes on disk. A failure
    // still releases the lock before it reaches the caller.
    syncTrackedWrites();
  } catch (...) {
    lock_.release();
    throw;
  }
  lock_.release();
}

}  // namespace mx::data
