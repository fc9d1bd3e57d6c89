#include "productivity/productivity_dialog.h"

#include <cmath>

#include "framework/field_editor.h"
#include "framework/prompts.h"

namespace mx::productivity {

namespace {

std::string digitsText(long value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string rightAligned(long value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

DateParts dateParts(const std::string& mmddyy) {
  // "MM/DD/YY" or "MMDDYY"
  if (mmddyy.size() >= 8 && mmddyy[2] == '/')
    return {mmddyy.substr(0, 2), mmddyy.substr(3, 2), mmddyy.substr(6, 2)};
  std::string d = mmddyy + "000000";
  return {d.substr(0, 2), d.substr(2, 2), d.substr(4, 2)};
}

FieldSpec numberField(int position, float length, const std::string& value, double minimum,
                      double maximum) {
  FieldSpec f;
  f.position = position;
  f.type = kTypeN;
  f.length = length;
  f.value = value;
  f.minimum = minimum;
  f.maximum = maximum;
  return f;
}

FieldSpec letterField(int position) {
  FieldSpec f;
  f.position = position;
  return f;
}

constexpr const char* kWideNote1 =
    "Because this report is more than 80 columns wide, it will not be as";
constexpr const char* kWideNote2 = "readable when it is displayed on the screen.";

class Dialog {
 public:
  Dialog(Shell& shell, ReportOutput& output, ProductivityOptions& options,
         const FiscalYear& fiscalYear, const std::string& periodNote)
      : screen_(shell.screen()),
        settings_(shell.settings()),
        editor_(shell.screen(), shell.settings()),
        output_(output),
        o_(options),
        fiscalYear_(fiscalYear),
        periodNote_(periodNote),
        noun_(countNoun(settings_, options.countBy)),
        nounLength_(static_cast<int>(noun_.size())),
        maximum_(maximumNumber(settings_, options.countBy)) {}

  DialogOutcome Run();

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
  bool comparisonAsked() const { return byTimekeeper() && o_.reportType != 'B'; }
  void DrawScreen();
  void ShowWidth();
  Step Ask(Step step, bool& done, DialogOutcome& outcome);

  Screen& screen_;
  const Settings& settings_;
  FieldEditor editor_;
  ReportOutput& output_;
  ProductivityOptions& o_;
  const FiscalYear& fiscalYear_;
  const std::string& periodNote_;
  std::string noun_;
  int nounLength_;
  int maximum_;
};

void Dialog::DrawScreen() {
  screen_.ClearScreen();
  screen_.DrawTitleFrame("< " + noun_ + " PRODUCTIVITY REPORT >");
  if (!periodNote_.empty()) screen_.PrintValueAt(2400, periodNote_);
}

void Dialog::ShowWidth() {
  int width = reportWidth(chosenMonths(o_, fiscalYear_.startMonth()).count());
  if (output_.options().printerReady()) width += settings_.printerLeftMargin;
  screen_.PrintAt(1840, "REPORT WIDTH: ");
  screen_.PrintValueAt(1854, std::to_string(width) + "   ");
  bool shown = output_.options().destination == 'D' || output_.options().display == 'Y';
  if (shown && width > 80) {
    screen_.PrintAt(2000, "NOTE:");
    screen_.PrintAt(2006, kWideNote1);
    screen_.PrintAt(2106, kWideNote2);
  } else {
    screen_.ClearLine(2000, 80);
    screen_.ClearLine(2100, 80);
  }
}

DialogOutcome Dialog::Run() {
  DrawScreen();
  Step step = kDestination;
  bool done = false;
  DialogOutcome outcome = DialogOutcome::kRun;
  while (!done) step = Ask(step, done, outcome);
  return outcome;
}

Dialog::Step Dialog::Ask(Step step, bool& done, DialogOutcome& outcome) {
  switch (step) {
    case kDestination: {
      ReportOutput::DialogResult r = output_.ChooseDestination(400, false, true);
      if (r.escape) {
        done = true;
        outcome = DialogOutcome::kMenu;
        return step;
      }
      return kDate;
    }
    case kDate: {
      screen_.PrintAt(600, "REPORT DATE:");
      DateEntry date = EnterDate(editor_, screen_, 613, dateParts(o_.reportDate));
      if (date.backUp) return kDestination;
      o_.reportDate = date.text;
      return kBeginningMonth;
    }
    case kBeginningMonth: {
      screen_.PrintAt(800, "BEGINNING REPORTING MONTH: ");
      FieldResult r =
          editor_.EditField(numberField(827, 2, digitsText(o_.beginningMonth, 2), 1, 12));
      if (r.backUp) return kDate;
      o_.beginningMonth = static_cast<int>(r.scaled);
      return kEndingMonth;
    }
    case kEndingMonth: {
      screen_.PrintAt(840, "ENDING REPORTING MONTH: ");
      FieldResult r = editor_.EditField(numberField(864, 2, digitsText(o_.endingMonth, 2), 1, 12));
      if (r.backUp) return kBeginningMonth;
      int ending = static_cast<int>(r.scaled);
      int start = fiscalYear_.startMonth();
      if (monthIndex(ending, start) < monthIndex(o_.beginningMonth, start)) {
        screen_.Bell();
        return kEndingMonth;
      }
      o_.endingMonth = ending;
      ShowWidth();
      return kBeginningNumber;
    }
    case kBeginningNumber: {
      screen_.PrintAt(1000, "BEGINNING " + noun_ + ":");
      FieldResult r = editor_.EditField(
          numberField(1012 + nounLength_, 3, rightAligned(o_.beginningNumber, 3), 1, maximum_));
      if (r.backUp) return kEndingMonth;
      o_.beginningNumber = static_cast<int>(r.scaled);
      return kEndingNumber;
    }
    case kEndingNumber: {
      screen_.PrintAt(1040, "ENDING " + noun_ + ":");
      FieldResult r = editor_.EditField(numberField(
          1049 + nounLength_, 3, rightAligned(o_.endingNumber, 3), o_.beginningNumber, maximum_));
      if (r.backUp) return kBeginningNumber;
      o_.endingNumber = static_cast<int>(r.scaled);
      return byTimekeeper() ? kBeginningLevel : kType;
    }
    case kBeginningLevel: {
      screen_.PrintAt(1100, "BEGINNING " + noun_ + " LEVEL:");
      FieldResult r = editor_.EditField(
          numberField(1118 + nounLength_, 1, std::to_string(o_.beginningLevel), 1, 9));
      if (r.backUp) return kEndingNumber;
      o_.beginningLevel = static_cast<int>(r.scaled);
      return kEndingLevel;
    }
    case kEndingLevel: {
      screen_.PrintAt(1140, "ENDING " + noun_ + " LEVEL:");
      FieldResult r = editor_.EditField(
          numberField(1155 + nounLength_, 1, std::to_string(o_.endingLevel), o_.beginningLevel, 9));
      if (r.backUp) return kBeginningLevel;
      o_.endingLevel = static_cast<int>(r.scaled);
      return kType;
    }
    case kType: {
      screen_.PrintAt(1200, "PRINT BILLED, WORKED OR COMBINED REPORT? (B/W/C): ");
      std::string answer(1, o_.reportType);
      FieldResult r = editor_.AskLetter(letterField(1250), answer, "BWC");
      if (r.backUp) return byTimekeeper() ? kEndingLevel : kEndingNumber;
      o_.reportType = answer[0];
      return kOnePerPage;
    }
    case kOnePerPage: {
      screen_.PrintAt(1400, "PRINT ONE " + noun_ + " PER PAGE? (Y/N):");
      std::string answer(1, o_.onePerPage);
      FieldResult r = editor_.AskLetter(letterField(1428 + nounLength_), answer, "YN");
      if (r.backUp) return kType;
      o_.onePerPage = answer[0];
      if (!comparisonAsked()) {
        screen_.ClearLine(1600, 80);
        return kConfirm;
      }
      return kCompare;
    }
    case kCompare: {
      screen_.PrintAt(1600, "COMPARE TO RECOMMENDED HOURS? (Y/N):");
      std::string answer(1, o_.compare);
      FieldResult r = editor_.AskLetter(letterField(1637), answer, "YN");
      if (r.backUp) return kOnePerPage;
      o_.compare = answer[0];
      if (o_.compare != 'Y') {
        screen_.ClearLine(1640, 40);
        return kConfirm;
      }
      return kRecommended;
    }
    case kRecommended: {
      screen_.PrintAt(1640, "RECOMMENDED HOURS PER MONTH:");
      FieldSpec f;
      f.position = 1669;
      f.type = kTypeAD;
      f.length = 6.2f;
      f.value = std::to_string(static_cast<long>(o_.recommendedHours));
      FieldResult r = editor_.EditField(f);
      if (r.backUp) return kCompare;
      o_.recommendedHours = r.scaled;
      return kConfirm;
    }
    case kConfirm: {
      screen_.PrintAt(1800, "OK? (Y/N):");
      std::string answer;
      FieldSpec f = letterField(1811);
      f.allowEscape = true;
      FieldResult r = editor_.AskLetter(f, answer, "YN");
      if (r.escape) {
        done = true;
        outcome = DialogOutcome::kMenu;
        return step;
      }
      if (r.backUp) {
        if (!comparisonAsked()) return kOnePerPage;
        return o_.compare == 'Y' ? kRecommended : kCompare;
      }
      if (answer == "Y") {
        done = true;
        outcome = DialogOutcome::kRun;
        return step;
      }
      DrawScreen();  // N: all over again, the answers as defaults
      return kDestination;
    }
  }
  return step;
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
  ProductivityOptions o;
  o.countBy = countBy;
  DateParts today = dateParts(settings.todayDate);
  o.reportDate = today.month + "/" + today.day + "/" + today.year;
  o.beginningMonth = settings.fiscalYearStartMonth;
  o.endingMonth = periodMonth;
  o.beginningNumber = 1;
  o.endingNumber = maximumNumber(settings, countBy);
  return o;
}

DialogOutcome AskProductivityOptions(Shell& shell, ReportOutput& output,
                                     ProductivityOptions& options, const FiscalYear& fiscalYear,
                                     const std::string& periodNote) {
  Dialog dialog(shell, output, options, fiscalYear, periodNote);
  return dialog.Run();
}

MonthRange chosenMonths(const ProductivityOptions& options, int fiscalStartMonth) {
  return {monthIndex(options.beginningMonth, fiscalStartMonth),
          monthIndex(options.endingMonth, fiscalStartMonth)};
}

bool AskPrintAnother(Shell& shell, const std::string& question, int answerPosition) {
  Screen& screen = shell.screen();
  FieldEditor editor(screen, shell.settings());
  screen.PrintAt(1800, question);
  std::string answer = "N";
  for (;;) {
    FieldSpec f;
    f.position = answerPosition;
    f.allowEscape = true;
    FieldResult r = editor.AskLetter(f, answer, "YN");
    if (r.escape) return false;
    if (r.backUp) continue;  // nothing before it to go back to
    return answer == "Y";
  }
}

}  // namespace mx::productivity
