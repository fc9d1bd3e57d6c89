// The external sort of the transaction list: selected entries' keys are collected in a bounded
// in-memory batch; each full batch is sorted and appended to the per-terminal sort work file
// (qvsortNN.dta, 16-byte records: SortKey1 then SortKey2, MBF doubles) as one run; the runs are
// then merged, smallest (SortKey1, SortKey2) first. Memory stays bounded whatever the number of
// entries: one batch while collecting, one buffer per run while merging, and when there are more
// runs than one merge takes, groups of runs are first merged into longer runs at the end of the
// same file. The file is created with the first run and removed by Remove().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/error_trap.h"
#include "translist/list_options.h"

namespace mx::translist {

inline constexpr size_t kSortRecordSize = 16;

struct SortTuning {
  size_t batchEntries = 65536;  // entries per run written while collecting
  size_t fanIn = 128;           // runs merged at once
  size_t bufferEntries = 4096;  // read-ahead of one run while merging
};

class SortWorkFile {
 public:
  SortWorkFile(std::string path, ErrorTrap& trap, Location writeStep, Location readStep,
               SortTuning tuning = {});
  ~SortWorkFile();
  SortWorkFile(const SortWorkFile&) = delete;
  SortWorkFile& operator=(const SortWorkFile&) = delete;

  // Collecting.
  void Add(const SortEntry& entry);
  // Writes the last partial batch and prepares the merge.
  void FinishRuns();

  // Merging: the next entry in key order; false after the last.
  bool Next(SortEntry& entry);

  int64_t entryCount() const { return total_; }
  // Runs written while collecting (before any intermediate merge).
  size_t runsWritten() const { return runsWritten_; }
  bool fileExists() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Closes and deletes the work file (nothing when it was never created).
  void Remove();

 private:
  struct Run {
    int64_t first;  // index of its first record (0-based)
    int64_t count;
  };
  class RunReader;
  class Merger;

  void WriteBatch();
  void Append(const std::vector<SortEntry>& entries, size_t count);
  void WriteAt(int64_t firstRecord, const std::vector<SortEntry>& entries, size_t count);
  void ReadAt(int64_t firstRecord, size_t count, std::vector<SortEntry>& out);
  void Open();
  void ReduceRuns();

  std::string path_;
  ErrorTrap& trap_;
  Location writeStep_;
  Location readStep_;
  SortTuning tuning_;
  int fd_ = -1;
  OpenFileRegistration registration_;
  std::vector<SortEntry> batch_;
  std::vector<Run> runs_;
  int64_t records_ = 0;  // records in the file
  int64_t total_ = 0;
  size_t runsWritten_ = 0;
  std::vector<uint8_t> io_;
  std::unique_ptr<Merger> merger_;
};

}  // namespace mx::translist
