#include "renumber/renumbering.h"

#include "datafiles/client_rate.h"
#include "datafiles/ledger.h"

namespace mx::renumber {

using data::Access;
using data::RecordFile;

RenumberFiles::RenumberFiles(const DataFileNames& names, bool withRates)
    : keys(names.clientKey, data::IndexKind::kNumber, Access::kReadWrite),
      master(names.clientMaster, data::ClientRecord::kRecordSize, Access::kReadWrite),
      fee(names.fee, 74, Access::kReadWrite),
      cost(names.cost, 65, Access::kReadWrite),
      allocation(names.allocation, data::AllocationRecord::kRecordSize, Access::kReadWrite),
      ledger(names.ledger, data::LedgerRecord::kRecordSize, Access::kReadWrite),
      billTo(names.billTo, data::BillToRecord::kRecordSize, Access::kReadWrite) {
  if (withRates) rates.emplace(names.clientRate, data::RateRecord::kRecordSize, Access::kReadWrite);
}

void RenumberClient(RenumberFiles& files, int64_t record, double newNumber) {
  data::ChangeClientNumber(files.keys, files.master, record, newNumber);
}

void RewriteClientChains(RenumberFiles& files, int64_t record, double newNumber) {
  data::ClientRecord client = data::ReadClient(files.master, record);
  data::ClientChainFiles chains{&files.fee, &files.cost, &files.ledger, &files.allocation,
                                &files.billTo};
  data::writeClientNumberInChains(chains, client, newNumber);
}

bool RenumberRateRecord(RecordFile& rates, double oldNumber, double newNumber) {
  int64_t count = data::ReadRateCount(rates);
  int64_t lo = 1, hi = count, found = 0;
  auto numberAt = [&](int64_t n) { return data::ReadRateRecord(rates, n + 1).clientNumber(); };
  for (;;) {
    int64_t mid = (lo + hi) / 2;
    if (mid < 1) break;
    double number = numberAt(mid);
    if (number > oldNumber) {
      hi = mid - 1;
    } else if (number < oldNumber) {
      lo = mid + 1;
    } else {
      found = mid;
      break;
    }
    if (lo < hi) continue;
    if (lo == hi && numberAt(lo) == oldNumber) found = lo;
    break;
  }
  if (found == 0) return false;
  data::RateRecord rate = data::ReadRateRecord(rates, found + 1);
  rate.setClientNumber(newNumber);
  data::WriteRateRecord(rates, found + 1, rate);
  return true;
}

}  // namespace mx::renumber
