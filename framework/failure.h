// Failures raised by file, device and arithmetic operations. Every program routes them to its one
// error trap; the failure number decides whether the trap can retry the operation.
#pragma once

#include <stdexcept>
#include <string>

namespace mx {

// Failure numbers. The four device conditions the trap retries keep their fixed meaning; the rest
// follow the classic numbering of file errors so that users and the manual share one list.
enum FailureNumber : int {
  kOverflow = 6,
  kDivisionByZero = 11,
  kDeviceTimeout = 24,  // recoverable
  kDeviceFault = 25,    // recoverable
  kOutOfPaper = 27,     // recoverable
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,  // a pointer outside its file, a chain that loops: corrupt data
  kBadFileName = 64,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskMediaError = 72,  // recoverable
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// True for the device conditions that the user can fix and the trap retries.
bool isRecoverable(int failureNumber);

class Failure : public std::runtime_error {
 public:
  // subject: the file or device concerned; detail: what went wrong (the system's own message, or
  // which record and field of a file is inconsistent).
  Failure(int number, std::string subject, std::string detail);

  int number() const { return number_; }
  const std::string& subject() const { return subject_; }
  const std::string& detail() const { return detail_; }
  bool recoverable() const { return isRecoverable(number_); }
  // The location number of the failing step when the raiser states it (0: the error trap uses
  // the step under way).
  int location() const { return location_; }
  Failure& at(int location) {
    location_ = location;
    return *this;
  }

 private:
  int number_;
  std::string subject_;
  std::string detail_;
  int location_ = 0;
};

// Maps an errno value of a failed file operation on `path` to a failure. ENOENT becomes "path not
// found" when the directory part of the path does not exist, else "file not found".
Failure failureFromErrno(int err, const std::string& path);

// Corrupt data in a file: a pointer outside the file, a chain that loops, a field that cannot be
// read. `where` names the record and field.
Failure corruptData(const std::string& path, const std::string& where);

}  // namespace mx
