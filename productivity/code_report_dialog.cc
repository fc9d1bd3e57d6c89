#include "framework/field_editor.h"
#include "framework/prompts.h"
#include "productivity/code_report.h"

namespace mx::productivity {

namespace {

std::string rightAligned(long value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

DateParts datePartsOf(const std::string& date) {
  if (date.size() >= 8 && date[2] == '/')
    return {date.substr(0, 2), date.substr(3, 2), date.substr(6, 2)};
  std::string d = date + "000000";
  return {d.substr(0, 2), d.substr(2, 2), d.substr(4, 2)};
}

FieldSpec threeDigits(int position, int value, double minimum, double maximum) {
  FieldSpec f;
  f.position = position;
  f.type = kTypeN;
  f.length = 3;
  f.value = rightAligned(value, 3);
  f.minimum = minimum;
  f.maximum = maximum;
  return f;
}

}  // namespace

std::string codeKindWord(CodeKind kind) {
  return kind == CodeKind::kCategory ? "CATEGORY" : "TRANS CODE";
}

int maximumCode(const Settings& settings, CodeKind kind) {
  return kind == CodeKind::kCategory ? settings.maxCategoryNumber : settings.maxTransactionCode;
}

CodeReportOptions defaultCodeReportOptions(const Settings& settings, CodeKind kind) {
  CodeReportOptions o;
  o.kind = kind;
  DateParts today = datePartsOf(settings.todayDate);
  o.reportDate = today.month + "/" + today.day + "/" + today.year;
  o.beginningTimekeeper = 1;
  o.endingTimekeeper = settings.maxTimekeeperNumber;
  o.beginningCode = 1;
  o.endingCode = maximumCode(settings, kind);
  return o;
}

CodeDialogOutcome AskCodeReportOptions(Shell& shell, ReportOutput& output, CodeReportOptions& o) {
  const Settings& settings = shell.settings();
  Screen& screen = shell.screen();
  FieldEditor editor(screen, settings);
  const std::string& noun = settings.timekeeperNoun;
  const int nounLength = static_cast<int>(noun.size());
  const std::string kind = codeKindWord(o.kind);
  const int kindLength = static_cast<int>(kind.size());
  const int maxCode = maximumCode(settings, o.kind);

  auto drawScreen = [&] {
    screen.ClearScreen();
    screen.DrawTitleFrame("< PRODUCTIVITY REPORT BY " + kind + " FOR EACH " + noun + " >");
  };
  enum Step { kDestination, kDate, kBeginning, kEnding, kBeginningCode, kEndingCode, kConfirm };
  drawScreen();
  Step step = kDestination;
  for (;;) {
    switch (step) {
      case kDestination: {
        ReportOutput::DialogResult r = output.ChooseDestination(400, false, true);
        if (r.escape) return CodeDialogOutcome::kMenu;
        step = kDate;
        break;
      }
      case kDate: {
        screen.PrintAt(600, "REPORT DATE:");
        DateEntry date = EnterDate(editor, screen, 614, datePartsOf(o.reportDate));
        if (date.backUp) {
          step = kDestination;
          break;
        }
        o.reportDate = date.text;
        step = kBeginning;
        break;
      }
      case kBeginning: {
        screen.PrintAt(800, "BEGINNING " + noun + ":");
        FieldResult r = editor.EditField(
            threeDigits(812 + nounLength, o.beginningTimekeeper, 1, settings.maxTimekeeperNumber));
        if (r.backUp) {
          step = kDate;
          break;
        }
        o.beginningTimekeeper = static_cast<int>(r.scaled);
        step = kEnding;
        break;
      }
      case kEnding: {
        screen.PrintAt(840, "ENDING " + noun + ":");
        FieldResult r =
            editor.EditField(threeDigits(849 + nounLength, o.endingTimekeeper,
                                         o.beginningTimekeeper, settings.maxTimekeeperNumber));
        if (r.backUp) {
          step = kBeginning;
          break;
        }
        o.endingTimekeeper = static_cast<int>(r.scaled);
        step = kBeginningCode;
        break;
      }
      case kBeginningCode: {
        screen.PrintAt(1000, "BEGINNING " + kind + ":");
        FieldResult r =
            editor.EditField(threeDigits(1012 + kindLength, o.beginningCode, 1, maxCode));
        if (r.backUp) {
          step = kEnding;
          break;
        }
        o.beginningCode = static_cast<int>(r.scaled);
        step = kEndingCode;
        break;
      }
      case kEndingCode: {
        screen.PrintAt(1040, "ENDING " + kind + ":");
        FieldResult r = editor.EditField(
            threeDigits(1049 + kindLength, o.endingCode, o.beginningCode, maxCode));
        if (r.backUp) {
          step = kBeginningCode;
          break;
        }
        o.endingCode = static_cast<int>(r.scaled);
        step = kConfirm;
        break;
      }
      case kConfirm: {
        screen.PrintAt(1200, "OK? (Y/N):");
        std::string answer;
        FieldSpec f;
        f.position = 1211;
        f.allowEscape = true;
        FieldResult r = editor.AskLetter(f, answer, "YN");
        if (r.escape) return CodeDialogOutcome::kMenu;
        if (r.backUp) {
          step = kEndingCode;
          break;
        }
        if (answer == "Y") return CodeDialogOutcome::kRun;
        drawScreen();
        step = kDestination;
        break;
      }
    }
  }
}

}  // namespace mx::productivity
