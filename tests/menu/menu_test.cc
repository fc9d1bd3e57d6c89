#include "menu/menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/virtual_terminal.h"

namespace mx::menu {
namespace {

class MenuFiles : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  std::string dir_ = ::testing::TempDir() + "/menu_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(MenuFiles, KeyLengthComesFromTheThirdItemOfLineTwo) {
  EXPECT_FLOAT_EQ(*customisationKeyLength(file("a.dta", "X\nA,B,82,C\n3,4\n")), 8.2f);
  EXPECT_FLOAT_EQ(*customisationKeyLength(file("b.dta", "X\r\nA,B,40\r\n")), 4.0f);
  EXPECT_FALSE(customisationKeyLength(file("c.dta", "X\nA,B\n")));
  EXPECT_FALSE(customisationKeyLength(file("d.dta", "X\nA,B,6.2\n")));
  EXPECT_FALSE(customisationKeyLength(dir_ + "/absent.dta"));
}

TEST_F(MenuFiles, BlockTakesKeyLengthFromCustomisationAndTodayFromClock) {
  std::string ini = file("firm.ini", "ClientKeyLength = 6.2\nFirmName = TEST\n");
  LoadedSettings block = buildSettingsBlock(ini, "122226", file("mxcustom.dta", "1\n0,0,93\n"));
  EXPECT_FLOAT_EQ(block.settings.clientKeyLength, 9.3f);
  EXPECT_EQ(block.settings.todayDate, "122226");
  block = buildSettingsBlock(ini, "122226", dir_ + "/none.dta");
  EXPECT_FLOAT_EQ(block.settings.clientKeyLength, 6.2f);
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
