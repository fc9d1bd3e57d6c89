/*
 * Lays out report numbers, lines and pages and sends them to a print queue, a printer device or a
 * report file, to the screen, or to both. Text goes through PrintText and EndLine into pending_,
 * which drain writes out under trap_, so that a failed step can be repeated. Set the heading
 * before OpenReportOutput, since a print job takes its title from it; then come NewPage and the
 * lines, and FinishReport closes the channel. NewPage reports a user's Escape through escape_, and
 * FinishReport reads that flag to tell an aborted report from a finished one.
 */
#include "framework/report_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "framework/text.h"

namespace mx {

namespace {

// Report files and print jobs are written in blocks of this size; a printer device gets every
// line as it ends.
constexpr size_t kFileBlock = 1024 * 1024;
constexpr const char* kPressAnyKey = "DEPRESS ANY KEY TO CONTINUE";
// The job title of a report without a heading title.
constexpr const char* kUntitledJob = "MIRVALEX REPORT";

bool hasDirectoryPart(std::string_view name) {
  // A colon or backslash counts as well as a slash, so C:REPORT is taken as a complete path.
  return name.find_first_of("\\:/") != std::string_view::npos;
}

bool isDevicePath(const std::string& path) { return path.rfind("/dev/", 0) == 0; }

}  // namespace

int ChannelIo::Open(const std::string& path, int flags, int mode) {
  int fd = ::open(path.c_str(), flags, mode);
  // Failures come back as negative errno values, so the caller has the reason in the result and
  // need not read errno after other calls.
  return fd < 0 ? -errno : fd;
}

long ChannelIo::Write(int fd, const char* data, size_t size) {
  ssize_t n = ::write(fd, data, size);
  return n < 0 ? -errno : static_cast<long>(n);
}

int ChannelIo::Close(int fd) { return ::close(fd) < 0 ? -errno : 0; }

std::string reportFilePath(const std::string& name, const std::string& dataDirectory) {
  // The two parts are joined as they stand, so dataDirectory has to end with its own separator.
  return hasDirectoryPart(name) ? name : dataDirectory + name;
}

std::string normaliseReportFileName(std::string_view typed) {
  // The name ends at the first blank, and only the part after the last separator is folded:
  // "/data/report.txt old" becomes "/data/REPORT.TXT". Directory names keep their case because
  // they may exist in lower case.
  std::string name(typed.substr(0, typed.find(' ')));
  size_t last = name.find_last_of("\\:/");
  for (size_t i = last == std::string::npos ? 0 : last + 1; i < name.size(); ++i)
    if (name[i] >= 'a' && name[i] <= 'z') name[i] = static_cast<char>(name[i] - 32);
  return name;
}

namespace {
// The number's own characters: digits, the point before the last `decimals` digits (with a zero
// in front of it when nothing else is), and the sign.
//
// The common case (a magnitude under 10^18, up to 9 decimals) is written from the right into
// `buffer` (at least kShortNumber bytes) without any allocation; returns its start, or nullptr
// for the other cases.
constexpr size_t kShortNumber = 32;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `n` (under 100) as two digits just before `p`.
inline char* putPair(char* p, uint64_t n) {
  p -= 2;
  // An entry is two characters wide, so 47 is copied from offset 94.
  std::memcpy(p, kDigitPairs + 2 * n, 2);
  return p;
}

char* shortNumber(double units, int decimals, char* buffer, size_t& size) {
  bool negative = units < 0;
  double magnitude = negative ? -units : units;
  // Written as a negated comparison so that NaN is refused too; the cast to an integer below would
  // be undefined for it.
  if (!(magnitude < 1e18) || decimals < 0 || decimals > 9) return nullptr;
  char* end = buffer + kShortNumber;
  char* p = end;
  // A fraction is dropped here, so callers that need rounding do it first, as putReportNumber
  // does.
  uint64_t n = static_cast<uint64_t>(magnitude);
  // The decimals, then at least one digit before the point.
  if (decimals == 2) {
    // The pair keeps its leading zero: 5 units with 2 decimals gives "05", then the point, then
    // the lone 0 of what remains, which reads 0.05.
    p = putPair(p, n % 100);
    n /= 100;
    *--p = '.';
  } else if (decimals > 0) {
    for (int i = 0; i < decimals; ++i) {
      *--p = static_cast<char>('0' + n % 10);
      n /= 10;
    }
    *--p = '.';
  }
  // Takes pairs while more than two digits remain. For 1234567 units with 2 decimals, n is 12345
  // here: "45" and "23" are written, and the 1 left over goes out as a single digit, giving
  // 12345.67 without a leading zero.
  while (n >= 100) {
    p = putPair(p, n % 100);
    n /= 100;
  }
  if (n >= 10) {
    p = putPair(p, n);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  if (negative) *--p = '-';
  size = static_cast<size_t>(end - p);
  return p;
}

std::string unpaddedNumber(double units, int decimals) {
  char buffer[kShortNumber];
  size_t size = 0;
  if (const char* text = shortNumber(units, decimals, buffer, size)) return std::string(text, size);
  // Room for the largest double, which has 309 digits in %.0f form.
  char digits[400];
  double magnitude = std::fabs(units);
  char* end;
  // Reached with a small magnitude when the decimals are outside 0 to 9; from 10^18 up, snprintf
  // writes the digits, since the value may not fit a long long.
  if (magnitude < 1e18) {
    end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(magnitude)).ptr;
  } else {
    end = digits + std::snprintf(digits, sizeof digits, "%.0f", magnitude);
  }
  size_t length = static_cast<size_t>(end - digits);
  size_t d = static_cast<size_t>(std::max(decimals, 0));
  std::string text;
  text.reserve(length + d + 3);
  if (units < 0) text += '-';
  if (d == 0) {
    text.append(digits, length);
  } else if (length > d) {
    text.append(digits, length - d);
    text += '.';
    text.append(end - d, d);
  } else {
    // There are no more digits than decimals, so zeros fill the gap: 5 units with 10 decimals
    // gives "0.", nine zeros and the 5.
    text += "0.";
    text.append(d - length, '0');
    text.append(digits, length);
  }
  return text;
}

std::string padLeft(std::string text, int width) {
  // A text that is already wide enough is returned whole, so formatReportNumber can give more than
  // width characters but never loses a digit.
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}
}  // namespace

int reportNumberLength(double units, int decimals) {
  return static_cast<int>(unpaddedNumber(units, decimals).size());
}

std::string formatReportNumber(double units, int width, int decimals) {
  return padLeft(unpaddedNumber(units, decimals), width);
}

bool putReportNumber(char* field, double value, int width, int decimals) {
  // Rounds halves upward, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
  double units = std::floor(value + 0.5);
  char buffer[kShortNumber];
  size_t size = 0;
  const char* text = shortNumber(units, decimals, buffer, size);
  // Declared outside the branch because text may point into it until the copy at the end.
  std::string longer;
  if (!text) {
    longer = unpaddedNumber(units, decimals);
    text = longer.data();
    size = longer.size();
  }
  // The number must leave at least one blank in front, so neighbouring columns cannot run
  // together: 123.45 fits a width of 7 but not of 6. On false the field has not been touched.
  if (static_cast<int>(size) >= width) return false;
  size_t blanks = static_cast<size_t>(width) - size;
  std::memset(field, ' ', blanks);
  std::memcpy(field + blanks, text, size);
  return true;
}

bool appendReportNumber(std::string& out, double value, int width, int decimals) {
  // Checked before the cast, where a negative width would turn into a huge size.
  if (width <= 0) return false;
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(width));
  if (putReportNumber(out.data() + at, value, width, decimals)) return true;
  // Takes the added room back, so a refused number leaves out as it was.
  out.resize(at);
  return false;
}

ReportOutput::ReportOutput(Shell& shell, const ReportProfile& profile)
    : shell_(shell),
      screen_(shell.screen()),
      terminal_(shell.terminal()),
      settings_(shell.settings()),
      trap_(shell.trap()),
      profile_(profile),
      io_(std::make_shared<ChannelIo>()) {
  options_.reportFileName = shell.constants().reportFileName;
}

// The quiet close cannot throw, which a destructor running during another failure depends on.
ReportOutput::~ReportOutput() { closeQuietly(); }

int ReportOutput::linesPerPage() const {
  return printerReady() ? profile_.printerLinesPerPage : profile_.screenLinesPerPage;
}

// ---------------------------------------------------------------------------------------------
// Channel

ReportHeading ReportHeading::Centred(std::string title, std::string date, int width,
                                     std::string secondLine) {
  ReportHeading heading;
  heading.title = std::move(title);
  heading.date = std::move(date);
  heading.width = width;
  heading.secondLine = std::move(secondLine);
  return heading;
}

ReportHeading ReportHeading::TitleAtLeft(std::string title, std::string date, int width,
                                         int pageColumn) {
  ReportHeading heading;
  heading.title = std::move(title);
  heading.date = std::move(date);
  heading.width = width;
  heading.style = HeadingStyle::kTitleAtLeft;
  heading.pageColumn = pageColumn;
  return heading;
}

void ReportOutput::SetHeading(std::string title, std::string date, int width,
                              std::string secondLine) {
  SetHeading(
      ReportHeading::Centred(std::move(title), std::move(date), width, std::move(secondLine)));
}

void ReportOutput::SetHeading(ReportHeading heading) {
  heading_ = std::move(heading);
  width_ = heading_.width;
  // PrintHeadingLines keeps the left-hand text here between pages; without the reset a new heading
  // would still show the old date or title.
  firstText_.clear();
}

void ReportOutput::RestartPages() {
  // Zero means that no page has been started: NewPage then sends no form feed, and counts up
  // before it prints the number, so the first page shows 1.
  pageNumber_ = 0;
  lineCount_ = 0;
  pageEjected_ = false;
}

void ReportOutput::EndPass() {
  // Ends the last page of a pass while the channel stays open for the next one. The form feed is
  // left out if NewPage had already ejected the paper.
  if (channelOpen_ && pageNumber_ > 0 && options_.headings != 'N' && printerReady())
    SendControl((pageEjected_ ? "" : std::string(1, kFormFeed)) + settings_.printerNormalCodes);
  RestartPages();
}

void ReportOutput::OpenReportOutput() {
  RestartPages();
  escape_ = false;
  channelColumn_ = 1;
  // The cursor may stand anywhere when the report starts, so the screen's column is taken from the
  // terminal and not assumed to be 1.
  screenColumn_ = terminal_.column();
  trap_.setDestination(options_.destination);
  if (!toChannel()) return;
  if (channelOpen_) CloseReportOutput();
  queue_.reset();
  if (isPrinter()) {
    path_ = settings_.printerDevice;
    // A printer spooler behind a pipe, or the print scheduler, may go away; the write then
    // fails instead of ending us.
    std::signal(SIGPIPE, SIG_IGN);
  } else {
    path_ = reportFilePath(options_.reportFileName, settings_.dataDirectory);
  }
  lineEnd_ = printerReady() ? "\r\n" : "\n";
  pending_.clear();
  // The buffer is tested at line ends, after it has grown past the block, so the extra bytes
  // usually spare a reallocation for the last line.
  pending_.reserve(kFileBlock + 512);
  written_ = 0;
  openedOnce_ = false;
  lastWriteFailed_ = false;
  trap_.run(isPrinter() ? framework_location::kOpenPrinter : framework_location::kOpenReportFile,
            [this] {
              if (isPrinter() && printerQueueName(path_)) {
                startQueueChannel();
              } else {
                openChannel();
              }
            });
  // Set only after the open went through; if the trap gives up by throwing, there is no channel
  // for closeQuietly to work on.
  channelOpen_ = true;
  registration_ = OpenFileRegistration(trap_, [this] { closeQuietly(); });
}

void ReportOutput::startQueueChannel() {
  // The queue object survives a failed Start, so a repeat starts the same job again and does not
  // build a second one.
  if (!queue_) {
    PrintQueues* queues = shell_.printQueues();
    if (!queues) throw Failure(kDeviceUnavailable, path_, "print queues are not available here");
    queue_ = std::make_unique<QueueChannel>(*queues, *printerQueueName(path_),
                                            heading_.title.empty() ? kUntitledJob : heading_.title);
  }
  queue_->Start();
}

void ReportOutput::openChannel() {
  int flags = O_WRONLY | O_CLOEXEC;
  if (isPrinter()) {
    // Non-blocking only for the open, so that a pipe without its spooler fails instead of hanging.
    flags |= O_NONBLOCK;
    if (!isDevicePath(path_)) flags |= O_CREAT;
    // The first open empties an ordinary file used as the printer; a reopen after a failed write
    // has to append, or the part already written would be lost.
    flags |= openedOnce_ ? O_APPEND : O_TRUNC;
  } else {
    flags |= O_CREAT | O_TRUNC;
  }
  int fd = io_->Open(path_, flags, 0666);
  if (fd < 0) raiseChannelFailure(-fd);
  if (isPrinter()) {
    // Back to blocking mode: otherwise a printer that is merely slow would answer a write with
    // EAGAIN, which counts as a device fault.
    int current = ::fcntl(fd, F_GETFL);
    if (current >= 0) ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
  }
  fd_ = fd;
  openedOnce_ = true;
}

// Takes a positive errno value and always throws; callers rely on it not returning.
void ReportOutput::raiseChannelFailure(int err) {
  if (isPrinter()) {
    // Conditions of the printer that the user can fix: retried from the recoverable path.
    int number = 0;
    switch (err) {
      case ENOENT:
        // For an ordinary path the number stays 0, and the error goes on to the general failure
        // below.
        if (isDevicePath(path_)) number = kDeviceFault;  // a printer that is not plugged in
        break;
      case ENODEV:
      case ENXIO:
      case EBUSY:
      case EAGAIN:
      case EIO:
      case EPIPE:
      case ECONNRESET:
        number = kDeviceFault;
        break;
      case ETIMEDOUT:
        number = kDeviceTimeout;
        break;
      case ENOSPC:
        number = kOutOfPaper;
        break;
      default:
        break;
    }
    if (number != 0) throw Failure(number, path_, std::strerror(err));
  }
  throw failureFromErrno(err, path_);
}

void ReportOutput::drainOnce() {
  if (queue_) {
    std::string_view latest(pending_.data() + written_, pending_.size() - written_);
    queue_->Keep(latest);
    // Moved before Deliver on purpose: Keep has taken these bytes, so if Deliver throws, the
    // repeat passes an empty view and does not queue the same text twice.
    written_ = pending_.size();
    queue_->Deliver(latest);  // after a failure, a repeat sends from the kept copy
    return;
  }
  // written_ marks what the channel has accepted, so a short write or a repeat goes on from there:
  // after 1000 of 3000 bytes the next write starts at byte 1000.
  while (written_ < pending_.size()) {
    if (fd_ < 0) openChannel();  // the printer after a failed write
    long n = io_->Write(fd_, pending_.data() + written_, pending_.size() - written_);
    if (n == -EINTR) continue;
    if (n <= 0) {
      lastWriteFailed_ = true;
      // A write of zero bytes is treated as an I/O error, since looping on it might never end.
      int err = n == 0 ? EIO : static_cast<int>(-n);
      if (isPrinter()) {
        // A device that went away needs a fresh open; the rest of the line follows it.
        io_->Close(fd_);
        fd_ = -1;
      }
      raiseChannelFailure(err);
    }
    lastWriteFailed_ = false;
    written_ += static_cast<size_t>(n);
  }
}

void ReportOutput::drain() {
  if (written_ < pending_.size()) {
    trap_.run(
        isPrinter() ? framework_location::kWritePrinter : framework_location::kWriteReportFile,
        [this] { drainOnce(); });
  }
  // Reached only when the write succeeded; if the trap throws, the unwritten rest stays in
  // pending_ for closeQuietly.
  pending_.clear();
  written_ = 0;
}

void ReportOutput::CloseReportOutput() {
  if (!channelOpen_) return;
  // Written out while the channel still counts as open, so that a failure here leaves closeQuietly
  // able to release it.
  drain();
  trap_.run(isPrinter() ? framework_location::kClosePrinter : framework_location::kCloseReportFile,
            [this] {
              if (queue_) {
                queue_->Finish();
                return;
              }
              if (fd_ < 0) return;
              // fd_ is cleared before the close, so a repeat cannot close the same number again
              // after it has been given to another file.
              int fd = std::exchange(fd_, -1);
              int r = io_->Close(fd);
              // A printer's close error is ignored, while for a report file it can mean that data
              // did not reach the disk.
              if (r < 0 && !isPrinter()) {
                // The descriptor is gone either way: nothing to repeat, so never the retry path.
                Failure f = failureFromErrno(-r, path_);
                if (f.recoverable()) throw Failure(kDeviceIoError, f.subject(), f.detail());
                throw f;
              }
            });
  channelOpen_ = false;
  queue_.reset();
  registration_.reset();
}

void ReportOutput::closeQuietly() noexcept {
  if (!channelOpen_) return;
  // Cleared first, so a second call, for instance from the destructor, finds nothing to do.
  channelOpen_ = false;
  if (queue_) {
    // A report left half-way prints nothing: its job is cancelled.
    queue_->Cancel();
    queue_.reset();
    pending_.clear();
    written_ = 0;
    return;
  }
  // One attempt to write what is buffered: a printer that just failed is left alone, since its
  // write could block.
  if (fd_ >= 0 && !(isPrinter() && lastWriteFailed_)) {
    while (written_ < pending_.size()) {
      long n = io_->Write(fd_, pending_.data() + written_, pending_.size() - written_);
      if (n == -EINTR) continue;
      // Gives up without an error; there is no retry and nobody to report to on this path.
      if (n <= 0) break;
      written_ += static_cast<size_t>(n);
    }
  }
  if (fd_ >= 0) io_->Close(fd_);
  fd_ = -1;
  pending_.clear();
  written_ = 0;
}

void ReportOutput::channelPlace(int column, std::string_view text) {
  // A text left of the current column goes on a new line, which also resets the column to 1 and
  // keeps the blank count below from going negative. With "ABC" at column 1, a text for column 10
  // gets 10 - 4 = 6 blanks. This break does not add to lineCount_.
  if (channelColumn_ > column) channelLineEnd();
  pending_.appendBlanks(static_cast<size_t>(column - channelColumn_));
  pending_.append(text);
  channelColumn_ = column + static_cast<int>(text.size());
}

void ReportOutput::channelLineEnd() {
  pending_.append(lineEnd_);
  channelColumn_ = 1;
  // The buffer is tested at a line end, so a block written to a file does not split a line
  // composed here.
  if (linePerWrite() || pending_.size() >= kFileBlock) drain();
}

void ReportOutput::screenPlace(int column, std::string_view text) {
  if (screenColumn_ > column) screenLineEnd();
  static const std::string kBlanks(256, ' ');
  // Blanks go out in pieces of up to 256: a gap of 300 is written as 256 and 44.
  for (int gap = column - screenColumn_; gap > 0; gap -= 256)
    terminal_.write(std::string_view(kBlanks).substr(0, static_cast<size_t>(std::min(gap, 256))));
  terminal_.write(text);
  screenColumn_ = column + static_cast<int>(text.size());
}

void ReportOutput::screenLineEnd() {
  terminal_.newLine();
  screenColumn_ = 1;
}

// ---------------------------------------------------------------------------------------------
// Primitives

void ReportOutput::PrintText(int column, std::string_view text) {
  int c = std::max(column, 1);
  // The margin moves the screen copy as well, so both outputs share one column.
  if (printerReady()) c += settings_.printerLeftMargin;
  if (toChannel() && channelOpen_) channelPlace(c, text);
  if (displaying()) screenPlace(c, text);
}

void ReportLines::PrintNumber(int column, double value, float length) {
  ClientKeySplit wd = splitClientKeyLength(length);
  number_.clear();
  // A refused number leaves number_ empty, and the wide form below is used.
  if (appendReportNumber(number_, value, wd.digits, wd.decimals)) {
    PrintText(column, number_);
    return;
  }
  // Too wide for its field: on a line of its own, widened to the left.
  std::string text = unpaddedNumber(std::floor(value + 0.5), wd.decimals);
  int count = static_cast<int>(text.size());
  EndLine();
  // Keeps the right edge in place: 9 characters for a 6-wide field at column 20 start at column
  // 17, and both end at column 25. PrintText raises a result below 1 to 1.
  column -= count - wd.digits;
  PrintText(column, text);
}

ReportOutput::ChannelLayout ReportOutput::channelLayout() const {
  // The line end is the one chosen in OpenReportOutput, so the layout has to be taken after the
  // open.
  return {printerReady() ? settings_.printerLeftMargin : 0, lineEnd_};
}

void ReportOutput::AppendRendered(std::string_view bytes, int lines) {
  if (displaying() || options_.destination != 'S' || channelColumn_ != 1)
    throw std::logic_error("rendered lines go to a report file only, at the start of a line");
  // Lines are counted even without an open channel, so the caller's page breaks do not change.
  lineCount_ += lines;
  if (!channelOpen_) return;
  // channelColumn_ stays at 1, so the bytes have to finish with a line end or later text is
  // misplaced.
  pending_.append(bytes);
  if (pending_.size() >= kFileBlock) drain();
}

void ReportOutput::EndLine() {
  // Counted once, however many outputs receive the line.
  ++lineCount_;
  if (toChannel() && channelOpen_) channelLineEnd();
  if (displaying()) screenLineEnd();
}

void ReportOutput::SendControl(std::string_view text) {
  if (toChannel() && channelOpen_) {
    // Bypasses channelPlace because control codes take up no columns. The screen gets a line end
    // in their place.
    pending_.append(text);
    if (linePerWrite()) drain();
  }
  if (displaying()) screenLineEnd();
}

bool ReportOutput::PauseForKey() {
  if (linePerWrite() && channelOpen_) drain();  // the printer has everything before the stop
  return screen_.PauseForKey(options_.destination == 'P' || options_.display == 'N');
}

void ReportOutput::PollInterrupt() {
  // Cleared on each poll, so a caller has to look at the flag after one NewPage and before the
  // next.
  escape_ = false;
  while (terminal_.keyWaiting()) {
    // Other waiting keys are read and dropped until an Escape is found; with no key waiting the
    // report does not stop.
    Key key = terminal_.readKey();
    if (!key.extended() && key.code == settings_.keyEscape) {
      if (PauseForKey()) escape_ = true;
      break;
    }
  }
}

void ReportOutput::NewPage() {
  PollInterrupt();
  if (escape_) return;
  // Without headings a page is just a count: no form feed, no pause and no printer codes.
  if (options_.headings == 'N') {
    ++pageNumber_;
    lineCount_ = 0;
    return;
  }
  bool ready = printerReady();
  if (pageNumber_ > 0 && ready) {
    SendControl(std::string(1, kFormFeed));
    // Set before the pause below: if the user escapes there, EndPass and FinishReport see that the
    // paper is already out and do not feed an empty sheet.
    pageEjected_ = true;
  }
  if (options_.pageMode == 'S') {
    if (displaying()) {
      screen_.UseValueColour();
      screenPlace(screenColumn_, kPressAnyKey);
      screen_.UsePromptColour();
    } else {
      screen_.PrintValueAt(2000, "INSERT A NEW PAGE IN THE PRINTER");
    }
    bool escape = PauseForKey();
    if (options_.destination == 'P') screen_.ClearLine(2000, 35);
    if (escape) {
      escape_ = true;
      return;
    }
  }
  pageEjected_ = false;
  if (ready) {
    // A report of width 132 gets the compressed codes if some are configured; up to 80, the normal
    // ones.
    const std::string& codes = width_ > 80 && !settings_.printerCompressedCodes.empty()
                                   ? settings_.printerCompressedCodes
                                   : settings_.printerNormalCodes;
    if (!codes.empty()) SendControl(codes);
  }
  if (displaying()) screenLineEnd();
  if (options_.destination == 'P') screen_.PrintValueAt(1830, kReadyToPrintMessage);
  if (ready && channelOpen_) {
    // Goes straight to the channel, so the top margin appears on paper but not on the screen.
    for (int i = 0; i < settings_.printerTopMargin; ++i) channelLineEnd();
  }
  ++pageNumber_;
  // Reset before the heading is printed, so heading lines count towards the page: a centred
  // heading alone leaves it at 2.
  lineCount_ = 0;

  PrintHeadingLines();
}

// "PAGE:" at `column` and the page number: right-aligned in `digits`, or (0) as signedNumberText
// writes it, a blank before a positive one.
void ReportOutput::PrintPageNumber(int column, int digits) {
  char page[32] = "PAGE:";
  size_t length = 5;
  if (digits == 0 && pageNumber_ >= 0) page[length++] = ' ';
  char number[16];
  size_t count =
      static_cast<size_t>(std::to_chars(number, number + sizeof number, pageNumber_).ptr - number);
  for (size_t pad = count; pad < static_cast<size_t>(digits); ++pad) page[length++] = ' ';
  std::memcpy(page + length, number, count);
  length += count;
  // Column 0 means flush right: "PAGE: 7" has 7 characters, so with width 80 it starts at 74 and
  // ends at 80.
  if (column == 0) column = width_ - static_cast<int>(length) + 1;
  PrintText(column, std::string_view(page, length));
}

void ReportOutput::PrintHeadingLines() {
  const ReportHeading& h = heading_;
  if (h.style == HeadingStyle::kCentredTitle) {
    if (firstText_.empty()) firstText_ = "DATE: " + h.date;
    PrintText(1, firstText_);
    PrintText(centredColumn(width_, h.title.size()), h.title);
    PrintPageNumber(0, 0);
    EndLine();
    // The firm's name stands in when the heading has no second line of its own.
    const std::string& second = h.secondLine.empty() ? settings_.firmName : h.secondLine;
    PrintText(centredColumn(width_, second.size()), second);
    EndLine();
  } else {
    if (firstText_.empty()) firstText_ = h.title + h.date;
    PrintText(1, firstText_);
    if (h.pageColumn > 0) {
      PrintPageNumber(h.pageColumn, 3);
    } else {
      PrintPageNumber(0, 0);
    }
    EndLine();
    if (settings_.terminalCount > 1) {
      PrintText(51, "TERMINAL #: " + shell_.constants().terminalSuffix);
      EndLine();
    }
  }
  // Called last, so lines it adds through EndLine follow the fixed ones and are counted on the
  // page.
  if (h.furtherLines) h.furtherLines();
}

ReportOutput::FinishResult ReportOutput::FinishReport(const std::vector<std::string>& workFiles) {
  FinishResult result;
  result.aborted = escape_;
  // An aborted job in a print queue is cancelled whole. A printer device or a file is closed in
  // the normal way below and keeps the lines printed so far.
  if (channelOpen_ && result.aborted && queue_) {
    closeQuietly();
    registration_.reset();
  } else if (channelOpen_) {
    if (pageNumber_ > 0 && options_.headings != 'N' && printerReady()) {
      std::string reset = pageEjected_ ? "" : std::string(1, kFormFeed);
      // The normal codes undo what NewPage may have switched on; kWhenWide sends them only for
      // widths above 80, where compressed print can have been chosen.
      if (profile_.normalCodesAtEnd == NormalCodesAtEnd::kAlways ||
          (profile_.normalCodesAtEnd == NormalCodesAtEnd::kWhenWide && width_ > 80))
        reset += settings_.printerNormalCodes;
      if (!reset.empty()) SendControl(reset);
    }
    CloseReportOutput();
  }
  for (const std::string& file : workFiles) {
    // Each file has its own trap run, so a repeat concerns that file alone, and one that is
    // already missing counts as deleted. Aborted reports delete theirs too.
    trap_.run(framework_location::kDeleteWorkFile, [&] {
      if (::unlink(file.c_str()) != 0 && errno != ENOENT) throw failureFromErrno(errno, file);
    });
  }
  if (result.aborted) {
    screen_.ClearScreen();
    return result;
  }
  bool shown = displaying() && options_.destination != 'P';
  if (profile_.finalPause == FinalPause::kAlways || shown) {
    if (shown) {
      screenLineEnd();
      screen_.UseValueColour();
      terminal_.write(kPressAnyKey);
      screen_.UsePromptColour();
    }
    // An Escape here is reported separately and leaves aborted false, because the report itself is
    // complete.
    result.escapeAtPause = PauseForKey();
    if (result.escapeAtPause && profile_.escapeAtPauseEndsProgram) trap_.Abandon();
  }
  return result;
}

}  // namespace mx
