#include "writeoff/entire_balance.h"

#include "datafiles/client.h"
#include "framework/dates.h"
#include "framework/dialog.h"
#include "framework/prompts.h"
#include "writeoff/commits.h"
#include "writeoff/run_update.h"

namespace mx::writeoff {

namespace {

constexpr const char* kDeletionWarning[] = {
    "If you delete the client, you will not be able to print a Receipt",
    "Allocation Report, Client Productivity Report, Client Productivity",
    "by Timekeeper Report, Client Ledger Report, Client Billing Summary",
    "Report, Cash Receipts Report, or Write-Up/Write-Down Report for the",
    "client.  If you want to maintain report totals or history for a",
    "client, change the client's billing status to Inactive.",
};

void ClearRows(Screen& screen, int first, int last) {
  for (int row = first; row <= last; ++row) screen.ClearLine(100 * row, 80);
}

// `label` blinking in the value colour, then `text` in the prompt colour.
void ShowWarning(Screen& screen, int position, const std::string& label,
                 const std::string& text = "") {
  screen.MoveTo(position);
  screen.UseValueColourBlink();
  screen.Print(label);
  screen.UsePromptColour();
  screen.Print(text);
}

// A Y/N answer after `prompt` and one blank, with no default. Empty on back-up.
std::string AskYesNo(WriteOffRun& run, int position, const std::string& prompt) {
  DialogFields fields(run.screen, run.settings);
  char answer = 0;
  Flow flow =
      fields.Letter(position, prompt, position + static_cast<int>(prompt.size()) + 1, answer, "YN");
  return flow.answered() ? std::string(1, answer) : "";
}

bool ConfirmWriteOff(WriteOffRun& run) {
  Screen& screen = run.screen;
  for (;;) {
    std::string warning = "All Adjustments will be made IMMEDIATELY.";
    ShowWarning(screen, 2100, "WARNING: ", warning + std::string(78 - 9 - warning.size(), ' '));
    screen.ClearLine(700, 80);
    screen.PrintAt(700, "WRITE OFF DATE:");
    DateEntry date = EnterDate(run.editor, screen, 716, datePartsOf(run.writeOffDate));
    if (date.backUp) return false;
    run.writeOffDate = date.parts.month + date.parts.day + date.parts.year;
    for (;;) {
      screen.ClearLine(2000, 78);
      std::string answer = AskYesNo(run, 2000, "WRITE OFF THE " + run.noun + "? (Y/N):");
      if (answer.empty()) break;  // back to the date
      return answer == "Y";
    }
  }
}

// After the write-off: the offer to make the client inactive (unless it is), then to delete it.
void OfferInactiveOrDeletion(WriteOffRun& run) {
  Screen& screen = run.screen;
  const bool alreadyInactive =
      data::ReadClient(run.files.master(), run.clientRecord).billingFrequency() == 'I';
  bool askInactive = !alreadyInactive;
  for (;;) {
    if (askInactive) {
      screen.ClearLine(900, 80);
      std::string answer =
          AskYesNo(run, 900, "CHANGE THE " + run.noun + " BILLING STATUS TO INACTIVE? (Y/N):");
      if (answer.empty()) continue;
      if (answer == "Y") {
        RunUpdate(run, location::kMakeInactive,
                  [&](WorkingFiles& files) { return MakeClientInactive(files, run.clientRecord); });
        return;
      }
      screen.ClearLine(900, 80);
      askInactive = false;
    }
    ShowWarning(screen, 1100, "WARNING:");
    for (size_t i = 0; i < std::size(kDeletionWarning); ++i) {
      screen.PrintAt(100 * static_cast<int>(12 + i) + 9, kDeletionWarning[i]);
    }
    std::string answer = AskYesNo(run, 900, "DELETE THE " + run.noun + "? (Y/N):");
    if (answer.empty()) {
      // Back to the inactive-status question; when it was not asked, this one is asked again.
      if (!alreadyInactive) {
        ClearRows(screen, 11, 17);
        askInactive = true;
      }
      continue;
    }
    if (answer == "Y") {
      RunUpdate(run, location::kDeleteClient,
                [&](WorkingFiles& files) { return DeleteClient(files, run.clientRecord); });
      run.clientRecord = 0;  // browsing goes on from the first client
    }
    return;
  }
}

}  // namespace

EntireBalanceOutcome WriteOffEntireBalance(WriteOffRun& run) {
  Screen& screen = run.screen;
  ShowSummaryMessages(screen, run.summary, true);
  if (run.summary.anyMessage()) screen.Bell();
  if (run.summary.blocked()) return EntireBalanceOutcome::kAskPathAgain;
  if (!ConfirmWriteOff(run)) return EntireBalanceOutcome::kClientSelection;

  WriteOffTerms terms{run.clientRecord, run.writeOffDate, 0, run.monthIndex, run.noun};
  EntireBalanceResult result = RunUpdate(
      run, location::kCommitEntireBalance,
      [&](WorkingFiles& files) { return CommitEntireBalance(files, terms, run.summary.writable); });
  if (!result.written) {
    // Another workstation changed the client since its summary was drawn: show it as it is now.
    run.summary = result.summary;
    ClearRows(screen, 6, 22);
    ShowClientSummary(screen, run.summary);
    ShowSummaryMessages(screen, run.summary, true);
    screen.Bell();
    return EntireBalanceOutcome::kAskPathAgain;
  }
  run.amounts = result.amounts;
  run.statementNumber = 0;  // "0000": the next statement path starts at statement 1
  ClearRows(screen, 6, 22);
  screen.PrintAt(700, "THE " + run.noun + " HAS BEEN WRITTEN OFF.");
  OfferInactiveOrDeletion(run);
  return EntireBalanceOutcome::kClientSelection;
}

}  // namespace mx::writeoff
