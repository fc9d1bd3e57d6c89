/*
 * Translates the errno of a failed file operation, or a finding of damaged data, into a Failure
 * with a number, the path and a readable detail. ENOENT alone makes it look at the disk.
 */
#include "framework/failure.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace mx {

bool isRecoverable(int failureNumber) {
  return failureNumber == kDeviceTimeout || failureNumber == kDeviceFault ||
         failureNumber == kOutOfPaper || failureNumber == kDiskMediaError;
}

// The base class is built before the members, so the message copies both strings before they are
// moved from.
Failure::Failure(int number, std::string subject, std::string detail)
    : std::runtime_error(subject.empty() ? detail : subject + ": " + detail),
      number_(number),
      subject_(std::move(subject)),
      detail_(std::move(detail)) {}

namespace {

bool parentDirectoryMissing(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as data.txt has no directory part, so ENOENT on it gives kFileNotFound.
  if (parent.empty()) return false;
  std::error_code ec;
  // The error_code overload does not throw; a directory that cannot be examined counts as missing.
  return !std::filesystem::is_directory(parent, ec);
}

int failureNumberForErrno(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
      return parentDirectoryMissing(path) ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EIO:
      return kDiskMediaError;
    case ETIMEDOUT:
      return kDeviceTimeout;
    case EBUSY:
    case ENXIO:
    case ENODEV:
    case EAGAIN:
      return kDeviceFault;
    case EISDIR:
    case ENAMETOOLONG:
    case EINVAL:
      return kBadFileName;
    case EMFILE:
    case ENFILE:
      return kPathFileAccessError;
    default:
      return kDeviceIoError;
  }
}

}  // namespace

Failure failureFromErrno(int err, const std::string& path) {
  return Failure(failureNumberForErrno(err, path), path, std::strerror(err));
}

Failure corruptData(const std::string& path, const std::string& where) {
  return Failure(kBadRecordNumber, path, "damaged data: " + where);
}

}  // namespace mx
