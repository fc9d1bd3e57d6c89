/*
 * Carries one client's new number into the files in four steps that share one RenumberFiles. The
 * master file, the index and the chains are reached by master record number, while the archives
 * and the rate file are searched for the old client number. Some files may be absent: the archive
 * step tests for that itself, but the rate step takes an open file and leaves the test to its
 * caller.
 */
#include "renumber/renumbering.h"

#include <sys/stat.h>

#include <vector>

#include "datafiles/client_rate.h"
#include "datafiles/ledger.h"
#include "datafiles/transactions.h"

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
  // When stat fails for a path, the archive's optional stays empty, which RenumberArchivedEntries
  // takes as nothing to do.
  auto openArchive = [](std::optional<RecordFile>& archive, const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
      archive.emplace(path, data::ArchiveRecord::kRecordSize, Access::kReadWrite);
  };
  openArchive(feeArchive, names.feeArchive);
  openArchive(costArchive, names.costArchive);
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

void RenumberArchivedEntries(RenumberFiles& files, double oldNumber, double newNumber,
                             int decimals) {
  for (std::optional<RecordFile>* archive : {&files.feeArchive, &files.costArchive}) {
    if (*archive) data::renumberArchivedEntries(**archive, oldNumber, newNumber, decimals);
  }
}

bool RenumberRateRecord(RecordFile& rates, double oldNumber, double newNumber) {
  // The record numbers are collected first and written only after the reader has finished, so the
  // pass does not read a file that is changing under it. With clients 100, 200 and 100 in records
  // 2 to 4, renumbering 100 rewrites records 2 and 4.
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
