/*
 * Produces the report by timekeeper or category, from finding the period to marking the period
 * log. Run reads the names, opens the history and, when worked figures are wanted, builds a work
 * file that combines the history with the fee entries. A first pass over the numbers makes the
 * grand sums, because the blocks printed in the second pass show shares of them. Escape sets
 * escaped_, which stops the later steps and leaves the run incomplete. ProductivityReportFunction
 * repeats dialog and report until the user declines another one.
 */
#include "productivity/productivity_report.h"

#include <unistd.h>

#include <cmath>
#include <optional>
#include <vector>

#include "datafiles/client.h"
#include "datafiles/code_tables.h"
#include "datafiles/coding.h"
#include "datafiles/period_log.h"
#include "datafiles/productivity_history.h"
#include "datafiles/record_file.h"
#include "datafiles/transactions.h"
#include "framework/dates.h"
#include "framework/error_trap.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "productivity/productivity_dialog.h"
#include "productivity/work_file.h"

namespace mx::productivity {

namespace {

// Steps of the report that can fail, for the error screen.
namespace location {
inline constexpr Location kReadPeriodLog{110};
inline constexpr Location kReadNames{120};
inline constexpr Location kReadLevels{130};
inline constexpr Location kCopyHistory{210};
inline constexpr Location kReadFeeCount{220};
inline constexpr Location kScanFees{230};
inline constexpr Location kAddToWorkFile{240};
inline constexpr Location kGrandSums{310};
inline constexpr Location kPrintBlocks{410};
inline constexpr Location kMarkPeriodLog{510};
// A location number used twice stops the build, since the error screen could no longer tell the
// two steps apart.
static_assert(distinctLocations({kReadPeriodLog, kReadNames, kReadLevels, kCopyHistory,
                                 kReadFeeCount, kScanFees, kAddToWorkFile, kGrandSums, kPrintBlocks,
                                 kMarkPeriodLog}));
}  // namespace location

std::string twoDigits(int value) {
  std::string text = std::to_string(value % 100);
  return text.size() < 2 ? "0" + text : text;
}

// One number of the range: its name, and whether it gets a block.
struct NumberEntry {
  // An entry with printed false was found on file but is not in use or, for a timekeeper, lies
  // outside the level range.
  int number = 0;
  std::string name;
  bool printed = false;
};

// The columns of a figure row for `months` chosen months: the months 11 wide from column 13, then
// TOTAL (more than one month) and YTD TOTAL, 12 wide each.
class Columns {
 public:
  // Three months give five columns, starting at 13, 24, 35, 46 (TOTAL) and 58 (YTD TOTAL). The
  // last one ends at 69, which is what reportWidth computes before applying its minimum of 76. A
  // change of widths here must be made there as well.
  explicit Columns(int months) : months_(months) {}
  int count() const { return months_ + (months_ > 1 ? 1 : 0) + 1; }
  bool isMonth(int j) const { return j < months_; }
  int start(int j) const {
    return isMonth(j) ? 13 + 11 * j : 13 + 11 * months_ + 12 * (j - months_);
  }
  int end(int j) const { return start(j) + (isMonth(j) ? 10 : 11); }

 private:
  int months_;
};

class Report {
 public:
  // columns_ and width_ are computed from months_, so months_ has to stay declared before them.
  Report(Shell& shell, ReportOutput& output, const ProductivityOptions& options,
         const FiscalYear& fiscalYear)
      : shell_(shell),
        settings_(shell.settings()),
        files_(shell.files()),
        trap_(shell.trap()),
        out_(output),
        o_(options),
        fiscalYear_(fiscalYear),
        months_(chosenMonths(options, fiscalYear.startMonth())),
        columns_(months_.count()),
        width_(reportWidth(months_.count())),
        noun_(countNoun(shell.settings(), options.countBy)),
        workFile_(shell.trap(), shell.files().productivityWork) {}

  ProductivityRunResult Run();

 private:
  bool byTimekeeper() const { return o_.countBy == CountBy::kTimekeeper; }
  void ReadNames();
  void BuildWorkFile();
  void ScanFeeEntries(data::RecordFile& work);
  NumberFigures Figures(int number);
  void GrandSums();
  void PrintBlocks();

  // Page layout.
  void TopOfPage();
  void EnsureRoom(int lines);
  void FigureRow(const char* label, const std::vector<double>& values);
  void PercentRow(const std::vector<double>& tenths);
  void Block(const std::string& label, const NumberFigures& figures, bool grand);

  Shell& shell_;
  const Settings& settings_;
  const DataFileNames& files_;
  ErrorTrap& trap_;
  ReportOutput& out_;
  const ProductivityOptions& o_;
  const FiscalYear& fiscalYear_;
  MonthRange months_;
  Columns columns_;
  int width_;
  std::string noun_;

  std::vector<NumberEntry> numbers_;  // beginning to ending number
  std::vector<int> levels_;           // by timekeeper: level of numbers 0 to the ending number
  std::string levelLine_;
  // Deleted with the report, also when a failure ends it; FinishReport finds it gone.
  RunWorkFile workFile_;
  data::RecordFile history_;
  // Declared after workFile_ and therefore destroyed before it, so this handle is gone when the
  // work file is deleted, even if a failure ends the report.
  data::RecordFile work_;
  bool escaped_ = false;

  NumberFigures grand_;
  std::vector<MonthFigures> grandColumns_;
  int printedCount_ = 0;
  // Lets PrintBlocks leave out the dashed rule after the last block.
  int lastPrinted_ = 0;
  int blocksPrinted_ = 0;
};

// Fills numbers_ in ascending order with the numbers found on file, and for timekeepers also the
// levels that the fee scan tests and the level line of the heading.
void Report::ReadNames() {
  trap_.at(location::kReadNames);
  numbers_.clear();
  if (byTimekeeper()) {
    data::RecordFile timekeepers(files_.timekeeper, data::TimekeeperRecord::kRecordSize,
                                 data::Access::kReadOnly);
    // A number not on file keeps level 0. The dialog's lowest level is 1, so the fee scan drops
    // entries of such a timekeeper.
    levels_.assign(static_cast<size_t>(o_.endingNumber) + 1, 0);
    for (int n = 1; n <= o_.endingNumber; ++n) {
      std::optional<data::TimekeeperRecord> t = data::readTimekeeper(timekeepers, n);
      if (!t) continue;  // not on file: no level, no block
      int level = static_cast<int>(t->timekeeperLevel());
      levels_[static_cast<size_t>(n)] = level;
      if (n < o_.beginningNumber) continue;
      numbers_.push_back({n, t->timekeeperName(),
                          t->inUse() && level >= o_.beginningLevel && level <= o_.endingLevel});
    }
    trap_.at(location::kReadLevels);
    std::string beginning = std::to_string(o_.beginningLevel);
    if (o_.beginningLevel == o_.endingLevel) {
      data::RecordFile levels(files_.level, data::LevelRecord::kRecordSize,
                              data::Access::kReadOnly);
      std::optional<data::LevelRecord> level = data::readLevel(levels, o_.beginningLevel);
      // A single level is shown with its name; if its record cannot be found, the name stays empty
      // and the report goes on.
      levelLine_ = settings_.timekeeperNoun + " LEVEL " + beginning + ": " +
                   (level ? level->levelName() : std::string());
    } else {
      levelLine_ = settings_.timekeeperNoun + " LEVEL " + beginning + " THRU LEVEL " +
                   std::to_string(o_.endingLevel);
    }
  } else {
    data::RecordFile categories(files_.category, data::CategoryRecord::kRecordSize,
                                data::Access::kReadOnly);
    for (int n = o_.beginningNumber; n <= o_.endingNumber; ++n) {
      std::optional<data::CategoryRecord> c = data::readCategory(categories, n);
      if (!c) continue;
      numbers_.push_back({n, c->categoryName(), c->inUse()});
    }
  }
}

// Needs numbers_ from ReadNames and an open history_. Any earlier content of the work file is
// discarded.
void Report::BuildWorkFile() {
  trap_.at(location::kCopyHistory);
  work_ = data::RecordFile(files_.productivityWork, data::ProductivityWork::kRecordSize,
                           data::Access::kReadWrite, data::Creation::kTruncate);
  // Record n is number n. Only the numbers that get a block are read back, so only their history
  // is copied; the other records keep the numbering (and take the additions of their entries).
  std::vector<bool> printed(static_cast<size_t>(o_.endingNumber) + 1, false);
  for (const NumberEntry& e : numbers_) printed[static_cast<size_t>(e.number)] = e.printed;
  for (int n = 1; n <= o_.endingNumber; ++n) {
    data::ProductivityWork record =
        printed[static_cast<size_t>(n)]
            ? data::ProductivityWork::fromHistory(data::readHistory(history_, n))
            : data::ProductivityWork::blank();
    // Writing from 1 upwards without gaps gives each number up to the ending one a record, so an
    // addition always finds its place.
    work_.write(n, record);
  }
  ScanFeeEntries(work_);
}

// Adds the unbilled work to the copied history. An entry can count as worked in its fiscal month,
// as work in process, or as both, depending on its date and billing code.
void Report::ScanFeeEntries(data::RecordFile& work) {
  trap_.at(location::kScanFees);
  data::RecordFile fees(files_.fee, data::FeeEntry::kRecordSize, data::Access::kReadOnly);
  trap_.at(location::kReadFeeCount);
  int64_t feeCount;
  {
    data::ClientIndex index(files_.clientKey, data::IndexKind::kNumber, data::Access::kReadOnly);
    // The number of fee records comes from the client index and limits the reader below. The inner
    // block closes the index before the long scan starts.
    feeCount = index.count(data::IndexCount::kFeeRecordCount, fees);
  }
  trap_.at(location::kScanFees);
  PendingAdditions pending(work, o_.endingNumber);
  const int start = fiscalYear_.startMonth();
  // Entries dated after the last chosen month are left out, even when they lie in the same fiscal
  // year.
  const int endingKey = fiscalYear_.key(months_.last);
  // Drops the slashes: 03/31/05 becomes 033105.
  const long reportDay = noLeapDayNumber(o_.reportDate.substr(0, 2) + o_.reportDate.substr(3, 2) +
                                         o_.reportDate.substr(6, 2));
  out_.PollInterrupt();
  if (out_.escaped()) {
    escaped_ = true;
    return;
  }
  data::SequentialReader reader(fees, 1, feeCount);
  while (reader.next()) {
    out_.PollInterrupt();
    if (out_.escaped()) {
      escaped_ = true;
      // Additions still pending are given up here; the work file is then incomplete, but Run
      // prints nothing once escaped_ is set.
      return;
    }
    // The raw figures are checked before use, and the record number is passed along so that a
    // failure can point to the record.
    data::checkFeeFigures(reader.data(), files_.fee, reader.recordNumber());
    const data::FeeEntry entry = reader.record<data::FeeEntry>();
    char type = entry.entryType();
    if (type != '0' && type != '5') continue;
    if (entry.holdStatus() == 'D') continue;
    int64_t number = byTimekeeper() ? entry.timekeeperNumber() : entry.categoryNumber();
    if (number < o_.beginningNumber || number > o_.endingNumber) continue;
    if (byTimekeeper()) {
      int level = levels_[static_cast<size_t>(number)];
      // Keeps the level test in line with ReadNames, so that time of a timekeeper outside the
      // range is not collected for a block that is never printed.
      if (level < o_.beginningLevel || level > o_.endingLevel) continue;
    }
    double hours = entry.hours();
    double amount = entry.amount();
    // Such an entry would add nothing to any sum. Skipping it here also means that its date is not
    // examined.
    if (hours == 0 && amount == 0) continue;
    std::string date = entry.entryDate();
    int mm = static_cast<int>(data::parseLeadingDigits(date.substr(0, 2)));
    int dd = static_cast<int>(data::parseLeadingDigits(date.substr(2, 2)));
    int yy = static_cast<int>(data::parseLeadingDigits(date.substr(4, 2)));
    // A month outside 1 to 12 would give a wrong position in the year, so the run stops and names
    // the record instead.
    if (mm < 1 || mm > 12)
      throw corruptData(files_.fee, "record " + std::to_string(reader.recordNumber()) +
                                        ", EntryDate \"" + date + "\"");
    int key = monthKey(yy, mm);
    // With a fiscal year from 07/04 and a last month of 03/05, the ending key is 10503: an entry
    // of 04/05 (10504) is dropped, while one of 05/04 (10405) goes on, although it lies before the
    // first key, 10407.
    if (key > endingKey) continue;
    int m = monthIndex(mm, start);
    bool inWindow = fiscalYear_.inWindow(key);
    int64_t code = entry.billingCode();
    bool billable = code != 1 && code != 2;
    // Billable work from before the fiscal year still counts as work in process; non-billable work
    // has no such use and is dropped.
    if (!billable && !inWindow) continue;
    // Fetching the slot is reported as a work file step; the location is set back right after, so
    // later failures are again reported as scan steps.
    trap_.at(location::kAddToWorkFile);
    PendingAddition& pair = pending.at(m, static_cast<int>(number));
    trap_.at(location::kScanFees);
    if (billable) {
      if (inWindow) {
        pair.workedBillableHours += hours;
        // Worked billable time is valued at the hourly rate and rounded to the cent: 25 hundredths
        // at 12550 cents make 3137.5, which becomes 3138. The work in process below takes the
        // amount of the entry instead.
        pair.workedBillableAmount += std::floor(hours * entry.hourlyRate() / 100 + 0.5);
      }
      pair.wipHours += hours;
      pair.wipAmount += amount;
      // Days are weighted by amount, and averageAge later divides by the amount: 10000 cents aged
      // 30 days and 30000 cents aged 10 days give 600000 / 40000 = 15 days.
      pair.wipAgeSum += amount * static_cast<double>(reportDay - noLeapDayNumber(mm, dd, yy));
    } else {
      // The window was tested above for non-billable entries, so no second test is needed here.
      pair.workedNonBillableHours += hours;
      pair.workedNonBillableAmount += amount;
    }
  }
  trap_.at(location::kAddToWorkFile);
  // Hands over the additions still held in memory; without it the records would be read back
  // without them.
  pending.Flush();
}

// A billed report has no work file and reads the history directly. Both passes over the numbers
// come through here, so the grand sums and the blocks rest on the same source.
NumberFigures Report::Figures(int number) {
  if (o_.worked()) return workFigures(work_.read<data::ProductivityWork>(number));
  return monthFigures(data::readHistory(history_, number));
}

// Must run before the first Block, which divides by grandColumns_. Numbers without a block are
// left out, so the shares refer to what is printed.
void Report::GrandSums() {
  trap_.at(location::kGrandSums);
  grand_ = NumberFigures{};
  printedCount_ = 0;
  for (const NumberEntry& e : numbers_) {
    if (!e.printed) continue;
    grand_ += Figures(e.number);
    ++printedCount_;
    lastPrinted_ = e.number;
  }
  grandColumns_ = columnFigures(grand_, months_);
}

// Starts a page and, unless headings are off, prints the level line and the column titles. Callers
// must test escaped_ afterwards, because the user can leave at the page change.
void Report::TopOfPage() {
  out_.NewPage();
  if (out_.escaped()) {
    escaped_ = true;
    return;
  }
  if (out_.options().headings == 'N') return;
  if (byTimekeeper()) {
    out_.PrintText(centredColumn(width_, levelLine_.size()), levelLine_);
    out_.EndLine();
  }
  for (int j = 0; j < columns_.count(); ++j) {
    std::string title;
    if (columns_.isMonth(j)) {
      int m = months_.first + j;
      title = std::string(monthAbbreviation(fiscalYear_.calendarMonth(m))) + " " +
              twoDigits(fiscalYear_.year(m));
    } else if (j == columns_.count() - 1) {
      title = "YTD TOTAL";
    } else {
      title = "TOTAL";
    }
    // Titles are right-aligned with the figures: TOTAL in a column ending at 57 starts at 53.
    out_.PrintText(columns_.end(j) - static_cast<int>(title.size()) + 1, title);
  }
  out_.EndLine();
}

// Page number 0 means that nothing has been printed yet, so the first block always opens a page.
// With one number per page, the grand block gets its own page as well.
void Report::EnsureRoom(int lines) {
  if (out_.pageNumber() == 0 || o_.onePerPage == 'Y' ||
      out_.linesPerPage() - out_.lineCount() < lines)
    TopOfPage();
}

// Figures start at column 13, so a label may have at most 12 characters, as BILLABLE HRS has.
void Report::FigureRow(const char* label, const std::vector<double>& values) {
  out_.PrintText(1, label);
  for (int j = 0; j < columns_.count(); ++j)
    out_.PrintNumber(columns_.start(j), values[static_cast<size_t>(j)],
                     columns_.isMonth(j) ? 11.2f : 12.2f);
  out_.EndLine();
}

void Report::PercentRow(const std::vector<double>& tenths) {
  for (int j = 0; j < columns_.count(); ++j) {
    bool month = columns_.isMonth(j);
    out_.PrintNumber(columns_.start(j), tenths[static_cast<size_t>(j)], month ? 10.1f : 11.1f);
    // The number is one column narrower than in FigureRow, so the percent sign falls on the last
    // column of the field; 333 tenths appear as 33.3%.
    out_.PrintText(columns_.start(j) + (month ? 10 : 11), "%");
  }
  out_.EndLine();
}

// Prints the rows for one number or for the grand totals. Shares of the grand sums are left out of
// the grand block, where they would compare the sums with themselves. PrintBlocks counts these
// rows in advance, so adding or removing one means changing its line counts.
void Report::Block(const std::string& label, const NumberFigures& figures, bool grand) {
  const std::vector<MonthFigures> c = columnFigures(figures, months_);
  const std::vector<MonthFigures>& g = grandColumns_;
  const size_t count = c.size();
  // Evaluates one formula for the columns in turn; c and g come from the same months, so index j
  // means the same column in both.
  auto row = [&](auto value) {
    std::vector<double> v(count);
    for (size_t j = 0; j < count; ++j) v[j] = value(j);
    return v;
  };

  out_.PrintText(1, label);
  out_.EndLine();
  if (o_.billed()) {
    FigureRow("BILLED HRS", row([&](size_t j) { return c[j].billedHours; }));
    if (!grand)
      PercentRow(row([&](size_t j) { return percentTenths(c[j].billedHours, g[j].billedHours); }));
    FigureRow("BILLED AMT", row([&](size_t j) { return c[j].billedAmount; }));
    if (!grand)
      PercentRow(
          row([&](size_t j) { return percentTenths(c[j].billedAmount, g[j].billedAmount); }));
    FigureRow("WRITE-UP", row([&](size_t j) { return c[j].writeUpAmount; }));
    // The base is the value before adjustments: 11000 billed with a write-up of 1000 has a
    // standard value of 10000, so the row shows 10.0%.
    PercentRow(
        row([&](size_t j) { return percentTenths(c[j].writeUpAmount, c[j].standardValue()); }));
    FigureRow("WRITE-DOWN", row([&](size_t j) { return c[j].writeDownAmount; }));
    PercentRow(
        row([&](size_t j) { return percentTenths(c[j].writeDownAmount, c[j].standardValue()); }));
    FigureRow("BILLED RATE",
              row([&](size_t j) { return ratePerHour(c[j].billedAmount, c[j].billedHours); }));
    FigureRow("WRITE OFFS", row([&](size_t j) { return c[j].writeOffAmount; }));
    FigureRow("EFFECT RATE", row([&](size_t j) {
                // Write-offs reduce the amount but not the hours: 50000 less 5000 over 250
                // hundredths gives 18000 cents an hour.
                return ratePerHour(c[j].billedAmount - c[j].writeOffAmount, c[j].billedHours);
              }));
  }
  if (o_.worked()) {
    // Each dash takes two columns and the word with its blanks ten. At width 76, k is 16 and the
    // line has 74 characters, so one more dash fills it.
    int k = static_cast<int>((width_ - 10) * 0.25);
    std::string dashes;
    for (int i = 0; i < k; ++i) dashes += "- ";
    std::string line = dashes + "  WORKED  " + dashes;
    if (width_ - static_cast<int>(line.size()) >= 2) line += "- ";
    out_.PrintText(1, line);
    out_.EndLine();

    FigureRow("BILLABLE HRS", row([&](size_t j) { return c[j].workedBillableHours; }));
    // Measured against the worked hours of the same block, not the grand sums, so this row also
    // appears in the grand block.
    PercentRow(
        row([&](size_t j) { return percentTenths(c[j].workedBillableHours, c[j].workedHours()); }));
    FigureRow("BILLABLE AMT", row([&](size_t j) { return c[j].workedBillableAmount; }));
    PercentRow(row(
        [&](size_t j) { return percentTenths(c[j].workedBillableAmount, c[j].workedAmount()); }));
    FigureRow("NON-BILL HRS", row([&](size_t j) { return c[j].workedNonBillableHours; }));
    PercentRow(row(
        [&](size_t j) { return percentTenths(c[j].workedNonBillableHours, c[j].workedHours()); }));
    FigureRow("NON-BILL AMT", row([&](size_t j) { return c[j].workedNonBillableAmount; }));
    PercentRow(row([&](size_t j) {
      return percentTenths(c[j].workedNonBillableAmount, c[j].workedAmount());
    }));
    FigureRow("TOTAL HRS", row([&](size_t j) { return c[j].workedHours(); }));
    if (o_.comparing()) {
      // Recommended hours of the column: a month, the chosen months, or the year to date; in the
      // grand block for every number printed.
      double numbers = grand ? printedCount_ : 1;
      PercentRow(row([&](size_t j) {
        int j2 = static_cast<int>(j);
        double months = columns_.isMonth(j2)         ? 1
                        : j2 == columns_.count() - 1 ? months_.last + 1
                                                     : months_.count();
        // 15600 hundredths worked in one month against 17333 recommended give 900, or 90.0%. If no
        // number was printed, the grand block's base is 0 and so is the result.
        return percentTenths(c[j].workedHours(), o_.recommendedHours * months * numbers);
      }));
    } else if (!grand) {
      PercentRow(
          row([&](size_t j) { return percentTenths(c[j].workedHours(), g[j].workedHours()); }));
    }
    FigureRow("TOTAL AMT", row([&](size_t j) { return c[j].workedAmount(); }));
    if (!grand)
      PercentRow(
          row([&](size_t j) { return percentTenths(c[j].workedAmount(), g[j].workedAmount()); }));

    // Work in process is one figure per number without months, so it is taken from the figures and
    // not from the columns.
    out_.PrintText(1, "WIP HOURS:");
    out_.PrintNumber(11, figures.wipHours, 11.2f);
    out_.PrintText(24, "AMOUNT:");
    out_.PrintNumber(31, figures.wipAmount, 11.2f);
    out_.PrintText(46, "AVERAGE AGE OF WIP:");
    out_.PrintNumber(65, averageAge(figures.wipAgeSum, figures.wipAmount), 7.0f);
    out_.PrintText(73, "DAYS");
    out_.EndLine();
  }
}

void Report::PrintBlocks() {
  trap_.at(location::kPrintBlocks);
  // The lines of a whole block, so that it is not split between pages: 2 for the label and the
  // rule, 11 billed and 14 worked, which makes 27 for a combined report.
  const int blockLines = 2 + (o_.billed() ? 11 : 0) + (o_.worked() ? 14 : 0);
  for (const NumberEntry& e : numbers_) {
    if (!e.printed) continue;
    NumberFigures figures = Figures(e.number);
    EnsureRoom(blockLines);
    if (escaped_) return;
    Block(rightAligned(e.number, 3) + " " + e.name, figures, false);
    ++blocksPrinted_;
    if (e.number != lastPrinted_) {
      out_.PrintText(1, std::string(static_cast<size_t>(width_), '-'));
      out_.EndLine();
    }
    // Escape is looked for between blocks, so a block once begun is printed whole.
    out_.PollInterrupt();
    if (out_.escaped()) {
      escaped_ = true;
      return;
    }
  }
  // With headings off, the output holds the number blocks without grand totals.
  if (out_.options().headings == 'N') return;
  // The grand block: an empty line, its label, the sections without the shares of the grand sums.
  int grandLines = 2 + (o_.billed() ? 9 : 0) + (o_.worked() ? 12 + (o_.comparing() ? 1 : 0) : 0);
  EnsureRoom(grandLines);
  if (escaped_) return;
  out_.EndLine();
  // At width 76, 31 signs stand on either side of the 14 characters in the middle. At width 91 the
  // halves of 38 leave one column over, which the extra sign below fills.
  int a = static_cast<int>((width_ - 14) * 0.5);
  std::string label = std::string(static_cast<size_t>(a), '=') + " GRAND TOTALS " +
                      std::string(static_cast<size_t>(a), '=');
  if ((width_ - 14) % 2 != 0) label += "=";
  Block(label, grand_, true);
}

// The history must be open before BuildWorkFile copies from it, and the grand sums must be ready
// before the blocks are printed.
ProductivityRunResult Report::Run() {
  ProductivityRunResult result;
  Screen& screen = shell_.screen();
  screen.ClearScreen();
  screen.DrawTitleFrame("< " + noun_ + " PRODUCTIVITY REPORT >");
  screen.PrintValueAt(1829, kSearchingMessage);

  ReadNames();
  trap_.at(location::kCopyHistory);
  // Opened for billed reports too, since Figures reads the history directly when there is no work
  // file.
  history_ = data::RecordFile(byTimekeeper() ? files_.timekeeperHistory : files_.categoryHistory,
                              data::MonthlyHistory::kRecordSize, data::Access::kReadOnly);
  out_.SetHeading("MIRVALEX " + noun_ + " PRODUCTIVITY REPORT", o_.reportDate, width_);
  out_.OpenReportOutput();
  if (o_.worked()) BuildWorkFile();
  if (!escaped_) {
    GrandSums();
    if (out_.displaying()) {
      screen.ClearScreen();
    } else {
      // When the report does not go to the screen, the title stays and just the searching message
      // is removed.
      screen.ClearLine(1829, 20);
    }
    PrintBlocks();
  }
  // Reached after Escape as well, so both files are closed before the caller finishes the output.
  work_.close();
  history_.close();
  result.complete = !escaped_;
  result.printed = blocksPrinted_;
  return result;
}

}  // namespace

// Takes the period from the log if it holds a usable one, otherwise from today's date, with a note
// that the dialog displays.
ReportPeriod readReportPeriod(Shell& shell) {
  shell.trap().at(location::kReadPeriodLog);
  ReportPeriod period;
  std::optional<data::Period> logged = data::readPeriodLog(shell.files().periodLog);
  if (logged && !logged->statementsPending && logged->month >= 1 && logged->month <= 12) {
    period.month = logged->month;
    period.year = logged->year;
    return period;
  }
  data::Period today = data::periodOfDate(shell.settings().todayDate);
  // The month goes into the fiscal year arithmetic, so an unusable one is replaced by 1.
  period.month = today.month >= 1 && today.month <= 12 ? today.month : 1;
  period.year = today.year;
  period.note = logged ? "THE PERIOD LOG HOLDS NO PERIOD: THE MONTH OF TODAY'S DATE IS USED"
                       : "NO PERIOD LOG: THE MONTH OF TODAY'S DATE IS USED";
  return period;
}

ProductivityRunResult RunProductivityReport(Shell& shell, ReportOutput& output,
                                            const ProductivityOptions& options,
                                            const FiscalYear& fiscalYear) {
  Report report(shell, output, options, fiscalYear);
  return report.Run();
}

namespace {

// Records in the period log that the report was printed, with its kind, its date and whether it
// included worked figures. A log without records is left as it is.
void MarkPeriodLog(Shell& shell, const ProductivityOptions& options) {
  shell.trap().at(location::kMarkPeriodLog);
  const std::string& path = shell.files().periodLog;
  if (::access(path.c_str(), F_OK) != 0) return;  // no log to mark
  data::RecordFile log(path, 70, data::Access::kReadWrite);
  if (log.recordCount() < 1) return;
  data::markReportPrinted(log,
                          options.countBy == CountBy::kTimekeeper
                              ? data::ProductivityReportKind::kByTimekeeper
                              : data::ProductivityReportKind::kByCategory,
                          options.reportDate, options.reportType != 'B');
}

}  // namespace

void ProductivityReportFunction(Shell& shell, CountBy countBy) {
  const Settings& settings = shell.settings();
  ReportPeriod period = readReportPeriod(shell);
  // Built once, so the fiscal year stays the same for all reports of this call, whatever months
  // are chosen.
  FiscalYear fiscalYear(period.month, period.year, settings.fiscalYearStartMonth);
  ReportOutput output(shell, report_profile::kProductivity);
  // Declared outside the loop, so the answers of one report become the defaults of the next.
  ProductivityOptions options = defaultProductivityOptions(settings, countBy, period.month);
  for (;;) {
    if (AskProductivityOptions(shell, output, options, fiscalYear, period.note) ==
        DialogOutcome::kMenu)
      return;
    ProductivityRunResult result = RunProductivityReport(shell, output, options, fiscalYear);
    // The log is marked for a run that was not broken off and covered the whole number range; a
    // partial report leaves it unchanged.
    if (result.complete && options.beginningNumber == 1 &&
        options.endingNumber == maximumNumber(settings, countBy))
      MarkPeriodLog(shell, options);
    // Called after an incomplete run too, since RunProductivityReport opened the output and leaves
    // the finishing to its caller.
    output.FinishReport({shell.files().productivityWork});
    shell.screen().ClearScreen();
    FieldEditor editor(shell.screen(), shell.settings());
    if (!AskPrintAnother(editor, 1800, "PRODUCTIVITY REPORT")) return;
  }
}

}  // namespace mx::productivity
