/*
 * Rewrites client numbers for a changed key length, first into copies beside the data files and
 * then by renaming the copies over the originals. The client master is converted first, because
 * that pass yields each client's converted number and the heads of its chains. The chained files
 * are then renumbered by the client whose chain reaches a record, while the key index, the rates
 * and the archives convert the number each record carries. A failure while writing removes the
 * copies and leaves the originals as they were. The renaming must wait until every copy is
 * written.
 */
#include "renumber/conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "datafiles/client.h"
#include "datafiles/coding.h"
#include "datafiles/ledger.h"
#include "datafiles/record_file.h"
#include "datafiles/transactions.h"
#include "framework/failure.h"
#include "framework/own_files.h"
#include "framework/rewrite_backup.h"
#include "framework/text.h"

namespace mx::renumber {

namespace {

constexpr size_t kBlockBytes = size_t{1} << 20;

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The count in the first 8 characters of record 1 (0 for a missing or empty file).
int64_t headerCount(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file counts as empty, but any other failure, such as denied access, is raised so
    // that the file is not silently left out of the conversion.
    if (errno == ENOENT) return 0;
    throw failureFromErrno(errno, path);
  }
  char text[8];
  ssize_t n = ::pread(fd, text, sizeof text, 0);
  // close() may change errno, so the result of the read is kept first.
  int err = errno;
  ::close(fd);
  if (n < 0) throw failureFromErrno(err, path);
  if (n < 8) return 0;
  return parseLeadingDigits(std::string_view(text, 8));
}

// Reads a file of fixed-length records in large blocks, hands every whole record to `visit`
// (record number from 1, its bytes, which it may change) and, when `out` is given, writes every
// block as changed to it, then the bytes after the last whole record as they are. `working`, when
// given, is called after every block.
class RecordStream {
 public:
  RecordStream(std::string path, size_t recordSize, const Working* working = nullptr)
      : path_(std::move(path)), recordSize_(recordSize), working_(working) {}

  void Run(const std::function<void(int64_t, uint8_t*)>& visit, const std::string& out = "") {
    int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw failureFromErrno(errno, path_);
    int fd = -1;
    if (!out.empty()) {
      // Beside the original in a shared directory: a new file with the original's permissions.
      fd = CreateOwnFileLike(out, path_, O_WRONLY, 0644);
      if (fd < 0) {
        int err = errno;
        ::close(in);
        throw failureFromErrno(err, out);
      }
    }
    try {
      Copy(in, fd, out, visit);
    } catch (...) {
      ::close(in);
      if (fd >= 0) ::close(fd);
      throw;
    }
    ::close(in);
    // The copy is forced to disk here, before a later rename can put it in the original's place.
    // close() is checked too, as a write error may show up only then.
    if (fd >= 0 && (::fsync(fd) != 0 || ::close(fd) != 0)) throw failureFromErrno(errno, out);
  }

 private:
  void Copy(int in, int fd, const std::string& out,
            const std::function<void(int64_t, uint8_t*)>& visit) {
    // The buffer holds whole records, at least one even if a record is longer than the block:
    // 74-byte records give 1048576 / 74 = 14169 per read.
    size_t blockRecords = std::max<size_t>(1, kBlockBytes / recordSize_);
    std::vector<uint8_t> buffer(blockRecords * recordSize_);
    int64_t record = 0;
    size_t held = 0;  // bytes of a record cut short, carried to the next read
    for (;;) {
      ssize_t n = ::read(in, buffer.data() + held, buffer.size() - held);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw failureFromErrno(errno, path_);
      // With 74-byte records and 200 bytes in hand, two records are visited, 148 bytes are written
      // and 52 move to the front, where the next read completes the third. Less than one record is
      // ever held, so the read has room and a result of 0 can only mean the end of the file.
      size_t bytes = held + static_cast<size_t>(n);
      size_t whole = bytes / recordSize_;
      for (size_t i = 0; i < whole; ++i) visit(++record, buffer.data() + i * recordSize_);
      size_t done = whole * recordSize_;
      if (n == 0) done = bytes;  // the end: the rest of a record cut short goes as it is
      if (fd >= 0) Write(fd, out, buffer.data(), done);
      if (working_ && *working_) (*working_)();
      held = bytes - done;
      std::memmove(buffer.data(), buffer.data() + done, held);
      if (n == 0) return;
    }
  }

  static void Write(int fd, const std::string& out, const uint8_t* data, size_t size) {
    size_t done = 0;
    // A write may take only part of the data, so the rest is offered again until all of it is out.
    while (done < size) {
      ssize_t w = ::write(fd, data + done, size - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) throw failureFromErrno(errno, out);
      done += static_cast<size_t>(w);
    }
  }

  std::string path_;
  size_t recordSize_;
  const Working* working_;
};

std::string converted(const std::string& path) { return path + kRewriteSuffix; }

void convertNumberAt(uint8_t* bytes, const KeyLengthChange& change) {
  data::encodeMbfDouble(ConvertNumber(data::decodeMbfDouble(bytes), change), bytes);
}

// A chained file: its record size, where a record's next pointer lies (none for the bill-to
// file), what a stored pointer adds to give the record number, and where the billing code of a
// transferred entry lies (fee and cost entries).
struct ChainedFile {
  std::string path;
  size_t recordSize;
  size_t nextOffset;  // SIZE_MAX: no chain, only the head
  int64_t bias;
  size_t billingCodeOffset;  // SIZE_MAX: no transfer mark
  const char* field;
};

constexpr size_t kNone = std::numeric_limits<size_t>::max();
constexpr uint32_t kNoOwner = std::numeric_limits<uint32_t>::max();

// The client whose chain holds each record (its index in the master pass), from the heads of
// the master pass and the next pointers of a first pass over the file.
std::vector<uint32_t> chainOwners(const ChainedFile& file, const std::vector<int64_t>& heads,
                                  const Working& working) {
  // Entry 0 is a filler, so that next[n] belongs to record n.
  std::vector<int64_t> next(1, 0);
  if (file.nextOffset != kNone) {
    RecordStream(file.path, file.recordSize, &working).Run([&](int64_t, uint8_t* bytes) {
      next.push_back(data::recordNumberFromDouble(data::decodeMbfDouble(bytes + file.nextOffset)));
    });
  } else {
    // Without a chain only the number of whole records matters, and the file's length gives it
    // without a reading pass.
    struct stat st;
    if (::stat(file.path.c_str(), &st) != 0) throw failureFromErrno(errno, file.path);
    next.resize(static_cast<size_t>(st.st_size) / file.recordSize + 1, 0);
  }
  int64_t records = static_cast<int64_t>(next.size()) - 1;
  std::vector<uint32_t> owner(next.size(), kNoOwner);
  for (size_t client = 0; client < heads.size(); ++client) {
    int64_t pointer = heads[client];
    int64_t from = 0;  // the record that held the pointer; 0: the client's head
    while (pointer != 0) {
      // A stored 0 ends the chain before the bias is added, so with a bias of 1 a stored 5 means
      // record 6 and record 1 cannot be pointed to. Any negative pointer becomes -1, which the
      // range check below rejects.
      int64_t n = pointer < 0 ? -1 : pointer + file.bias;
      std::string holder = from == 0
                               ? "the head in qvclient.dta record " + std::to_string(client + 1)
                               : "record " + std::to_string(from) + " " + file.field;
      if (n < 1 || n > records) {
        throw corruptData(
            file.path, holder + ": points to record " + std::to_string(n) + ", outside the file");
      }
      // Each record may belong to one chain and be passed once. This also ends the walk on a loop:
      // every step claims a new record, so there are at most as many steps as records.
      if (owner[static_cast<size_t>(n)] != kNoOwner) {
        throw corruptData(file.path, holder + ": record " + std::to_string(n) +
                                         " is reached twice (a loop, or two chains)");
      }
      owner[static_cast<size_t>(n)] = static_cast<uint32_t>(client);
      // A file without next pointers has one record per client at most, the one its head names.
      if (file.nextOffset == kNone) break;
      from = n;
      pointer = next[static_cast<size_t>(n)];
    }
  }
  return owner;
}

void convertChainedFile(const ChainedFile& file, const std::vector<int64_t>& heads,
                        const std::vector<double>& numbers, const KeyLengthChange& change,
                        const Working& working) {
  std::vector<uint32_t> owner = chainOwners(file, heads, working);
  RecordStream(file.path, file.recordSize, &working)
      .Run(
          [&](int64_t r, uint8_t* bytes) {
            uint32_t client = owner[static_cast<size_t>(r)];
            // A record that no client's chain reaches is copied with its number unchanged.
            if (client == kNoOwner) return;
            // A billing code from '4' to '9' marks an entry whose own number is kept and
            // converted, even though it hangs in this client's chain. With '3', or in a file
            // without such a code, the record takes the number of the chain's client, whatever
            // number it held before.
            bool transferred = file.billingCodeOffset != kNone &&
                               bytes[file.billingCodeOffset] >= '4' &&
                               bytes[file.billingCodeOffset] <= '9';
            if (transferred) {
              convertNumberAt(bytes, change);
            } else {
              data::encodeMbfDouble(numbers[client], bytes);
            }
          },
          converted(file.path));
}

// All six vectors run in parallel: index i belongs to master record i + 1, and chainOwners hands
// the same index back as the owner.
struct ClientHeads {
  std::vector<int64_t> fee, cost, allocation, ledger, billTo;
  std::vector<double> numbers;  // converted ClientNumber
};

ClientHeads convertMaster(const DataFileNames& names, int64_t clientCount,
                          const KeyLengthChange& change, const ConversionProgress& progress,
                          const Working& working) {
  ClientHeads heads;
  auto pointerAt = [](const uint8_t* bytes, size_t offset) {
    return data::recordNumberFromDouble(data::decodeMbfDouble(bytes + offset));
  };
  RecordStream(names.clientMaster, data::ClientRecord::kRecordSize, &working)
      .Run(
          [&](int64_t r, uint8_t* bytes) {
            // Records past the count are copied as they are and add no heads, so their chains are
            // not followed.
            if (r > clientCount) return;
            progress(ConversionStep::kClients, r);
            convertNumberAt(bytes, change);
            // The number is read back after the conversion, so the chained records get exactly the
            // value stored in the master.
            heads.numbers.push_back(data::decodeMbfDouble(bytes));
            heads.fee.push_back(pointerAt(bytes, 616));
            heads.cost.push_back(pointerAt(bytes, 632));
            heads.allocation.push_back(pointerAt(bytes, 658));
            heads.ledger.push_back(pointerAt(bytes, 674));
            heads.billTo.push_back(pointerAt(bytes, 702));
          },
          converted(names.clientMaster));
  return heads;
}

// Converts the number at the start of each 16-byte entry and leaves the other bytes and the order
// of the entries alone, so the index is not sorted again here.
void convertKeyIndex(const std::string& path, int64_t entries, const KeyLengthChange& change,
                     const ConversionProgress& progress, const Working& working) {
  RecordStream(path, data::kIndexRecordSize, &working)
      .Run(
          [&](int64_t r, uint8_t* block) {
            if (r < 2) return;
            // Record 1 is the header, so record 2 starts with entry 1 and record 3 with entry
            // kEntriesPerIndexRecord + 1.
            int64_t first = data::kEntriesPerIndexRecord * (r - 2) + 1;
            if (first > entries) return;  // after the last entry's block nothing is written
            for (int64_t slot = 0; slot < data::kEntriesPerIndexRecord; ++slot) {
              uint8_t* entry = block + 16 * slot;
              // Only the block that holds the last entry gets here with slots to spare; they are
              // filled with blanks, so no unconverted number stays behind the last entry.
              if (first + slot > entries) {
                std::memset(entry, ' ', 16);
                continue;
              }
              progress(ConversionStep::kKeyIndex, first + slot);
              convertNumberAt(entry, change);
            }
          },
          converted(path));
}

// Every rate record, the ones past the count included: the rebuild after a renumbering takes
// them in (it counts the records by the file's length).
void convertRateFile(const std::string& path, const KeyLengthChange& change,
                     const ConversionProgress& progress, const Working& working) {
  RecordStream(path, 176, &working)
      .Run(
          [&](int64_t r, uint8_t* bytes) {
            // Record 1 holds the count, not a rate, so it is copied unchanged and progress counts
            // from record 2 as 1.
            if (r < 2) return;
            convertNumberAt(bytes, change);
            progress(ConversionStep::kRates, r - 1);
          },
          converted(path));
}

void convertArchive(const std::string& path, int64_t count, const KeyLengthChange& change,
                    ConversionStep step, const ConversionProgress& progress,
                    const Working& working) {
  RecordStream(path, data::ArchiveRecord::kRecordSize, &working)
      .Run(
          [&](int64_t r, uint8_t* bytes) {
            // A count of 50 covers records 2 to 51, after the header. Records that begin with 'D'
            // keep their bytes, as do those past the count.
            if (r < 2 || r > count + 1 || bytes[0] == 'D') return;
            std::string number = ConvertArchiveNumber(
                std::string_view(reinterpret_cast<const char*>(bytes), 12), change);
            // The archives hold the number as 12 characters of text, not as a binary double, so
            // ConvertArchiveNumber must return at least 12 characters for this copy.
            std::memcpy(bytes, number.data(), 12);
            progress(step, r - 1);
          },
          converted(path));
}

int64_t keyIndexCount(const std::string& path, data::IndexCount field) {
  data::ClientIndex keys(path, data::IndexKind::kNumber, data::Access::kReadOnly);
  return keys.count(field);
}

}  // namespace

// Seven files are always converted; the rates and the two archives join only when their header
// count is above 0. WriteConvertedFiles repeats the same tests, so the list and the copies written
// agree. The order here is also the order of the renames.
std::vector<std::string> FilesToConvert(const DataFileNames& names) {
  std::vector<std::string> files = {names.clientMaster, names.fee,    names.cost,
                                    names.allocation,   names.ledger, names.billTo,
                                    names.clientKey};
  if (headerCount(names.clientRate) > 0) files.push_back(names.clientRate);
  if (headerCount(names.feeArchive) > 0) files.push_back(names.feeArchive);
  if (headerCount(names.costArchive) > 0) files.push_back(names.costArchive);
  return files;
}

// Finds the largest number the conversion would give, without writing anything, since no output
// path is passed to Run(). The result is 0 when no client counts.
double HighestConvertedNumber(const DataFileNames& names, const KeyLengthChange& change) {
  int64_t clientCount = keyIndexCount(names.clientKey, data::IndexCount::kClientRecordCount);
  double highest = 0;
  RecordStream(names.clientMaster, data::ClientRecord::kRecordSize)
      .Run([&](int64_t r, uint8_t* bytes) {
        if (r > clientCount) return;
        // Records with "000" at this offset do not count towards the highest number, although
        // convertMaster converts them like the others.
        bool deleted = std::memcmp(bytes + 411, "000", 3) == 0;
        if (!deleted)
          highest = std::max(highest, ConvertNumber(data::decodeMbfDouble(bytes), change));
      });
  return highest;
}

std::vector<std::string> WriteConvertedFiles(const DataFileNames& names,
                                             const KeyLengthChange& change,
                                             const ConversionProgress& progress,
                                             const Working& working) {
  // The list is made before the try block, so that the cleanup knows every copy that may exist,
  // including one only half written.
  std::vector<std::string> files = FilesToConvert(names);
  try {
    int64_t clientCount = keyIndexCount(names.clientKey, data::IndexCount::kClientRecordCount);
    int64_t entries = keyIndexCount(names.clientKey, data::IndexCount::kEntryCount);
    // This must come before the chained files, which need its heads and numbers. The originals are
    // only read, so the order of the later steps does not affect what they find.
    ClientHeads heads = convertMaster(names, clientCount, change, progress, working);
    convertChainedFile(
        {names.fee, 74, data::FeeEntry::kNextClientEntryOffset, 0, 17, "NextClientEntry"},
        heads.fee, heads.numbers, change, working);
    convertChainedFile(
        {names.cost, 65, data::CostEntry::kNextClientEntryOffset, 0, 14, "NextClientEntry"},
        heads.cost, heads.numbers, change, working);
    // The bias of 1 applies to this file alone: its pointers are stored one below the record
    // number.
    convertChainedFile({names.allocation, data::AllocationRecord::kRecordSize, 91, 1, kNone,
                        "next allocation pointer"},
                       heads.allocation, heads.numbers, change, working);
    convertChainedFile({names.ledger, data::LedgerRecord::kRecordSize, 210, 0, kNone, "NextEntry"},
                       heads.ledger, heads.numbers, change, working);
    convertChainedFile(
        {names.billTo, data::BillToRecord::kRecordSize, kNone, 0, kNone, "BillToRecord"},
        heads.billTo, heads.numbers, change, working);
    convertKeyIndex(names.clientKey, entries, change, progress, working);
    int64_t rates = headerCount(names.clientRate);
    if (rates > 0) convertRateFile(names.clientRate, change, progress, working);
    int64_t fees = headerCount(names.feeArchive);
    if (fees > 0)
      convertArchive(names.feeArchive, fees, change, ConversionStep::kFeeArchive, progress,
                     working);
    int64_t costs = headerCount(names.costArchive);
    if (costs > 0)
      convertArchive(names.costArchive, costs, change, ConversionStep::kCostArchive, progress,
                     working);
  } catch (...) {
    RemoveConvertedFiles(files);
    throw;
  }
  return files;
}

// Call this only after WriteConvertedFiles has returned, as a missing copy is taken to mean that
// its file was already replaced. If a rename fails, the files before it are already converted and
// the rest are not; a second call with the same list skips the finished ones and carries on.
void ReplaceConvertedFiles(const std::vector<std::string>& originals) {
  for (const std::string& path : originals) {
    std::string from = converted(path);
    if (!fileExists(from)) continue;  // replaced before a retry
    if (std::rename(from.c_str(), path.c_str()) != 0) throw failureFromErrno(errno, path);
    rewriteStepDone("replaced " + path);
  }
  // The directories are synced after all the renames, and for the skipped files too, so that
  // renames made by an earlier call that failed are also made durable.
  for (const std::string& path : originals) SyncDirectoryOf(path);
}

// Copies that were never created are simply passed over, and a failed removal is ignored, so the
// error that led here is the one the caller sees.
void RemoveConvertedFiles(const std::vector<std::string>& originals) noexcept {
  for (const std::string& path : originals) std::remove(converted(path).c_str());
}

}  // namespace mx::renumber
