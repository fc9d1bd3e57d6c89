// The amount adjustments applied to the files: a client's chain walked for its selected entries,
// and one client's adjustment as one update. Under the write-off lock the client and its chain
// are read afresh and selected again, so that entries another workstation changed meanwhile are
// what gets spread; the new amounts (only the Amount field of each entry changes) and the client's
// block in the adjustment verification file are written as one all-or-nothing update unit.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/client.h"
#include "datafiles/record_file.h"
#include "datafiles/verification.h"
#include "datafiles/writeoff_lock.h"
#include "framework/shell.h"
#include "framework/update_unit.h"
#include "verify/spread.h"

namespace mx::verify {

// Which entries of a chain are selected: one test for each kind of file.
struct EntryTest {
  EntryKind kind = EntryKind::kFees;
  std::function<bool(const data::FeeEntry&)> fee;
  std::function<bool(const data::CostEntry&)> cost;
};

// The selected entries of one client's chain, in chain order.
struct ChainSelection {
  std::vector<int64_t> records;
  std::vector<SpreadEntry> entries;
  SelectionTotals totals;
  bool empty() const { return records.empty(); }
};

// Walks the chain from `head` through NextClientEntry in `wip` (qvfee.dta or qvexp.dta as the
// test's kind says). A pointer outside the file or a looping chain is damaged data.
ChainSelection SelectChain(const data::RecordFile& wip, int64_t head, const EntryTest& test);

// The lines of one adjusted client's block: the client line (number in columns 1-12, name from
// 14, old total 65-74, new total 78-87, difference 93-103), the description line (ReDescription
// from 14), then `selectionLines` and an empty line.
std::vector<std::string> verificationBlock(const data::ClientRecord& client, int keyDecimals,
                                           double oldTotal, double newTotal,
                                           const std::vector<std::string>& selectionLines);

// What one client's adjustment does, given the client and its fresh selection.
struct AdjustmentRequest {
  int64_t clientRecord = 0;
  EntryTest test;
  // Whether the client, as read under the lock, is still one to adjust.
  std::function<bool(const data::ClientRecord&)> eligible;
  // The new total N for the fresh old total T.
  std::function<double(double oldTotal, const data::ClientRecord&)> newTotal;
  std::vector<std::string> selectionLines;
};

struct AdjustmentResult {
  bool adjusted = false;  // amounts were written and the block appended
  double oldTotal = 0;
  double newTotal = 0;
};

// The adjustment function's updates: the lock, the update units and the verification file,
// opened for appending (created when missing) for the whole run of the function. `io`: the system
// calls of the update units (tests inject failures and crashes).
class Adjuster {
 public:
  Adjuster(Shell& shell, const std::string& verificationPath, std::shared_ptr<UnitIo> io = nullptr);

  AdjustmentResult Adjust(const AdjustmentRequest& request);
  void Close();

 private:
  Shell& shell_;
  std::shared_ptr<UnitIo> io_;
  int lockMode_;
  data::WriteOffLock lock_;
  std::unique_ptr<data::AdjustmentVerificationWriter> writer_;
};

}  // namespace mx::verify
