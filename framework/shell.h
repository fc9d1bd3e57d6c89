// The program shell: the start-up sequence every program runs (settings, constants, file names),
// the return to the menu program, and the main() wrapper of each executable.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/error_trap.h"
#include "framework/print_queue.h"
#include "framework/screen.h"
#include "framework/settings.h"
#include "framework/terminal.h"

namespace mx {

// Thrown by the test replacement of the last step of ReturnToMenu: the program has ended.
struct ReturnedToMenu {};

// What a program run owns for its lifetime: the settings as handed over, the constants and file
// names built from them, the screen and the error trap.
class Shell {
 public:
  // `settingsPath` is handed on to the menu program.
  Shell(Settings settings, std::string settingsPath, Terminal& terminal);

  const Settings& settings() const { return settings_; }
  Settings& mutableSettings() { return settings_; }  // a program that overrides MenuChoice
  const ShellConstants& constants() const { return constants_; }
  const DataFileNames& files() const { return files_; }
  const std::string& settingsPath() const { return settingsPath_; }
  Terminal& terminal() { return terminal_; }
  Screen& screen() { return screen_; }
  ErrorTrap& trap() { return trap_; }
  // The system's print queues, for a PrinterDevice that names one; none until the program's
  // main installs them (tests install their own).
  PrintQueues* printQueues() { return printQueues_.get(); }
  void setPrintQueues(std::shared_ptr<PrintQueues> queues) { printQueues_ = std::move(queues); }

  // Clears the screen, shows "...RELOADING MENU..." at row 15, column 30 and starts the menu
  // program, which replaces this process. Does not return. Files still registered with the trap
  // are flushed and closed first, since the new process image would lose their buffers.
  [[noreturn]] void ReturnToMenu();

  // The last step of ReturnToMenu; tests replace it (it must not return).
  using MenuStarter = std::function<void(Shell&)>;
  void setMenuStarter(MenuStarter starter) { menuStarter_ = std::move(starter); }

 private:
  Settings settings_;
  std::string settingsPath_;
  Terminal& terminal_;
  ShellConstants constants_;
  DataFileNames files_;
  Screen screen_;
  ErrorTrap trap_;
  std::shared_ptr<PrintQueues> printQueues_;
  MenuStarter menuStarter_;
};

// Replaces this process with the menu program mxsub, found beside the running executable or else
// on PATH, handing on the settings file. The caller gives the terminal back first
// (Terminal::release).
[[noreturn]] void execMenuProgram(const std::string& settingsPath);

// The path of the executable `name` beside the running one, else `name` for a PATH lookup.
std::string siblingExecutable(const std::string& name);

using ProgramBody = std::function<void(Shell&)>;

// The program-specific part of the start-up sequence and the run: installs the error trap, then
// `program` does its initialisation and branches on MenuChoice; the run always ends through
// ReturnToMenu. A failure that escapes `program` gets the error screen of the trap, with the
// location of the step under way.
[[noreturn]] void StartProgram(Shell& shell, const ProgramBody& program);

}  // namespace mx
