// The write-off verification list: this terminal's verification file printed at the end of a
// run, to the screen, the printer or a file, in 80 or 132 columns, with its totals.
#pragma once

#include <cstdint>

#include "writeoff/write_off_run.h"

namespace mx::writeoff {

struct VerificationListResult {
  bool escaped = false;  // the user left the dialog or the list with the escape key
};

// The dialog and the list of the `count` records of the verification file.
VerificationListResult PrintVerificationList(WriteOffRun& run, int64_t count);

}  // namespace mx::writeoff
