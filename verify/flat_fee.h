// The flat fee client adjustment: for every flat-fee client in a range of client numbers (and of a
// billing-frequency selection), the billable unbilled fee entries are spread to add up to the
// client's flat fee amount. Each adjusted client appends a block to the flat fee adjustment
// verification file; when the user leaves, its list is printed and may be deleted.
#pragma once

#include "datafiles/client.h"
#include "framework/prompts.h"
#include "framework/shell.h"

namespace mx::verify {

// A client the adjustment takes: not deleted, billing method "0", flat fee option not "N", and
// taken by the frequency selection.
bool isFlatFeeClient(const data::ClientRecord& client, const FrequencySelection& frequency);

void FlatFeeFunction(Shell& shell);

}  // namespace mx::verify
