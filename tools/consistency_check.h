// The consistency checker behind mxcheck: reads every data file of a firm's data directory
// read-only and reports each inconsistency between them on one line naming the file, the record
// and the field. The passes read each file in file order and keep only small arrays per record
// (links, owners), so a firm of a million entries is checked in a few seconds.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

namespace mx::check {

struct CheckOptions {
  std::string dataDirectory;
  std::string archiveDirectory;  // empty: the data directory
  float clientKeyLength = 6.2f;
};

struct CheckSummary {
  int files = 0;              // data files read
  int64_t records = 0;        // records read
  int64_t problems = 0;       // inconsistencies found
  int64_t problemsShown = 0;  // the lines printed (a field's problems beyond a few are counted)
};

// A file that cannot be read at all (missing where it is needed, unreadable, a read error).
struct CannotRead : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Checks the directory, writing one line per problem (and a line per journal of an update under
// way) to `out`. Throws CannotRead.
CheckSummary checkDataDirectory(const CheckOptions& options, std::ostream& out);

// "mxcheck: no problems found in 28 files (3,905,712 records)" or "mxcheck: 3 problems found ...".
std::string summaryLine(const CheckSummary& summary);

}  // namespace mx::check
