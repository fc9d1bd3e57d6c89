// The safety of an update that rewrites whole files (the change of the client key length), which
// is too large for an update unit: before it changes anything, every file it will change is
// copied into a dated backup folder inside DataDirectory, "backup-YYYYMMDD-HHMMSS/". The folder
// holds
//   the copies, each under its own file name (files of other directories: "archive-" + name or
//     "current-" + name, for the archive directory and the current directory);
//   MANIFEST, one line per copy: the copy's name, a tab, the original's path; written last (as
//     MANIFEST.new, synced, renamed): from then on the folder can restore every file;
//   IN-PROGRESS, present from the start until the rewrite has finished, and locked (fcntl) by the
//     process doing the rewrite for as long as it runs.
// The rewrite writes each new file beside its original as name + ".cnv" and renames it over the
// original. A folder whose IN-PROGRESS file exists and is not locked by a living process belongs
// to a rewrite cut off by a crash: every program restores its files at start-up
// (RestoreInterruptedRewrites), deletes the ".cnv" files, and removes IN-PROGRESS; the folder then
// stays as an ordinary backup. Without MANIFEST nothing had been changed yet: only IN-PROGRESS is
// removed.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "framework/update_unit.h"

namespace mx {

inline constexpr const char* kRewriteSuffix = ".cnv";

// Bytes needed and free on one file system, when a backup does not fit.
struct SpaceShortage {
  uint64_t needed = 0;
  uint64_t available = 0;
  std::string directory;
};

class RewriteBackup {
 public:
  // The files that the rewrite will change (missing ones are left out) and the directories they
  // may lie in besides `dataDirectory`. `now` names the folder.
  RewriteBackup(std::string dataDirectory, std::string archiveDirectory,
                std::vector<std::string> files, std::time_t now);
  ~RewriteBackup();
  RewriteBackup(const RewriteBackup&) = delete;
  RewriteBackup& operator=(const RewriteBackup&) = delete;

  // Whether each file system has room for the copies and for a new file beside each original
  // (with 1 MiB to spare); the first shortage when not.
  bool HasRoom(SpaceShortage& shortage) const;
  // Creates the folder, takes the lock of IN-PROGRESS, copies and syncs every file, then writes
  // MANIFEST. Throws the failure of the first step that fails (the folder is then removed).
  void Create();
  // The rewrite has finished: removes IN-PROGRESS and releases the lock.
  void Finish();

  const std::string& folder() const { return folder_; }
  const std::vector<std::string>& files() const { return files_; }

 private:
  std::string copyName(const std::string& path) const;

  std::string dataDirectory_;
  std::string archiveDirectory_;
  std::vector<std::string> files_;
  std::string folder_;
  ExclusiveFileLock lock_;
};

struct RestoredRewrite {
  std::string folder;  // the backup folder's name
  size_t files = 0;    // files restored (0: cut off before any change, nothing to restore)
};
// Restores the rewrites that a crash cut off, as above. Only files of `dataDirectory`,
// `archiveDirectory` and the current directory are restored; a manifest naming another path fails
// as damaged data and the folder is left as it is.
std::vector<RestoredRewrite> RestoreInterruptedRewrites(const std::string& dataDirectory,
                                                        const std::string& archiveDirectory);
// The screen line that tells of a rewrite restored.
std::string restoredRewriteMessage(const RestoredRewrite& restored);

class Shell;
// At program start-up: restores the rewrites a crash cut off, saying so on the screen and waiting
// for a key.
void RestoreRewritesAtStartUp(Shell& shell);

// Writes `bytes` to `path` + ".new", syncs it and renames it over `path`.
void WriteFileAtomically(const std::string& path, const std::string& bytes);
// Syncs the file at `path`, and the directory that holds `path`.
void SyncFile(const std::string& path);
void SyncDirectoryOf(const std::string& path);

}  // namespace mx
