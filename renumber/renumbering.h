// The changes of one client's renumbering: the master record, its place in the number-order list
// and the key index, the client number in every record of its chains and of its archived
// entries, and its client rate records. The program runs them as one update unit.
#pragma once

#include <cstdint>
#include <optional>

#include "datafiles/client.h"
#include "datafiles/record_file.h"
#include "framework/settings.h"

namespace mx::renumber {

// The files a renumbering works on, open while the renumbering screen asks for clients; the rate
// file only when it holds rate records, the archives when they exist.
struct RenumberFiles {
  RenumberFiles(const DataFileNames& names, bool withRates);

  data::ClientIndex keys;
  data::RecordFile master, fee, cost, allocation, ledger, billTo;
  std::optional<data::RecordFile> rates, feeArchive, costArchive;
};

// The client at master record `record` gets `newNumber` (not on file) in the master file, the
// number-order list and the key index.
void RenumberClient(RenumberFiles& files, int64_t record, double newNumber);
// Writes `newNumber` into the fee, cost, allocation, ledger and bill-to records of the client's
// chains (transferred entries keep the number of the client they left).
void RewriteClientChains(RenumberFiles& files, int64_t record, double newNumber);
// The client's archived fees and costs, which hold its number as text with the point
// (`decimals`: ClientKeyDecimals), take the new number.
void RenumberArchivedEntries(RenumberFiles& files, double oldNumber, double newNumber,
                             int decimals);
// Every rate record holding `oldNumber` gets `newNumber`: a pass over records 2 to the end of the
// file, not a binary search, because the file is out of client order from the first renumbering
// of a run until it is reorganised, a client may have two records, and the reorganisation takes
// in the records past the header's count. Returns whether one was changed.
bool RenumberRateRecord(data::RecordFile& rates, double oldNumber, double newNumber);

}  // namespace mx::renumber
