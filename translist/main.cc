// mxtlist: the transaction file list and the recap of hours report, started by the menu program
// with the settings block. `--keys FILE` runs it on the in-memory terminal with the keys of the
// file instead of the keyboard, and the menu return then ends the process (benchmarks, scripted
// runs); the program otherwise behaves as started by the menu.
#include <CLI/CLI.hpp>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "framework/shell.h"
#include "framework/virtual_terminal.h"
#include "translist/key_script.h"
#include "translist/translist.h"

namespace {

constexpr const char* kDescription = "transaction file list and recap of hours report";

int runScripted(int argc, char** argv) {
  CLI::App app{std::string("mxtlist: ") + kDescription, "mxtlist"};
  std::string settingsPath, keysPath;
  int choice = INT_MIN;
  app.add_option("--settings", settingsPath, "settings file of the installation")
      ->required()
      ->check(CLI::ExistingFile);
  app.add_option("--choice", choice, "function to run (overrides MenuChoice)");
  app.add_option("--keys", keysPath, "run on scripted keys from this file")
      ->required()
      ->check(CLI::ExistingFile);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  mx::LoadedSettings loaded;
  try {
    loaded = mx::loadSettings(settingsPath, mx::systemDateMMDDYY());
  } catch (const mx::SettingsError& e) {
    std::cerr << "mxtlist: " << e.what() << "\n";
    return 2;
  }
  if (choice != INT_MIN) loaded.settings.menuChoice = choice;
  std::ifstream in(keysPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<mx::Key> keys;
  try {
    keys = mx::translist::parseKeyScript(text.str(), loaded.settings);
  } catch (const std::invalid_argument& e) {
    std::cerr << "mxtlist: " << keysPath << ": " << e.what() << "\n";
    return 2;
  }
  mx::VirtualTerminal terminal;
  for (const mx::Key& key : keys) terminal.press(key);
  mx::Shell shell(loaded.settings, std::filesystem::absolute(settingsPath).string(), terminal);
  shell.setMenuStarter([](mx::Shell&) { std::exit(0); });
  try {
    mx::StartProgram(shell, [](mx::Shell& s) { mx::translist::run(s); });
  } catch (const mx::ScriptExhausted&) {
    std::cerr << "mxtlist: the key script ended while the program waited for a key; screen:\n"
              << terminal.screenText();
    return 3;
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--keys" || arg.rfind("--keys=", 0) == 0) return runScripted(argc, argv);
  }
  return mx::runProgramMain(argc, argv, "MXTLIST", kDescription,
                            [](mx::Shell& shell) { mx::translist::run(shell); });
}
