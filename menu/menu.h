// The menu launcher mxsub: shows every function of the six programs, builds the settings block
// from the installation's settings file and starts the chosen program with it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/screen.h"
#include "framework/settings.h"

namespace mx::menu {

struct MenuFunction {
  std::string program;  // executable name, e.g. "mxtlist"
  int choice;           // MenuChoice handed to it
  std::string title;
};

// Every function of the suite, in menu order; titles use the nouns of the settings.
std::vector<MenuFunction> menuFunctions(const Settings& settings);

// Makes the installation's settings (loadSettings: TodayDate from the clock when the file has
// none) the settings block for a program run: first restores the key-length changes that a crash
// cut off (framework/rewrite_backup.h), saying so on `screen`, so that the key length read next
// agrees with the data files; then takes ClientKeyLength from mxcustom.dta when that file holds
// one (the key length the renumbering program wrote there, datafiles/customisation.h). False when
// a change could not be restored (the screen said what to do): no program may run then.
bool completeSettingsBlock(Screen& screen, Settings& settings,
                           const std::string& customisationPath);

// The menu screen: returns the chosen function's index, or nothing when the user leaves (Escape
// or Q). `available` says which programs are built. `warnings` (of the settings file) stand on
// the last two rows, where the user sees them while the menu is shown.
std::optional<size_t> runMenu(Screen& screen, const Settings& settings,
                              const std::vector<MenuFunction>& functions,
                              const std::vector<bool>& available,
                              const std::vector<std::string>& warnings = {});

}  // namespace mx::menu
