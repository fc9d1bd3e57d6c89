// The external sort of the transaction list: selected entries are collected in a bounded
// in-memory batch; each full batch is sorted on (SortKey1, SortKey2) and appended to the
// per-terminal sort work file (qvsortNN.dta) as one run; the runs are then merged, smallest key
// first. Each record of the file holds SortKey1 and SortKey2 (MBF doubles, 16 bytes), the length
// of the entry's payload (4 bytes, little-endian) and the payload: the entry's own record bytes
// and description lines, carried along so that the print pass reads everything in order instead
// of going back to the data files record by record.
//
// Memory stays bounded whatever the number of entries: one batch while collecting (at most
// batchEntries entries and batchBytes bytes of payload), one buffer per run while merging, and
// when there are more runs than one merge takes, groups of runs are first merged into longer runs
// at the end of the same file. The file is created with the first run and removed by Remove().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/error_trap.h"
#include "translist/list_options.h"

namespace mx::translist {

// Bytes of a work-file record before its payload.
inline constexpr size_t kSortKeyBytes = 16;
inline constexpr size_t kSortHeaderBytes = 20;

struct SortTuning {
  size_t batchEntries = 65536;            // entries per run written while collecting
  size_t batchBytes = size_t{16} << 20;   // payload bytes per run
  size_t fanIn = 128;                     // runs merged at once
  size_t bufferBytes = size_t{64} << 10;  // read-ahead of one run while merging
};

class SortWorkFile {
 public:
  SortWorkFile(std::string path, ErrorTrap& trap, Location writeStep, Location readStep,
               SortTuning tuning = {});
  ~SortWorkFile();
  SortWorkFile(const SortWorkFile&) = delete;
  SortWorkFile& operator=(const SortWorkFile&) = delete;

  // Collecting.
  void Add(const SortEntry& key, std::string_view payload = {});
  // Writes the last partial batch and prepares the merge.
  void FinishRuns();

  // Merging: the next entry in key order and its payload (valid until the next call); false
  // after the last.
  bool Next(SortEntry& key, std::string_view& payload);
  bool Next(SortEntry& key) {
    std::string_view ignored;
    return Next(key, ignored);
  }

  int64_t entryCount() const { return total_; }
  // Runs written while collecting (before any intermediate merge).
  size_t runsWritten() const { return runsWritten_; }
  const std::string& path() const { return path_; }

  // Closes and deletes the work file (nothing when it was never created).
  void Remove();

 private:
  struct Run {
    uint64_t offset;  // byte offset of its first record
    uint64_t bytes;
    int64_t count;
  };
  // An entry of the batch, 24 bytes so that sorting moves little. Its keys are held as
  // unsigned integers in the order of the doubles (see orderedBits in the .cc), which compare
  // faster; they turn back into the same doubles when the run is written.
  struct Pending {
    uint64_t key1;
    uint64_t key2;
    uint32_t offset;  // in the arena (batchBytes is kept under 2^31)
    uint32_t length;
  };
  class RunReader;
  class Merger;

  void WriteBatch();
  void Append(const std::string& bytes);
  void ReadAt(uint64_t offset, size_t count, char* out);
  void Open();
  void ReduceRuns();
  static void AppendRecord(std::string& out, const SortEntry& key, std::string_view payload);

  std::string path_;
  ErrorTrap& trap_;
  Location writeStep_;
  Location readStep_;
  SortTuning tuning_;
  int fd_ = -1;
  OpenFileRegistration registration_;
  std::vector<Pending> batch_;
  std::string arena_;
  std::string out_;
  std::vector<Run> runs_;
  uint64_t fileBytes_ = 0;
  int64_t total_ = 0;
  size_t runsWritten_ = 0;
  std::unique_ptr<Merger> merger_;
};

}  // namespace mx::translist
