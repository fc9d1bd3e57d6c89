/*
 * Takes a program from its command line to its running shell. Options are parsed, the settings
 * file is loaded, and the customisation file and the command line then override single settings.
 * After that the same program body runs either on the curses terminal or on an in-memory one fed
 * from a key script. Exit code 2 stands for bad options, settings or script, and 3 for a script
 * that ran out of keys.
 */
#include "framework/program_main.h"

#include <CLI/CLI.hpp>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "framework/cups_print_queue.h"
#include "framework/curses_terminal.h"
#include "framework/key_script.h"
#include "framework/virtual_terminal.h"

namespace mx {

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
  // The whole script is queued before the program starts; nothing adds keys later.
  for (const Key& key : keys) terminal.press(key);
  Shell shell(settings, settingsPath, terminal);
  shell.setPrintQueues(systemPrintQueues());
  // Exits with status 0 from inside the program's call chain, so the terminal and shell on this
  // stack are not destroyed.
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
                   const std::string& description, const ProgramBody& program,
                   KeyLengthSource customisationKeyLength) {
  CLI::App app{programName + ": " + description, programName};
  std::string settingsPath;
  std::string keysPath;
  // INT_MIN marks the option as not given, so that 0 and negative numbers can still be passed as a
  // choice.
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
    // CLI11 reports --help and --version as parse errors too. exit prints the text and returns 0
    // for those two; its various codes for real errors are folded into 2.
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
  // Must follow loadSettings, whose key length it replaces. When the source returns nothing, the
  // settings file's length stands.
  if (std::optional<float> length = customisationKeyLength(kCustomisationFileName))
    loaded.settings.clientKeyLength = *length;
  if (choice != INT_MIN) loaded.settings.menuChoice = choice;
  // Made absolute so that the path still names the same file if the current directory changes
  // later.
  std::string absoluteSettings = std::filesystem::absolute(settingsPath).string();
  if (!keysPath.empty())
    return runScripted(programName, loaded.settings, absoluteSettings, keysPath, program);

  // Curses starts only here, after the messages above have gone to a normal screen and the
  // scripted run has branched off.
  CursesTerminal terminal;
  Shell shell(loaded.settings, absoluteSettings, terminal);
  shell.setPrintQueues(systemPrintQueues());
  StartProgram(shell, program);
}

}  // namespace mx
