/*
 * Asks for a date range and a timekeeper range, then prints a weekly calendar of billable and
 * non-billable hours, with totals, for the timekeepers that have hours in it. The dialog fills the
 * caller's options, and the run reads them by reference. The run walks the timekeeper numbers
 * upward: the first turn scans the fee records, marks in seen_ the numbers that need a turn and
 * gathers their daily figures in keepers_, and later turns print from those tables. The report
 * output holds the escape state, which is tested between stages, so a stopped run still closes its
 * files and finishes the report.
 */
#include "translist/recap.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "datafiles/client.h"
#include "datafiles/code_tables.h"
#include "datafiles/transactions.h"
#include "framework/dialog.h"
#include "framework/text.h"
#include "translist/list_options.h"
#include "translist/list_report.h"
#include "translist/translist.h"

namespace mx::translist {

// The beginning timekeeper keeps the struct's default of 1, so the range offered runs from 1 to
// the highest number in the settings.
RecapOptions initialRecapOptions(const Settings& settings) {
  RecapOptions o;
  DateRange range = monthToToday(settings.todayDate);
  o.beginDate = range.begin;
  o.endDate = range.end;
  o.endTimekeeper = settings.maxTimekeeperNumber;
  return o;
}

namespace {

// Works directly on the caller's output and options, so there is nothing to copy back after the
// dialog and later questions see the answers to earlier ones.
class RecapDialog {
 public:
  RecapDialog(Shell& shell, ReportOutput& output, RecapOptions& options)
      : screen_(shell.screen()),
        settings_(shell.settings()),
        fields_(shell.screen(), shell.settings()),
        output_(output),
        o_(options) {}

  RecapDialogOutcome Run() {
    screen_.ClearScreen();
    screen_.DrawTitleFrame("< RECAP OF HOURS REPORT >");
    Dialog dialog(screen_, Questions());
    return dialog.Run() == DialogEnd::kDone ? RecapDialogOutcome::kRun : RecapDialogOutcome::kMenu;
  }

 private:
  enum Step { kDestination, kBeginDate, kEndDate, kBeginKeeper, kEndKeeper, kConfirm };

  // The noun comes from the settings, so the field columns follow its length. With a noun of 10
  // letters, the beginning label takes the 21 places from 800 to 820 and its field starts at 822,
  // one blank further on.
  std::vector<Question> Questions() {
    const std::string& noun = settings_.timekeeperNoun;
    const int length = static_cast<int>(noun.size());
    return {
        Question(kDestination).asks([this] { return AskDestination(output_, 400, false, true); }),
        Question(kBeginDate).at({600, 40}).asks([this] {
          return fields_.Date(600, "BEGINNING DATE:", 616, o_.beginDate);
        }),
        // The range holds 1 to kMaxRecapDays days; another ending date is asked again.
        Question(kEndDate).at({640, 40}).asks([this] {
          Flow flow = fields_.Date(640, "ENDING DATE:", 653, o_.endDate);
          // Without an answer there is no new date to check, so the flow is passed on unchanged.
          if (!flow.answered()) return flow;
          int64_t days = daysInRange(calendarDateOf(o_.beginDate), calendarDateOf(o_.endDate));
          if (days >= 1 && days <= kMaxRecapDays) return flow;
          screen_.Bell();
          return Flow::Again();
        }),
        Question(kBeginKeeper).at({800, 40}).asks([this, noun, length] {
          return fields_.Number(800, "BEGINNING " + noun + ":", 812 + length, o_.beginTimekeeper,
                                {kTypeAD, 3, 1, double(settings_.maxTimekeeperNumber)});
        }),
        Question(kEndKeeper).at({840, 40}).asks([this, noun, length] {
          // The lower limit is the beginning number just given, read when this question is asked,
          // so the range cannot be entered upside down.
          return fields_.Number(
              840, "ENDING " + noun + ":", 849 + length, o_.endTimekeeper,
              {kTypeAD, 3, double(o_.beginTimekeeper), double(settings_.maxTimekeeperNumber)});
        }),
        Question(kConfirm).at({1000, 80}).asks([this] {
          return flowOf(AskOk(fields_.editor(), 1000), Flow::To(kDestination));
        }),
    };
  }

  Screen& screen_;
  const Settings& settings_;
  DialogFields fields_;
  ReportOutput& output_;
  RecapOptions& o_;
};

// One timekeeper's hours over the range: billable and non-billable per day index, and totals.
struct KeeperHours {
  std::vector<double> billable, nonBillable;
  double totalBillable = 0, totalNonBillable = 0, totalHours = 0;
  int64_t selected = 0;
};

// Billable, non-billable and total of one weekday (1-7) or of the week (8).
struct WeekFigures {
  float billable = 0, nonBillable = 0, total = 0;
};

// Made for a single run: scanned_ is not reset, and the turns empty keepers_ as they go. The
// options are held by reference and must outlive the object.
class RecapRun {
 public:
  RecapRun(Shell& shell, ReportOutput& output, const RecapOptions& options)
      : shell_(shell),
        screen_(shell.screen()),
        settings_(shell.settings()),
        files_(shell.files()),
        trap_(shell.trap()),
        out_(output),
        o_(options),
        begin_(calendarDateOf(options.beginDate)),
        end_(calendarDateOf(options.endDate)),
        beginDay_(calendarDayNumber(begin_)),
        days_(daysInRange(begin_, end_)),
        beginKey_(dateKey(options.beginDate)),
        endKey_(dateKey(options.endDate)) {}

  RecapRunResult Run() {
    out_.SetHeading("MIRVALEX RECAP OF HOURS REPORT", slashedDate(settings_.todayDate), 72);
    out_.OpenReportOutput();
    // The client index is opened here just for the count of fee records it keeps. That count sets
    // how far the scan reads.
    trap_.run(location::kOpenRecapFiles, [&] {
      fee_ = data::RecordFile(files_.fee, 74, data::Access::kReadOnly);
      data::ClientIndex index(files_.clientKey, data::IndexKind::kNumber, data::Access::kReadOnly);
      feeCount_ = index.count(data::IndexCount::kFeeRecordCount, fee_);
      timekeepers_ = data::RecordFile(files_.timekeeper, 60, data::Access::kReadOnly);
    });
    // Limits the numbers to 0 to 999, the slots of seen_ and keepers_. If this leaves first above
    // last, no turn runs, but the report is still opened and finished.
    int first = std::max(o_.beginTimekeeper, 0);
    int last = std::min(o_.endTimekeeper, 999);
    seen_.assign(1000, false);
    if (first <= last) seen_[static_cast<size_t>(first)] = true;
    // The first turn adds to seen_ while this loop is running. The scan marks only numbers inside
    // the chosen range, so each one lies at or above the current t and is still reached.
    for (int t = first; t <= last && !out_.escaped(); ++t) {
      if (!seen_[static_cast<size_t>(t)]) continue;
      Pass(t);
    }
    result_.escaped = out_.escaped();
    fee_.close();
    timekeepers_.close();
    out_.FinishReport();
    return result_;
  }

 private:
  // Timekeeper t's turn. The pass for the beginning timekeeper reads the fee file once and
  // keeps every timekeeper's daily figures of the range (at most 1000 days for each number that
  // has entries), so that the turns of the timekeepers it discovers need no pass of their own:
  // the same figures, added in the same order, without reading the file again for each one.
  void Pass(int t) {
    progress_.Start(feeCount_);
    if (!scanned_) {
      Scan(t);
      scanned_ = true;
    } else {
      // Nothing is read on a later turn. The progress row goes straight to the full record count,
      // with the number of entries the scan kept for this timekeeper.
      int64_t selected =
          keepers_[static_cast<size_t>(t)] ? keepers_[static_cast<size_t>(t)]->selected : 0;
      progress_.Show(feeCount_, selected);
    }
    progress_.Clear();
    // After an escape during the scan the figures cover only part of the file, so they are not
    // printed.
    if (out_.escaped()) return;
    // Taking the tables out of keepers_ frees them when the turn ends; for 1000 days that is two
    // tables of 8000 bytes each. The pointer is null if the scan kept no entry, as can happen for
    // the beginning timekeeper, which gets a turn regardless.
    std::unique_ptr<KeeperHours> hours = std::move(keepers_[static_cast<size_t>(t)]);
    if (!hours || hours->selected == 0) return;
    PrintTimekeeper(t, *hours);
  }

  // Builds the day tables at a timekeeper's first accepted entry, so numbers without hours take no
  // table space. The number must be 0 to 999, which Scan checks beforehand.
  KeeperHours& Keeper(int64_t k) {
    std::unique_ptr<KeeperHours>& h = keepers_[static_cast<size_t>(k)];
    if (!h) {
      h = std::make_unique<KeeperHours>();
      h->billable.assign(static_cast<size_t>(days_), 0.0);
      h->nonBillable.assign(static_cast<size_t>(days_), 0.0);
    }
    return *h;
  }

  // Adds up the figures of all timekeepers in the range; the parameter only decides whose entries
  // the progress row counts as selected.
  void Scan(int first) {
    ++result_.passes;
    int64_t processed = 0, selected = 0;
    progress_.Show(0, 0);
    if (feeCount_ > 0) {
      trap_.at(location::kRecapPass);
      data::SequentialReader reader(fee_, 1, feeCount_);
      while (reader.next()) {
        ++processed;
        progress_.Processed(processed);
        out_.PollInterrupt();
        if (out_.escaped()) break;
        data::checkFeeFigures(reader.data(), fee_.path(), reader.recordNumber());
        const data::FeeEntry e = reader.record<data::FeeEntry>();
        if (e.deletedFlag() == 'Y') continue;
        int64_t key = data::entryDateKey(e);
        // Both ends of the range are included.
        if (key < beginKey_ || key > endKey_) continue;
        int64_t keeper = e.timekeeperNumber();
        if (keeper < o_.beginTimekeeper || keeper > o_.endTimekeeper) continue;
        double hours = e.hours();
        // An entry without hours does not mark its timekeeper, so someone with only such entries
        // gets no pages.
        if (hours == 0) continue;
        // The options are not limited to the table size at this point, so this test keeps the
        // indexing of seen_ and keepers_ within 1000 slots.
        if (keeper < 0 || keeper >= 1000) continue;
        // Marked before the date is checked, so a number may get a turn without having tables;
        // Pass then prints nothing for it.
        seen_[static_cast<size_t>(keeper)] = true;
        std::string date = e.entryDate();
        CalendarDate d = calendarDateOf(date.substr(0, 2), date.substr(2, 2), date.substr(4, 2));
        // Index 0 is the beginning date: in a range that begins on March 1, an entry of March 4
        // goes to index 3.
        int64_t index = calendarDayNumber(d) - beginDay_;
        if (index < 0 || index >= days_) continue;  // a date the calendar does not know
        KeeperHours& k = Keeper(keeper);
        int64_t code = e.billingCode();
        // Codes 1 and 2 count as non-billable and every other code as billable; totalHours takes
        // both.
        if (code == 1 || code == 2) {
          k.nonBillable[static_cast<size_t>(index)] += hours;
          k.totalNonBillable += hours;
        } else {
          k.billable[static_cast<size_t>(index)] += hours;
          k.totalBillable += hours;
        }
        k.totalHours += hours;
        ++k.selected;
        if (keeper == first) {
          ++selected;
          progress_.Selected(selected);
        }
      }
    }
    progress_.Show(processed, selected);
  }

  bool Headings() const { return out_.options().headings != 'N'; }

  std::string RangeText() const {
    auto one = [](const CalendarDate& d) {
      char day[3] = {static_cast<char>('0' + d.day / 10 % 10), static_cast<char>('0' + d.day % 10),
                     0};
      return std::string(monthFullName(d.month)) + " " + day + ", " + std::to_string(d.fullYear());
    };
    return "FROM " + one(begin_) + " THRU " + one(end_);
  }

  void NewPage() {
    out_.NewPage();
    // The page counts as open even when headings are off; otherwise every week would start a new
    // page.
    pageOpen_ = true;
    if (out_.escaped() || !Headings()) return;
    std::string range = RangeText();
    out_.PrintText(centredColumn(72, range.size()), range);
    out_.EndLine();
    std::string name = trimRight(keeperName_);
    out_.PrintText(centredColumn(2 * 37, name.size()), name);  // centred about column 37
    out_.EndLine();
    out_.EndLine();
    static const char* const kDays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    // The names start at columns 20 to 62, one column right of the dates below them, which
    // PrintTimekeeper puts at 19 to 61.
    for (int i = 0; i < 7; ++i) out_.PrintText(20 + 7 * i, kDays[i]);
    out_.PrintText(68, "TOTAL");
    out_.EndLine();
    for (int i = 0; i < 9; ++i) out_.PrintText(12 + 7 * i, "-----");
    out_.EndLine();
  }

  // Zero is left blank, so days without hours and weekdays outside the range show no figure.
  void Figure(int column, float value) {
    if (value != 0) out_.PrintNumber(column, value, 6.2f);
  }

  // Ends the date line and prints the three lines of the week; false after Escape, which is
  // looked for once the week is complete so that a stopped recap ends on a whole week.
  bool WeekBlock() {
    out_.EndLine();
    const char* labels[3] = {"BILLABLE", "NON-BILLABLE", "TOTAL"};
    for (int line = 0; line < 3; ++line) {
      out_.PrintText(1, labels[line]);
      for (int w = 1; w <= 8; ++w) {
        const WeekFigures& f = week_[static_cast<size_t>(w)];
        Figure(11 + 7 * w, line == 0 ? f.billable : line == 1 ? f.nonBillable : f.total);
      }
      out_.EndLine();
    }
    out_.EndLine();
    // PrintTimekeeper only adds to these sums, so they must be cleared here before the next week.
    week_.fill(WeekFigures{});
    out_.PollInterrupt();
    return !out_.escaped();
  }

  // Walks the range day by day, with the index and the date advancing together so that table slot
  // i belongs to the date printed. A week is flushed after its Saturday.
  void PrintTimekeeper(int t, const KeeperHours& hours) {
    if (out_.displaying() && result_.timekeepersPrinted == 0) screen_.ClearScreen();
    ++result_.timekeepersPrinted;
    // Cleared first so that a timekeeper without a record gets an empty name line, not the
    // previous timekeeper's name.
    keeperName_.clear();
    trap_.run(location::kReadTimekeeperName, [&] {
      if (std::optional<data::TimekeeperRecord> r = data::readTimekeeper(timekeepers_, t))
        keeperName_ = r->timekeeperName();
    });
    out_.RestartPages();
    pageOpen_ = false;
    week_.fill(WeekFigures{});
    CalendarDate date = begin_;
    int w = 0;
    for (int64_t i = 0; i < days_; ++i, date = nextDay(date)) {
      w = weekday(date);
      if (i == 0 || w == 1) {
        // A week needs four printed lines, the dates and three rows of figures. On a 60-line page,
        // a line count of 56 leaves 4 and the week stays; at 57 it moves to a new page.
        if (!pageOpen_ || out_.linesPerPage() - out_.lineCount() < 4) {
          NewPage();
          if (out_.escaped()) return;
        }
        out_.PrintText(1, "DAY");
      }
      char text[6] = {date.month >= 10 ? static_cast<char>('0' + date.month / 10) : ' ',
                      static_cast<char>('0' + date.month % 10),
                      '/',
                      static_cast<char>('0' + date.day / 10 % 10),
                      static_cast<char>('0' + date.day % 10),
                      0};
      out_.PrintText(7 * w + 12, text);
      double b = hours.billable[static_cast<size_t>(i)];
      double n = hours.nonBillable[static_cast<size_t>(i)];
      // Each day goes into its weekday's slot and into slot 8, the week's sum: 8 hours on Sunday
      // and 4 on Monday give 8 in slot 1, 4 in slot 2 and 12 in slot 8.
      for (size_t slot : {static_cast<size_t>(w), size_t{8}}) {
        week_[slot].billable += static_cast<float>(b);
        week_[slot].nonBillable += static_cast<float>(n);
        week_[slot].total += static_cast<float>(b + n);
      }
      if (w == 7 && !WeekBlock()) return;
    }
    // A range that does not end on a Saturday still has an unprinted week.
    if (w != 7 && !WeekBlock()) return;
    // With headings off, the grand totals and the closing form feed are left out too.
    if (Headings()) {
      if (out_.lineCount() > out_.linesPerPage()) {
        NewPage();
        if (out_.escaped()) return;
      }
      out_.PrintText(1, "GRAND TOTALS:");
      out_.PrintText(16, "BILLABLE");
      out_.PrintNumber(25, hours.totalBillable, 9.2f);
      out_.PrintText(35, "NON-BILLABLE");
      out_.PrintNumber(48, hours.totalNonBillable, 9.2f);
      out_.PrintText(58, "TOTAL");
      out_.PrintNumber(64, hours.totalHours, 9.2f);
      out_.EndLine();
      if (out_.printerReady()) out_.SendControl(std::string(1, kFormFeed));
    }
    // The next timekeeper's recap starts at page 1 again, without a form feed of its own.
    out_.RestartPages();
    if (out_.displaying()) {
      shell_.terminal().newLine();
      shell_.terminal().newLine();
    }
  }

  Shell& shell_;
  Screen& screen_;
  // Built from screen_, so it must stay declared after it.
  ScanProgress progress_{screen_};
  const Settings& settings_;
  const DataFileNames& files_;
  ErrorTrap& trap_;
  ReportOutput& out_;
  const RecapOptions& o_;
  // Declaration order matters: beginDay_ and days_ are computed from these two dates, which must
  // be initialised first.
  CalendarDate begin_, end_;
  int64_t beginDay_;
  int64_t days_;
  int64_t beginKey_, endKey_;
  RecapRunResult result_;

  int64_t feeCount_ = 0;
  data::RecordFile fee_, timekeepers_;
  std::vector<bool> seen_;
  std::vector<std::unique_ptr<KeeperHours>> keepers_ =
      std::vector<std::unique_ptr<KeeperHours>>(1000);
  bool scanned_ = false;
  // Indexed by weekday 1 to 7, with the week's sum in 8; slot 0 stays unused.
  std::array<WeekFigures, 9> week_{};
  std::string keeperName_;
  bool pageOpen_ = false;
};

}  // namespace

RecapDialogOutcome AskRecapOptions(Shell& shell, ReportOutput& output, RecapOptions& options) {
  return RecapDialog(shell, output, options).Run();
}

RecapRunResult RunRecapOfHours(Shell& shell, ReportOutput& output, const RecapOptions& options) {
  return RecapRun(shell, output, options).Run();
}

}  // namespace mx::translist
