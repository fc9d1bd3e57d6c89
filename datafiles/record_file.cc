/*
 * Reads, writes and checks fixed-length records through one file descriptor, with positioned reads
 * and writes, so there is no shared file offset to keep. Reads go through readSpan and writes
 * through writeBytes; both first look for an active update unit, which can hold writes that are
 * not yet on disk, and byteLength counts those too. Record counts, range checks and the append
 * position all follow from byteLength. SequentialReader, ChainGuard and followChain build on these
 * calls, and callers see failures as exceptions.
 */
#include "datafiles/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "framework/failure.h"
#include "framework/own_files.h"
#include "framework/update_unit.h"

namespace mx::data {

namespace {

std::string recordText(int64_t n) { return "record " + std::to_string(n); }

// A null result means that the disk alone counts: no unit is active, the file is kept out of
// units, or nothing is pending for it. The key is device and inode, not the path, so two
// RecordFile objects open on the same file see the same pending writes.
const PendingWrites* pendingWritesOf(bool outsideUnits, uint64_t device, uint64_t inode) {
  if (outsideUnits || UpdateUnit::active() == nullptr) return nullptr;
  return UpdateUnit::pendingWritesOf({device, inode});
}

}  // namespace

RecordFile::RecordFile(std::string path, size_t recordSize, Access access, Creation creation,
                       const std::string& permissionsOf)
    : path_(std::move(path)), recordSize_(recordSize), access_(access) {
  // Non-blocking only so that a pipe by a data file's name is refused below instead of waiting
  // for a writer forever; a plain file reads and writes the same.
  int flags = (access == Access::kReadWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK;
  // A creating open asked for read-only becomes read-write, and access_ follows, so writable()
  // then returns true.
  if (creation != Creation::kMustExist && access == Access::kReadOnly) {
    flags = (flags & ~O_RDONLY) | O_RDWR;  // creating needs write access
    access_ = Access::kReadWrite;
  }
  // The data directory is writable by every user of the firm: a file created there is never
  // created through a link, and a work file is a new file of this program's own.
  switch (creation) {
    case Creation::kMustExist:
      fd_ = ::open(path_.c_str(), flags | O_CLOEXEC);
      break;
    case Creation::kCreate:
      fd_ = OpenOrCreateFile(path_, flags, 0666);
      break;
    case Creation::kTruncate:
      fd_ = permissionsOf.empty() ? CreateOwnFile(path_, flags, 0666)
                                  : CreateOwnFileLike(path_, permissionsOf, flags, 0666);
      break;
  }
  if (fd_ < 0) throw failureFromErrno(errno, path_);
  struct stat st;
  if (::fstat(fd_, &st) == 0) {
    // A throwing constructor runs no destructor, so the descriptor must be closed here before
    // either failure leaves.
    if (!S_ISREG(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      // Opening a directory read-only succeeds, so it is noticed only here and gets the system's
      // own error.
      if (S_ISDIR(st.st_mode)) throw failureFromErrno(EISDIR, path_);
      throw Failure(kPathFileAccessError, path_, "not a plain file (a pipe or a device)");
    }
    device_ = static_cast<uint64_t>(st.st_dev);
    inode_ = static_cast<uint64_t>(st.st_ino);
  }
  // Set once and carried along by moves: it decides whether reads look for pending writes and
  // whether writes are captured.
  outsideUnits_ = creation == Creation::kTruncate;
}

// A close error is dropped here, since a destructor must not throw; a caller that needs to know
// calls close() first.
RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with descriptor -1, so only one object closes the file and later reads or
// writes through the source fail as not open.
RecordFile::RecordFile(RecordFile&& other) noexcept
    : path_(std::move(other.path_)),
      recordSize_(other.recordSize_),
      access_(other.access_),
      fd_(std::exchange(other.fd_, -1)),
      device_(other.device_),
      inode_(other.inode_),
      outsideUnits_(other.outsideUnits_) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  // Without this test a self-assignment would close the descriptor it is about to keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    recordSize_ = other.recordSize_;
    access_ = other.access_;
    fd_ = std::exchange(other.fd_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
    outsideUnits_ = other.outsideUnits_;
  }
  return *this;
}

void RecordFile::close() {
  if (fd_ >= 0) {
    int rc = ::close(fd_);
    // Cleared before the failure is thrown, so the destructor cannot close the same number again
    // after another open has taken it.
    fd_ = -1;
    if (rc != 0) throw failureFromErrno(errno, path_);
  }
}

uint64_t RecordFile::byteLength() const {
  if (fd_ < 0) throw Failure(kBadFileNumber, path_, "file is not open");
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw failureFromErrno(errno, path_);
  uint64_t length = static_cast<uint64_t>(st.st_size);
  if (const PendingWrites* pending = pendingWritesOf(outsideUnits_, device_, inode_)) {
    // An append held by the unit lengthens the file for its readers before it is on disk.
    length = std::max(length, pending->end());
  }
  return length;
}

// With 128-byte records a file of 1000 bytes counts 7; the 104 bytes left over are not a record. A
// default-constructed object has record size 0, but byteLength throws before the division.
int64_t RecordFile::recordCount() const { return static_cast<int64_t>(byteLength() / recordSize_); }

void RecordFile::checkSize(size_t size) const {
  if (size != recordSize_) {
    throw Failure(kBadFileMode, path_,
                  "record of " + std::to_string(size) + " bytes in a file of " +
                      std::to_string(recordSize_) + "-byte records");
  }
}

void RecordFile::checkWritable() const {
  if (fd_ < 0) throw Failure(kBadFileNumber, path_, "file is not open");
  if (access_ != Access::kReadWrite) throw Failure(kBadFileMode, path_, "file is open read-only");
}

// The caller checks that the file is open and the position valid. A result below `size` means that
// the file ends inside the span.
size_t RecordFile::readSpan(uint64_t position, uint8_t* out, size_t size) const {
  size_t done = 0;
  while (done < size) {
    // pread may return less than asked, so the loop continues from what has arrived until the span
    // is full or the file ends.
    ssize_t got = ::pread(fd_, out + done, size - done, static_cast<off_t>(position + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw failureFromErrno(errno, path_);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  if (const PendingWrites* pending = pendingWritesOf(outsideUnits_, device_, inode_)) {
    // The unit may have lengthened the file past what the disk supplied. Reading 128 bytes at 896
    // from a 1000-byte file gives done = 104; with pending writes up to 1024, end is 1024, the
    // last 24 bytes are zeroed and done becomes 128. The zeroing must precede patch, which lays
    // the pending bytes on top.
    uint64_t end = std::min<uint64_t>(position + size, std::max(position + done, pending->end()));
    if (end > position + done) {
      std::memset(out + done, 0, static_cast<size_t>(end - position - done));
      done = static_cast<size_t>(end - position);
    }
    pending->patch(position, out, done);
  }
  return done;
}

void RecordFile::readInto(int64_t n, uint8_t* out) const {
  if (fd_ < 0) throw Failure(kBadFileNumber, path_, "file is not open");
  if (n < 1) throw Failure(kBadRecordNumber, path_, "bad record number " + std::to_string(n));
  uint64_t position = static_cast<uint64_t>(n - 1) * recordSize_;
  // On failure `out` may already hold the part of the record that exists.
  if (readSpan(position, out, recordSize_) < recordSize_) {
    throw Failure(kInputPastEnd, path_,
                  "input past end: " + recordText(n) + " (the file holds " +
                      std::to_string(recordCount()) + " records)");
  }
}

// For 128-byte records in 1000 bytes, record 7 gives 128, record 8 gives 104 and record 9 gives 0.
// For n < 1 `start` wraps around, but it is not used.
size_t RecordFile::bytesHeld(int64_t n) const {
  uint64_t start = static_cast<uint64_t>(n - 1) * recordSize_;
  uint64_t length = byteLength();
  if (n < 1 || length <= start) return 0;
  return static_cast<size_t>(std::min<uint64_t>(length - start, recordSize_));
}

void RecordFile::readHeldInto(int64_t n, uint8_t* out) const {
  if (fd_ < 0) throw Failure(kBadFileNumber, path_, "file is not open");
  if (n < 1) throw Failure(kBadRecordNumber, path_, "bad record number " + std::to_string(n));
  // The bytes past the end of the file keep the fill.
  readSpan(static_cast<uint64_t>(n - 1) * recordSize_, out, recordSize_);
}

// Only n is checked here: the caller keeps offset + width within the record, or the write runs
// into the next one.
void RecordFile::writeBytes(int64_t n, size_t offset, const uint8_t* bytes, size_t width) {
  checkWritable();
  if (n < 1) throw Failure(kBadRecordNumber, path_, "bad record number " + std::to_string(n));
  int64_t records = recordCount();
  // A record cut short by the end of the file is not counted, so it is itself records + 1 and may
  // be written.
  if (n > records + 1) {
    throw corruptData(path_, recordText(n) + " lies beyond the end of the file (" +
                                 std::to_string(records) + " records)");
  }
  off_t position =
      static_cast<off_t>(n - 1) * static_cast<off_t>(recordSize_) + static_cast<off_t>(offset);
  // Inside a unit the bytes go to the unit and the method returns without touching the disk;
  // readSpan and byteLength bring them back in.
  if (!outsideUnits_) {
    if (UpdateUnit* unit = UpdateUnit::active()) {
      unit->capture({device_, inode_}, fd_, path_, static_cast<uint64_t>(position), bytes, width);
      return;
    }
  }
  size_t done = 0;
  while (done < width) {
    ssize_t put = ::pwrite(fd_, bytes + done, width - done, position + done);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw failureFromErrno(errno, path_);
    }
    // A write that makes no progress would repeat forever, so it is reported as a full disk.
    if (put == 0) throw failureFromErrno(ENOSPC, path_);
    done += static_cast<size_t>(put);
  }
  if (!outsideUnits_) noteFileWritten(fd_, {device_, inode_});
}

void RecordFile::writeFrom(int64_t n, const uint8_t* bytes) {
  writeBytes(n, 0, bytes, recordSize_);
}

namespace {

// recordNumberFromDouble gives -1 for a stored value that is no whole number, so the message does
// not show it as a record number.
std::string pointedRecord(int64_t n) {
  return n < 0 ? std::string("(not a record number)") : std::to_string(n);
}

}  // namespace

void RecordFile::checkPointer(int64_t n, const std::string& where) const {
  int64_t records = recordCount();
  if (n < 1 || n > records) {
    throw corruptData(path_, where + " points to record " + pointedRecord(n) +
                                 ", outside the file of " + std::to_string(records) + " records");
  }
}

// Unlike checkPointer, this blames the holder's file, because the bad value is stored there and
// not in the target.
void checkPointerFrom(const RecordFile& target, int64_t n, const PointerHolder& holder) {
  int64_t records = target.recordCount();
  if (n < 1 || n > records) {
    // The file pointed into lies in the holder's directory: its name is enough.
    std::string name = std::filesystem::path(target.path()).filename().string();
    throw corruptData(holder.path, recordText(holder.record) + " " + holder.field +
                                       " points to record " + pointedRecord(n) + ", outside " +
                                       name + " (" + std::to_string(records) +
                                       (records == 1 ? " record)" : " records)"));
  }
}

// Builds the failure without throwing it; the caller throws.
Failure missingHeader(const RecordFile& file, std::string_view header) {
  return Failure(kInputPastEnd, file.path(),
                 "input past end: record 1, the " + std::string(header) +
                     ", is missing (the file holds " + std::to_string(file.byteLength()) +
                     " bytes)");
}

SequentialReader::SequentialReader(const RecordFile& file, int64_t first, int64_t last,
                                   size_t blockBytes)
    : file_(file), next_(first < 1 ? 1 : first), last_(last) {
  // The default block of 1048576 bytes holds 8192 records of 128 bytes; a record larger than the
  // block is still read, one at a time.
  blockRecords_ = blockBytes / file.recordSize();
  if (blockRecords_ == 0) blockRecords_ = 1;
}

void SequentialReader::fill() {
  // At least 1, because next() has already returned false when next_ is past last_.
  int64_t wanted = last_ - next_ + 1;
  if (wanted > static_cast<int64_t>(blockRecords_)) wanted = static_cast<int64_t>(blockRecords_);
  size_t size = file_.recordSize();
  buffer_.resize(static_cast<size_t>(wanted) * size);
  // One large read; the records it cannot supply fail when the pass reaches them.
  size_t got =
      file_.readSpan(static_cast<uint64_t>(next_ - 1) * size, buffer_.data(), buffer_.size());
  bufferFirst_ = next_;
  // A record cut short at the end of the block is left out of the count, so the pass does not hand
  // out half a record.
  bufferCount_ = static_cast<int64_t>(got / size);
  // The record that the file could not supply is read once more through readInto, so that the
  // failure carries the usual message.
  if (bufferCount_ == 0) file_.readInto(next_, buffer_.data());
}

bool SequentialReader::next() {
  if (next_ > last_) return false;
  // The first call finds an empty buffer and fills it. A fill may move the buffer, so a pointer
  // from data() holds only until the next call.
  if (next_ >= bufferFirst_ + bufferCount_ || next_ < bufferFirst_ || bufferCount_ == 0) fill();
  offset_ = static_cast<size_t>(next_ - bufferFirst_) * file_.recordSize();
  // Advanced only after fill has succeeded: when it throws, the reader still stands at the record
  // that failed.
  current_ = next_++;
  return true;
}

ChainGuard::ChainGuard(const RecordFile& file, std::string field, PointerHolder head)
    : file_(file), field_(std::move(field)), head_(std::move(head)), limit_(file.recordCount()) {}

ChainGuard::ChainGuard(const RecordFile& file, std::string field, int64_t knownRecordCount,
                       PointerHolder head)
    : file_(file), field_(std::move(field)), head_(std::move(head)), limit_(knownRecordCount) {}

// Call it before reading record n, once for each step of the walk.
void ChainGuard::visit(int64_t n, int64_t from) {
  if (n < 1 || n > limit_) {
    limit_ = file_.recordCount();  // the file may have grown since the walk began
    if (from == 0 && !head_.path.empty()) checkPointerFrom(file_, n, head_);
    // Both checks ask for the current count and throw if n is still outside; if the file has grown
    // to hold n, the walk goes on with the new limit.
    file_.checkPointer(n, from > 0 ? "record " + std::to_string(from) + " " + field_
                                   : "the head of the " + field_ + " chain");
  }
  // Every visited number lies in 1..limit_, so more than limit_ visits must repeat one. In a file
  // of 3 records the chain 1, 2, 3, 2 fails at its fourth visit.
  if (++visited_ > limit_) {
    throw corruptData(file_.path(), "chain through " + field_ + " loops at record " +
                                        std::to_string(n) + " (more records visited than the " +
                                        std::to_string(limit_) + " the file holds)");
  }
}

std::vector<int64_t> followChain(const RecordFile& file, int64_t head, size_t nextOffset,
                                 const std::string& field, int64_t pointerBias,
                                 const PointerHolder& headHolder) {
  std::vector<int64_t> records;
  ChainGuard guard(file, field, headHolder);
  std::vector<uint8_t> buffer(file.recordSize());
  int64_t stored = head;
  int64_t from = 0;
  while (stored != 0) {
    // With a bias of 1 a stored 4 means record 5. A negative value stays as it is, since -1 + 1
    // would be reported as record 0 instead of as no record number. The end mark 0 is tested
    // before the bias is added.
    int64_t n = stored < 0 ? stored : stored + pointerBias;
    guard.visit(n, from);
    file.readInto(n, buffer.data());
    records.push_back(n);
    // Eight bytes are decoded, so nextOffset + 8 must not exceed the record size.
    stored = recordNumberFromDouble(decodeMbfDouble(buffer.data() + nextOffset));
    from = n;
  }
  return records;
}

// Compares only the values the caller has gathered; the file is not read and serves to name the
// failure.
void checkClientChainEnd(const RecordFile& file, const ClientChainFields& fields,
                         const ChainEnd& end, int64_t appended) {
  if (end.tail == 0) {
    if (end.head == 0) return;
    throw corruptData(file.path(), fields.tail + " is 0, but its " + fields.head + " is record " +
                                       std::to_string(end.head));
  }
  std::string pointed = fields.tail + " points to record " + std::to_string(end.tail);
  if (!end.tailIsTheClients) {
    throw corruptData(file.path(), pointed + ", a record of another client");
  }
  // When the append writes record 12, a next pointer of 0 or 12 passes, while 9 fails because
  // linking 12 there would cut off record 9 and what follows it.
  if (end.tailNext != 0 && end.tailNext != appended) {
    throw corruptData(file.path(), pointed + ", whose " + fields.next + " " +
                                       std::to_string(end.tailNext) +
                                       " goes on: the chain does not end there");
  }
}

}  // namespace mx::data
