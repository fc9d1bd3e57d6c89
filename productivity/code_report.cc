/*
 * Prints billed year-to-date hours, amounts and rates per code for each timekeeper, with each
 * code's share of the timekeeper's total. The tables are read first, because the figures are sized
 * and filtered by the code names. The history is then gone through twice: once to add up totals,
 * and again to print, since the percentages need the total before the first line. Escape sets a
 * flag that every later step checks. The outer function repeats dialog, report and finish until
 * the user stops.
 */
#include "productivity/code_report.h"

#include <cmath>
#include <optional>
#include <vector>

#include "datafiles/code_tables.h"
#include "datafiles/coding.h"
#include "datafiles/productivity_history.h"
#include "datafiles/record_file.h"
#include "framework/error_trap.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "productivity/productivity_dialog.h"

namespace mx::productivity {

namespace {

namespace location {
// Run and ReadTables hand one of these to the error trap before each stage. The numbers must
// differ from one another, or the build stops at the static_assert.
inline constexpr Location kReadTimekeepers{1110};
inline constexpr Location kReadCodes{1120};
inline constexpr Location kSearchYearToDate{1210};
inline constexpr Location kPrintTimekeepers{1310};
static_assert(distinctLocations({kReadTimekeepers, kReadCodes, kSearchYearToDate,
                                 kPrintTimekeepers}));
}  // namespace location

// The last column printed: the rate starts at 69 and is 9 wide, so it ends at 77.
constexpr int kWidth = 77;

// Integer part of (part / whole x 100 + 0.5); 0 when the whole, in whole hundredths, is 0.
double wholePercent(double part, double whole) {
  // Guards the division. Otherwise 25 of 200 is 12.5 and gives 13, while -25 of 200 gives -12,
  // because floor rounds halves upward.
  if (data::roundHundredths(whole) == 0) return 0;
  // Multiplied first: a share of exactly half a percent stays exact and rounds up.
  return std::floor(part * 100 / whole + 0.5);
}

// The factor 100 keeps the rate in hundredths when both operands are: 15000 over 200 gives 7500, a
// rate of 75.00.
double codeRate(double amount, double hours) {
  if (data::roundHundredths(hours) == 0) return 0;
  return amount * 100 / hours;  // multiplied first, so that an exact half stays exact
}

bool hasFigures(double hours, double amount) {
  // Absolute values keep a negative amount from cancelling the hours: 100 and -100 still count as
  // figures.
  return std::floor(std::fabs(hours) + std::fabs(amount) + 0.5) > 0;
}

struct Named {
  int number = 0;
  std::string name;
};

// Holds one code's figures, and in Run also the sum over a timekeeper's codes.
struct CodeFigures {
  double hours = 0;
  double amount = 0;
};

class CodeReport {
 public:
  // The options are kept by reference and must outlive the report.
  CodeReport(Shell& shell, ReportOutput& output, const CodeReportOptions& options)
      : shell_(shell),
        settings_(shell.settings()),
        files_(shell.files()),
        trap_(shell.trap()),
        out_(output),
        o_(options),
        kind_(codeKindWord(options.kind)),
        maxCode_(maximumCode(shell.settings(), options.kind)) {}

  CodeRunResult Run();

 private:
  void ReadTables();
  // The year-to-date figures of timekeeper t for the codes of the range, in code order.
  std::vector<CodeFigures> YearToDate(int t);
  void TopOfPage();
  // Call it before printing lines that must stay together, and stop printing when it returns
  // false.
  bool Room(int lines);  // a new page first when fewer than `lines` remain; false on Escape
  void Timekeeper(const Named& t, double hourTotal, double amountTotal);

  Shell& shell_;
  const Settings& settings_;
  const DataFileNames& files_;
  ErrorTrap& trap_;
  ReportOutput& out_;
  const CodeReportOptions& o_;
  std::string kind_;
  int maxCode_;

  std::vector<Named> timekeepers_;                     // in use, within the range
  std::vector<std::optional<std::string>> codeNames_;  // per code of the range; none: not in use
  // Opened in Run after the tables are read, and kept open through both passes.
  data::RecordFile yearToDate_;
  // Never reset, so an object serves a single run.
  bool escaped_ = false;
  // Counts timekeepers whose name line was printed, including one that Escape cuts short.
  int printed_ = 0;
};

void CodeReport::ReadTables() {
  trap_.at(location::kReadTimekeepers);
  data::RecordFile timekeepers(files_.timekeeper, data::TimekeeperRecord::kRecordSize,
                               data::Access::kReadOnly);
  for (int t = o_.beginningTimekeeper; t <= o_.endingTimekeeper; ++t) {
    std::optional<data::TimekeeperRecord> r = data::readTimekeeper(timekeepers, t);
    // Missing and unused numbers leave no gap here, so the number is stored with the name.
    if (r && r->inUse()) timekeepers_.push_back({t, r->timekeeperName()});
  }
  trap_.at(location::kReadCodes);
  codeNames_.clear();
  if (o_.kind == CodeKind::kCategory) {
    data::RecordFile categories(files_.category, data::CategoryRecord::kRecordSize,
                                data::Access::kReadOnly);
    for (int c = o_.beginningCode; c <= o_.endingCode; ++c) {
      std::optional<data::CategoryRecord> r = data::readCategory(categories, c);
      // Unused codes still take a slot, so index i always stands for code `beginningCode` + i:
      // with a range from 10, index 3 is code 13.
      codeNames_.push_back(r && r->inUse() ? std::optional(r->categoryName()) : std::nullopt);
    }
  } else {
    data::RecordFile codes(files_.transactionCode, data::TransactionCodeRecord::kRecordSize,
                           data::Access::kReadOnly);
    for (int c = o_.beginningCode; c <= o_.endingCode; ++c) {
      // For transaction codes a readable record is enough; there is no separate in-use test as for
      // categories.
      codeNames_.push_back(data::readTransactionCode(codes, c)
                               ? std::optional(data::transactionCodeName(codes, c))
                               : std::nullopt);
    }
  }
}

std::vector<CodeFigures> CodeReport::YearToDate(int t) {
  // One zeroed slot per code of the range; codes the reader does not reach stay at zero.
  std::vector<CodeFigures> figures(codeNames_.size());
  int64_t first = data::codeYearToDateRecord(t, o_.beginningCode, maxCode_);
  int64_t last = data::codeYearToDateRecord(t, o_.endingCode, maxCode_);
  // A timekeeper's codes are consecutive records: one sequential read.
  data::SequentialReader reader(yearToDate_, first, last, size_t{64} * 1024);
  for (size_t i = 0; reader.next(); ++i) {
    // The index still advances on a skipped record, which keeps records and names in step.
    if (!codeNames_[i]) continue;  // a code not in use counts nowhere
    data::CodeYearToDate r = reader.record<data::CodeYearToDate>();
    // Rounded per code before any adding, so the totals are sums of the same values that the lines
    // print.
    figures[i] = {data::roundHundredths(r.billedYtdHours()),
                  data::roundHundredths(r.billedYtdAmount())};
  }
  return figures;
}

void CodeReport::TopOfPage() {
  const std::string& noun = settings_.timekeeperNoun;
  const std::string& firm = settings_.firmName;
  out_.NewPage();  // its second line is the "BY ..." line; the firm's name follows
  if (out_.escaped()) {
    escaped_ = true;
    return;
  }
  // Without headings the page still changes, but no firm name or column titles are printed.
  if (out_.options().headings == 'N') return;
  out_.PrintText(centredColumn(kWidth, firm.size()), firm);
  out_.EndLine();
  out_.EndLine();
  out_.PrintText(43, "---- BILLED YTD ----");
  out_.EndLine();
  const std::string tab = "\t";
  out_.PrintText(1, noun);
  out_.PrintText(43, "HOURS" + tab + "        AMOUNT");
  out_.PrintText(73, "RATE");
  out_.EndLine();
  out_.PrintText(1, std::string(noun.size(), '-'));
  out_.PrintText(43, "-----" + tab + "        ------");
  out_.PrintText(73, "----");
  out_.EndLine();
}

bool CodeReport::Room(int lines) {
  // Page number 0 means nothing has been printed yet, so the first call opens page one. With 60
  // lines per page and 59 used, a request for 2 starts a new page, while a request for 1 does not.
  if (out_.pageNumber() == 0 || out_.linesPerPage() - out_.lineCount() < lines) TopOfPage();
  return !escaped_;
}

void CodeReport::Timekeeper(const Named& t, double hourTotal, double amountTotal) {
  // Reads the same records as the totals pass, so only one timekeeper's codes are held in memory
  // at a time.
  std::vector<CodeFigures> figures = YearToDate(t.number);
  if (!Room(1)) return;
  out_.PrintText(1, rightAligned(t.number, 3) + " " + t.name);
  out_.EndLine();
  ++printed_;
  for (size_t i = 0; i < figures.size(); ++i) {
    const CodeFigures& f = figures[i];
    // Codes without figures are left out, so the lines may skip numbers.
    if (!codeNames_[i] || !hasFigures(f.hours, f.amount)) continue;
    if (!Room(1)) return;
    int code = o_.beginningCode + static_cast<int>(i);
    out_.PrintText(4, rightAligned(code, 3) + " " + *codeNames_[i]);
    out_.PrintNumber(39, f.hours, 9.2f);
    out_.PrintNumber(48, wholePercent(f.hours, hourTotal), 4.0f);
    out_.PrintText(52, "%");
    out_.PrintNumber(53, f.amount, 10.2f);
    out_.PrintNumber(64, wholePercent(f.amount, amountTotal), 4.0f);
    out_.PrintText(68, "%");
    out_.PrintNumber(69, codeRate(f.amount, f.hours), 9.2f);
    out_.EndLine();
    // Polled after every code line, so Escape can stop the report in the middle of a timekeeper.
    out_.PollInterrupt();
    if (out_.escaped()) {
      escaped_ = true;
      return;
    }
  }
  if (out_.options().headings == 'N') return;
  // Keeps the dashes and the total line on one page; the blank line after them is not reserved.
  if (!Room(2)) return;
  // Dashes as long as each total written in hundredths with its sign position.
  std::string hours = signedNumberText(static_cast<long>(data::roundHundredths(hourTotal)));
  std::string amount = signedNumberText(static_cast<long>(data::roundHundredths(amountTotal)));
  // Ends the dashes at column 47, the last column of the hours field (39, 9 wide): six dashes
  // start at 42. The amount's end at 62 in the same way.
  out_.PrintText(47 - static_cast<int>(hours.size()) + 1, std::string(hours.size(), '-'));
  out_.PrintText(62 - static_cast<int>(amount.size()) + 1, std::string(amount.size(), '-'));
  out_.EndLine();
  out_.PrintText(4, "TOTAL FOR" + signedNumberText(t.number) + " " + t.name);
  out_.PrintNumber(39, hourTotal, 9.2f);
  out_.PrintNumber(53, amountTotal, 10.2f);
  out_.PrintNumber(69, codeRate(amountTotal, hourTotal), 9.2f);
  out_.EndLine();
  out_.EndLine();
}

CodeRunResult CodeReport::Run() {
  CodeRunResult result;
  Screen& screen = shell_.screen();
  screen.PrintValueAt(1829, kSearchingMessage);
  ReadTables();
  trap_.at(location::kSearchYearToDate);
  yearToDate_ = data::RecordFile(
      o_.kind == CodeKind::kCategory ? files_.categoryCodeHistory : files_.codeHistory,
      data::CodeYearToDate::kRecordSize, data::Access::kReadOnly);
  std::vector<CodeFigures> totals;
  totals.reserve(timekeepers_.size());
  // One total per timekeeper in the same order, so both lists share an index below.
  for (const Named& t : timekeepers_) {
    CodeFigures total;
    for (const CodeFigures& f : YearToDate(t.number)) {
      total.hours += f.hours;
      total.amount += f.amount;
    }
    totals.push_back(total);
  }

  trap_.at(location::kPrintTimekeepers);
  out_.SetHeading("MIRVALEX PRODUCTIVITY REPORT", o_.reportDate, kWidth,
                  "BY " + kind_ + " FOR EACH " + settings_.timekeeperNoun);
  out_.OpenReportOutput();
  if (out_.displaying()) {
    // Either branch removes the searching message put at 1829.
    screen.ClearScreen();
  } else {
    screen.ClearLine(1829, 20);
  }
  for (size_t i = 0; i < timekeepers_.size() && !escaped_; ++i) {
    // Judged on the net totals, so a timekeeper without figures gets no name line and is not
    // counted.
    if (!hasFigures(totals[i].hours, totals[i].amount)) continue;
    Timekeeper(timekeepers_[i], totals[i].hours, totals[i].amount);
  }
  yearToDate_.close();
  result.complete = !escaped_;
  result.timekeepersPrinted = printed_;
  return result;
}

}  // namespace

CodeRunResult RunCodeReport(Shell& shell, ReportOutput& output, const CodeReportOptions& options) {
  CodeReport report(shell, output, options);
  return report.Run();
}

// The options live outside the loop, so a repeated report starts from the previous ones instead of
// the defaults.
void CodeReportFunction(Shell& shell, CodeKind kind) {
  ReportOutput output(shell, report_profile::kProductivityByCode);
  CodeReportOptions options = defaultCodeReportOptions(shell.settings(), kind);
  for (;;) {
    if (AskCodeReportOptions(shell, output, options) == CodeDialogOutcome::kMenu) return;
    RunCodeReport(shell, output, options);
    // Reached after an escaped run too, since the result is not looked at.
    output.FinishReport();
    shell.screen().ClearScreen();
    FieldEditor editor(shell.screen(), shell.settings());
    if (!AskPrintAnother(editor, 1800, "REPORT")) return;
  }
}

}  // namespace mx::productivity
