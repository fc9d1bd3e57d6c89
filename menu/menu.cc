/*
 * Builds the list of functions, prepares the settings for a run and lets the user pick one entry
 * by letter. An entry's place in the list ties everything together: it gives the screen row, the
 * letter, the slot in `available` and the index returned. The settings must be completed before
 * the menu is shown, and a failed restore stops the run there.
 */
#include "menu/menu.h"

#include <algorithm>

#include "datafiles/customisation.h"
#include "framework/rewrite_backup.h"

namespace mx::menu {

namespace {
// Positions are row times 100 plus a column counted from 0, so 2200 is the start of row 22.
// Entries start at row 4, and the fifteen in the list end at row 18, clear of the prompt.
constexpr int kFirstEntryRow = 4;
constexpr int kPromptPosition = 2200;
constexpr int kMessagePosition = 2300;
constexpr int kWarningPosition = 2400;
}  // namespace

// The number in each entry is the program's own choice, not its place in the menu: the third
// mxverwrt entry hands over 5. Entries can be reordered freely, since letters follow the list.
std::vector<MenuFunction> menuFunctions(const Settings& s) {
  const std::string& tk = s.timekeeperNoun;
  const std::string& client = s.clientNoun;
  return {
      {"mxwrtoff", 1, "WRITE OFF " + client + " BALANCES"},
      {"mxclprod", 1, client + " PRODUCTIVITY REPORT"},
      {"mxclprod", 2, client + " LEDGER AND BILLING SUMMARY REPORTS"},
      {"mxtlist", 1, "FEE AND COST TRANSACTION FILE LIST"},
      {"mxtlist", 2, "RECAP OF HOURS REPORT"},
      {"mxprod", 1, "PRODUCTIVITY REPORT BY " + tk},
      {"mxprod", 2, "PRODUCTIVITY REPORT BY CATEGORY"},
      {"mxprod", 3, "PRODUCTIVITY REPORT BY CATEGORY FOR EACH " + tk},
      {"mxprod", 4, "PRODUCTIVITY REPORT BY TRANSACTION CODE FOR EACH " + tk},
      {"mxverwrt", 1, "FEE TRANSACTION VERIFICATION LIST"},
      {"mxverwrt", 2, "COST/PAYMENT TRANSACTION VERIFICATION LIST"},
      {"mxverwrt", 5, "FEE AND COST/PAYMENT VERIFICATION LISTS"},
      {"mxverwrt", 3, "WRITE-UP/WRITE-DOWN FEES AND COSTS"},
      {"mxverwrt", 4, "ADJUST FLAT FEE " + client + "S"},
      {"mxrenum", 1, "RENUMBER " + client + "S"},
  };
}

bool completeSettingsBlock(Screen& screen, Settings& settings,
                           const std::string& customisationPath) {
  if (RestoreRewritesAtStartUp(screen, settings) == StartUpRestore::kCannotRestore) return false;
  // Without a length in the customisation file, the one from the settings file stands.
  if (std::optional<float> length = data::customisationKeyLength(customisationPath))
    settings.clientKeyLength = *length;
  return true;
}

namespace {

// The settings file's warnings on rows 24 and 25, each cut to the screen's width: the first two,
// or the first and how many more there are.
void ShowWarnings(Screen& screen, const std::vector<std::string>& warnings) {
  // Four warnings show the first and then "... AND 3 MORE"; exactly two are both shown as they
  // are.
  for (size_t i = 0; i < warnings.size() && i < 2; ++i) {
    std::string text = i == 1 && warnings.size() > 2
                           ? "... AND " + std::to_string(warnings.size() - 1) +
                                 " MORE SETTINGS WARNINGS, SHOWN ON LEAVING THE MENU"
                           : warnings[i];
    screen.PrintValueAt(kWarningPosition + 100 * static_cast<int>(i), text.substr(0, 80));
  }
}

}  // namespace

std::optional<size_t> runMenu(Screen& screen, const Settings& settings,
                              const std::vector<MenuFunction>& functions,
                              const std::vector<bool>& available,
                              const std::vector<std::string>& warnings) {
  screen.ClearScreen();
  screen.DrawTitleFrame("< MIRVALEX REPORTS AND MAINTENANCE >");
  if (!settings.firmName.empty()) {
    // A name of 20 characters gives 30.5, cut to column 30, hence position 329. For names of 80
    // characters or more the column falls below 1, and the max keeps the position from slipping
    // into row 2.
    int column = static_cast<int>(40 - settings.firmName.size() / 2.0 + 0.5);
    screen.PrintValueAt(300 + std::max(column - 1, 0), settings.firmName);
  }
  for (size_t i = 0; i < functions.size(); ++i) {
    int position = (kFirstEntryRow + static_cast<int>(i)) * 100 + 1;
    screen.PrintValueAt(position, std::string(1, static_cast<char>('A' + i)));
    screen.PrintAt(position + 2, "- " + functions[i].title);
    if (!available[i]) screen.PrintAt(position + 62, "(NOT AVAILABLE)");
  }
  ShowWarnings(screen, warnings);
  char last = static_cast<char>('A' + functions.size() - 1);
  std::string prompt = std::string("SELECT A FUNCTION (A-") + last + "), Q OR ESC TO LEAVE: ";
  for (;;) {
    screen.PrintAt(kPromptPosition, prompt);
    Key key = screen.terminal().readKey();
    if (key.extended()) {
      if (key == keys::kEnd) return std::nullopt;
      screen.Bell();
      continue;
    }
    int code = key.code;
    // Tested before the letters, so a configured escape key leaves the menu even when it is also
    // an entry's letter.
    if (code == settings.keyEscape || code == 27) return std::nullopt;
    // Folds lower case to upper: 'b' is 98, becomes 66 and selects index 1.
    if (code >= 'a' && code <= 'z') code -= 32;
    if (code == 'Q') return std::nullopt;
    if (code >= 'A' && code <= last) {
      size_t index = static_cast<size_t>(code - 'A');
      if (available[index]) {
        // Removes the message that an earlier try at an unavailable entry may have left.
        screen.ClearLine(kMessagePosition, 70);
        return index;
      }
      screen.Bell();
      screen.PrintValueAt(kMessagePosition, "*** THIS FUNCTION IS NOT AVAILABLE");
      continue;
    }
    screen.Bell();
  }
}

}  // namespace mx::menu
