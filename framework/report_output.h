// Report output shared by every report: the destination dialog (screen, printer or file), the
// output channel, the primitives that place text and numbers in report columns on every active
// output, the page scheme with its standard heading lines, the Escape poll and the end of a
// report. One ReportOutput lives for a whole program start, so that the answers of one report
// are the defaults of the next. Channel failures go through the shell's error trap.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/error_trap.h"
#include "framework/print_queue.h"
#include "framework/shell.h"

namespace mx {

// The answers of the destination dialog. The defaults are those of the client reports; each
// program sets its own before its first dialog.
struct ReportOptions {
  char destination = 'D';  // 'D' screen, 'P' printer, 'S' file
  char pageMode = 'C';     // 'C' continuous, 'S' single pages (a stop before each page)
  char formFeed = 'Y';     // file laid out like printed output
  char display = 'N';      // also shown on the screen
  char headings = 'Y';
  std::string reportFileName;    // as answered; empty: the terminal's ReportFileName
  char previousDestination = 0;  // destination of the last dialog; 0 before the first

  // Form feeds, margins, control strings and the printer page length apply.
  bool printerReady() const {
    return destination == 'P' || (destination == 'S' && formFeed == 'Y');
  }
};

// The file a report saved under `name` goes to: a name without "\", ":" or "/" lives in
// DataDirectory, any other is used as given.
std::string reportFilePath(const std::string& name, const std::string& dataDirectory);
// The report file name as the dialog keeps it: cut at the first blank, the file name (after the
// last "\", ":" or "/") in upper case; the directory part stays as typed.
std::string normaliseReportFileName(std::string_view typed);

// The number text of PrintNumber: `units` (already rounded) in a field of `width` with
// `decimals`, right-aligned, widened on the left when it needs more room; and the count of
// characters it needs.
std::string formatReportNumber(double units, int width, int decimals);
int reportNumberLength(double units, int decimals);
// PrintNumber's field for `value` (rounded to whole units here) appended to `out`: the text of
// formatReportNumber without its temporaries, for lines composed in memory. False (nothing
// appended) when the number needs `width` characters or more, where PrintNumber changes the line.
bool appendReportNumber(std::string& out, double value, int width, int decimals);
// The same field written over `width` characters at `field`.
bool putReportNumber(char* field, double value, int width, int decimals);

// What differs between the programs' reports: page length and the end of a report.
enum class NormalCodesAtEnd {
  kAlways,    // the closing form feed is followed by PrinterNormalCodes
  kWhenWide,  // ... only after a report wider than 80 columns
  kNever,     // a form feed only
};
enum class FinalPause {
  kAlways,     // PauseForKey in every case (its own prompt for printed or undisplayed output)
  kWhenShown,  // only when the report was shown on the screen
};
struct ReportProfile {
  int printerLinesPerPage;  // printer-ready output
  int screenLinesPerPage;   // screen, or a file without form feeds
  NormalCodesAtEnd normalCodesAtEnd;
  FinalPause finalPause;
  bool escapeAtPauseEndsProgram;  // KeyEscape at the final pause ends through ReturnToMenu
};

namespace report_profile {
// MXCLPROD: ledger, billing summary and productivity reports.
inline constexpr ReportProfile kClientReports{56, 22, NormalCodesAtEnd::kAlways,
                                              FinalPause::kAlways, true};
// MXTLIST: transaction file list, and the recap of hours (each timekeeper ends with a form feed).
inline constexpr ReportProfile kTransactionList{56, 22, NormalCodesAtEnd::kAlways,
                                                FinalPause::kWhenShown, true};
inline constexpr ReportProfile kRecapOfHours{56, 22, NormalCodesAtEnd::kNever,
                                             FinalPause::kWhenShown, true};
// MXPROD: by timekeeper or category, and by transaction code or category for each timekeeper.
inline constexpr ReportProfile kProductivity{59, 22, NormalCodesAtEnd::kAlways,
                                             FinalPause::kWhenShown, true};
inline constexpr ReportProfile kProductivityByCode{56, 22, NormalCodesAtEnd::kNever,
                                                   FinalPause::kWhenShown, true};
// MXWRTOFF: write-off verification list.
inline constexpr ReportProfile kWriteOffList{54, 20, NormalCodesAtEnd::kWhenWide,
                                             FinalPause::kWhenShown, false};
// MXVERWRT: entry and adjustment verification lists.
inline constexpr ReportProfile kVerificationLists{54, 20, NormalCodesAtEnd::kWhenWide,
                                                  FinalPause::kAlways, false};
}  // namespace report_profile

// The system calls behind the output channel; tests replace them to inject device failures.
// Each returns a negative errno value on failure.
class ChannelIo {
 public:
  virtual ~ChannelIo() = default;
  virtual int Open(const std::string& path, int flags, int mode);  // descriptor
  virtual long Write(int fd, const char* data, size_t size);       // bytes written
  virtual int Close(int fd);
};

// The channel's bytes not yet written: a plain growing buffer, so that placing a text costs one
// copy and no per-call capacity bookkeeping of std::string.
class ChannelBuffer {
 public:
  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  void clear() { size_ = 0; }
  void reserve(size_t capacity) {
    if (capacity > capacity_) grow(capacity);
  }
  void append(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  void appendBlanks(size_t count) {
    if (count == 0) return;
    std::memset(room(count), ' ', count);
    size_ += count;
  }

 private:
  char* room(size_t count) {
    if (capacity_ - size_ < count) grow(std::max(2 * capacity_, size_ + count));
    return bytes_.get() + size_;
  }
  void grow(size_t capacity) {
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
    bytes_ = std::move(bigger);
    capacity_ = capacity;
  }
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// How the first heading lines of a page are laid out.
enum class HeadingStyle {
  // "DATE: " + the date at column 1, the title centred, "PAGE: n" ending at the width; then
  // FirmName (or the heading's second line) centred.
  kCentredTitle,
  // The title followed directly by the date at column 1, "PAGE: n" ending at the width (or
  // "PAGE:" at the page column with the number right-aligned in 3); then, when TerminalCount is
  // above 1, "TERMINAL #: " + the terminal suffix at column 51. No firm line.
  kTitleAtLeft,
};

// The heading of a report's pages, printed by NewPage unless headings are "N":
//   out.SetHeading(ReportHeading::TitleAtLeft(title, date, 76).withLines([this] { Captions(); }));
struct ReportHeading {
  static ReportHeading Centred(std::string title, std::string date, int width,
                               std::string secondLine = "");
  static ReportHeading TitleAtLeft(std::string title, std::string date, int width,
                                   int pageColumn = 0);
  // The report's own heading lines (further lines, column captions, a "(CONTINUED)" line),
  // printed by NewPage after the first ones.
  ReportHeading& withLines(std::function<void()> lines) {
    furtherLines = std::move(lines);
    return *this;
  }

  std::string title;
  std::string date;
  // Centring, the end of "PAGE:", and the printer control string (over 80: compressed).
  int width = 80;
  HeadingStyle style = HeadingStyle::kCentredTitle;
  std::string secondLine;  // centred title: in place of FirmName when not empty
  int pageColumn = 0;      // title at left: the column of "PAGE:"; 0 ends it at the width
  std::function<void()> furtherLines;
};

// The primitives that place a report's text: the report output itself, and RenderedLines, which
// composes lines ahead of it in its layout (on another thread).
class ReportLines {
 public:
  virtual ~ReportLines() = default;
  virtual void PrintText(int column, std::string_view text) = 0;
  virtual void EndLine() = 0;
  // `value` in the column's smallest unit (cents); `length` is width.decimals (10.2). A number
  // too wide for its field goes on a line of its own, widened to the left.
  void PrintNumber(int column, double value, float length);

 private:
  std::string number_;  // PrintNumber's text, reused
};

class ReportOutput : public ReportLines {
 public:
  ReportOutput(Shell& shell, const ReportProfile& profile);
  ~ReportOutput();
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  ReportOptions& options() { return options_; }
  const ReportOptions& options() const { return options_; }

  struct DialogResult {
    bool backUp = false;
    bool escape = false;
  };
  // The destination dialog at base position code `base`. Returns with the options set, or with
  // the back-up flag (only when `allowBack`) or the escape flag (only when `allowEscape`).
  DialogResult ChooseDestination(int base, bool allowBack, bool allowEscape);

  // The standard heading of the coming report: title centred in `width`, "DATE: " + `date`.
  // The width also chooses the printer control string (over 80: compressed).
  // `secondLine`, when given, is centred as heading line 2 in place of FirmName (a report that
  // prints the firm's name on a later line of its own).
  void SetHeading(std::string title, std::string date, int width, std::string secondLine = "");
  void SetHeading(ReportHeading heading);

  // Opens the printer ('P') or the report file ('S', emptied); resets the page state. A printer
  // that is a print queue gets one job for the report, titled with the heading's title.
  void OpenReportOutput();
  // Page number back to 0, e.g. for a report that starts at page 1 again for each timekeeper.
  void RestartPages();
  // The end of one pass of a report printed in passes (one per timekeeper): after a pass that
  // started a page, with headings, on printer-ready output, the form feed and PrinterNormalCodes.
  // The next pass numbers its pages from 1 again without a form feed before its first page, and
  // FinishReport sends no second form feed for this one.
  void EndPass();

  void PrintText(int column, std::string_view text) override;
  void EndLine() override;
  // How the channel lays out its lines (what RenderedLines needs to compose them the same way).
  struct ChannelLayout {
    int leftMargin = 0;
    std::string_view lineEnd = "\n";
  };
  ChannelLayout channelLayout() const;
  // Lines composed ahead by RenderedLines in channelLayout(), appended to a report file that is
  // not shown on the screen (destination S, display N), at the start of a line; they count as
  // `lines` lines of the page.
  void AppendRendered(std::string_view bytes, int lines);
  void SendControl(std::string_view text);
  void NewPage();
  // Looks for KeyEscape typed during the report: it pauses, and a second Escape sets escaped().
  // Cheap enough for every record of a long scan: the terminal decides how often it really asks
  // the keyboard.
  void PollInterrupt();
  // The pause prompt with this report's destination and display setting.
  bool PauseForKey();

  struct FinishResult {
    bool aborted = false;        // the report was left with KeyEscape
    bool escapeAtPause = false;  // KeyEscape at the final pause
  };
  // Resets the printer, closes the channel, deletes `workFiles`, then clears the screen after an
  // abort or pauses as the profile says. The job of an aborted report on a print queue is
  // cancelled: nothing of it prints.
  FinishResult FinishReport(const std::vector<std::string>& workFiles = {});
  // Flushes and closes the channel (part of FinishReport).
  void CloseReportOutput();

  bool escaped() const { return escape_; }
  void setEscape(bool escape) { escape_ = escape; }
  int pageNumber() const { return pageNumber_; }
  int lineCount() const { return lineCount_; }
  int linesPerPage() const;
  int width() const { return width_; }
  bool printerReady() const { return options_.printerReady(); }
  bool displaying() const { return options_.destination == 'D' || options_.display == 'Y'; }
  bool toChannel() const { return options_.destination == 'P' || options_.destination == 'S'; }
  // The file or device the channel writes to (for a print queue, the PrinterDevice text).
  const std::string& channelPath() const { return path_; }

  void setChannelIo(std::shared_ptr<ChannelIo> io) { io_ = std::move(io); }

 private:
  void channelPlace(int column, std::string_view text);
  void channelLineEnd();
  void screenPlace(int column, std::string_view text);
  void screenLineEnd();
  void openChannel();
  void drain();
  void drainOnce();
  void closeQuietly() noexcept;
  void startQueueChannel();
  bool isPrinter() const { return options_.destination == 'P'; }
  // A printer device gets every line as it ends; files and print jobs get blocks.
  bool linePerWrite() const { return isPrinter() && !queue_; }
  [[noreturn]] void raiseChannelFailure(int err);

  Shell& shell_;
  Screen& screen_;
  Terminal& terminal_;
  const Settings& settings_;
  ErrorTrap& trap_;
  ReportProfile profile_;
  ReportOptions options_;
  std::shared_ptr<ChannelIo> io_;

  void PrintHeadingLines();
  void PrintPageNumber(int column, int digits);

  // Heading and page state.
  ReportHeading heading_;
  std::string firstText_;  // the text at column 1 of heading line 1, built at the first page
  int width_ = 80;
  int pageNumber_ = 0;
  int lineCount_ = 0;
  bool escape_ = false;
  // The form feed before a page went out and the page was left at its stop: the sheet is
  // ejected, and the end of the report sends no second form feed.
  bool pageEjected_ = false;

  // Channel: bytes not yet written, from `written_` on; whole lines go out with their rest
  // retried after a failure, so nothing is lost or doubled.
  std::string path_;
  int fd_ = -1;
  std::unique_ptr<QueueChannel> queue_;  // the printer is a print queue
  bool channelOpen_ = false;
  bool openedOnce_ = false;  // a reopen of the printer appends instead of emptying it
  bool lastWriteFailed_ = false;
  ChannelBuffer pending_;
  size_t written_ = 0;
  std::string_view lineEnd_ = "\n";
  int channelColumn_ = 1;
  int screenColumn_ = 1;
  OpenFileRegistration registration_;
};

}  // namespace mx
