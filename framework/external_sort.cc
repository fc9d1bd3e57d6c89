#include "framework/external_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "framework/own_files.h"

namespace mx {

SortWorkFile::SortWorkFile(std::string path, ErrorTrap& trap, Location writeStep, Location readStep)
    : path_(std::move(path)), trap_(trap), writeStep_(writeStep), readStep_(readStep) {}

// A work file still on disk when its sort ends without Remove (a failure unwinding the run) is of
// no use to anyone: this run's sort was its only reader.
SortWorkFile::~SortWorkFile() { Discard(); }

void SortWorkFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (onDisk_) ::unlink(path_.c_str());
  onDisk_ = false;
}

void SortWorkFile::Open() {
  trap_.run(writeStep_, [&] {
    // In a directory that every user of the firm can write: never through a link at the name.
    int fd = CreateOwnFile(path_, O_RDWR, 0666);
    if (fd < 0) throw failureFromErrno(errno, path_);
    fd_ = fd;
    onDisk_ = true;
  });
  // The trap closes the files only on the way to the menu program: the run is over, and so is
  // the work file, which would otherwise stay in the data folder.
  registration_ = OpenFileRegistration(trap_, [this] { Discard(); });
}

void SortWorkFile::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (fd_ < 0) Open();
  trap_.run(writeStep_, [&] {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n =
          ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(size_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw failureFromErrno(n < 0 ? errno : ENOSPC, path_);
      done += static_cast<size_t>(n);
    }
  });
  size_ += bytes.size();
}

void SortWorkFile::ReadAt(uint64_t offset, size_t count, char* out) {
  trap_.run(readStep_, [&] {
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw failureFromErrno(errno, path_);
      if (n == 0) throw Failure(kInputPastEnd, path_, "sort work file cut short");
      done += static_cast<size_t>(n);
    }
  });
}

void SortWorkFile::Remove() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  onDisk_ = false;
  size_ = 0;
  registration_.reset();
  trap_.run(framework_location::kDeleteWorkFile, [&] {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) throw failureFromErrno(errno, path_);
  });
}

}  // namespace mx
