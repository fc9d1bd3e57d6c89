// The state of one run of the write-off program, shared by its steps: the shell and its screen,
// the working files, and what the run remembers from one client to the next (write-off date,
// client, statement position and number, transaction code) besides the current client's
// summary and write-off amounts.
#pragma once

#include <cstdint>
#include <string>

#include "datafiles/client.h"
#include "datafiles/writeoff_lock.h"
#include "framework/field_editor.h"
#include "framework/shell.h"
#include "writeoff/client_summary.h"
#include "writeoff/working_files.h"

namespace mx::writeoff {

struct WriteOffRun {
  explicit WriteOffRun(Shell& shell);

  Shell& shell;
  const Settings& settings;
  Screen& screen;
  ErrorTrap& trap;
  FieldEditor editor;
  WorkingFiles files;
  const std::string& noun;  // ClientNoun
  int keyDecimals;          // ClientKeyDecimals
  int lockMode;             // NetworkSetting rounded to an integer
  data::WriteOffLock lock;

  // Kept for the whole run.
  std::string writeOffDate;       // MMDDYY; TodayDate until the user changes it
  int64_t clientRecord = 0;       // the client selected last (0: none yet)
  data::ClientRecord client;      // its master record as last read
  int64_t statementPosition = 0;  // a ledger record; the client's LedgerHead on a new client
  int statementNumber = 0;        // the statement being written off; 0 = entire balance
  std::string transactionCode;    // three characters, right-aligned
  int monthIndex = 0;             // the period's month within the fiscal year (0-11)

  // The current client.
  ClientSummary summary;
  CategoryAmounts amounts{};  // the seven write-off amounts in cents
};

}  // namespace mx::writeoff
