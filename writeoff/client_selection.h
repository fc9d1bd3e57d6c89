// The client prompt of the write-off program: a client is chosen by number (looked up in the
// client key index), by name (the first 8 characters in the name index), or by browsing with
// F3/F4 in number or name order from the current client. Deleted clients are passed over by
// browsing and name searches and are not on file for a number.
#pragma once

#include <string>

#include "writeoff/write_off_run.h"

namespace mx::writeoff {

enum class SelectionOutcome { kSelected, kEndOfRun };

// The text typed at the prompt that is kept as its default; part of the run's state.
struct ClientPrompt {
  std::string lastEntry;
  std::string foundWith;  // the name entry that found the current client ("" for a number)
};

// Clears the screen, draws the prompt and asks until a client is found (run.client and
// run.clientRecord are set; the statement position moves to the client's LedgerHead when it is
// another client) or until the user ends the run (Escape, then Enter).
SelectionOutcome SelectClient(WriteOffRun& run, ClientPrompt& prompt);

// Whether the typed text is a client number: only digits, points and blanks, and not blank.
bool isClientNumberText(const std::string& text);

}  // namespace mx::writeoff
