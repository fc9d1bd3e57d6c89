/*
 * Runs a program through StartProgram on an in-memory terminal and checks that, once it returns,
 * the screen is cleared, the reloading message shown and control passed to the menu starter.
 */
#include "framework/shell.h"

#include <gtest/gtest.h>

#include "framework/virtual_terminal.h"

namespace mx {
namespace {

TEST(Shell, ReturnToMenuShowsReloadingOnAClearedScreen) {
  VirtualTerminal terminal;
  Settings settings;
  settings.backgroundColour = 3;
  settings.terminalNumber = 7;
  settings.dataDirectory = "/firm/";
  Shell shell(settings, "/etc/firm.ini", terminal);
  EXPECT_EQ(shell.constants().reportFileName, "REPORT07.TXT");
  EXPECT_EQ(shell.files().sortWork, "/firm/qvsort07.dta");

  std::string handedOn;
  shell.setMenuStarter([&](Shell& s) {
    handedOn = s.settingsPath();
    // The exception travels out through StartProgram, which is how the test gets control back.
    throw ReturnedToMenu{};
  });
  EXPECT_THROW(StartProgram(shell,
                            [](Shell& s) {
                              s.screen().PrintAt(100, "SOMETHING ON THE SCREEN");
                            }),
               ReturnedToMenu);
  EXPECT_EQ(handedOn, "/etc/firm.ini");
  std::string expected(80, ' ');
  // Index 29 is column 30, and the message is 20 characters long, so the row stays 80 wide.
  expected.replace(29, 20, "...RELOADING MENU...");
  for (int r = 1; r <= 25; ++r)
    EXPECT_EQ(terminal.rowText(r), r == 15 ? expected : std::string(80, ' ')) << r;
  EXPECT_EQ(terminal.cell(15, 30).fg, settings.valueColour);
  EXPECT_EQ(terminal.cell(1, 1).bg, 3);
}

}  // namespace
}  // namespace mx
