#include <sys/stat.h>

#include "datafiles/client_rate.h"
#include "framework/failure.h"
#include "renumber/renumber.h"
#include "renumber/renumber_run.h"

namespace mx::renumber {

RenumberRun::RenumberRun(Shell& shell)
    : shell(shell),
      settings(shell.settings()),
      screen(shell.screen()),
      trap(shell.trap()),
      editor(shell.screen(), shell.settings()),
      names(shell.files()),
      noun(shell.settings().clientNoun),
      title("< RENUMBER MIRVALEX " + shell.settings().clientNoun + "S >"),
      lock(shell) {}

void RenumberRun::HoldLock() {
  if (locked) return;
  trap.run(location::kLock, [&] {
    int selector = 1;
    lock.LockFiles(data::lockMode(settings), selector);
  });
  locked = true;
}

namespace {

// Whether record 1 of the client rate file counts rate records (a missing file has none).
bool RatesPresent(RenumberRun& run) {
  return run.trap.run(location::kReadRateCount, [&] {
    struct stat st;
    if (::stat(run.names.clientRate.c_str(), &st) != 0) return false;
    data::RecordFile rates(run.names.clientRate, data::RateRecord::kRecordSize,
                           data::Access::kReadOnly);
    return data::ReadRateCount(rates) > 0;
  });
}

// Whether the client rate file is out of client-number order: the renumbered rate records are
// committed with their clients, so a crash before the rebuild at the end of the run was done
// leaves them out of place.
bool RatesOutOfOrder(RenumberRun& run) {
  return run.trap.run(location::kReadRateCount, [&] {
    data::RecordFile rates(run.names.clientRate, data::RateRecord::kRecordSize,
                           data::Access::kReadOnly);
    return !data::RateRecordsInOrder(rates);
  });
}

// "DO YOU WANT TO CHANGE THE KEY LENGTH? (Y/N):": Y, N, or nothing on escape.
char AskKeyLengthQuestion(RenumberRun& run) {
  std::string answer = "N";
  for (;;) {
    run.screen.PrintAt(500, "DO YOU WANT TO CHANGE THE KEY LENGTH? (Y/N):");
    FieldSpec field;
    field.position = 545;
    field.allowEscape = true;
    FieldResult r = run.editor.AskLetter(field, answer, "YN");
    if (r.escape) return 0;
    if (r.backUp) continue;
    return answer[0];
  }
}

}  // namespace

void run(Shell& shell) {
  RenumberRun run(shell);
  run.ratesPresent = RatesPresent(run);
  if (run.ratesPresent && RatesOutOfOrder(run)) {
    // A rebuild that a crash cut off (or never reached) is done first.
    run.HoldLock();
    ReorganiseRateFile(run);
    run.ratesPresent = RatesPresent(run);
  }
  run.screen.ClearScreen();
  run.screen.DrawTitleFrame(run.title, 100);
  char answer = AskKeyLengthQuestion(run);
  if (answer == 'Y') {
    ChangeKeyLength(run);
  } else if (answer == 'N') {
    RenumberScreen(run);
  }
}

}  // namespace mx::renumber
