// The safety of an update that rewrites whole files (the change of the client key length), which
// is too large for an update unit: before it changes anything, every file it will change is
// copied into a dated backup folder inside DataDirectory, "backup-YYYYMMDD-HHMMSS/". The folder
// holds
//   the copies, each under its own file name (files of other directories: "archive-" + name for
//     the archive directory, "current-" + name for the customisation file of the current
//     directory, the only file a rewrite changes elsewhere);
//   MANIFEST, one line per copy: the copy's name, a tab, the original's absolute path; written
//     last (as MANIFEST.new, synced, renamed): from then on the folder can restore every file;
//   IN-PROGRESS, present from the start until the rewrite has finished, and locked (fcntl) by the
//     process doing the rewrite for as long as it runs.
// The rewrite writes each new file beside its original as name + ".cnv" and renames it over the
// original. A folder whose IN-PROGRESS file exists and is not locked by a living process belongs
// to a rewrite cut off by a crash: the menu and every program restore its files at start-up
// (RestoreInterruptedRewrites), before anything reads them, delete the ".cnv" (and ".new")
// files, and remove IN-PROGRESS; the folder then stays as an ordinary backup. Without MANIFEST
// nothing had been changed yet: only IN-PROGRESS is removed. The removal of IN-PROGRESS is the
// rewrite's commit: whatever a crash interrupts before it (the last step before it rewrites the
// customisation file) is undone, files and key length together.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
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
  std::string folder;   // the backup folder's name
  size_t files = 0;     // files restored (0: cut off before any change, nothing to restore)
  std::string failure;  // why the folder could not be restored; empty when it was
  bool restored() const { return failure.empty(); }
};
// Restores the rewrites that a crash cut off, oldest first, as above; from any current directory.
// A copy goes back to the data directory (a plain name), to `archiveDirectory` ("archive-"), or to
// the absolute path that MANIFEST gives for a "current-" copy, whose name must be one of
// `outsideNames`; a MANIFEST line of another form is damaged data. A folder that cannot be
// restored (damaged MANIFEST, a copy missing, a file that cannot be written) ends the list with
// its failure, and keeps IN-PROGRESS, so that every start tries again; later folders wait.
std::vector<RestoredRewrite> RestoreInterruptedRewrites(
    const std::string& dataDirectory, const std::string& archiveDirectory,
    const std::vector<std::string>& outsideNames);
// The screen lines that tell of a rewrite restored, or that could not be restored.
std::vector<std::string> restoredRewriteMessage(const RestoredRewrite& restored,
                                                const std::string& dataDirectory);

class Screen;
struct Settings;
enum class StartUpRestore {
  kNothing,        // no rewrite was cut off
  kRestored,       // files were restored (or a rewrite cut off before any change was cleared)
  kCannotRestore,  // a rewrite could not be restored: no program may run on its files
};
// At the start-up of the menu and of every program, before anything reads the data files or the
// customisation file: restores the rewrites a crash cut off, saying on the screen what happened
// and waiting for a key.
StartUpRestore RestoreRewritesAtStartUp(Screen& screen, const Settings& settings);

// Tests end the process at a chosen step of a rewrite or of its restore: `hook` is called after
// each step that changes a file (a copy made, a file replaced or written, IN-PROGRESS removed, a
// file restored) with the step's name. No hook in the programs.
void setRewriteStepHook(std::function<void(const std::string& step)> hook);
void rewriteStepDone(const std::string& step);

// Writes `bytes` to `path` + ".new", syncs it and renames it over `path`.
void WriteFileAtomically(const std::string& path, const std::string& bytes);
// Syncs the file at `path`, and the directory that holds `path`.
void SyncFile(const std::string& path);
void SyncDirectoryOf(const std::string& path);

}  // namespace mx
