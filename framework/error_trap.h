// The error trap: the one failure handler of a program. Operations that can fail run through
// ErrorTrap::run with their location number; the four device conditions the user can fix show
// "PRINTER NOT READY..." and repeat the operation, every other failure shows the error screen,
// closes every registered file and returns to the menu program. A program keeps its location
// numbers in one table of Location constants (numbers 1 to 8999; 9000 and up are the framework's).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/failure.h"
#include "framework/screen.h"
#include "framework/settings.h"

namespace mx {

// A step of a program that can fail, numbered for the error screen.
struct Location {
  int number = 0;
};

// True when every number of a program's table is distinct and within 1 to 8999. Programs check
// their table with static_assert.
constexpr bool distinctLocations(std::initializer_list<Location> table) {
  for (auto a = table.begin(); a != table.end(); ++a) {
    if (a->number < 1 || a->number > 8999) return false;
    for (auto b = a + 1; b != table.end(); ++b)
      if (a->number == b->number) return false;
  }
  return true;
}

// The framework's own failing steps.
namespace framework_location {
inline constexpr Location kOpenPrinter{9010};
inline constexpr Location kWritePrinter{9020};
inline constexpr Location kClosePrinter{9030};
inline constexpr Location kOpenReportFile{9110};
inline constexpr Location kWriteReportFile{9120};
inline constexpr Location kCloseReportFile{9130};
inline constexpr Location kDeleteWorkFile{9210};
inline constexpr Location kRollBackJournals{9310};
inline constexpr Location kRestoreRewrites{9320};
// A failure of the program body that is not a file, device or computation failure.
inline constexpr Location kProgramBody{9900};
}  // namespace framework_location

// Failure numbers the trap gives to failures that are not mx::Failure.
inline constexpr int kOutOfMemoryFailure = 7;
inline constexpr int kInternalFailure = 51;

class ErrorTrap {
 public:
  using ReturnToMenuFn = std::function<void()>;  // must not return
  ErrorTrap(Screen& screen, const Settings& settings, ReturnToMenuFn returnToMenu);
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Start-up step 6. Before it, failures inside run() pass on to the caller unhandled.
  void InstallErrorTrap() { installed_ = true; }
  bool installed() const { return installed_; }

  // Runs `op` as the step `where`. A recoverable failure is shown and, after a key, `op` runs
  // again from the start (so `op` must be repeatable: it resumes from state it keeps outside
  // itself); KeyEscape abandons the run. Any other failure ends the program through the error
  // screen. Returns what `op` returns.
  template <class Op>
  decltype(auto) run(Location where, Op&& op) {
    int saved = current_;
    for (;;) {
      current_ = where.number;
      try {
        if constexpr (std::is_void_v<std::invoke_result_t<Op&>>) {
          op();
          current_ = saved;
          return;
        } else {
          decltype(auto) result = op();
          current_ = saved;
          return result;
        }
      } catch (const Failure& failure) {
        if (!installed_) throw;
        OnFailure(failure, where.number);  // returns only to retry
      }
    }
  }

  // The step under way, for failures raised outside run(): the error screen shows the number of
  // the last step named here (or of the innermost run() a failure escaped from).
  void at(Location where) { current_ = where.number; }
  int currentLocation() const { return current_; }

  // The handler. Recoverable failures return after the user pressed a key (the caller repeats
  // the operation); KeyEscape there, and every other failure, end the program. The failure's own
  // location, when it states one, wins over `location`.
  void OnFailure(const Failure& failure, int location);
  // The fatal path: error screen, wait, close all files, return to the menu program.
  [[noreturn]] void Fatal(const Failure& failure, int location);
  // Closes all files and returns to the menu program.
  [[noreturn]] void Abandon();

  // Where the recoverable message goes: row 22 for the printer ('P'), else after the report
  // lines on the screen. The report output keeps it current.
  void setDestination(char destination) { destination_ = destination; }
  char destination() const { return destination_; }
  // Set when the user abandoned at the recoverable message (seen only by closers and tests).
  bool escape() const { return escape_; }

  // Open files that must be flushed and closed before the menu program replaces this process.
  // Closers run newest first; a closer that throws does not stop the others.
  using CloserId = std::uint64_t;
  CloserId RegisterOpenFile(std::function<void()> closer);
  void UnregisterOpenFile(CloserId id);
  void CloseAllFiles() noexcept;
  size_t openFileCount() const { return closers_.size(); }

 private:
  void Recoverable(const Failure& failure);

  Screen& screen_;
  const Settings& settings_;
  ReturnToMenuFn returnToMenu_;
  bool installed_ = false;
  bool escape_ = false;
  char destination_ = 'D';
  int current_ = 0;
  CloserId nextId_ = 1;
  std::vector<std::pair<CloserId, std::function<void()>>> closers_;
};

// Keeps an open file in the trap's registry for its lifetime (it unregisters, it does not close).
class OpenFileRegistration {
 public:
  OpenFileRegistration() = default;
  OpenFileRegistration(ErrorTrap& trap, std::function<void()> closer)
      : trap_(&trap), id_(trap.RegisterOpenFile(std::move(closer))) {}
  ~OpenFileRegistration() { reset(); }
  OpenFileRegistration(OpenFileRegistration&& other) noexcept
      : trap_(std::exchange(other.trap_, nullptr)), id_(other.id_) {}
  OpenFileRegistration& operator=(OpenFileRegistration&& other) noexcept {
    if (this != &other) {
      reset();
      trap_ = std::exchange(other.trap_, nullptr);
      id_ = other.id_;
    }
    return *this;
  }
  void reset() {
    if (trap_) trap_->UnregisterOpenFile(id_);
    trap_ = nullptr;
  }

 private:
  ErrorTrap* trap_ = nullptr;
  ErrorTrap::CloserId id_ = 0;
};

// A work file of one run, known by its name: deleted when this ends, whether the run ends
// normally or a failure unwinds it, and when the trap closes the files on the way to the menu
// program (which replaces the process without unwinding).
class RunWorkFile {
 public:
  RunWorkFile(ErrorTrap& trap, std::string path);
  ~RunWorkFile() { Delete(); }
  RunWorkFile(const RunWorkFile&) = delete;
  RunWorkFile& operator=(const RunWorkFile&) = delete;

 private:
  void Delete() noexcept;

  std::string path_;
  OpenFileRegistration registration_;
};

// The failure number and text the trap shows for an exception that is not mx::Failure.
Failure failureFromException(const std::exception& e);

}  // namespace mx
