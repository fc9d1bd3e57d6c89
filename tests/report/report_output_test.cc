/*
 * Drives a ReportOutput from its options to the finished bytes and compares what reached the
 * report file, the printer device and the screen with exact text. The tests of whole reports set
 * the options through saveTo, printTo or displayOn, queue keys, print a few items and then look at
 * the files and at the screens that RecordingTerminal kept at each wait. A key has to be queued
 * before the wait that takes it, because the waits happen inside the print call. FlakyIo is put
 * between the report and the system where a failure or a key press must fall at a chosen point of
 * the output. The last tests check the file name and number functions on their own, without a
 * shell.
 */
#include "framework/report_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "tests/report/item_report.h"
#include "tests/report/report_fixture.h"

namespace mx {
namespace {

using testing::readFileBytes;
using testing::ShellFixture;

using testing::kSmallPages;

// The real system calls, with one failure injected: the first open can fail, and the first write
// whose bytes contain `failWriteContaining` writes `partialBytes` of them and then fails.
class FlakyIo : public ChannelIo {
 public:
  // Errors are set as positive errno values and handed back negated; 0 leaves the open alone.
  int openError = 0;
  std::string failWriteContaining;
  size_t partialBytes = 0;
  int writeError = 0;
  // Gets just the bytes the system accepted, after each write that went through the ordinary path.
  // The deliberately shortened write does not call it.
  std::function<void(std::string_view)> afterWrite;
  int opens = 0;

  int Open(const std::string& path, int flags, int mode) override {
    ++opens;
    // Only the first call can fail, so a retry reaches the real open and `opens` shows how many
    // attempts were made.
    if (opens == 1 && openError != 0) return -openError;
    return ChannelIo::Open(path, flags, mode);
  }
  long Write(int fd, const char* data, size_t size) override {
    std::string_view bytes(data, size);
    // A short write reports its count first, and the error comes with the next call, whatever
    // bytes that call carries. This is checked before the search because the rest of the line may
    // no longer contain the text.
    if (armed_) {
      armed_ = false;
      return -writeError;
    }
    // `fired_` limits the injection to one write; without it a repeated write with the same text
    // would fail again on each retry.
    if (!failWriteContaining.empty() && !fired_ &&
        bytes.find(failWriteContaining) != std::string_view::npos) {
      fired_ = true;
      if (partialBytes == 0) return -writeError;
      armed_ = true;
      // The minimum keeps the shortened count within the caller's buffer.
      return ChannelIo::Write(fd, data, std::min(partialBytes, size));
    }
    long n = ChannelIo::Write(fd, data, size);
    if (n > 0 && afterWrite) afterWrite(bytes.substr(0, static_cast<size_t>(n)));
    return n;
  }

 private:
  bool fired_ = false;
  bool armed_ = false;
};

class ReportOutputTest : public ShellFixture {
 protected:
  void SetUp() override {
    // The base set-up fills in the directory and the settings. The margins have to be set before
    // shell() is first called, since the shell is made from the settings as they are then.
    ShellFixture::SetUp();
    settings.printerLeftMargin = 2;
    settings.printerTopMargin = 1;
  }
  // Made on first use, and the profile counts only on that call: later calls return the same
  // object whatever profile they name. Settings of the shell must be changed before it, because it
  // also makes the shell.
  ReportOutput& output(const ReportProfile& profile = kSmallPages) {
    if (!output_) output_ = std::make_unique<ReportOutput>(shell(), profile);
    return *output_;
  }
  // Goes through output(), so a test that wants another profile has to call output(profile)
  // beforehand.
  void saveTo(char formFeed, char display = 'N', char pageMode = 'C') {
    ReportOptions& o = output().options();
    o.destination = 'S';
    o.reportFileName = "REP.TXT";
    o.formFeed = formFeed;
    o.display = display;
    o.pageMode = pageMode;
  }
  void printTo(char pageMode = 'C') {
    ReportOptions& o = output().options();
    o.destination = 'P';
    o.display = 'N';
    o.formFeed = 'N';
    o.pageMode = pageMode;
  }
  void displayOn(char pageMode) {
    ReportOptions& o = output().options();
    o.destination = 'D';
    o.display = 'Y';
    o.formFeed = 'N';
    o.pageMode = pageMode;
  }
  std::string savedFile() { return readFileBytes((dir / "REP.TXT").string()); }
  std::string printerFile() { return readFileBytes(settings.printerDevice); }

  ReportOutput::FinishResult printItems(int items, int width = 50,
                                        const std::vector<std::string>& workFiles = {}) {
    return testing::printItems(output(), items, width, workFiles);
  }

 private:
  // As a member of the derived class it is destroyed before the shell of the base fixture, which
  // it was made with.
  std::unique_ptr<ReportOutput> output_;
};

// Printer-ready pages: left margin 2 and top margin 1. Title (11 characters) centred in 50 at
// column 20 (19.5 rounds up) + 2; "PAGE: n" ends at column 50 + 2; firm name (13) at 19 + 2.
const std::string kPrintedPage1 =
    "\x1b@\r\n"
    "  DATE: 01/02/24     TEST REPORT             PAGE: 1\r\n"
    "                    SMITH & JONES\r\n";
// A printer-ready page of these tests takes three items below its two heading lines; a page
// without form feeds takes four.
const std::string kPrintedItems1To3 =
    "  ITEM 1      10.05\r\n"
    "  ITEM 2      20.05\r\n"
    "  ITEM 3      30.05\r\n";
// The form feed that ejects page 1 leads page 2, and the normal codes and the top margin line are
// sent again for each page.
const std::string kPrintedPage2 =
    "\f\x1b@\r\n"
    "  DATE: 01/02/24     TEST REPORT             PAGE: 2\r\n"
    "                    SMITH & JONES\r\n"
    "  ITEM 4      40.05\r\n"
    "  ITEM 5      50.05\r\n";
const std::string kPrintedEnd = "\f\x1b@";

TEST_F(ReportOutputTest, SavedWithFormFeedsIsLaidOutLikeThePrinter) {
  saveTo('Y');
  printItems(5);
  // The control string goes out without a line end, the top margin line follows; the first page
  // has no form feed, the report ends with one and the normal codes.
  EXPECT_EQ(savedFile(), kPrintedPage1 + kPrintedItems1To3 + kPrintedPage2 + kPrintedEnd);
  EXPECT_EQ(output().pageNumber(), 2);
}

// Without form feeds the margins and the control codes are left out as well, and the second
// heading follows item 4 directly, with nothing between the pages.
TEST_F(ReportOutputTest, SavedWithoutFormFeedsHasScreenPagesAndPlainLineEnds) {
  saveTo('N');
  printItems(5);
  EXPECT_EQ(savedFile(),
            "DATE: 01/02/24     TEST REPORT             PAGE: 1\n"
            "                  SMITH & JONES\n"
            "ITEM 1      10.05\n"
            "ITEM 2      20.05\n"
            "ITEM 3      30.05\n"
            "ITEM 4      40.05\n"
            "DATE: 01/02/24     TEST REPORT             PAGE: 2\n"
            "                  SMITH & JONES\n"
            "ITEM 5      50.05\n");
}

// The codes, the top margin and the form feeds go away with the headings, while the left margin
// and the CR LF line ends stay. At three items a page, seven items would reach page 3; the count
// of 2 shows that more items fit when no heading lines are printed.
TEST_F(ReportOutputTest, WithoutHeadingsPagesOnlyCount) {
  saveTo('Y', 'N', 'S');  // single pages too: no stops without headings
  output().options().headings = 'N';
  printItems(7);
  std::string expected;
  for (int i = 1; i <= 7; ++i)
    expected += "  ITEM " + std::to_string(i) + "      " + std::to_string(i) + "0.05\r\n";
  EXPECT_EQ(savedFile(), expected);
  EXPECT_EQ(output().pageNumber(), 2);
  EXPECT_TRUE(terminal.screensAtWait.empty());
}

TEST_F(ReportOutputTest, TextKeepsItsBlanksAndAnItemPastItsColumnStartsTheNextLine) {
  saveTo('N');
  ReportOutput& out = output();
  out.SetHeading("T", "01/02/24", 79);
  out.OpenReportOutput();
  // 31 characters of text and 19 blanks make 50. After "AB" they fill columns 3 to 52, so column
  // 10 is already passed and "NEXT" goes to the next line behind nine blanks. Had the trailing
  // blanks been dropped, the first line of the file would be shorter.
  std::string description = "FIFTY CHARACTERS OF DESCRIPTION" + std::string(19, ' ');
  out.PrintText(0, "AB");  // a column below 1 is column 1
  out.PrintText(3, description);
  out.PrintText(10, "NEXT");
  out.EndLine();
  out.CloseReportOutput();
  EXPECT_EQ(savedFile(), "AB" + description + "\n         NEXT\n");
  EXPECT_EQ(out.lineCount(), 1);  // only EndLine counts lines
}

// The length holds width and decimals in one number: 10.2 is a width of 10 with 2 decimals, and
// the value counts units of the last decimal, so 123456 prints as 1234.56. A text as long as the
// width or longer moves to the next line. One that is longer also starts further left, so that its
// right end stays put: the 11 characters of 12345678.90 start at column 10 instead of 11 and still
// end at column 20.
TEST_F(ReportOutputTest, PrintNumberRoundsAlignsAndWidens) {
  struct Case {
    int column;
    double value;
    float length;
    std::string expected;  // after "X" at column 1
  };
  const std::string b9(9, ' '), b10(10, ' ');
  const Case cases[] = {
      {11, 123456, 10.2f, "X" + b9 + "   1234.56\n"},
      {11, 1234567890, 10.2f, "X\n" + b9 + "12345678.90\n"},  // 11 needed: next line, 1 left
      {11, 123456789, 10.2f, "X\n" + b10 + "1234567.89\n"},   // exactly 10: next line
      {11, -12345678, 10.2f, "X\n" + b10 + "-123456.78\n"},   // the sign counts
      {11, -123456, 10.2f, "X" + b9 + "  -1234.56\n"},
      {11, 5, 10.2f, "X" + b9 + "      0.05\n"},
      {11, 123.5, 10.2f, "X" + b9 + "      1.24\n"},  // rounded: integer part of value + 0.5
      {11, 123.4, 10.2f, "X" + b9 + "      1.23\n"},
      {11, -123.6, 10.2f, "X" + b9 + "     -1.24\n"},
      {11, -0.4, 10.2f, "X" + b9 + "      0.00\n"},
      {11, 1234, 6, "X" + b9 + "  1234\n"},
      {11, 123456, 6, "X\n" + b10 + "123456\n"},
      {11, 1234, 4.1f, "X\n" + b9 + "123.4\n"},
      {1, 1234567890, 10.2f, "X\n12345678.90\n"},  // cannot move left of column 1
  };
  saveTo('N');
  ReportOutput& out = output();
  for (const Case& c : cases) {
    // The same output is opened again for each case and the file must hold that case's line alone,
    // so opening has to replace what the previous case wrote.
    out.OpenReportOutput();
    out.PrintText(1, "X");
    out.PrintNumber(c.column, c.value, c.length);
    out.EndLine();
    out.CloseReportOutput();
    EXPECT_EQ(savedFile(), c.expected) << c.value << " " << c.length;
  }
}

// The destination 'P' is enough for the long page even with form feeds off, while a saved file
// needs them on. The limit is expected to follow the options as they stand at the call, with
// nothing opened yet.
TEST_F(ReportOutputTest, LinesPerPageFollowPrinterReadyOutput) {
  ReportOutput& out = output(report_profile::kProductivity);
  struct Case {
    char destination, formFeed;
    int lines;
  };
  for (Case c : {Case{'P', 'N', 59}, Case{'S', 'Y', 59}, Case{'S', 'N', 22}, Case{'D', 'N', 22}}) {
    out.options().destination = c.destination;
    out.options().formFeed = c.formFeed;
    EXPECT_EQ(out.linesPerPage(), c.lines) << c.destination << c.formFeed;
  }
}

TEST_F(ReportOutputTest, WideReportsUseTheCompressedCodesWhenThereAreAny) {
  for (std::string compressed : {"\x1bM", ""}) {
    // The shell exists from the first round on, so the change goes to its own settings; the
    // fixture's settings matter only before the shell is made. A new ReportOutput is built after
    // each change.
    shell().mutableSettings().printerCompressedCodes = compressed;
    ReportOutput out(shell(), kSmallPages);
    out.options().destination = 'S';
    out.options().formFeed = 'Y';
    out.options().reportFileName = "REP.TXT";
    out.SetHeading("T", "01/02/24", 132);
    out.OpenReportOutput();
    out.NewPage();
    out.FinishReport();
    // Two bytes of codes and the line end of the top margin make four. With no compressed codes
    // configured, the wide report falls back to the normal ones.
    EXPECT_EQ(savedFile().substr(0, 4), (compressed.empty() ? "\x1b@" : compressed) + "\r\n");
  }
}

// The form feed ends the report in all four cases, but the normal codes after it depend on the
// profile and the width: the write-off list sends them at width 132 and not at 79, while the
// client reports send them at 79 too.
TEST_F(ReportOutputTest, EndOfReportVariants) {
  struct Case {
    ReportProfile profile;
    int width;
    std::string end;
  };
  const Case cases[] = {
      {report_profile::kClientReports, 79, "\f\x1b@"},
      {report_profile::kWriteOffList, 79, "\f"},
      {report_profile::kWriteOffList, 132, "\f\x1b@"},
      {report_profile::kProductivityByCode, 79, "\f"},
  };
  for (const Case& c : cases) {
    ReportOutput out(shell(), c.profile);
    out.options().destination = 'S';
    out.options().formFeed = 'Y';
    out.options().reportFileName = "REP.TXT";
    out.SetHeading("T", "01/02/24", c.width);
    out.OpenReportOutput();
    out.NewPage();
    terminal.press({"x"});  // the pause of the profiles that pause in every case
    out.FinishReport();
    std::string saved = savedFile();
    // The closing codes go out without a line end, so whatever follows the last newline is the end
    // of the report.
    EXPECT_EQ(saved.substr(saved.find_last_of('\n') + 1), c.end) << c.width;
  }
}

TEST_F(ReportOutputTest, FinishDeletesWorkFilesAndPausesAsTheProfileSays) {
  std::string work = (dir / "qvsort07.dta").string();
  std::ofstream(work) << "runs";
  printTo();
  printItems(1, 50, {work});
  EXPECT_FALSE(std::filesystem::exists(work));
  EXPECT_TRUE(terminal.screensAtWait.empty());  // printed: no pause for kWhenShown

  // A separate object is needed here because output() keeps the profile of its first call.
  ReportOutput always(shell(), report_profile::kVerificationLists);
  always.options().destination = 'P';
  always.SetHeading("T", "01/02/24", 79);
  always.OpenReportOutput();
  terminal.press({keys::kEscape});
  ReportOutput::FinishResult result = always.FinishReport();
  EXPECT_TRUE(result.escapeAtPause);
  EXPECT_EQ(menuStarts, 0);  // the verification lists decide themselves
  ASSERT_EQ(terminal.screensAtWait.size(), 1u);
  EXPECT_EQ(terminal.rowAtWait(0, 22).substr(0, 27), "DEPRESS ANY KEY TO CONTINUE");
}

// Escape at the final pause reaches the menu starter, which counts the call and throws, so
// printItems does not return a result. With kVerificationLists the same key only sets
// escapeAtPause.
TEST_F(ReportOutputTest, EscapeAtTheFinalPauseEndsTheProgramWhenTheProfileSaysSo) {
  displayOn('C');
  terminal.press({keys::kEscape});
  EXPECT_THROW(printItems(1), ReturnedToMenu);
  EXPECT_EQ(menuStarts, 1);
}

TEST_F(ReportOutputTest, SinglePagesOnTheScreenStopBeforeEveryPage) {
  displayOn('S');
  // One key for the stop before each of the two pages and one for the final pause.
  terminal.press({"a", "b", "c"});
  printItems(5);
  ASSERT_EQ(terminal.screensAtWait.size(), 3u);
  // The stop before page 1 is at the cursor; each page starts on the next line.
  EXPECT_EQ(terminal.rowAtWait(0, 1).substr(0, 27), "DEPRESS ANY KEY TO CONTINUE");
  // The screen at the third wait still shows everything since the start. The stop before page 2
  // follows item 4 directly, whereas the final prompt has an empty line above it.
  const char* expected[] = {
      "DEPRESS ANY KEY TO CONTINUE",
      "DATE: 01/02/24     TEST REPORT             PAGE: 1",
      "                  SMITH & JONES",
      "ITEM 1      10.05",
      "ITEM 2      20.05",
      "ITEM 3      30.05",
      "ITEM 4      40.05",
      "DEPRESS ANY KEY TO CONTINUE",
      "DATE: 01/02/24     TEST REPORT             PAGE: 2",
      "                  SMITH & JONES",
      "ITEM 5      50.05",
      "",
      "DEPRESS ANY KEY TO CONTINUE",
  };
  for (int r = 1; r <= 13; ++r) {
    std::string row = terminal.rowAtWait(2, r);
    EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), expected[r - 1]) << r;
  }
  // The final prompt is drawn in the value colour and the heading line in the prompt colour.
  EXPECT_EQ(terminal.cell(13, 1).fg, settings.valueColour);
  EXPECT_EQ(terminal.cell(2, 1).fg, settings.promptColour);
}

TEST_F(ReportOutputTest, ScreenOutputScrollsAndWrapsWideLines) {
  displayOn('C');
  output().options().headings = 'N';
  terminal.press({"x"});
  ReportOutput& out = output();
  out.SetHeading("T", "01/02/24", 100);
  out.OpenReportOutput();
  for (int i = 1; i <= 30; ++i) {
    out.PrintText(1, "ITEM " + std::to_string(i));
    if (i == 30) out.PrintText(95, "WIDE");
    out.EndLine();
  }
  out.FinishReport();
  // 30 items (the last on two rows), an empty line and the prompt: the last 25 rows show.
  EXPECT_EQ(terminal.rowAtWait(0, 1).substr(0, 8), "ITEM 9  ");
  EXPECT_EQ(terminal.rowAtWait(0, 22).substr(0, 8), "ITEM 30 ");
  // Column 95 on a screen of 80 is column 15 of the following row, hence the 14 blanks.
  EXPECT_EQ(terminal.rowAtWait(0, 23).substr(0, 20), std::string(14, ' ') + "WIDE  ");
  EXPECT_EQ(terminal.rowAtWait(0, 24), std::string(80, ' '));
  EXPECT_EQ(terminal.rowAtWait(0, 25).substr(0, 27), "DEPRESS ANY KEY TO CONTINUE");
}

TEST_F(ReportOutputTest, PrinterSinglePagesAskForANewPageAfterTheFormFeedWentOut) {
  printTo('S');
  std::vector<std::string> printedAtWait;
  // Reads the printer's file at each wait, which shows what had really gone out by then; the final
  // contents alone could not show whether the form feed came before the prompt.
  terminal.onWait = [&] { printedAtWait.push_back(printerFile()); };
  terminal.press({"a", "b"});
  printItems(4);
  ASSERT_EQ(terminal.screensAtWait.size(), 2u);
  EXPECT_EQ(terminal.rowAtWait(0, 20).substr(0, 32), "INSERT A NEW PAGE IN THE PRINTER");
  EXPECT_EQ(terminal.rowAtWait(0, 22).substr(0, 27), "DEPRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(printedAtWait[0], "");
  EXPECT_EQ(printedAtWait[1], kPrintedPage1 + kPrintedItems1To3 + "\f");
  // The request for a new page is cleared again once the key is pressed.
  EXPECT_EQ(trimmedRow(20), "");
  EXPECT_EQ(trimmedRow(18), std::string(30, ' ') + "...READY TO PRINT...");
  // Page 2 begins with the codes and no further form feed, as the one sent before the stop has
  // already ejected page 1.
  EXPECT_EQ(printerFile(), kPrintedPage1 + kPrintedItems1To3 + "\f\x1b@\r\n" +
                               "  DATE: 01/02/24     TEST REPORT             PAGE: 2\r\n"
                               "                    SMITH & JONES\r\n"
                               "  ITEM 4      40.05\r\n" +
                               kPrintedEnd);
}

// Escape at the stop before page 2: the form feed before the stop ejected page 1 already, so the
// end of the report sends only the normal codes, not a second form feed (a blank sheet).
TEST_F(ReportOutputTest, EscapeAtAPrinterPageStopEjectsNoBlankPage) {
  printTo('S');
  terminal.press({"a", keys::kEscape});
  EXPECT_TRUE(printItems(4).aborted);
  EXPECT_EQ(printerFile(), kPrintedPage1 + kPrintedItems1To3 + "\f\x1b@");
}

TEST_F(ReportOutputTest, EscapeDuringTheReportAsksAndASecondEscapeAborts) {
  auto io = std::make_shared<FlakyIo>();
  // The keys arrive just after item 2 was written, so the report has to look at the keyboard
  // before it prints item 3. The printer gets its lines one at a time, which makes this point
  // reachable; a report file is written as a whole at the close.
  io->afterWrite = [&](std::string_view bytes) {
    if (bytes.find("ITEM 2") != std::string_view::npos) {
      terminal.typeAhead(keys::plain('z'));  // thrown away
      terminal.typeAhead(keys::kEscape);
      terminal.press(keys::kEscape);  // at "DEPRESS ANY KEY TO CONTINUE"
    }
  };
  printTo();
  output().setChannelIo(io);
  ReportOutput::FinishResult result = printItems(5);
  EXPECT_TRUE(result.aborted);
  EXPECT_EQ(terminal.rowAtWait(0, 22).substr(0, 27), "DEPRESS ANY KEY TO CONTINUE");
  // An aborted report still gets its ending: page 1 has been started, so it is ejected and the
  // normal codes are restored.
  EXPECT_EQ(printerFile(),
            kPrintedPage1 + "  ITEM 1      10.05\r\n  ITEM 2      20.05\r\n" + kPrintedEnd);
  std::string blankScreen;
  for (int r = 0; r < 25; ++r) blankScreen += std::string(80, ' ') + "\n";
  EXPECT_EQ(terminal.screenText(), blankScreen);  // an aborted report clears the screen
}

// The Escape waits in the keyboard buffer before the report starts. Another key at the prompt
// resumes it, and the file shows that the interruption lost or doubled no line.
TEST_F(ReportOutputTest, EscapeThenAnotherKeyLetsTheReportGoOn) {
  terminal.typeAhead(keys::kEscape);
  terminal.press({"x"});
  saveTo('N');
  ReportOutput::FinishResult result = printItems(2);
  EXPECT_FALSE(result.aborted);
  EXPECT_EQ(savedFile(),
            "DATE: 01/02/24     TEST REPORT             PAGE: 1\n"
            "                  SMITH & JONES\n"
            "ITEM 1      10.05\n"
            "ITEM 2      20.05\n");
}

TEST_F(ReportOutputTest, PrinterFailureIsRetriedFromTheLineThatFailed) {
  auto io = std::make_shared<FlakyIo>();
  io->openError = ENODEV;  // printer not there at first
  io->failWriteContaining = "ITEM 2";
  io->partialBytes = 5;  // the line goes out in part, then the printer runs out of paper
  io->writeError = ENOSPC;
  printTo();
  output().setChannelIo(io);
  // The first key answers the failed open, the second the failed write.
  terminal.press({"x", "y"});
  printItems(5);
  ASSERT_EQ(terminal.screensAtWait.size(), 2u);
  EXPECT_EQ(terminal.rowAtWait(0, 22).substr(0, 48),
            "PRINTER NOT READY... DEPRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(terminal.rowAtWait(1, 22).substr(0, 48),
            "PRINTER NOT READY... DEPRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(trimmedRow(22), "");
  // The five bytes that went out before the failure are not sent again, or the file would show
  // part of the line twice. The pages printed earlier are still there, so opening the printer
  // again must not empty it.
  EXPECT_EQ(printerFile(), kPrintedPage1 + kPrintedItems1To3 + kPrintedPage2 + kPrintedEnd);
  EXPECT_EQ(io->opens, 3);  // the failed open, the first one, the one after the failed write
}

TEST_F(ReportOutputTest, PrinterPipeWithoutItsSpoolerIsNotReadyUntilTheSpoolerStarts) {
  // Opening a FIFO for writing while nobody reads it either blocks or, with O_NONBLOCK, fails with
  // ENXIO. The test depends on the failure: the reader appears only during the wait, so a blocking
  // open would hang before the message was shown.
  ASSERT_EQ(::mkfifo(settings.printerDevice.c_str(), 0600), 0);
  int reader = -1;
  // The spooler starts while the message is shown.
  terminal.onWait = [&] { reader = ::open(settings.printerDevice.c_str(), O_RDONLY | O_NONBLOCK); };
  printTo();
  terminal.press({"x"});
  printItems(2);
  ASSERT_EQ(terminal.screensAtWait.size(), 1u);
  EXPECT_EQ(terminal.rowAtWait(0, 22).substr(0, 17), "PRINTER NOT READY");
  ASSERT_GE(reader, 0);
  std::string received(4096, '\0');
  // The report is finished and far smaller than the buffer, so one read collects all of it.
  long n = ::read(reader, received.data(), received.size());
  ::close(reader);
  // A failed read returns -1; it is raised to 0 so that the comparison sees an empty text instead
  // of a huge size.
  received.resize(static_cast<size_t>(std::max(n, 0L)));
  EXPECT_EQ(received,
            kPrintedPage1 + "  ITEM 1      10.05\r\n  ITEM 2      20.05\r\n" + kPrintedEnd);
}

TEST_F(ReportOutputTest, DiskMediaErrorOnTheReportFileFollowsTheDisplayAndRepeatsTheWrite) {
  auto io = std::make_shared<FlakyIo>();
  io->failWriteContaining = "ITEM 1";
  io->writeError = EIO;
  saveTo('N', 'Y');
  output().setChannelIo(io);
  // The first key answers the error message, the second the pause that follows because the report
  // is also shown on the screen.
  terminal.press({"x", "y"});
  printItems(1);
  ASSERT_EQ(terminal.screensAtWait.size(), 2u);
  // The whole report is written when the file is closed; the message follows the report lines
  // after the end of the current (empty) screen line.
  EXPECT_EQ(terminal.rowAtWait(0, 4).substr(0, 17), "ITEM 1      10.05");
  EXPECT_EQ(terminal.rowAtWait(0, 6).substr(0, 68),
            "PRINTER NOT READY OR DISK MEDIA ERROR... DEPRESS ANY KEY TO CONTINUE");
  // With `partialBytes` at 0 the failed write left nothing behind, so the repeated write must
  // produce the report exactly once.
  EXPECT_EQ(savedFile(),
            "DATE: 01/02/24     TEST REPORT             PAGE: 1\n"
            "                  SMITH & JONES\n"
            "ITEM 1      10.05\n");
}

// Neither CloseReportOutput nor FinishReport is called, and the fixture keeps the output alive
// past the end of the test. The line can therefore reach the file only while the trap handles the
// failure, before the file is read.
TEST_F(ReportOutputTest, AFatalFailureStillWritesWhatTheReportBuffered) {
  saveTo('N');
  ReportOutput& out = output();
  out.SetHeading("TEST REPORT", "01/02/24", 50);
  out.OpenReportOutput();
  out.PrintText(1, "ITEM 1");
  out.EndLine();
  terminal.press({"x"});
  EXPECT_THROW(shell().trap().run(Location{1300},
                                  [] { throw Failure(kBadRecordNumber, "qvfee.dta", "loop"); }),
               ReturnedToMenu);
  EXPECT_EQ(savedFile(), "ITEM 1\n");
}

// Unlike a printer that is not ready, a report file that cannot be opened is not retried: the one
// key leaves the error screen and the program returns to the menu.
TEST_F(ReportOutputTest, AFileThatCannotBeOpenedIsFatal) {
  saveTo('N');
  output().options().reportFileName = (dir / "missing" / "REP.TXT").string();
  terminal.press({"x"});
  EXPECT_THROW(printItems(1), ReturnedToMenu);
  EXPECT_EQ(terminal.rowAtWait(0, 2).substr(0, 38), "ERROR # 76  encountered in LINE # 9110");
  // Only the first 40 characters are compared, since the length of the path varies with the
  // process number in the directory name.
  EXPECT_EQ(terminal.rowAtWait(0, 6).substr(0, 40),
            ((dir / "missing" / "REP.TXT").string() + ": No such file or directory").substr(0, 40));
}

// Only the last part of a path is put in upper case, so directories keep their spelling. The data
// directory is put in front of a bare name; a drive, a slash or a backslash in the name keeps it
// as typed. The cut at the first blank also removes the padding of a 40-character field, as in the
// last case (12 + 28).
TEST(ReportFileName, CutAtTheFirstBlankWithTheFileNameInUpperCase) {
  struct Case {
    std::string typed;
    std::string name;
    std::string path;  // with DataDirectory /firm/data/
  };
  const Case cases[] = {
      {"report 1.txt", "REPORT", "/firm/data/REPORT"},
      {"C:rep.txt", "C:REP.TXT", "C:REP.TXT"},
      {"rep.txt", "REP.TXT", "/firm/data/REP.TXT"},
      {"/home/Firm/Reports/rep.txt", "/home/Firm/Reports/REP.TXT", "/home/Firm/Reports/REP.TXT"},
      {"sub\\rep.txt", "sub\\REP.TXT", "sub\\REP.TXT"},
      {"REPORT07.TXT" + std::string(28, ' '), "REPORT07.TXT", "/firm/data/REPORT07.TXT"},
  };
  for (const Case& c : cases) {
    std::string name = normaliseReportFileName(c.typed);
    EXPECT_EQ(name, c.name) << c.typed;
    EXPECT_EQ(reportFilePath(name, "/firm/data/"), c.path) << c.typed;
  }
}

// The width only pads and does not cut, so a width of zero or less gives the plain number.
TEST(ReportNumber, OddLengthsNeverThrow) {
  struct Case {
    double units;
    int width, decimals;
    std::string text;
  };
  const Case cases[] = {
      {5, 6, -9, "     5"},  // a length below zero: no decimals
      {-5, 0, 2, "-0.05"},   // width 0: the number as it is
      {123, -3, 0, "123"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatReportNumber(c.units, c.width, c.decimals), c.text) << c.decimals;
}

// The number text against a reference built from the decimal digits of the whole units: the
// point before the last `decimals` digits, a zero before a leading point, the sign in front.
TEST(ReportNumber, MatchesTheDigitsOfTheRoundedUnits) {
  auto reference = [](double units, int decimals) {
    long long whole = static_cast<long long>(units < 0 ? -units : units);
    std::string digits = std::to_string(whole);
    size_t d = static_cast<size_t>(decimals);
    if (d > 0) {
      // At least one digit has to stay before the point: with 2 decimals "5" first becomes "005"
      // and then "0.05".
      if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
      digits.insert(digits.size() - d, ".");
    }
    return (units < 0 ? "-" : "") + digits;
  };
  std::vector<double> values = {
      0,    0.4,   0.5,   -0.5,   -0.6,          1,   -1,   9,    10,    99,
      100,  101,   12345, -12345, 999999,        1e9, -1e9, 1e17, -1e17, 999999999999999999.0,
      12.5, -3.49, 7,     -70,    123456789012.0};
  // A fixed seed gives the same 3000 values on each run, so a failure can be repeated. It must not
  // be zero, because this shift-and-xor sequence would then stay at zero.
  uint64_t state = 88172645463325252ull;
  for (int i = 0; i < 3000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    double v = static_cast<double>(static_cast<int64_t>(state % 2000000000001ull) - 1000000000000);
    // The whole numbers lie between -10^12 and 10^12; dividing them by 13 or by 1 to 1000 adds
    // fractions and smaller sizes, which exercises the rounding.
    values.push_back(i % 4 == 0 ? v / 13 : v / static_cast<double>(1 + i % 1000));
  }
  for (double v : values) {
    // The length and format functions take units that are already rounded, while
    // appendReportNumber gets the raw value and has to arrive at the same text by itself.
    double units = std::floor(v + 0.5);
    for (int decimals : {0, 1, 2, 3, 9}) {
      std::string text = reference(units, decimals);
      int length = static_cast<int>(text.size());
      EXPECT_EQ(reportNumberLength(units, decimals), length) << v << " " << decimals;
      for (int width : {4, 8, 12, 30}) {
        std::string padded = std::string(std::max(width - length, 0), ' ') + text;
        EXPECT_EQ(formatReportNumber(units, width, decimals), padded) << v << " " << width;
        std::string appended = "x";
        bool fits = appendReportNumber(appended, v, width, decimals);
        // The text must be strictly shorter than the width: 1234 without decimals does not fit a
        // width of 4. This is the rule that sends a number of exactly its width to the next line
        // in PrintNumber.
        EXPECT_EQ(fits, length < width) << v << " " << width;
        // When the number does not fit, the string must be left as it was, without padding or part
        // of the number.
        EXPECT_EQ(appended, fits ? "x" + padded : "x") << v << " " << width;
      }
    }
  }
}

}  // namespace
}  // namespace mx
