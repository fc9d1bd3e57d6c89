// The write-up/write-down of fees and costs: one client at a time, the user selects fee entries
// (transaction codes, timekeepers, categories, cut-off dates, held entries) or cost entries
// (transaction codes, expenses or advances, cut-off dates, held entries), sees their billable
// total and gives a percentage or a new total, which is spread over the selected entries. Each
// adjusted client appends a block to the write-up/write-down verification file; when the user
// leaves, the list of that file is printed and may be deleted.
#pragma once

#include <string>
#include <vector>

#include "framework/shell.h"
#include "verify/spread.h"

namespace mx::verify {

// The selection lines of a client's verification block: the kind and the transaction codes, the
// cut-off dates when one was used, and for fees the timekeepers and the categories.
std::vector<std::string> writeUpSelectionLines(const WriteUpSelection& selection,
                                               const std::string& timekeeperNoun);

void WriteUpFunction(Shell& shell);

}  // namespace mx::verify
