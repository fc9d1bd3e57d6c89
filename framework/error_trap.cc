#include "framework/error_trap.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace mx {

namespace {
constexpr int kIgnoredKeyCode = 31;
// The file or device line of the error screen may wrap, but stays clear of the prompt at row 22.
constexpr size_t kMaxDetailLength = 3 * Terminal::kColumns;
}  // namespace

ErrorTrap::ErrorTrap(Screen& screen, const Settings& settings, ReturnToMenuFn returnToMenu)
    : screen_(screen), settings_(settings), returnToMenu_(std::move(returnToMenu)) {}

void ErrorTrap::OnFailure(const Failure& failure, int location) {
  escape_ = false;
  if (failure.location() != 0) location = failure.location();
  if (failure.recoverable()) {
    Recoverable(failure);
    return;
  }
  Fatal(failure, location);
}

void ErrorTrap::Recoverable(const Failure& failure) {
  std::string message = "PRINTER NOT READY";
  if (failure.number() == kDiskMediaError) message += " OR DISK MEDIA ERROR";
  message += "... DEPRESS ANY KEY TO CONTINUE";
  if (destination_ == 'P') {
    screen_.MoveTo(2200);
  } else {
    screen_.NewLine();
  }
  screen_.UseValueColour();
  screen_.Print(message);
  screen_.UsePromptColour();
  Terminal& terminal = screen_.terminal();
  for (;;) {
    Key key = terminal.readKey();
    if (key.code == kIgnoredKeyCode) continue;
    escape_ = !key.extended() && key.code == settings_.keyEscape;
    break;
  }
  if (destination_ == 'P') screen_.ClearLine(2200, 70);
  if (escape_) Abandon();
}

void ErrorTrap::Fatal(const Failure& failure, int location) {
  escape_ = false;
  if (failure.location() != 0) location = failure.location();
  screen_.ClearScreen();
  screen_.NewLine();
  screen_.UseValueColour();
  screen_.Print("ERROR #" + signedNumberText(failure.number()) + " " + " encountered in LINE #" +
                signedNumberText(location) + " ");
  screen_.UsePromptColourNewLine();
  screen_.NewLine();
  screen_.UseValueColour();
  screen_.Print("Refer to the HELP Section in your VRN manual");
  screen_.UsePromptColourNewLine();
  screen_.NewLine();
  // What failed and the system's own words, so that the user can act on it.
  std::string detail = failure.what();
  if (!detail.empty()) {
    if (detail.size() > kMaxDetailLength) detail.resize(kMaxDetailLength);
    screen_.Print(detail);
    screen_.NewLine();
  }
  destination_ = 'P';
  screen_.PauseForKey(true);
  Abandon();
}

void ErrorTrap::Abandon() {
  CloseAllFiles();
  returnToMenu_();
  std::abort();  // the menu starter never returns
}

ErrorTrap::CloserId ErrorTrap::RegisterOpenFile(std::function<void()> closer) {
  CloserId id = nextId_++;
  closers_.emplace_back(id, std::move(closer));
  return id;
}

void ErrorTrap::UnregisterOpenFile(CloserId id) {
  std::erase_if(closers_, [id](const auto& entry) { return entry.first == id; });
}

void ErrorTrap::CloseAllFiles() noexcept {
  // Take the list first: a closer may unregister itself or others while it runs.
  auto closers = std::move(closers_);
  closers_.clear();
  for (auto it = closers.rbegin(); it != closers.rend(); ++it) {
    try {
      it->second();
    } catch (...) {
      // Nothing more can be done for this file; the others still get closed.
    }
  }
}

RunWorkFile::RunWorkFile(ErrorTrap& trap, std::string path)
    : path_(std::move(path)), registration_(trap, [this] { Delete(); }) {}

void RunWorkFile::Delete() noexcept { ::unlink(path_.c_str()); }

Failure failureFromException(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e))
    return Failure(kOutOfMemoryFailure, "", "out of memory");
  return Failure(kInternalFailure, "", e.what());
}

}  // namespace mx
