// A walk along one client's chain of records, one record at a time (nothing of the chain is kept
// in memory): the guard keeps it inside its file and finite.
#pragma once

#include <cstdint>

#include "datafiles/record_file.h"

namespace mx::clientreports {

// Calls `visit(n)` for each record n of the chain from `head`; it reads record n, handles it and
// returns the record number its next pointer holds (0 ends the chain).
template <class Visit>
void walkChain(data::ChainGuard guard, int64_t head, Visit visit) {
  int64_t from = 0;
  for (int64_t n = head; n != 0;) {
    guard.visit(n, from);
    from = n;
    n = visit(n);
  }
}

}  // namespace mx::clientreports
