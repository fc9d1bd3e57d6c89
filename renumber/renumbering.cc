#include "renumber/renumbering.h"

#include <vector>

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
  std::vector<int64_t> found;
  if (rates.recordCount() >= 2) {
    data::SequentialReader reader(rates, 2, rates.recordCount());
    while (reader.next()) {
      if (reader.record<data::RateRecord>().clientNumber() == oldNumber)
        found.push_back(reader.recordNumber());
    }
  }
  for (int64_t r : found) {
    data::RateRecord rate = data::ReadRateRecord(rates, r);
    rate.setClientNumber(newNumber);
    data::WriteRateRecord(rates, r, rate);
  }
  return !found.empty();
}

}  // namespace mx::renumber
