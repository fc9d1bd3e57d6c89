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
  LoadedSettings block = buildSettingsBlock(ini, "122226", file("mxcustom.dta", "1\n0,0,93\n"));
  EXPECT_FLOAT_EQ(block.settings.clientKeyLength, 9.3f);
  EXPECT_EQ(block.settings.todayDate, "122226");
  block = buildSettingsBlock(ini, "122226", dir_ + "/none.dta");
  EXPECT_FLOAT_EQ(block.settings.clientKeyLength, 6.2f);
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

}  // namespace
}  // namespace mx::menu
