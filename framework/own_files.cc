#include "framework/own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mx {

namespace {

// Tries of an open whose name another program changes meanwhile.
constexpr int kAttempts = 8;

}  // namespace

int CreateOwnFile(const std::string& path, int flags, mode_t mode) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  }
  errno = EEXIST;
  return -1;
}

int OpenOrCreateFile(const std::string& path, int flags, mode_t mode) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = ::open(path.c_str(), (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
    // Created meanwhile by another program (open it), or a link to a missing file (refused).
  }
  errno = ENOENT;
  return -1;
}

int CreateOwnFileLike(const std::string& path, const std::string& model, int flags,
                      mode_t defaultMode) {
  struct stat st;
  if (::stat(model.c_str(), &st) != 0) {
    if (errno != ENOENT) return -1;
    return CreateOwnFile(path, flags, defaultMode);
  }
  int fd = CreateOwnFile(path, flags, S_IRUSR | S_IWUSR);
  if (fd < 0) return -1;
  // Another owner only as root; the group wherever this user belongs to it.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid)) {
    // The group of this user stays: the bits below still give the others what they had.
  }
  if (::fchmod(fd, st.st_mode & 0777) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace mx
