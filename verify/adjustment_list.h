// The adjustment verification lists, printed when the user leaves the write-up/write-down or the
// flat fee adjustment: the lines that this and earlier runs appended to the function's adjustment
// verification file, under page headings (client lines shortened to 80 columns when the list is
// not wide), then the question that deletes the file.
#pragma once

#include <string>

#include "framework/shell.h"

namespace mx::verify {

enum class AdjustmentKind { kWriteUpDown, kFlatFee };

// An 80-column list's client line: characters 1-38 (number and the name's first 25 characters)
// and 64 to the end (the three amounts under their headings).
std::string shortenedClientLine(const std::string& line);

// The end of an adjustment function: the list and the delete question. An empty file (shorter
// than 2 bytes) is deleted without either.
void AdjustmentVerificationList(Shell& shell, AdjustmentKind kind);

}  // namespace mx::verify
