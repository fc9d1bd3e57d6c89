// mxsub: the menu program. Started with the installation's settings file; every program it
// starts returns here through ReturnToMenu.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "framework/curses_terminal.h"
#include "framework/shell.h"
#include "menu/menu.h"

namespace {

// The block handed to a program is written to a private temporary file; the path of the
// installation's own settings file travels in the environment, so that a program returning here
// with the block's path leads back to the installation's settings.
constexpr const char* kInstallationVariable = "MXSUB_INSTALLATION";
constexpr const char* kBlockVariable = "MXSUB_BLOCK";
constexpr const char* kBlockPrefix = "mxsub-block-";

std::string writeBlock(const mx::Settings& settings) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + kBlockPrefix + "XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return "";
  std::string text = mx::formatSettings(settings);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok) {
    ::unlink(pattern.c_str());
    return "";
  }
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"mxsub: menu of the MIRVALEX reports and maintenance programs", "mxsub"};
  std::string settingsPath;
  app.add_option("--settings", settingsPath, "settings file of the installation")->required();
  app.set_version_flag("--version", std::string("mxsub ") + MX_VERSION);
  CLI11_PARSE(app, argc, argv);

  if (const char* previousBlock = std::getenv(kBlockVariable)) {
    if (settingsPath == previousBlock) {
      // The block this menu wrote for the program that returns: deleted, and nothing else (the
      // variable may name any file).
      if (std::filesystem::path(settingsPath).filename().string().rfind(kBlockPrefix, 0) == 0)
        ::unlink(previousBlock);
      if (const char* installation = std::getenv(kInstallationVariable))
        settingsPath = installation;
    }
    ::unsetenv(kBlockVariable);
  }
  settingsPath = std::filesystem::absolute(settingsPath).string();

  mx::LoadedSettings block;
  try {
    block = mx::loadSettings(settingsPath, mx::systemDateMMDDYY());
  } catch (const mx::SettingsError& e) {
    std::cerr << "mxsub: " << e.what() << "\n";
    return 2;
  }
  for (const std::string& warning : block.warnings) std::cerr << "mxsub: " << warning << "\n";

  std::vector<mx::menu::MenuFunction> functions;
  std::optional<size_t> chosen;
  bool restored = true;
  {
    mx::CursesTerminal terminal;
    mx::Screen screen(terminal, block.settings);
    restored = mx::menu::completeSettingsBlock(screen, block.settings, mx::kCustomisationFileName);
    if (restored) {
      functions = mx::menu::menuFunctions(block.settings);
      std::vector<bool> available;
      for (const auto& f : functions)
        available.push_back(mx::siblingExecutable(f.program) != f.program);
      chosen = mx::menu::runMenu(screen, block.settings, functions, available, block.warnings);
    }
    screen.ClearScreen();
    terminal.flush();
  }
  if (!restored) {
    std::cerr << "mxsub: an unfinished key-length change could not be restored; see its backup "
                 "folder in "
              << (block.settings.dataDirectory.empty() ? "." : block.settings.dataDirectory)
              << "\n";
    return 1;
  }
  if (!chosen) return 0;

  const mx::menu::MenuFunction& f = functions[*chosen];
  block.settings.menuChoice = f.choice;
  std::string blockPath = writeBlock(block.settings);
  if (blockPath.empty()) {
    std::cerr << "mxsub: cannot write the settings block: " << std::strerror(errno) << "\n";
    return 1;
  }
  ::setenv(kInstallationVariable, settingsPath.c_str(), 1);
  ::setenv(kBlockVariable, blockPath.c_str(), 1);
  std::string program = mx::siblingExecutable(f.program);
  std::string choice = std::to_string(f.choice);
  char* args[] = {program.data(),   const_cast<char*>("--settings"),
                  blockPath.data(), const_cast<char*>("--choice"),
                  choice.data(),    nullptr};
  ::execvp(program.c_str(), args);
  std::cerr << "mxsub: cannot start " << program << ": " << std::strerror(errno) << "\n";
  ::unlink(blockPath.c_str());
  return 1;
}
