#include "framework/shell.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "framework/rewrite_backup.h"
#include "framework/update_unit.h"
#include "framework/virtual_terminal.h"

namespace mx {

Shell::Shell(Settings settings, std::string settingsPath, Terminal& terminal)
    : settings_(std::move(settings)),
      settingsPath_(std::move(settingsPath)),
      terminal_(terminal),
      constants_(buildShellConstants(settings_)),
      files_(buildDataFileNames(settings_, constants_.terminalSuffix)),
      screen_(terminal_, settings_),
      trap_(screen_, settings_, [this] { ReturnToMenu(); }),
      menuStarter_([](Shell& shell) {
        shell.terminal().release();
        execMenuProgram(shell.settingsPath());
      }) {}

void Shell::ReturnToMenu() {
  trap_.CloseAllFiles();
  screen_.ClearScreen();
  screen_.PrintValueAt(1529, "...RELOADING MENU...");
  terminal_.flush();
  menuStarter_(*this);
  // A starter must not return; if it does, the program still ends here.
  std::_Exit(0);
}

std::string siblingExecutable(const std::string& name) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path sibling = self.parent_path() / name;
    if (::access(sibling.c_str(), X_OK) == 0) return sibling.string();
  }
  return name;
}

void execMenuProgram(const std::string& settingsPath) {
  std::string program = siblingExecutable("mxsub");
  std::string settingsArg = settingsPath;
  char* argv[] = {program.data(), const_cast<char*>("--settings"), settingsArg.data(), nullptr};
  ::execvp(program.c_str(), argv);
  std::cerr << "cannot start the menu program " << program << ": " << std::strerror(errno) << "\n";
  std::_Exit(1);
}

void StartProgram(Shell& shell, const ProgramBody& program) {
  ErrorTrap& trap = shell.trap();
  trap.InstallErrorTrap();
  try {
    // An update that a crash cut off is undone before anything reads the files.
    trap.run(framework_location::kRollBackJournals, [&] { RollBackJournalsAtStartUp(shell); });
    // So is a whole-file rewrite (a key-length change): its files come back from its backup.
    // The program's settings then hold the key length the menu read before the restore (or it
    // cannot run at all): back to the menu, which reads the customisation file again.
    StartUpRestore restore = trap.run(framework_location::kRestoreRewrites, [&] {
      return RestoreRewritesAtStartUp(shell.screen(), shell.settings());
    });
    if (restore == StartUpRestore::kNothing) program(shell);
  } catch (const Failure& failure) {
    // Raised outside a guarded step: nothing to repeat, so even a device condition ends here.
    trap.Fatal(failure, trap.currentLocation());
  } catch (const ScriptExhausted&) {
    throw;  // a test ran out of keys: let the test see it
  } catch (const std::exception& e) {
    int location = trap.currentLocation();
    trap.Fatal(failureFromException(e),
               location != 0 ? location : framework_location::kProgramBody.number);
  }
  shell.ReturnToMenu();
}

}  // namespace mx
