// The scan of one client's ledger into the report accumulators: the ledger chain from LedgerHead
// (records numbered 1, 2, 3 in chain order, deleted ones too), the balance forward before the
// beginning date (ledger report), the period's statements, payments and write-offs, and in ledger
// mode the unposted payments of the cost file. Ledger mode also hands every scanned record to
// the sort of the client's entries.
//
// Sort key = date key x 1000000 + class x 100000 + chain number; class 0 a statement, 1 a
// payment or write-off of the ledger, 2 an unposted payment of the cost file (chain number 0,
// the record number a cost-file record).
#pragma once

#include <cstdint>

#include "clientreports/options.h"
#include "clientreports/record_cache.h"
#include "clientreports/report_totals.h"
#include "datafiles/client.h"
#include "datafiles/ledger.h"
#include "datafiles/record_file.h"
#include "datafiles/sort_records.h"

namespace mx::clientreports {

using EntrySort = data::RecordNumberSort<data::MbfDoubleKey>;
using LedgerCache = RecordCache<data::LedgerRecord>;
// Ledger records of about one client or group: the scan reads them, the listing again.
inline constexpr size_t kLedgerCacheSlots = 4096;

// What the scan takes from the options.
struct ScanRules {
  bool ledgerMode = false;
  bool ledgerReport = false;  // "L": the balance forward is kept
  bool useBeginDate = false;
  int64_t beginKey = 0;  // date keys
  int64_t endKey = 0;
};
ScanRules scanRulesOf(const ClientReportOptions& options);

// What one client's scan found.
struct ClientScan {
  bool activity = false;  // a record or unposted payment was scanned
  double balanceForward = 0;
  double progress = 0;
};

// The parts of a sort key.
struct SortKeyParts {
  int64_t chainNumber = 0;  // 0: a cost-file record
  bool unpostedPayment() const { return chainNumber == 0; }
};
double sortKey(int64_t dateKey, int entryClass, int64_t chainNumber);
SortKeyParts sortKeyParts(double key);

class LedgerScanner {
 public:
  // `cost` is read only in ledger mode; the ledger's records are read through `cache`.
  LedgerScanner(const data::RecordFile& ledger, LedgerCache& cache, const data::RecordFile& cost,
                ScanRules rules)
      : ledger_(ledger),
        cache_(cache),
        cost_(cost),
        rules_(rules),
        ledgerCount_(ledger.recordCount()),
        costCount_(rules.ledgerMode ? cost.recordCount() : 0) {}

  // Adds the client's records to every level of `totals`, and (ledger mode) to `sort`.
  ClientScan Scan(const data::ClientRecord& client, ReportTotals& totals, EntrySort* sort) const;

 private:
  void ScanLedger(const data::ClientRecord& client, ReportTotals& totals, EntrySort* sort,
                  ClientScan& scan) const;
  void ScanUnpostedPayments(const data::ClientRecord& client, ReportTotals& totals, EntrySort* sort,
                            ClientScan& scan) const;

  const data::RecordFile& ledger_;
  LedgerCache& cache_;
  const data::RecordFile& cost_;
  ScanRules rules_;
  int64_t ledgerCount_;  // the files' record counts at the start, for the chain guards
  int64_t costCount_;
};

}  // namespace mx::clientreports
