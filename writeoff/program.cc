/*
 * Runs the program from start-up to the closing list. One WriteOffRun is shared by the steps and
 * carries the write-off date, month index, default code and open files from client to client.
 * StartUp fills it and can refuse the run; ClientLoop then selects a client, shows its summary and
 * sends it down the entire-balance or the statement path. When the loop ends, EndOfRun prints what
 * the verification file holds and settles whether that file is kept.
 */
#include <cmath>
#include <cstdio>
#include <optional>

#include "datafiles/code_tables.h"
#include "datafiles/ledger.h"
#include "datafiles/period_log.h"
#include "datafiles/writeoff_verification.h"
#include "framework/failure.h"
#include "writeoff/client_selection.h"
#include "writeoff/entire_balance.h"
#include "writeoff/statement_writeoff.h"
#include "writeoff/verification_list.h"
#include "writeoff/write_off_run.h"
#include "writeoff/writeoff.h"

namespace mx::writeoff {

namespace {

// A ledger this full takes no more write-off entries.
constexpr int64_t kLedgerLimit = 10'000'000;

// Statements produced but not updated: the program refuses to run until "OK".
void RefuseToRun(WriteOffRun& run) {
  // Nothing but back up, escape or OK in either plain case ends the loop; other text, "Ok"
  // included, brings the same field up again, empty.
  Screen& screen = run.screen;
  screen.ClearScreen();
  screen.PrintAt(100, "You must UPDATE STATEMENTS before writing off " + run.noun + "S.");
  screen.PrintAt(300, "Enter 'OK' to Return to the System Menu...");
  for (;;) {
    FieldSpec field;
    field.position = 342;
    field.type = kTypeA;
    field.length = 2;
    field.allowEscape = true;
    FieldResult r = run.editor.EditField(field);
    if (r.backUp || r.escape || r.text == "OK" || r.text == "ok") return;
  }
}

// The lowest description-only transaction code, as three characters right-aligned; "  1" when
// there is none.
std::string DefaultWriteOffCode(WriteOffRun& run) {
  // Codes are tried upwards from 1 and the first match returns, which makes it the lowest. A code
  // without a record is passed over, so gaps in the table do no harm.
  for (int code = 1; code <= run.settings.maxTransactionCode; ++code) {
    std::optional<data::TransactionCodeRecord> record =
        data::readTransactionCode(run.files.transactionCode(), code);
    if (record && record->isDescriptionOnly()) {
      char text[16];
      // Width 3 pads on the left: code 7 becomes two spaces and "7", code 42 one space and "42".
      std::snprintf(text, sizeof text, "%3d", code);
      return text;
    }
  }
  return "  1";
}

// Start-up: false when the program must return to the menu at once.
bool StartUp(WriteOffRun& run) {
  const Settings& settings = run.settings;
  run.trap.at(location::kReadPeriodLog);
  const std::string& logPath = run.files.names().periodLog;
  std::optional<data::Period> period = data::readPeriodLog(logPath);
  // Tested before the working files are opened, so a refused run ends without reaching them. A
  // missing period log does not count as pending.
  if (period && period->statementsPending) {
    RefuseToRun(run);
    return false;
  }
  // Without a period log the write-offs go to the month of today's date.
  data::Period current = period ? *period : data::periodOfDate(settings.todayDate);
  run.monthIndex = data::periodMonthIndex(current, settings.fiscalYearStartMonth, logPath);
  run.writeOffDate = settings.todayDate;
  run.trap.at(location::kOpenFiles);
  // Has to come before the default code is looked up, because that search reads the transaction
  // code file through run.files.
  run.files.Reopen();
  run.trap.at(location::kFindDefaultCode);
  run.transactionCode = DefaultWriteOffCode(run);
  return true;
}

// The summary of the selected client, then "WRITE OFF ENTIRE BALANCE? (Y/N):" until one path has
// run or the user backs up to client selection.
void WriteOffClient(WriteOffRun& run) {
  Screen& screen = run.screen;
  run.trap.at(location::kClientSummary);
  run.summary = ComputeClientSummary(run.files, run.clientRecord, run.client, run.noun);
  ShowClientSummary(screen, run.summary);
  for (;;) {
    screen.PrintAt(700, "WRITE OFF ENTIRE BALANCE? (Y/N):");
    FieldSpec field;
    field.position = 733;
    // The summary only presets the answer; the user can still type the other letter.
    std::string answer = run.summary.blockedByWorkOrPayments ? "N" : "Y";
    FieldResult r = run.editor.AskLetter(field, answer, "YN");
    if (r.backUp) return;
    if (answer == "N") {
      RunStatementWriteOff(run);
      return;
    }
    // A client that cannot be written off in full brings the question back, so the statement path
    // can still be chosen. The other outcome returns to ClientLoop.
    if (WriteOffEntireBalance(run) == EntireBalanceOutcome::kClientSelection) return;
  }
}

// Leaves in two ways, a full ledger or the end of client selection, and both lead on to EndOfRun,
// so entries already made still get their list. The prompt is declared outside the loop and so
// lasts from one client to the next.
void ClientLoop(WriteOffRun& run) {
  ClientPrompt prompt;
  for (;;) {
    run.trap.at(location::kReadLedgerCount);
    // Reopened on each pass so that the count tested next includes entries added by other
    // workstations. At 10,000,000 the loop ends before another client is offered.
    run.files.Reopen();
    if (data::readLedgerHeader(run.files.ledger()).ledgerCount() >= kLedgerLimit) return;
    if (SelectClient(run, prompt) == SelectionOutcome::kEndOfRun) return;
    WriteOffClient(run);
  }
}

void DeleteVerificationFile(WriteOffRun& run) {
  const std::string& path = run.files.names().writeOffVerification;
  run.trap.run(location::kDeleteVerificationFile, [&] {
    // A file that is already absent is the wanted result, so ENOENT passes; other errors are
    // thrown inside the trap's run.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) throw failureFromErrno(errno, path);
  });
}

// The verification list, then the offer to delete the file.
void EndOfRun(WriteOffRun& run) {
  run.trap.at(location::kReadVerificationCount);
  int64_t count = data::readWriteOffVerificationCount(run.files.verification());
  if (count == 0) {
    // The count was read through run.files, so the files are closed before the verification file
    // is removed. With a count of 0 there is nothing to print and the file goes without a
    // question.
    run.files.Close();
    DeleteVerificationFile(run);
    return;
  }
  VerificationListResult list = PrintVerificationList(run, count);
  run.files.Close();
  // With option "N", escaping from the list ends the run without the question and the file stays.
  // With another option the question still comes, but "Y" is not preset.
  if (run.settings.verificationListOption == "N" && list.escaped) return;
  Screen& screen = run.screen;
  screen.ClearScreen();
  screen.DrawTitleFrame("< PRINT WRITE OFF VERIFICATION LIST >");
  screen.PrintAt(400, "DO YOU WANT TO DELETE THE VERIFICATION LIST? (Y/N):");
  std::string answer = list.escaped ? "" : "Y";
  for (;;) {
    FieldSpec field;
    field.position = 452;
    field.allowEscape = true;
    FieldResult r = run.editor.AskLetter(field, answer, "YN");
    // Back up has no earlier step to return to here, so the question is repeated; escape or "N"
    // leaves and keeps the file.
    if (r.backUp) continue;
    if (r.escape || answer == "N") return;
    DeleteVerificationFile(run);
    return;
  }
}

}  // namespace

WriteOffRun::WriteOffRun(Shell& shell)
    : shell(shell),
      settings(shell.settings()),
      screen(shell.screen()),
      trap(shell.trap()),
      editor(shell.screen(), shell.settings()),
      files(shell.files()),
      noun(shell.settings().clientNoun),
      keyDecimals(shell.constants().clientKeyDecimals),
      lockMode(data::lockMode(shell.settings())),
      lock(shell) {}

// A false from StartUp ends the program here, with neither client selection nor a verification
// list.
void run(Shell& shell) {
  WriteOffRun run(shell);
  if (!StartUp(run)) return;
  ClientLoop(run);
  EndOfRun(run);
}

}  // namespace mx::writeoff
