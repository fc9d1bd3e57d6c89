#include "framework/shell.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "framework/curses_terminal.h"
#include "framework/key_script.h"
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
      menuStarter_([](Shell& shell) { execMenuProgram(shell.settingsPath()); }) {}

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
  CursesTerminal::restore();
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
    program(shell);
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

namespace {

// The program on the in-memory terminal with the keys of a script file instead of the keyboard.
int runScripted(const std::string& programName, const Settings& settings,
                const std::string& settingsPath, const std::string& keysPath,
                const ProgramBody& program) {
  std::ifstream in(keysPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<Key> keys;
  try {
    keys = parseKeyScript(text.str(), settings);
  } catch (const std::invalid_argument& e) {
    std::cerr << programName << ": " << keysPath << ": " << e.what() << "\n";
    return 2;
  }
  VirtualTerminal terminal;
  for (const Key& key : keys) terminal.press(key);
  Shell shell(settings, settingsPath, terminal);
  shell.setMenuStarter([](Shell&) { std::exit(0); });
  try {
    StartProgram(shell, program);
  } catch (const ScriptExhausted&) {
    std::cerr << programName << ": the key script ended while the program waited for a key; "
              << "screen:\n"
              << terminal.screenText();
    return 3;
  }
}

}  // namespace

int runProgramMain(int argc, char** argv, const std::string& programName,
                   const std::string& description, const ProgramBody& program) {
  CLI::App app{programName + ": " + description, programName};
  std::string settingsPath;
  std::string keysPath;
  int choice = INT_MIN;
  app.add_option("--settings", settingsPath, "settings file of the installation")
      ->required()
      ->check(CLI::ExistingFile);
  app.add_option("--choice", choice, "function to run (overrides MenuChoice)");
  app.add_option("--keys", keysPath,
                 "run without a terminal on the keys scripted in this file (benchmarks, "
                 "scripted runs); the return to the menu then ends the program")
      ->check(CLI::ExistingFile);
  app.set_version_flag("--version", std::string(programName) + " " + MX_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  LoadedSettings loaded;
  try {
    loaded = loadSettings(settingsPath, systemDateMMDDYY());
  } catch (const SettingsError& e) {
    std::cerr << programName << ": " << e.what() << "\n";
    return 2;
  }
  for (const std::string& warning : loaded.warnings)
    std::cerr << programName << ": " << warning << "\n";
  if (choice != INT_MIN) loaded.settings.menuChoice = choice;
  std::string absoluteSettings = std::filesystem::absolute(settingsPath).string();
  if (!keysPath.empty())
    return runScripted(programName, loaded.settings, absoluteSettings, keysPath, program);

  CursesTerminal terminal;
  Shell shell(loaded.settings, absoluteSettings, terminal);
  StartProgram(shell, program);
}

}  // namespace mx
