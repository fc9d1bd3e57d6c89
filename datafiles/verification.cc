/*
 * Keeps two unlike kinds of verification file. The entry lists are fixed-size records led by a
 * count, which readVerificationCount and appendVerificationRecord obtain through readHeader. The
 * adjustment files are plain text: AdjustmentVerificationWriter appends blocks through its own
 * descriptor, or hands them to the active UpdateUnit. Reading the text back needs no writer, since
 * the reader class and the free functions open the file by path.
 */
#include "datafiles/verification.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "framework/failure.h"
#include "framework/update_unit.h"

namespace mx::data {

VerificationRecord VerificationRecord::blankHeader() {
  VerificationRecord h(' ');
  h.setVerificationCount(0);
  h.clearChanges();
  return h;
}

RecordFile openEntryVerificationFile(const std::string& path) {
  return RecordFile(path, VerificationRecord::kRecordSize, Access::kReadWrite, Creation::kCreate);
}

namespace {

VerificationRecord readHeader(const RecordFile& file) {
  // An empty file is a list of none; a header cut short is missing.
  if (file.byteLength() == 0) return VerificationRecord::blankHeader();
  if (file.recordCount() < 1) throw missingHeader(file, "header with the verification count");
  VerificationRecord header = file.read<VerificationRecord>(1);
  // Called for its check alone; callers take the count from the header returned here.
  checkedHeaderCount(header, VerificationRecord::kHeaderFields[0], file.path());
  return header;
}

}  // namespace

int64_t readVerificationCount(const RecordFile& file) {
  return readHeader(file).verificationCount();
}

VerificationRecord readVerificationRecord(const RecordFile& file, int64_t i) {
  // The header occupies record 1, so entry 1 is record 2. The index is not compared with the count
  // here.
  return file.read<VerificationRecord>(i + 1);
}

void emptyVerificationList(RecordFile& file) {
  // Bypasses readHeader, so the stored count is not checked before it is replaced. An existing
  // header is read first to keep its bytes after the count.
  VerificationRecord header = file.recordCount() >= 1 ? file.read<VerificationRecord>(1)
                                                      : VerificationRecord::blankHeader();
  header.setVerificationCount(0);
  file.rewrite(1, header);
}

void appendVerificationRecord(RecordFile& file, VerificationRecord& record) {
  VerificationRecord header = readHeader(file);
  int64_t n = header.verificationCount() + 1;
  if (file.recordCount() < 1) file.write(1, header);
  // The count is raised only after the record is written. With a count of 3 the record goes to
  // place 5; if that write fails, the header still says 3 and the next append uses place 5 again.
  file.write(n + 1, record);
  header.setVerificationCount(n);
  file.rewrite(1, header);
}

namespace {

// Syncs the directory that holds `path`; false with errno set when that fails.
bool syncDirectoryOf(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent path, which means the current directory.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = ::fsync(fd);
  // close may change errno, so the value left by fsync is kept across it for the caller.
  int err = errno;
  ::close(fd);
  errno = err;
  return rc == 0;
}

}  // namespace

AdjustmentVerificationWriter::AdjustmentVerificationWriter(std::string path)
    : path_(std::move(path)) {
  // Tried without O_CREAT first, so that only a missing file takes the path that creates it and
  // syncs its directory.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0 && errno == ENOENT) {
    // Never through a link to a missing file, which would create one elsewhere.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
    // A new file's name made durable, so that a block committed to it later cannot vanish.
    if (fd_ >= 0 && !syncDirectoryOf(path_)) {
      // A constructor that throws gets no destructor call, so the descriptor must be closed here,
      // with errno saved beforehand.
      int err = errno;
      ::close(fd_);
      fd_ = -1;
      throw failureFromErrno(err, path_);
    }
  }
  if (fd_ < 0) throw failureFromErrno(errno, path_);
}

AdjustmentVerificationWriter::~AdjustmentVerificationWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void AdjustmentVerificationWriter::writeBlock(const std::vector<std::string>& lines) {
  if (fd_ < 0) throw Failure(kBadFileNumber, path_, "file is not open");
  std::string block;
  // Joined into one buffer so that the block has one length to write or undo: "a" and "b" become 6
  // bytes.
  for (const std::string& line : lines) block += line + "\r\n";
  // Inside an update unit the block is a part of it: on the disk with the unit's other changes.
  if (UpdateUnit* unit = UpdateUnit::active()) {
    // The unit gets the path and the text; the descriptor, the sync and the cut below are not used
    // on this branch.
    unit->Append(path_, block);
    return;
  }
  // The length before the first write is what a failed append is cut back to.
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw failureFromErrno(errno, path_);
  size_t done = 0;
  int err = 0;
  while (done < block.size()) {
    // write may take only part: if 60 of 100 bytes go out, the next pass starts at byte 60.
    ssize_t n = ::write(fd_, block.data() + done, block.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A result of 0 sets no errno, so ENOSPC stands in for it and the loop ends instead of
      // spinning.
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A failed sync counts as a failed write, so the block is cut off then too.
  if (err == 0 && ::fsync(fd_) != 0) err = errno;
  if (err != 0) {
    // Nothing of the block stays behind: a retry appends it whole.
    if (::ftruncate(fd_, st.st_size) != 0) {
      // The file keeps the part written; the failure below is reported all the same.
    }
    throw failureFromErrno(err, path_);
  }
}

void AdjustmentVerificationWriter::close() {
  if (fd_ >= 0) {
    int rc = ::close(fd_);
    // Cleared before the throw, so that neither the destructor nor a second call closes the same
    // number again.
    fd_ = -1;
    if (rc != 0) throw failureFromErrno(errno, path_);
  }
}

AdjustmentVerificationReader::AdjustmentVerificationReader(const std::string& path)
    : path_(path), in_(path, std::ios::binary) {
  if (!in_) throw failureFromErrno(errno ? errno : ENOENT, path_);
}

bool AdjustmentVerificationReader::next(std::string& line) {
  if (!std::getline(in_, line)) {
    // getline also fails at the plain end of the file; bad() singles out a real read error.
    if (in_.bad()) throw failureFromErrno(errno ? errno : EIO, path_);
    return false;
  }
  // The stream is binary and getline removes only the LF, so the CR is still there.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

uint64_t adjustmentVerificationSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    throw failureFromErrno(errno, path);
  }
  return static_cast<uint64_t>(st.st_size);
}

bool adjustmentVerificationIsEmpty(const std::string& path) {
  // A single empty line is CR LF, 2 bytes, and so already counts as content.
  return adjustmentVerificationSize(path) < 2;
}

// Throws when the file cannot be opened, whereas adjustmentVerificationSize reports 0 for a
// missing one.
std::vector<std::string> readAdjustmentVerificationLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw failureFromErrno(errno ? errno : ENOENT, path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool isAdjustmentClientLine(std::string_view line) {
  return parseDecimal(line.substr(0, line.size() < 12 ? line.size() : 12)) > 0;
}

void deleteAdjustmentVerificationFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw failureFromErrno(errno, path);
}

}  // namespace mx::data
