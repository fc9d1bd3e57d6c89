/*
 * Asks for the destination, date, timekeeper range and code range of the report by code, then for
 * a confirmation. The wording and the upper limits follow from the code kind and the settings. The
 * answers go straight into the caller's options, so the same object supplies the defaults when the
 * questions are asked again. A first run starts with both ranges fully open, from 1 to the highest
 * number.
 */
#include "framework/dialog.h"
#include "productivity/code_report.h"

namespace mx::productivity {

std::string codeKindWord(CodeKind kind) {
  return kind == CodeKind::kCategory ? "CATEGORY" : "TRANS CODE";
}

int maximumCode(const Settings& settings, CodeKind kind) {
  return kind == CodeKind::kCategory ? settings.maxCategoryNumber : settings.maxTransactionCode;
}

CodeReportOptions defaultCodeReportOptions(const Settings& settings, CodeKind kind) {
  CodeReportOptions o;
  o.kind = kind;
  o.reportDate = dateText(datePartsOf(settings.todayDate));
  o.beginningTimekeeper = 1;
  o.endingTimekeeper = settings.maxTimekeeperNumber;
  o.beginningCode = 1;
  o.endingCode = maximumCode(settings, kind);
  return o;
}

CodeDialogOutcome AskCodeReportOptions(Shell& shell, ReportOutput& output, CodeReportOptions& o) {
  const Settings& settings = shell.settings();
  Screen& screen = shell.screen();
  DialogFields fields(screen, settings);
  const std::string& noun = settings.timekeeperNoun;
  const int nounLength = static_cast<int>(noun.size());
  const std::string kind = codeKindWord(o.kind);
  const int kindLength = static_cast<int>(kind.size());
  const double maxKeeper = settings.maxTimekeeperNumber;
  const double maxCode = maximumCode(settings, o.kind);

  auto drawScreen = [&] {
    screen.ClearScreen();
    screen.DrawTitleFrame("< PRODUCTIVITY REPORT BY " + kind + " FOR EACH " + noun + " >");
  };
  // The steps name the questions, so that an answer can send the dialog to one of them, as N at
  // the confirmation does with kDestination.
  enum Step { kDestination, kDate, kBeginning, kEnding, kBeginningCode, kEndingCode, kConfirm };
  Dialog dialog(
      screen,
      {
          Question(kDestination).asks([&] { return AskDestination(output, 400, false, true); }),
          Question(kDate).asks([&] { return fields.Date(600, "REPORT DATE:", 614, o.reportDate); }),
          Question(kBeginning).asks([&] {
            // The noun varies in length, so the column of the answer is computed: with 8 letters
            // the prompt fills 19 columns from 800 and the answer starts at 820, one blank after
            // the colon.
            return fields.Number(800, "BEGINNING " + noun + ":", 812 + nounLength,
                                 o.beginningTimekeeper, {kTypeN, 3, 1, maxKeeper});
          }),
          Question(kEnding).asks([&] {
            // The limits are built when the question is asked, so the lower one is the beginning
            // just answered: after 20, the ending runs from 20 to the maximum.
            return fields.Number(840, "ENDING " + noun + ":", 849 + nounLength, o.endingTimekeeper,
                                 {kTypeN, 3, double(o.beginningTimekeeper), maxKeeper});
          }),
          Question(kBeginningCode).asks([&] {
            return fields.Number(1000, "BEGINNING " + kind + ":", 1012 + kindLength,
                                 o.beginningCode, {kTypeN, 3, 1, maxCode});
          }),
          Question(kEndingCode).asks([&] {
            return fields.Number(1040, "ENDING " + kind + ":", 1049 + kindLength, o.endingCode,
                                 {kTypeN, 3, double(o.beginningCode), maxCode});
          }),
          // N: all over again on a fresh screen, the answers as defaults.
          Question(kConfirm).asks([&] {
            YesNo ok = AskOk(fields.editor(), 1200);
            if (ok == YesNo::kNo) drawScreen();
            return flowOf(ok, Flow::To(kDestination));
          }),
      });
  drawScreen();
  return dialog.Run() == DialogEnd::kDone ? CodeDialogOutcome::kRun : CodeDialogOutcome::kMenu;
}

}  // namespace mx::productivity
