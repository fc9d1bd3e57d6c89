// The entire-balance path of the write-off program ("Y" to "WRITE OFF ENTIRE BALANCE?"): the
// write-off date and confirmation, the commit, then the offers to make the client inactive or to
// delete it.
#pragma once

#include "writeoff/write_off_run.h"

namespace mx::writeoff {

enum class EntireBalanceOutcome {
  kAskPathAgain,     // the client cannot be written off in full
  kClientSelection,  // done, or backed out
};

EntireBalanceOutcome WriteOffEntireBalance(WriteOffRun& run);

}  // namespace mx::writeoff
