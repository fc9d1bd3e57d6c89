/*
 * Drives ErrorTrap through a Shell and a virtual terminal, throwing failures from steps guarded by
 * run() and from code outside them. A fatal failure shows its screen, closes the registered files
 * and leaves as ReturnedToMenu; a recoverable one inside a guarded step shows a message and
 * repeats the step after a key. Keys must be queued before the call that waits for them.
 * Assertions then read either the screen recorded at a wait or the one left afterwards.
 */
#include "framework/error_trap.h"

#include <cerrno>

#include "tests/report/report_fixture.h"

namespace mx {
namespace {

using testing::ShellFixture;

// Evaluated at compile time, so a broken rule stops the build: numbers must differ, and 0 is
// refused even on its own.
static_assert(distinctLocations({{100}, {110}, {8999}}));
static_assert(!distinctLocations({{100}, {110}, {100}}));
static_assert(!distinctLocations({{0}}));
static_assert(!distinctLocations({{9010}}));  // the framework's range

// Fills the text to a full 80-column row, so a comparison also fails on characters left over to
// its right. Longer text would be cut.
std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

class ErrorTrapTest : public ShellFixture {};

TEST_F(ErrorTrapTest, FatalScreenShowsNumberLocationAndTheSystemMessageThenClosesFiles) {
  ErrorTrap& trap = shell().trap();
  std::vector<std::string> closed;
  trap.RegisterOpenFile([&] { closed.push_back("fee"); });
  trap.RegisterOpenFile([&] {
    closed.push_back("report");
    throw Failure(kDeviceIoError, "report", "cannot close");  // does not stop the others
  });
  terminal.press({"x"});
  EXPECT_THROW(trap.run(Location{1200},
                        [] { throw Failure(kFileNotFound, "/firm/qvfee.dta", "No such file"); }),
               ReturnedToMenu);

  // Must hold before rowAtWait(0, ...) is used, since that reads the first recorded screen.
  ASSERT_EQ(terminal.screensAtWait.size(), 1u);
  auto at = [&](int r) { return terminal.rowAtWait(0, r); };
  EXPECT_EQ(at(1), padded(""));
  EXPECT_EQ(at(2), padded("ERROR # 53  encountered in LINE # 1200 "));
  EXPECT_EQ(at(3), padded(""));
  EXPECT_EQ(at(4), padded("Refer to the HELP Section in your VRN manual"));
  EXPECT_EQ(at(5), padded(""));
  EXPECT_EQ(at(6), padded("/firm/qvfee.dta: No such file"));
  EXPECT_EQ(at(22), padded("DEPRESS ANY KEY TO CONTINUE"));
  // Files close in reverse order of registration. "report" is recorded before its closer throws,
  // and "fee" still follows.
  EXPECT_EQ(closed, (std::vector<std::string>{"report", "fee"}));
  EXPECT_EQ(trap.openFileCount(), 0u);
  EXPECT_EQ(menuStarts, 1);
  EXPECT_EQ(trimmedRow(15), "                             ...RELOADING MENU...");
}

TEST_F(ErrorTrapTest, LocationOfAFailureIsTheStepUnderWay) {
  struct Case {
    const char* name;
    std::function<void(ErrorTrap&)> body;
    const char* line2;
  };
  const Case cases[] = {
      {"raised outside a guarded step",
       [](ErrorTrap& t) {
         // at() sets the location without guarding anything. ENOENT for this path gives 76, not
         // the 53 that kFileNotFound shows above.
         t.at(Location{300});
         throw failureFromErrno(ENOENT, "/no/such/dir/qvfee.dta");
       },
       "ERROR # 76  encountered in LINE # 300 "},
      {"innermost guarded step",
       [](ErrorTrap& t) {
         t.run(Location{400},
               [&] { t.run(Location{410}, [] { throw Failure(kBadRecordNumber, "f", "loop"); }); });
       },
       "ERROR # 63  encountered in LINE # 410 "},
      {"guarded step left normally",
       [](ErrorTrap& t) {
         t.at(Location{500});
         // Step 510 returns normally, so the location goes back to 500 for the throw that follows.
         t.run(Location{510}, [] { return 1; });
         throw Failure(kDiskFull, "f", "full");
       },
       "ERROR # 61  encountered in LINE # 500 "},
      {"location stated by the raiser",
       [](ErrorTrap& t) {
         // The location attached to the failure itself, 77, wins over the 600 of the enclosing
         // step.
         t.run(Location{600}, [] { throw Failure(kBadFileName, "f", "bad").at(77); });
       },
       "ERROR # 64  encountered in LINE # 77 "},
      {"a recoverable condition outside a guarded step is fatal",
       [](ErrorTrap& t) {
         t.at(Location{700});
         throw Failure(kDeviceTimeout, "/dev/usb/lp0", "timed out");
       },
       "ERROR # 24  encountered in LINE # 700 "},
      {"not a file, device or computation failure",
       [](ErrorTrap&) { throw std::runtime_error("unexpected"); },
       "ERROR # 51  encountered in LINE # 9900 "},
  };
  for (const Case& c : cases) {
    terminal.screensAtWait.clear();
    terminal.press({"x"});
    // Keeps a case that sets no location from picking up one left by the case before, such as 700.
    shell().trap().at(Location{0});
    EXPECT_THROW(StartProgram(shell(), [&](Shell& s) { c.body(s.trap()); }), ReturnedToMenu)
        << c.name;
    ASSERT_EQ(terminal.screensAtWait.size(), 1u) << c.name;
    EXPECT_EQ(terminal.rowAtWait(0, 2), padded(c.line2)) << c.name;
  }
}

TEST_F(ErrorTrapTest, RecoverableFailureFollowsTheScreenOutputAndRepeatsTheOperation) {
  ErrorTrap& trap = shell().trap();
  trap.setDestination('D');
  shell().screen().PrintAt(300, "LINE ON SCREEN");
  int attempts = 0;
  // Key 31 does not end the wait; any other key repeats the operation.
  terminal.press({keys::plain(31), "x", "y"});
  // The first pass fails and "x" repeats it, the second fails and "y" repeats it, and the third
  // returns 42, which run() hands back.
  int result = trap.run(Location{800}, [&] {
    ++attempts;
    if (attempts == 1) throw Failure(kDeviceTimeout, "/dev/usb/lp0", "timed out");
    if (attempts == 2) throw Failure(kDiskMediaError, "REPORT07.TXT", "Input/output error");
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(trimmedRow(3), "LINE ON SCREEN");
  EXPECT_EQ(trimmedRow(4), "PRINTER NOT READY... DEPRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(trimmedRow(5), "PRINTER NOT READY OR DISK MEDIA ERROR... DEPRESS ANY KEY TO CONTINUE");
  // The message has its own colour, but later output must find the prompt colour in force again.
  EXPECT_EQ(terminal.cell(4, 1).fg, settings.valueColour);
  EXPECT_EQ(terminal.foreground(), settings.promptColour);
  EXPECT_EQ(menuStarts, 0);
}

TEST_F(ErrorTrapTest, RecoverableFailureOnThePrinterUsesRow22AndEscapeAbandonsTheRun) {
  ErrorTrap& trap = shell().trap();
  trap.setDestination('P');
  bool closed = false;
  // Still in scope when `closed` is checked, so it is the trap that closed the file, not the end
  // of this object.
  OpenFileRegistration report(trap, [&] { closed = true; });
  int attempts = 0;
  terminal.press({"x", keys::kEscape});
  EXPECT_THROW(trap.run(Location{900},
                        [&] {
                          ++attempts;
                          throw Failure(kOutOfPaper, "/dev/usb/lp0", "No space left on device");
                        }),
               ReturnedToMenu);
  EXPECT_EQ(attempts, 2);
  ASSERT_EQ(terminal.screensAtWait.size(), 2u);
  EXPECT_EQ(terminal.rowAtWait(0, 22), padded("PRINTER NOT READY... DEPRESS ANY KEY TO CONTINUE"));
  EXPECT_TRUE(trap.escape());
  EXPECT_TRUE(closed);
  EXPECT_EQ(menuStarts, 1);
}

// Without the fixture, run() on a merely constructed Shell lets the Failure itself through instead
// of turning it into ReturnedToMenu.
TEST(ErrorTrapBeforeInstall, FailuresPassToTheCaller) {
  VirtualTerminal terminal;
  Settings settings;
  Shell shell(settings, "/etc/firm.ini", terminal);
  EXPECT_THROW(shell.trap().run(Location{100}, [] { throw Failure(kFileNotFound, "f", "x"); }),
               Failure);
}

TEST_F(ErrorTrapTest, RegistrationEndsWithItsOwner) {
  ErrorTrap& trap = shell().trap();
  {
    OpenFileRegistration a(trap, [] {});
    // The move hands over the one registration: the count stays 1, and destroying both objects
    // ends it just once.
    OpenFileRegistration b = std::move(a);
    EXPECT_EQ(trap.openFileCount(), 1u);
  }
  EXPECT_EQ(trap.openFileCount(), 0u);
}

}  // namespace
}  // namespace mx
