// What the functions of MXRENUM share for the run: the shell's parts, the screen title, the
// working values that survive from one client (or one key-length dialog) to the next, and the
// write-off lock, which the program takes at the start of the renumbering or the conversion and
// holds until it returns to the menu.
#pragma once

#include <string>

#include "datafiles/writeoff_lock.h"
#include "framework/field_editor.h"
#include "framework/shell.h"

namespace mx::renumber {

struct RenumberRun {
  explicit RenumberRun(Shell& shell);

  // Takes the write-off lock (once) for the rest of the run.
  void HoldLock();

  Shell& shell;
  const Settings& settings;
  Screen& screen;
  ErrorTrap& trap;
  FieldEditor editor;
  const DataFileNames& names;
  std::string noun;   // ClientNoun
  std::string title;  // "< RENUMBER MIRVALEX " + noun + "S >"

  bool ratesPresent = false;  // record 1 of qvclrate.dta counts rate records
  bool ratesChanged = false;  // a renumbering changed a rate record

  // The renumbering screen's working values (stored client numbers).
  double oldNumber = 0;
  double newNumber = 0;

  // The key-length dialog's answers.
  float lastKeyLength = 0;  // 0: the old key length
  char zeroPosition = 'B';

  data::WriteOffLock lock;
  bool locked = false;
};

// The functions of the program; each ends the run (the caller returns to the menu).
void RenumberScreen(RenumberRun& run);
void ChangeKeyLength(RenumberRun& run);
void ReorganiseRateFile(RenumberRun& run);

}  // namespace mx::renumber
