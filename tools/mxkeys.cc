// mxkeys: shows the code each key gives the programs (a plain code, or 0 and a scan code for an
// extended key), to check a terminal and to choose the key codes of the settings file.
#include <CLI/CLI.hpp>

#include <deque>
#include <iostream>

#include "framework/curses_terminal.h"
#include "framework/screen.h"
#include "framework/settings.h"

namespace {

// Plain codes and scan codes are separate number ranges: plain 72 is the letter H, while scan 72
// is UP. The first switch therefore returns in every case, so a plain key can't reach the scan
// table. An empty string means the key has no name here.
const char* keyName(const mx::Key& key) {
  if (!key.extended()) {
    switch (key.code) {
      case 8: return "BACKSPACE";
      case 9: return "TAB";
      case 13: return "ENTER";
      case 27: return "ESCAPE";
      default: return "";
    }
  }
  switch (key.scan) {
    case 59: return "F1";
    case 60: return "F2";
    case 61: return "F3";
    case 62: return "F4";
    case 63: return "F5";
    case 71: return "HOME";
    case 72: return "UP";
    case 73: return "PGUP";
    case 75: return "LEFT";
    case 77: return "RIGHT";
    case 79: return "END";
    case 80: return "DOWN";
    case 81: return "PGDN";
    case 82: return "INS";
    case 83: return "DEL";
    case 115: return "CTRL+LEFT";
    case 116: return "CTRL+RIGHT";
    default: return "";
  }
}

// Scan 72 gives "0 + SCAN 72 (UP)"; plain code 65 has no name and gives just "CODE 65".
std::string describe(const mx::Key& key) {
  std::string text = key.extended() ? "0 + SCAN " + std::to_string(key.scan)
                                    : "CODE " + std::to_string(key.code);
  std::string name = keyName(key);
  if (!name.empty()) text += " (" + name + ")";
  return text;
}

}  // namespace

// Loads the optional settings, then loops: read a key, describe it, redraw the list with the
// newest key on top.
int main(int argc, char** argv) {
  CLI::App app{"mxkeys: shows the key codes the programs receive", "mxkeys"};
  std::string settingsPath;
  app.add_option("--settings", settingsPath, "settings file (for colours)");
  app.set_version_flag("--version", std::string("mxkeys ") + MX_VERSION);
  CLI11_PARSE(app, argc, argv);
  mx::Settings settings;
  if (!settingsPath.empty()) {
    try {
      settings = mx::loadSettings(settingsPath, mx::systemDateMMDDYY()).settings;
    } catch (const mx::SettingsError& e) {
      std::cerr << "mxkeys: " << e.what() << "\n";
      return 2;
    }
  }
  // Created after the settings are loaded, so a settings error is printed before the terminal is
  // opened.
  mx::CursesTerminal terminal;
  mx::Screen screen(terminal, settings);
  screen.ClearScreen();
  screen.DrawTitleFrame("< KEY TEST >");
  screen.PrintAt(400, "PRESS ANY KEY; ESCAPE TWICE IN A ROW TO LEAVE");
  std::deque<std::string> lines;
  bool lastWasEscape = false;
  for (;;) {
    mx::Key key = terminal.readKey();
    bool escape = !key.extended() && key.code == 27;
    // The first Escape is listed like other keys; a second one straight after it leaves unlisted.
    // Escape, A, Escape stays in the loop, because A resets the flag.
    if (escape && lastWasEscape) break;
    lastWasEscape = escape;
    lines.push_front(describe(key));
    if (lines.size() > 15) lines.pop_back();
    for (size_t i = 0; i < lines.size(); ++i) {
      // Positions run from 600 to 2000 for the 15 lines kept, short of the cursor's place at 2200.
      // Each line is cleared first because a shorter text would leave the end of the old one
      // showing.
      screen.ClearLine(600 + 100 * static_cast<int>(i), 40);
      screen.PrintValueAt(600 + 100 * static_cast<int>(i), lines[i]);
    }
    screen.MoveTo(2200);
  }
  return 0;
}
