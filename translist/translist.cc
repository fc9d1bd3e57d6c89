/*
 * Runs the transaction list or the recap of hours as a loop of dialog, report and the question
 * whether to print another. A loop ends when the dialog returns kMenu or the user declines, and
 * run then returns to its caller. Each loop keeps one output and one set of options for all its
 * rounds.
 */
#include "translist/translist.h"

#include "framework/prompts.h"
#include "framework/report_output.h"
#include "translist/list_dialog.h"
#include "translist/list_report.h"
#include "translist/recap.h"

namespace mx::translist {

namespace {

// "PRINT ANOTHER " + `what` + "? (Y/N):" on a cleared screen; true for Y.
bool AskAnother(Shell& shell, int position, std::string_view what) {
  shell.screen().ClearScreen();
  FieldEditor editor(shell.screen(), shell.settings());
  return AskPrintAnother(editor, position, what);
}

void RunLists(Shell& shell, const Tuning& tuning) {
  ReportOutput output(shell, report_profile::kTransactionList);
  // Set up once, outside the loop, so the next dialog is handed the options as the last round left
  // them.
  ListOptions options = initialListOptions(shell.settings(), shell.constants().clientKeyDigits,
                                           shell.constants().clientKeyDecimals);
  for (;;) {
    // Leaving the dialog for the menu skips both the report and the question.
    if (AskListOptions(shell, output, options) == DialogOutcome::kMenu) return;
    RunTransactionList(shell, output, options, tuning);
    if (!AskAnother(shell, 2000, "LIST")) return;
  }
}

void RunRecaps(Shell& shell) {
  ReportOutput output(shell, report_profile::kRecapOfHours);
  RecapOptions options = initialRecapOptions(shell.settings());
  for (;;) {
    if (AskRecapOptions(shell, output, options) == RecapDialogOutcome::kMenu) return;
    RunRecapOfHours(shell, output, options);
    if (!AskAnother(shell, 1700, "REPORT")) return;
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
