// All-or-nothing updates of the shared data files. An UpdateUnit, once begun, captures every write
// that a RecordFile of this process makes (except files opened with Creation::kTruncate: work
// files) in memory, and every read of those files sees the captured bytes, appends included in
// recordCount(); so the data-file operations run unchanged inside it and its logic can re-read
// what it wrote. Commit then makes the writes durable all together, through a rollback journal:
//   1. the old bytes of every range the unit writes and the old size of every file it writes go
//      to the terminal's journal ("qvjrnl" + terminal suffix + ".dta" in DataDirectory), written
//      as "qvjrnlNN.new", synced, renamed to its name, and the directory synced;
//   2. the writes are applied, then every data file written is synced;
//   3. the journal is deleted and the directory synced: the unit is committed.
// While it commits, the unit holds an fcntl write lock on the whole journal. A journal that exists
// and that another process can lock has no living writer: it is hot, and rolling it back (the old
// bytes written back, the files cut to their old sizes) returns the files to their state before
// the unit. Programs roll hot journals back at start-up and when the write-off lock is taken.
//
// A failed step of Commit throws its Failure; calling Commit again resumes at the step that
// failed (the write that failed, never the unit on top of itself). A unit dropped before its
// commit is complete (Escape at the retry prompt, a fatal error, an exception) is rolled back: the
// files are left as they were before it; if even that fails, the journal stays hot for the next
// start. One unit at a time per process.
//
// Typical use, under the write-off lock (datafiles/writeoff_lock.h):
//   UpdateUnit unit(shell);
//   RunUpdateUnit(shell.trap(), kCommitLogic, kCommitWrites, unit, [&] {
//     ... re-read the records, change them, write them with the datafiles/ operations ...
//   });
//
// A unit may also append to a text file (UpdateUnit::Append): the journal keeps the file's old
// size, so that a rollback cuts the appended bytes off again and a resumed commit writes them at
// the same place, never twice.
//
// The files a unit may change, and so the only ones a rollback writes or cuts (the journals lie
// in a directory that every user of the firm can write): those of the data directory and of the
// other directories the unit is given (the archive), and one file beside them, the flat fee
// adjustment verification file of the journal's own terminal ("qvaver07.dta" for the journal
// qvjrnl07.dta), which lies in the current directory of the program that appended to it. The
// journal names that file by its full path, so that any program, started from any directory, rolls
// it back; a journal that names any other file elsewhere is refused as damaged data.
//
// Journal layout (little-endian integers):
//   OFFSET SIZE DESCRIPTION
//        0    8 "MXJRNL1\n"
//        8    4 F, number of files
//       12    4 R, number of ranges
//       16    8 total length of the journal in bytes
//       24    4 CRC-32 of bytes 0-23
//       28    4 0
//       32      F file entries: 2 path length L; L bytes path (a name alone: in the journal's
//               directory; else absolute); 8 old size of the file
//               R range entries: 4 file index (0-based); 8 offset; 4 length n; n bytes old content
//  total-4    4 CRC-32 of every byte from offset 32 to here
// A journal whose length or checksums do not match was cut off while it was written (before any
// data write began): it is deleted without touching the data files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/error_trap.h"

namespace mx {

class Shell;

// The system calls of the journal and of applying and rolling back writes. Every call returns
// what the system call returns, with errno set on failure. Tests replace it to inject failures
// and crashes.
class UnitIo {
 public:
  virtual ~UnitIo() = default;
  virtual int Open(const std::string& path, int flags, int mode);
  virtual ssize_t PRead(int fd, uint8_t* data, size_t size, off_t offset);
  virtual ssize_t PWrite(int fd, const uint8_t* data, size_t size, off_t offset);
  virtual int FSync(int fd);
  virtual int FTruncate(int fd, off_t length);
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Unlink(const std::string& path);
  virtual int Close(int fd);
};
std::shared_ptr<UnitIo> systemUnitIo();

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The bytes a unit wrote to one file: disjoint extents by offset.
class PendingWrites {
 public:
  void put(uint64_t offset, const uint8_t* data, size_t size);
  // Copies the pending bytes within [offset, offset + size) over out[0, size).
  void patch(uint64_t offset, uint8_t* out, size_t size) const;
  // One past the last pending byte (0 when there is none).
  uint64_t end() const { return end_; }
  bool empty() const { return extents_.empty(); }
  const std::map<uint64_t, std::vector<uint8_t>>& extents() const { return extents_; }

 private:
  std::map<uint64_t, std::vector<uint8_t>> extents_;  // neither overlapping nor touching
  uint64_t end_ = 0;
};

class UpdateUnit {
 public:
  // Begins the unit whose journal is `journalPath`. A hot journal already at that path is rolled
  // back first; one that a living process holds fails. With `trap`, closing all files (the fatal
  // path, Escape at a retry) rolls the unit back. The unit may write files of the journal's
  // directory and of `otherDirectories`, and its terminal's flat fee adjustment verification file
  // wherever it lies (a commit that wrote elsewhere fails before any write).
  explicit UpdateUnit(std::string journalPath, ErrorTrap* trap = nullptr,
                      std::shared_ptr<UnitIo> io = nullptr,
                      std::vector<std::string> otherDirectories = {});
  // The terminal's unit: its journal in DataDirectory, the error trap, the archive directory.
  explicit UpdateUnit(Shell& shell, std::shared_ptr<UnitIo> io = nullptr);
  ~UpdateUnit();
  UpdateUnit(const UpdateUnit&) = delete;
  UpdateUnit& operator=(const UpdateUnit&) = delete;

  // The unit in force in this process, if any.
  static UpdateUnit* active();
  // The pending writes of a file, or null when the unit wrote nothing to it (or none is active).
  static const PendingWrites* pendingWritesOf(const FileIdentity& file);
  // Records a write of the file `fd` (opened as `path`) at `offset`.
  void capture(const FileIdentity& file, int fd, const std::string& path, uint64_t offset,
               const uint8_t* data, size_t size);
  // Records `bytes` appended to the file `path` (created when missing), after its end as the unit
  // sees it.
  void Append(const std::string& path, std::string_view bytes);

  // Journal, apply, sync, delete the journal; resumes at the failed step when called again.
  void Commit();
  // Forgets the captured writes (before Commit), so that the unit's logic can start again.
  void Discard();
  // Rolls back what a commit under way has written, or drops the captured writes; the unit ends.
  // Returns false when the rollback failed (the journal stays hot). Never throws.
  bool Abandon() noexcept;

  bool committed() const { return phase_ == Phase::kDone; }
  const std::string& journalPath() const { return journalPath_; }
  // Files written so far.
  size_t fileCount() const { return files_.size(); }

 private:
  enum class Phase {
    kCapturing,
    kJournalWriting,
    kJournalDurable,
    kApplied,
    kSynced,
    kDone,
    kEnded
  };
  struct File {
    FileIdentity id;
    std::string path;
    int fd = -1;  // the unit's own descriptor of the file
    PendingWrites writes;
  };
  struct Step {
    size_t file;
    uint64_t offset;
    const std::vector<uint8_t>* bytes;
  };

  void writeJournal();
  void applyWrites();
  void syncFiles();
  void removeJournal();
  void closeDescriptors() noexcept;
  void end() noexcept;

  std::string journalPath_;
  std::shared_ptr<UnitIo> io_;
  std::vector<std::string> otherDirectories_;
  OpenFileRegistration registration_;
  Phase phase_ = Phase::kCapturing;
  std::vector<File> files_;
  std::vector<uint8_t> journal_;  // the journal as written, kept for a rollback
  int journalFd_ = -1;
  std::vector<Step> steps_;  // the writes in the order they are applied
  size_t applied_ = 0;       // steps_ [0, applied_) are on disk
  size_t synced_ = 0;        // files_ [0, synced_) are synced
  bool journalRemoved_ = false;
};

// Runs `logic` as the unit's work, then commits it, both through the error trap: a recoverable
// failure inside `logic` drops what it wrote and runs it again from the start (so it must
// re-read what it changes), one inside the commit resumes at the write that failed.
template <class Logic>
void RunUpdateUnit(ErrorTrap& trap, Location logicStep, Location commitStep, UpdateUnit& unit,
                   Logic&& logic) {
  trap.run(logicStep, [&] {
    unit.Discard();
    logic();
  });
  trap.run(commitStep, [&] { unit.Commit(); });
}

// True when the journal exists and no living process holds its lock.
bool isHotJournal(const std::string& path);

struct JournalRecovery {
  std::string path;
  bool incomplete = false;  // cut off before any data write: deleted, nothing rolled back
};
// Rolls back every hot journal of `dataDirectory`; a failure to do so throws (the journal stays).
// The caller holds the write-off lock. The journal of a unit of this process is left alone. A
// journal that names a file outside `dataDirectory` and `otherDirectories` other than its
// terminal's flat fee adjustment verification file is not rolled back: it fails as damaged data.
std::vector<JournalRecovery> RollBackHotJournals(
    const std::string& dataDirectory, const std::vector<std::string>& otherDirectories = {},
    std::shared_ptr<UnitIo> io = nullptr);
// The screen line that tells of a journal rolled back.
std::string journalRecoveryMessage(const JournalRecovery& recovery);

// An exclusive fcntl record lock on the whole of a lock file, created when missing. The lock file
// is opened close-on-exec, so that starting the menu program releases it, as does any end of the
// process.
class ExclusiveFileLock {
 public:
  ExclusiveFileLock() = default;
  ~ExclusiveFileLock() { release(); }
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  // Waits until granted (`wait`), or asks once; returns whether the lock is held.
  bool acquire(const std::string& path, bool wait);
  void release() noexcept;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The lock file of selector 1, the write-off lock of this product.
inline constexpr const char* kProductLockFileName = "MXLOCK.DTA";

// At program start-up: when a journal of the data directory is hot, takes the write-off lock
// file (selector 1) and rolls the hot journals back, saying so on the screen and waiting for a
// key.
void RollBackJournalsAtStartUp(Shell& shell);

// Files written outside update units while the write-off lock is held; releasing the lock syncs
// them. RecordFile reports its direct writes here.
void beginTrackingWrites();
void noteFileWritten(int fd, const FileIdentity& file) noexcept;
// Syncs every file noted since beginTrackingWrites and stops tracking; throws the first failure.
void syncTrackedWrites();

}  // namespace mx
