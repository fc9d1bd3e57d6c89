/*
 * Runs the questions of the report by timekeeper or category and keeps the screen in step with the
 * answers. Run draws the screen and hands the question list to a Dialog, whose callbacks write
 * into the caller's options. Later questions read those options for their limits and to decide
 * whether they are asked at all, so the order of the list matters. The free functions supply the
 * noun, the highest number and the defaults, which the report itself uses too.
 */
#include "productivity/productivity_dialog.h"

#include "framework/dialog.h"

namespace mx::productivity {

namespace {

constexpr const char* kWideNote1 =
    "Because this report is more than 80 columns wide, it will not be as";
constexpr const char* kWideNote2 = "readable when it is displayed on the screen.";

class ProductivityDialog {
 public:
  // Members are initialised in the order of their declaration: noun_ and maximum_ need settings_,
  // and nounLength_ needs noun_, so those declarations must keep their order.
  ProductivityDialog(Shell& shell, ReportOutput& output, ProductivityOptions& options,
                     const FiscalYear& fiscalYear, const std::string& periodNote)
      : screen_(shell.screen()),
        settings_(shell.settings()),
        fields_(shell.screen(), shell.settings()),
        output_(output),
        o_(options),
        fiscalYear_(fiscalYear),
        periodNote_(periodNote),
        noun_(countNoun(settings_, options.countBy)),
        nounLength_(static_cast<int>(noun_.size())),
        maximum_(maximumNumber(settings_, options.countBy)) {}

  DialogOutcome Run() {
    DrawScreen();
    Dialog dialog(screen_, Questions());
    return dialog.Run() == DialogEnd::kDone ? DialogOutcome::kRun : DialogOutcome::kMenu;
  }

 private:
  enum Step {
    kDestination,
    kDate,
    kBeginningMonth,
    kEndingMonth,
    kBeginningNumber,
    kEndingNumber,
    kBeginningLevel,
    kEndingLevel,
    kType,
    kOnePerPage,
    kCompare,
    kRecommended,
    kConfirm,
  };

  bool byTimekeeper() const { return o_.countBy == CountBy::kTimekeeper; }
  // Leaves out the stored Y or N, which this question has yet to ask for. After a change to type B
  // an old Y may remain in the options, but comparing() tests the type as well and ignores it.
  bool comparisonAsked() const { return byTimekeeper() && o_.reportType != 'B'; }
  void DrawScreen();
  void ShowWidth();
  std::vector<Question> Questions();

  Screen& screen_;
  const Settings& settings_;
  DialogFields fields_;
  ReportOutput& output_;
  ProductivityOptions& o_;
  const FiscalYear& fiscalYear_;
  const std::string& periodNote_;
  std::string noun_;
  int nounLength_;
  int maximum_;
};

void ProductivityDialog::DrawScreen() {
  screen_.ClearScreen();
  screen_.DrawTitleFrame("< " + noun_ + " PRODUCTIVITY REPORT >");
  if (!periodNote_.empty()) screen_.PrintValueAt(2400, periodNote_);
}

// Depends on both reporting months, so it runs once the ending month has been accepted and stored.
void ProductivityDialog::ShowWidth() {
  int width = reportWidth(chosenMonths(o_, fiscalYear_.startMonth()).count());
  // The printer's left margin takes up columns too, so it counts towards the 80 columns tested
  // below.
  if (output_.options().printerReady()) width += settings_.printerLeftMargin;
  screen_.PrintAt(1840, "REPORT WIDTH: ");
  // The three blanks wipe digits left by a wider figure, as when 168 for twelve months becomes 76
  // for one.
  screen_.PrintValueAt(1854, std::to_string(width) + "   ");
  bool shown = output_.options().destination == 'D' || output_.options().display == 'Y';
  // Without a margin, four months are exactly 80 wide and bring no note; five months are 91 wide
  // and do.
  if (shown && width > 80) {
    screen_.PrintAt(2000, "NOTE:");
    screen_.PrintAt(2006, kWideNote1);
    screen_.PrintAt(2106, kWideNote2);
  } else {
    // An earlier answer may have put the note here, so both of its lines are cleared.
    screen_.ClearLine(2000, 80);
    screen_.ClearLine(2100, 80);
  }
}

std::vector<Question> ProductivityDialog::Questions() {
  // Months are shown with a leading zero, the other numbers with blanks.
  const WholeNumber month{kTypeN, 2, 1, 12, '0'};
  return {
      Question(kDestination).asks([this] { return AskDestination(output_, 400, false, true); }),
      Question(kDate).asks(
          [this] { return fields_.Date(600, "REPORT DATE:", 613, o_.reportDate); }),
      Question(kBeginningMonth).asks([this, month] {
        return fields_.Number(800, "BEGINNING REPORTING MONTH: ", 827, o_.beginningMonth, month);
      }),
      // The ending month may not lie before the beginning month in the fiscal year.
      Question(kEndingMonth).asks([this, month] {
        // The answer goes into a copy first, so a rejected month never reaches the options.
        int ending = o_.endingMonth;
        Flow flow = fields_.Number(840, "ENDING REPORTING MONTH: ", 864, ending, month);
        if (!flow.answered()) return flow;
        int start = fiscalYear_.startMonth();
        // Positions in the fiscal year are compared, not calendar months. With a year starting in
        // October and a beginning month of 11 (position 1), an ending month of 2 (position 4) is
        // accepted, while 10 (position 0) rings the bell and is asked again.
        if (monthIndex(ending, start) < monthIndex(o_.beginningMonth, start)) {
          screen_.Bell();
          return Flow::Again();
        }
        o_.endingMonth = ending;
        ShowWidth();
        return flow;
      }),
      Question(kBeginningNumber).asks([this] {
        return fields_.Number(1000, "BEGINNING " + noun_ + ":", 1012 + nounLength_,
                              o_.beginningNumber, {kTypeN, 3, 1, double(maximum_)});
      }),
      Question(kEndingNumber).asks([this] {
        return fields_.Number(1040, "ENDING " + noun_ + ":", 1049 + nounLength_, o_.endingNumber,
                              {kTypeN, 3, double(o_.beginningNumber), double(maximum_)});
      }),
      Question(kBeginningLevel).onlyWhen([this] { return byTimekeeper(); }).asks([this] {
        return fields_.Number(1100, "BEGINNING " + noun_ + " LEVEL:", 1118 + nounLength_,
                              o_.beginningLevel, {kTypeN, 1, 1, 9});
      }),
      Question(kEndingLevel).onlyWhen([this] { return byTimekeeper(); }).asks([this] {
        return fields_.Number(1140, "ENDING " + noun_ + " LEVEL:", 1155 + nounLength_,
                              o_.endingLevel, {kTypeN, 1, double(o_.beginningLevel), 9});
      }),
      Question(kType).asks([this] {
        return fields_.Letter(1200, "PRINT BILLED, WORKED OR COMBINED REPORT? (B/W/C): ", 1250,
                              o_.reportType, "BWC");
      }),
      Question(kOnePerPage).asks([this] {
        return fields_.Letter(1400, "PRINT ONE " + noun_ + " PER PAGE? (Y/N):", 1428 + nounLength_,
                              o_.onePerPage, "YN");
      }),
      Question(kCompare).at({1600, 40}).onlyWhen([this] { return comparisonAsked(); }).asks([this] {
        return fields_.Letter(1600, "COMPARE TO RECOMMENDED HOURS? (Y/N):", 1637, o_.compare, "YN");
      }),
      Question(kRecommended)
          .at({1640, 40})
          .onlyWhen([this] { return comparisonAsked() && o_.compare == 'Y'; })
          .asks([this] {
            // The figure is held in hundredths of an hour, so the default of 17333 stands for
            // 173.33 hours.
            return fields_.Amount(1640, "RECOMMENDED HOURS PER MONTH:", 1669, o_.recommendedHours,
                                  6.2f);
          }),
      // N: all over again on a fresh screen, the answers as defaults.
      Question(kConfirm).asks([this] {
        YesNo ok = AskOk(fields_.editor(), 1800);
        // The redraw also removes the width and the note, which return once the ending month is
        // answered again.
        if (ok == YesNo::kNo) DrawScreen();
        return flowOf(ok, Flow::To(kDestination));
      }),
  };
}

}  // namespace

std::string countNoun(const Settings& settings, CountBy countBy) {
  return countBy == CountBy::kTimekeeper ? settings.timekeeperNoun : std::string("CATEGORY");
}

int maximumNumber(const Settings& settings, CountBy countBy) {
  return countBy == CountBy::kTimekeeper ? settings.maxTimekeeperNumber
                                         : settings.maxCategoryNumber;
}

ProductivityOptions defaultProductivityOptions(const Settings& settings, CountBy countBy,
                                               int periodMonth) {
  // Fields not set here keep the initial values of the struct: levels 1 to 9, a combined report,
  // no page per number and no comparison.
  ProductivityOptions o;
  o.countBy = countBy;
  o.reportDate = dateText(datePartsOf(settings.todayDate));
  o.beginningMonth = settings.fiscalYearStartMonth;
  // The first month sits at position 0 and the period month at or after it, so the default range
  // is never reversed.
  o.endingMonth = periodMonth;
  o.beginningNumber = 1;
  o.endingNumber = maximumNumber(settings, countBy);
  return o;
}

DialogOutcome AskProductivityOptions(Shell& shell, ReportOutput& output,
                                     ProductivityOptions& options, const FiscalYear& fiscalYear,
                                     const std::string& periodNote) {
  // The dialog object lives until Run returns and holds references to these arguments, so it must
  // not outlive the call.
  return ProductivityDialog(shell, output, options, fiscalYear, periodNote).Run();
}

MonthRange chosenMonths(const ProductivityOptions& options, int fiscalStartMonth) {
  // The range is in order because the dialog refuses an ending month before the beginning one; a
  // reversed range would give columnFigures no month columns.
  return {monthIndex(options.beginningMonth, fiscalStartMonth),
          monthIndex(options.endingMonth, fiscalStartMonth)};
}

}  // namespace mx::productivity
