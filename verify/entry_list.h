// The fee and cost/payment entry verification lists: the entries that this terminal's entry
// verification file points to, in entry order or sorted by timekeeper (fees) or transaction code
// (costs) through the sort work file, in sections of added, changed and deleted entries, with
// subtotals, the grand total, the client checksum and the transaction count; then the question
// that empties the verification file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/shell.h"

namespace mx::verify {

enum class ListKind { kFee, kCost };

// The 22-character list sort key of verification record `index`: the change kind; with print
// option 1 the index, with option 2 the timekeeper (fees) or transaction code (costs) as three
// digits and two blanks; the entry date as YYMMDD; the index; the entry reference (5 characters).
std::string listSortKey(char changeKind, int64_t index, int printOption, int64_t groupNumber,
                        std::string_view mmddyy, std::string_view reference);

// The index as the key holds it: right-aligned in 5 characters; above 99999 (which 5 digits
// cannot hold) the first character counts the ten-thousands past '9', so that the text order
// stays the numeric order.
std::string listIndexText(int64_t index);

// One list function: the dialog, the list and the delete question.
void EntryVerificationList(Shell& shell, ListKind kind);

}  // namespace mx::verify
