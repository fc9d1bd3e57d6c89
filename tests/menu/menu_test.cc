#include "menu/menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "framework/virtual_terminal.h"
#include "tests/support/scratch_dir.h"

namespace mx::menu {
namespace {

class MenuFiles : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  fixture::ScratchDir scratch_;  // tests run in parallel, from several checkouts at once
  std::string dir_ = scratch_.path();
};

TEST_F(MenuFiles, BlockTakesKeyLengthFromCustomisationAndTodayFromClock) {
  std::string ini = file("firm.ini", "ClientKeyLength = 6.2\nFirmName = TEST\n");
  VirtualTerminal terminal;
  for (auto [custom, length] : {std::pair{"1\n0,0,93\n", 9.3f}, std::pair{"", 6.2f}}) {
    LoadedSettings block = loadSettings(ini, "122226");
    Screen screen(terminal, block.settings);
    std::string path = *custom ? file("mxcustom.dta", custom) : dir_ + "/none.dta";
    ASSERT_TRUE(completeSettingsBlock(screen, block.settings, path));
    EXPECT_FLOAT_EQ(block.settings.clientKeyLength, length);
    EXPECT_EQ(block.settings.todayDate, "122226");
  }
}

// A key-length change cut off after mxcustom.dta got the new length (7.3) and before its backup
// folder was finished: the menu restores the folder before it reads the key length, so that the
// block's key length is the old one, as the restored files are. The folder is written as the
// conversion leaves it: the copies, MANIFEST (copy, tab, absolute original) and IN-PROGRESS.
TEST_F(MenuFiles, RestoresACutOffKeyLengthChangeBeforeReadingTheKeyLength) {
  std::string ini = file("firm.ini", "ClientKeyLength = 6.2\nDataDirectory = " + dir_ + "\n");
  std::string custom = file("mxcustom.dta", "1\n0,0,73\n");
  file("qvclient.dta", "CONVERTED");
  std::filesystem::create_directories(dir_ + "/backup-20260105-101500");
  file("backup-20260105-101500/mxcustom.dta", "1\n0,0,62\n");
  file("backup-20260105-101500/qvclient.dta", "OLD");
  file("backup-20260105-101500/MANIFEST",
       "qvclient.dta\t" + dir_ + "/qvclient.dta\nmxcustom.dta\t" + custom + "\n");
  file("backup-20260105-101500/IN-PROGRESS", "");

  LoadedSettings block = loadSettings(ini, "122226");
  VirtualTerminal terminal;
  terminal.press(keys::kEnter);
  Screen screen(terminal, block.settings);
  ASSERT_TRUE(completeSettingsBlock(screen, block.settings, custom));
  EXPECT_NE(terminal.rowText(10).find(
                "...UNFINISHED KEY-LENGTH CHANGE: FILES RESTORED FROM backup-20260105-101500..."),
            std::string::npos);
  EXPECT_FLOAT_EQ(block.settings.clientKeyLength, 6.2f);
  std::ifstream restored(dir_ + "/qvclient.dta");
  std::string text;
  restored >> text;
  EXPECT_EQ(text, "OLD");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/backup-20260105-101500/IN-PROGRESS"));

  // A folder that cannot be restored: no block, no program.
  file("backup-20260105-101500/IN-PROGRESS", "");
  std::filesystem::remove(dir_ + "/backup-20260105-101500/qvclient.dta");
  terminal.press(keys::kEnter);
  EXPECT_FALSE(completeSettingsBlock(screen, block.settings, custom));
}

// The menu and a program alike stop on a settings file they cannot use, before the screen is
// touched: exit code 2 and a message naming the file, the line and the field.
TEST_F(MenuFiles, BadSettingsStopTheMenuAndTheProgramsWithExitCode2) {
  struct Case {
    std::string text;     // the settings file; "" for a directory given as the file
    std::string message;  // after "PROGRAM: "; FILE stands for the settings path
  };
  const Case cases[] = {
      {"FirmName = A\nMaxTimekeeperNumber = 1000\n", "FILE:2: field MaxTimekeeperNumber"},
      {"MaxCategoryNumber = 0\n", "FILE:1: field MaxCategoryNumber"},
      {"\nTodayDate = 023126\n", "FILE:2: field TodayDate"},
      {"FirmName\n", "FILE:1: not a Name = Value line"},
      {"", "FILE: is a directory, not a settings file"},
  };
  for (const Case& c : cases) {
    std::string settings = c.text.empty() ? dir_ : file("firm.ini", c.text);
    std::string expected = c.message;
    expected.replace(0, 4, settings);
    for (auto [program, name] : {std::pair{"mxsub", "mxsub"}, std::pair{"mxprod", "MXPROD"}}) {
      std::string command =
          std::string(MX_BIN_DIR) + "/" + program + " --settings " + settings + " 2>&1 </dev/null";
      FILE* out = ::popen(command.c_str(), "r");
      ASSERT_NE(out, nullptr);
      std::string text;
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
      int status = ::pclose(out);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << program << ": " << text;
      if (c.text.empty() && std::string(program) != "mxsub") continue;  // the option check's words
      EXPECT_EQ(text.rfind(std::string(name) + ": " + expected, 0), 0u) << text;
    }
  }
}

// The menu deletes the settings block that a program hands back to it (MXSUB_BLOCK names it), and
// only that: a variable naming another file, or a block the menu is not started with, deletes
// nothing.
TEST_F(MenuFiles, DeletesOnlyTheSettingsBlockHandedBackToIt) {
  std::string installation =
      file("firm.ini", "MaxCategoryNumber = 0\n");  // stops before the screen
  struct Case {
    const char* what;
    std::string block;     // MXSUB_BLOCK
    std::string settings;  // --settings
    bool deleted;
  };
  const Case cases[] = {
      {"the block handed back", dir_ + "/mxsub-block-A1b2C3", dir_ + "/mxsub-block-A1b2C3", true},
      {"another file", dir_ + "/notes.txt", installation, false},
      {"another file handed back", dir_ + "/notes.txt", dir_ + "/notes.txt", false},
      {"a block not handed back", dir_ + "/mxsub-block-X9y8Z7", installation, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file(std::filesystem::path(c.block).filename().string(), "TerminalNumber = 1\n");
    std::string command = "MXSUB_BLOCK=" + c.block + " MXSUB_INSTALLATION=" + installation + " " +
                          MX_BIN_DIR + "/mxsub --settings " + c.settings + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);  // the installation's settings
    EXPECT_EQ(std::filesystem::exists(c.block), !c.deleted);
  }
}

// A settings file typed on this system is UTF-8; the screen, the data files and the printer use
// code page 437. The firm's name and words show as typed, centred by their characters, and the
// settings block the menu writes for a program reads back the same.
TEST_F(MenuFiles, NamesTypedInUtf8ShowAsTyped) {
  std::string ini = file("firm.ini",
                         "FirmName = MÜLLER & SÖHNE\nClientNoun = MANDANT\nTimekeeperNoun = "
                         "SACHBEARBEITER\nDataDirectory = " +
                             dir_ + "\n");
  LoadedSettings loaded = loadSettings(ini, "122226");
  EXPECT_EQ(loaded.settings.firmName, "M\x9aLLER & S\x99HNE");
  VirtualTerminal terminal;
  Screen screen(terminal, loaded.settings);
  std::vector<MenuFunction> functions = menuFunctions(loaded.settings);
  terminal.press({"q"});
  EXPECT_FALSE(
      runMenu(screen, loaded.settings, functions, std::vector<bool>(functions.size(), true)));
  EXPECT_EQ(terminal.rowText(3), std::string(32, ' ') + "MÜLLER & SÖHNE" + std::string(34, ' '));

  // The block written from the loaded settings reads back the same; a character without a place
  // in the code page leaves the text as typed.
  std::string block = file("block.ini", formatSettings(loaded.settings));
  EXPECT_EQ(loadSettings(block, "122226").settings.firmName, loaded.settings.firmName);
  EXPECT_EQ(loadSettings(file("euro.ini", "FirmName = 5 € LTD\n"), "122226").settings.firmName,
            "5 € LTD");
}

TEST(Menu, ChoosesAnAvailableFunctionAndRefusesTheOthers) {
  VirtualTerminal terminal;
  Settings settings;
  Screen screen(terminal, settings);
  std::vector<MenuFunction> functions = menuFunctions(settings);
  std::vector<bool> available(functions.size(), false);
  available[4] = true;  // the recap of hours report
  terminal.press({"a", "e"});
  std::optional<size_t> chosen = runMenu(screen, settings, functions, available);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(functions[*chosen].program, "mxtlist");
  EXPECT_EQ(functions[*chosen].choice, 2);
  EXPECT_EQ(terminal.bellCount(), 1);
  EXPECT_NE(terminal.rowText(4).find("(NOT AVAILABLE)"), std::string::npos);
  EXPECT_NE(terminal.rowText(8).find("E - RECAP OF HOURS REPORT"), std::string::npos);

  for (Key leave : {keys::plain('q'), keys::kEscape}) {
    terminal.press(leave);
    EXPECT_FALSE(runMenu(screen, settings, functions, available));
  }
}

// The settings file's warnings stand on the menu screen, where the user sees them: printed before
// the screen starts, they would stay hidden until the menu is left.
TEST(Menu, ShowsTheSettingsWarnings) {
  Settings settings;
  std::vector<MenuFunction> functions = menuFunctions(settings);
  std::vector<bool> available(functions.size(), true);
  const std::string first = "/firm/mirvalex.ini:30: warning: unknown setting FirmNmae ignored";
  const std::string second = "/firm/mirvalex.ini:31: warning: ClientNoun given twice";
  struct Case {
    std::vector<std::string> warnings;
    std::string row24, row25;
  } cases[] = {
      {{}, "", ""},
      {{first}, first, ""},
      {{first, second}, first, second},
      {{first, second, second},
       first,
       "... AND 2 MORE SETTINGS WARNINGS, SHOWN ON LEAVING THE MENU"},
  };
  for (const Case& c : cases) {
    VirtualTerminal terminal;
    Screen screen(terminal, settings);
    terminal.press({"q"});
    EXPECT_FALSE(runMenu(screen, settings, functions, available, c.warnings));
    auto padded = [](const std::string& t) { return t + std::string(80 - t.size(), ' '); };
    EXPECT_EQ(terminal.rowText(24), padded(c.row24));
    EXPECT_EQ(terminal.rowText(25), padded(c.row25));
  }
}

}  // namespace
}  // namespace mx::menu
