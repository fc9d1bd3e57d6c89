/*
 * Leads the user through writing off amounts of one statement: date, statement number, amounts,
 * confirmation, description and commit. StatementPath is a small state machine in which each
 * step's method returns the step to run next, and kLeave ends it. The chosen statement and its
 * amounts live in the path object and last for one client, while the date, statement number and
 * browse position live in the run and outlast it. Nothing is written to the files before Commit,
 * which copes with a statement changed meanwhile by loading it again.
 */
#include "writeoff/statement_writeoff.h"

#include <optional>
#include <string>
#include <vector>

#include "framework/dates.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "writeoff/commits.h"
#include "writeoff/description_screen.h"
#include "writeoff/entry_screens.h"
#include "writeoff/run_update.h"
#include "writeoff/statement_amounts.h"
#include "writeoff/writeoff.h"

namespace mx::writeoff {

namespace {

constexpr int kHelpLine = 2325;
constexpr int kNumberField = 751;
constexpr int kNumberMessage = 758;
// The same position as the "OK?" prompt of the amounts screen, so a refusal has to be cleared
// before the prompt takes the line.
constexpr int kAmountMessage = 2100;
constexpr int kMessageWidth = 78;

// The amounts screen, then the description screen, then the commit; the back-up key walks back
// through the same steps.
class StatementPath {
 public:
  explicit StatementPath(WriteOffRun& run)
      : run_(run), screen_(run.screen), editor_(run.editor), description_(run) {}

  void Run();

 private:
  // kLastAmount is the amounts step entered from behind, when the user backs out of the
  // confirmation, so the cursor lands on the last editable amount instead of the first.
  enum class Step {
    kDate,
    kNumber,
    kAmounts,
    kLastAmount,
    kConfirmAmounts,
    kDescription,
    kCommit,
    kLeave
  };

  void DrawAmountsScreen();
  void Load(const FoundStatement& found);
  void ShowStatement();
  Step AskDate();
  Step AskStatementNumber();
  Step EnterAmounts(bool fromLast);
  Step ConfirmAmounts();
  Step Describe();
  Step Commit();

  WriteOffRun& run_;
  Screen& screen_;
  FieldEditor& editor_;
  StatementAmounts statement_;
  DescriptionScreen description_;
};

void StatementPath::Run() {
  // Statement numbers start at 1 here; a lower remembered value would otherwise be shown and
  // offered as the default.
  if (run_.statementNumber < 1) run_.statementNumber = 1;
  DrawAmountsScreen();
  Step step = Step::kDate;
  while (step != Step::kLeave) {
    switch (step) {
      case Step::kDate:
        step = AskDate();
        break;
      case Step::kNumber:
        step = AskStatementNumber();
        break;
      case Step::kAmounts:
      case Step::kLastAmount:
        // The comparison is evaluated before step is assigned, so it still sees which of the two
        // cases was entered.
        step = EnterAmounts(step == Step::kLastAmount);
        break;
      case Step::kConfirmAmounts:
        step = ConfirmAmounts();
        break;
      case Step::kDescription:
        step = Describe();
        break;
      case Step::kCommit:
        step = Commit();
        break;
      case Step::kLeave:
        break;
    }
  }
}

void StatementPath::DrawAmountsScreen() {
  for (int row = 6; row <= 24; ++row) screen_.ClearLine(100 * row, 80);
  screen_.PrintAt(700, "WRITE OFF DATE: ");
  screen_.PrintValueAt(716, slashedDate(run_.writeOffDate));
  screen_.PrintAt(727, "STATEMENT TO WRITE OFF: ");
  screen_.PrintValueAt(kNumberField, statementNumberText(run_.statementNumber));
  screen_.PrintAt(900, "STATEMENT DATE:");
  screen_.PrintAt(924, "BILLED");
  screen_.PrintAt(933, "AMOUNT DUE");
  screen_.PrintAt(947, "WRITE OFF");
  screen_.PrintAt(958, "NEW AMT DUE");
  ShowLabels(screen_, kAmountsScreen);
  // On first entry no statement is loaded and only the labels appear; on a return from the
  // description screen the amounts come back as entered.
  if (statement_.loaded()) ShowStatement();
}

void StatementPath::ShowStatement() {
  ShowStatementRows(screen_, editor_, statement_);
  screen_.MoveTo(2200);
  screen_.UseValueColourBlink();
  screen_.Print("WARNING: ");
  screen_.UsePromptColour();
  screen_.Print("All Adjustments will be made IMMEDIATELY.");
}

// Takes a fresh set of amounts and drops the description, which belonged to the statement shown
// before. The number is printed from the run, so a caller choosing another statement sets
// run_.statementNumber first.
void StatementPath::Load(const FoundStatement& found) {
  statement_.Load(found);
  description_.Clear();
  screen_.PrintValueAt(kNumberField, statementNumberText(run_.statementNumber));
  ShowStatement();
}

StatementPath::Step StatementPath::AskDate() {
  DateEntry date = EnterDate(editor_, screen_, 716, datePartsOf(run_.writeOffDate));
  if (date.backUp) return Step::kLeave;
  // Stored in the run as MMDDYY, so the date entered becomes the default for the next client too.
  run_.writeOffDate = date.parts.month + date.parts.day + date.parts.year;
  return Step::kNumber;
}

// Accepts a browse key, Enter on the number shown, or a typed number. Only the last two move on to
// the amounts; browsing and refusals stay on this step.
StatementPath::Step StatementPath::AskStatementNumber() {
  screen_.ClearLine(kHelpLine, 55);
  screen_.PrintAt(kHelpLine, "F3 - Back up, F4 - Advance");
  FieldSpec field;
  field.position = kNumberField;
  field.type = kTypeN;
  field.length = 4;
  field.value = std::to_string(run_.statementNumber);
  field.allowBrowse = true;
  FieldResult r = editor_.EditField(field);
  // Cleared after the edit rather than before it, so that a message from the previous attempt
  // stays readable while the user types.
  screen_.ClearLine(kNumberMessage, 15);
  if (r.backUp) {
    screen_.ClearLine(kHelpLine, 55);
    return Step::kDate;
  }
  run_.trap.at(location::kFindStatement);
  const data::RecordFile& ledger = run_.files.ledger();
  auto reject = [&](const char* message) {
    screen_.Bell();
    screen_.PrintValueAt(kNumberMessage, message);
    return Step::kNumber;
  };
  if (r.browse != 0) {
    std::optional<FoundStatement> found =
        BrowseStatement(ledger, run_.statementPosition, r.browse == 1);
    // At the end of the chain the position, number and loaded statement keep their values, so the
    // user can browse the other way from the same place.
    if (!found) return reject("END OF SEARCH");
    run_.statementPosition = found->record;
    run_.statementNumber = static_cast<int>(found->statement.statementNumber());
    Load(*found);
    return Step::kNumber;  // browsing goes on until Enter
  }
  const auto number = static_cast<int64_t>(r.scaled);
  std::optional<FoundStatement> found;
  // Two statements in a chain can carry the same number, and FindStatement would return the first
  // of them, not necessarily the one browsed to. The record is read again here so that its dues
  // are current.
  if (r.untouched && statement_.loaded() && statement_.number() == number) {
    // Enter on the number of the statement shown (one browsed to, say) takes that statement.
    found =
        FoundStatement{statement_.record(), ledger.read<data::LedgerRecord>(statement_.record())};
  } else {
    found = FindStatement(ledger, run_.client.ledgerHead(), number);
  }
  if (!found) return reject("NOT ON FILE  ");
  run_.statementNumber = static_cast<int>(number);
  Load(*found);
  return Step::kAmounts;
}

// Walks the editable categories only. If categories 0, 2 and 4 have something due, k runs over 0,
// 1, 2 and editable[k] gives the table row. Each accepted amount goes into statement_ at once, so
// backing up keeps the amounts already entered.
StatementPath::Step StatementPath::EnterAmounts(bool fromLast) {
  screen_.ClearLine(2300, 80);
  std::vector<size_t> editable;
  for (size_t i = 0; i < kCategoryCount; ++i)
    if (statement_.editable(i)) editable.push_back(i);
  // With nothing to edit, the confirmation takes over and reports that nothing is selected.
  if (editable.empty()) return Step::kConfirmAmounts;
  size_t k = fromLast ? editable.size() - 1 : 0;
  bool rejected = false;
  std::string value = centsValue(statement_.amounts()[editable[k]]);
  for (;;) {
    const size_t category = editable[k];
    const EntryField& entry = kAmountsScreen.fields[category];
    FieldSpec field = entryFieldSpec(entry, value);
    field.allowEscape = true;
    FieldResult r = editor_.EditField(field);
    // Either key discards what was typed in this field. Escape goes straight to the confirmation
    // with the amounts in force; back up goes one field back, or to the statement number from the
    // first.
    if (r.escape || r.backUp) {
      if (rejected) {
        // The refused amount goes; the field shows the amount in force again.
        screen_.ClearLine(kAmountMessage, kMessageWidth);
        editor_.ShowField(entryFieldSpec(entry, centsValue(statement_.amounts()[category])));
        rejected = false;
      }
      if (r.escape) return Step::kConfirmAmounts;
      if (k == 0) return Step::kNumber;
      value = centsValue(statement_.amounts()[editable[--k]]);
      continue;
    }
    std::string message = statement_.Validate(category, r.scaled);
    if (!message.empty()) {
      screen_.Bell();
      screen_.PrintValueAt(kAmountMessage, fixedWidth(message, kMessageWidth));
      rejected = true;
      // The refused figure lives only in value; statement_ keeps its last accepted amount, which
      // is why the totals are not redrawn here.
      value = centsValue(r.scaled);  // edited again as typed
      continue;
    }
    if (rejected) screen_.ClearLine(kAmountMessage, kMessageWidth);
    rejected = false;
    statement_.Apply(category, r.scaled);
    ShowAmountChange(screen_, statement_, category);
    // k moves to the next editable category, and the step ends once it equals the size, before it
    // could be used as an index.
    if (++k == editable.size()) return Step::kConfirmAmounts;
    value = centsValue(statement_.amounts()[editable[k]]);
  }
}

StatementPath::Step StatementPath::ConfirmAmounts() {
  const int ok = kAmountsScreen.okPosition;
  for (;;) {
    YesNo answer = AskOk(editor_, ok, 'Y', false);
    if (answer != YesNo::kYes) {
      screen_.ClearLine(ok, 80);
      // With no editable amount, the amounts step would return straight to this prompt and the
      // user could not get out, so the number is asked again.
      return statement_.anyEditable() ? Step::kLastAmount : Step::kNumber;
    }
    // A zero total is refused here, so the description and commit steps are reached only with an
    // amount to write off. The loop then repeats the prompt.
    if (statement_.totalWriteOff() != 0) return Step::kDescription;
    screen_.Bell();
    screen_.PrintValueAt(ok + 15, "THERE IS NOTHING SELECTED TO WRITE OFF.");
  }
}

StatementPath::Step StatementPath::Describe() {
  if (description_.Run(statement_) == DescriptionScreen::Outcome::kConfirmed) return Step::kCommit;
  // The description screen has replaced the amounts screen, so it must be redrawn before the first
  // amount is edited again.
  DrawAmountsScreen();  // the amounts as entered
  return Step::kAmounts;
}

// Gathers the statement, amounts and description into one value before the update starts.
// RunUpdate may run the lambda again after a recoverable failure, so the lambda should stay free
// of prompts and of changes to the path or the run.
StatementPath::Step StatementPath::Commit() {
  StatementWriteOff writeOff;
  writeOff.statementRecord = statement_.record();
  writeOff.amounts = statement_.amounts();
  writeOff.transactionCode = description_.code();
  writeOff.lines = description_.lines();
  writeOff.codeFirstLine = description_.codeFirstLine();
  WriteOffTerms terms{run_.clientRecord, run_.writeOffDate, statement_.number(), run_.monthIndex,
                      run_.noun};
  StatementResult result = RunUpdate(run_, location::kCommitStatement, [&](WorkingFiles& files) {
    return CommitStatement(files, terms, writeOff);
  });
  if (result.written) {
    // Set only after a successful write, so the run does not take over amounts that were refused.
    run_.amounts = writeOff.amounts;
    return Step::kLeave;
  }
  // Changed at another workstation since it was loaded: the statement is shown again as it now
  // stands, or, gone, the user chooses again.
  run_.trap.at(location::kFindStatement);
  data::ClientRecord client = data::ReadClient(run_.files.master(), run_.clientRecord);
  data::LedgerRecord record = run_.files.ledger().read<data::LedgerRecord>(statement_.record());
  // The client is checked as well as the statement, since either may have been deleted meanwhile.
  // Leaving ends the path and returns to client selection.
  if (client.isDeleted() || record.isEntry() || record.isDeleted()) return Step::kLeave;
  // Loading resets the write-offs to the present dues and clears the description, so the user must
  // confirm both again before another commit.
  Load(FoundStatement{statement_.record(), record});
  DrawAmountsScreen();
  screen_.Bell();
  // Printed after the redraw, which clears rows 6 to 24 and would wipe a message on row 21.
  screen_.PrintValueAt(kAmountMessage,
                       fixedWidth("THE WRITE OFF CANNOT EXCEED THE DUE AMOUNT.", kMessageWidth));
  return Step::kAmounts;
}

}  // namespace

// A new path for each call, so no amounts or description carry over from one client to the next.
void RunStatementWriteOff(WriteOffRun& run) {
  StatementPath path(run);
  path.Run();
}

}  // namespace mx::writeoff
