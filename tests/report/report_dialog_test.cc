#include <unistd.h>

#include <fstream>

#include "framework/report_output.h"
#include "tests/report/report_fixture.h"

namespace mx {
namespace {

using keys::kBackspace;
using keys::kEnter;
using keys::kEscape;
using testing::ShellFixture;

class ReportDialogTest : public ShellFixture {
 protected:
  ReportOutput& output() {
    if (!output_) output_ = std::make_unique<ReportOutput>(shell(), report_profile::kClientReports);
    return *output_;
  }
  ReportOutput::DialogResult choose(bool allowBack = false, bool allowEscape = true) {
    return output().ChooseDestination(400, allowBack, allowEscape);
  }
  const ReportOptions& options() { return output().options(); }

 private:
  std::unique_ptr<ReportOutput> output_;
};

std::string padded(std::string text, size_t width = 80) {
  text.resize(width, ' ');
  return text;
}

TEST_F(ReportDialogTest, SaveToAFileAsksPathFormFeedDisplayAndHeadings) {
  terminal.press({"s", kEnter, "report 1.txt", kEnter, "n", kEnter, "y", kEnter, kEnter});
  ReportOutput::DialogResult r = choose();
  EXPECT_FALSE(r.backUp || r.escape);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(options().destination, 'S');
  EXPECT_EQ(options().previousDestination, 'S');
  EXPECT_EQ(options().reportFileName, "REPORT");  // cut at the first blank
  EXPECT_EQ(options().pageMode, 'C');
  EXPECT_EQ(options().formFeed, 'N');
  EXPECT_EQ(options().display, 'Y');
  EXPECT_EQ(options().headings, 'Y');
  // The path test leaves no file behind: the report creates it when it is written.
  EXPECT_FALSE(std::filesystem::exists(dir / "REPORT"));
  EXPECT_EQ(row(4), padded(padded("PATH & FILENAME: REPORT", 58) + "HEADINGS? (Y/N): Y"));
  // The first prompt offered the terminal's report file name.
  EXPECT_EQ(terminal.rowAtWait(2, 4).substr(0, 29), "PATH & FILENAME: REPORT07.TXT");
}

TEST_F(ReportDialogTest, PathsWithADirectoryAreUsedAsGivenWithTheirDirectoryAsTyped) {
  std::filesystem::create_directories(dir / "Sub");
  std::string typed = (dir / "Sub" / "rep.txt").string();
  std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  terminal.press({"s", kEnter, "C:rep.txt", kEnter, kEnter, kEnter, kEnter});
  choose();
  EXPECT_EQ(terminal.keysLeft(), 0u);  // accepted at once: relative to the current directory
  EXPECT_EQ(options().reportFileName, "C:REP.TXT");
  terminal.press({kEnter, typed, kEnter, kEnter, kEnter, kEnter});
  choose();
  std::filesystem::current_path(cwd);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(options().reportFileName, (dir / "Sub" / "REP.TXT").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "C:REP.TXT"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Sub" / "REP.TXT"));
}

TEST_F(ReportDialogTest, AnInvalidPathIsAskedAgain) {
  std::string bad = (dir / "missing" / "rep.txt").string();
  terminal.press({"s", kEnter, bad, kEnter, "good.txt", kEnter, kEnter, kEnter, kEnter});
  choose();
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(options().reportFileName, "GOOD.TXT");
  // Shown while the path was asked again, erased once a path could be opened.
  size_t wait = 2 + bad.size() + 1;  // destination letter and Enter, the path and Enter
  EXPECT_EQ(terminal.rowAtWait(wait, 23), padded(padded("", 32) + "INVALID FILE PATH"));
  EXPECT_EQ(terminal.rowAtWait(wait, 4).substr(0, 17 + bad.size()),
            "PATH & FILENAME: " + (dir / "missing").string() + "/REP.TXT");
  EXPECT_EQ(terminal.cell(23, 33).ch, ' ');

  // Leaving the path for another destination takes the message away as well.
  terminal.press({kEnter, bad, kEnter, kBackspace, "d", kEnter, kEnter});
  choose();
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(options().destination, 'D');
  EXPECT_EQ(row(23), padded(""));
}

// The path test creates no file that stays: a dialog left with Escape after a good path leaves
// nothing, and a file that was there keeps its bytes.
TEST_F(ReportDialogTest, ThePathTestLeavesNoFileAndKeepsOneThatWasThere) {
  terminal.press({"s", kEnter, "new.txt", kEnter, kBackspace, kBackspace, kEscape});
  EXPECT_TRUE(choose().escape);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "NEW.TXT"));

  std::ofstream(dir / "OLD.TXT", std::ios::binary) << "KEEP";
  terminal.press({kEnter, "old.txt", kEnter, kEnter, kEnter, kEnter});
  choose();
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(options().reportFileName, "OLD.TXT");
  std::ifstream kept(dir / "OLD.TXT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "KEEP");
}

TEST_F(ReportDialogTest, BackingUpAndEscape) {
  // Back from the form feed to the path, from the path to the destination, then escape.
  terminal.press({"s", kEnter, kEnter, kBackspace, kBackspace, kEscape});
  ReportOutput::DialogResult r = choose(false, true);
  EXPECT_TRUE(r.escape);
  EXPECT_EQ(terminal.keysLeft(), 0u);

  // Back-up at the first prompt: returned only when the caller allows it.
  terminal.press({kBackspace});
  EXPECT_TRUE(choose(true, false).backUp);
  terminal.press({kBackspace, "p", kEnter, kEnter});
  r = choose(false, false);
  EXPECT_FALSE(r.backUp || r.escape);
  EXPECT_EQ(options().destination, 'P');
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST_F(ReportDialogTest, ScreenAndPrinterSetTheirOwnPageModeWhenTheDestinationChanges) {
  terminal.press({"d", kEnter, kEnter});
  choose();
  EXPECT_EQ(options().destination, 'D');
  EXPECT_EQ(options().pageMode, 'S');
  EXPECT_EQ(options().display, 'Y');
  EXPECT_EQ(options().formFeed, 'N');
  EXPECT_EQ(options().headings, 'Y');
  EXPECT_EQ(row(4), padded("DISPLAY SINGLE PAGES"));

  terminal.press({"x", kEnter, "p", kEnter, kEnter});  // a wrong letter asks again
  choose();
  EXPECT_EQ(options().destination, 'P');
  EXPECT_EQ(options().pageMode, 'C');
  EXPECT_EQ(options().display, 'N');
  EXPECT_EQ(row(4),
            padded("PRINT CONTINUOUS PAGES" + std::string(13, ' ') + "< PREPARE THE PRINTER >"));
  EXPECT_EQ(terminal.cell(4, 36).fg, settings.valueColour);
  EXPECT_EQ(terminal.cell(4, 1).fg, settings.promptColour);

  terminal.press({"d", kEnter, "c", kEnter});  // back to the screen: single pages offered
  choose();
  EXPECT_EQ(terminal.rowAtWait(10, 4).substr(0, 36), "CONTINUOUS OR SINGLE PAGES? (C/S): S");
  EXPECT_EQ(options().pageMode, 'C');
  EXPECT_EQ(row(4), padded("DISPLAY CONTINUOUS PAGES"));

  terminal.press({kEnter, kEnter});  // the screen again: the page mode answered last stays
  choose();
  EXPECT_EQ(options().destination, 'D');
  EXPECT_EQ(options().pageMode, 'C');
}

}  // namespace
}  // namespace mx
