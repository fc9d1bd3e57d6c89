#include "translist/translist.h"

#include "framework/field_editor.h"
#include "framework/report_output.h"
#include "translist/list_dialog.h"
#include "translist/list_report.h"
#include "translist/recap.h"

namespace mx::translist {

namespace {

// "PRINT ANOTHER ...? (Y/N):" on a cleared screen; true for Y.
bool AskAnother(Shell& shell, int promptAt, const std::string& prompt, int answerAt) {
  Screen& screen = shell.screen();
  screen.ClearScreen();
  screen.PrintAt(promptAt, prompt);
  FieldEditor editor(screen, shell.settings());
  FieldSpec f;
  f.position = answerAt;
  f.allowEscape = true;
  std::string answer = "N";
  for (;;) {
    FieldResult r = editor.AskLetter(f, answer, "YN");
    if (r.escape) return false;
    if (!r.left()) return answer == "Y";
  }
}

void RunLists(Shell& shell, const Tuning& tuning) {
  ReportOutput output(shell, report_profile::kTransactionList);
  ListOptions options = initialListOptions(shell.settings(), shell.constants().clientKeyDigits,
                                           shell.constants().clientKeyDecimals);
  for (;;) {
    if (AskListOptions(shell, output, options) == DialogOutcome::kMenu) return;
    RunTransactionList(shell, output, options, tuning.sort);
    if (!AskAnother(shell, 2000, "PRINT ANOTHER LIST? (Y/N):", 2027)) return;
  }
}

void RunRecaps(Shell& shell) {
  ReportOutput output(shell, report_profile::kRecapOfHours);
  RecapOptions options = initialRecapOptions(shell.settings());
  for (;;) {
    if (AskRecapOptions(shell, output, options) == RecapDialogOutcome::kMenu) return;
    RunRecapOfHours(shell, output, options);
    if (!AskAnother(shell, 1700, "PRINT ANOTHER REPORT? (Y/N):", 1729)) return;
  }
}

}  // namespace

void run(Shell& shell, const Tuning& tuning) {
  if (shell.settings().menuChoice == 1) {
    RunLists(shell, tuning);
  } else {
    RunRecaps(shell);
  }
}

}  // namespace mx::translist
