// The scan of one client's ledger into the report accumulators: the ledger chain from LedgerHead
// (records numbered 1, 2, 3 in chain order, deleted ones too), the balance forward before the
// beginning date (ledger report), the period's statements, payments and write-offs, and in ledger
// mode the unposted payments of the cost file. Ledger mode also hands every scanned record to
// the sort of the client's entries.
//
// Sort key = date key x 1000000 + class x 100000 + chain number; class 0 a statement, 1 a
// payment or write-off of the ledger, 2 an unposted payment of the cost file (chain number 0,
// the record number a cost-file record).
//
// What one record brings is decided by scanLedgerRecord and scanUnpostedPayment, for the scan
// that follows a client's chain record by record and for the one pass over the whole file alike;
// they hand amounts, counts and entries to a sink:
//   sink.Add(Amount, value), sink.CountEntry(), sink.Listed(key, record number, the record, its
//   place in its chain).
#pragma once

#include <cstdint>

#include "clientreports/chain_walk.h"
#include "clientreports/options.h"
#include "clientreports/record_cache.h"
#include "clientreports/report_totals.h"
#include "datafiles/client.h"
#include "datafiles/ledger.h"
#include "datafiles/record_file.h"
#include "datafiles/sort_records.h"
#include "datafiles/transactions.h"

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

// The heads of a client's chains in the ledger, cost and fee files.
struct ClientChains {
  int64_t ledgerHead = 0;
  int64_t costHead = 0;
  int64_t feeHead = 0;
  static ClientChains Of(const data::ClientRecord& client) {
    return {client.ledgerHead(), client.costHead(), client.feeHead()};
  }
};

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

namespace scan_detail {

inline bool isPaymentKind(char kind) { return kind == 'R' || kind == 'F' || kind == 'C'; }

// A statement's amounts. Progress and the balance forward are added per client after the scan.
template <class Sink>
void addStatement(const data::LedgerRecord& r, Sink& sink) {
  using data::DueCategory;
  sink.Add(Amount::kBilledHours, r.billableHours());
  if (r.progressFlag() != 'P') sink.Add(Amount::kFees, r.feesBilled());
  sink.Add(Amount::kExpenses, r.expensesBilled());
  sink.Add(Amount::kAdvances, r.advancesBilled());
  sink.Add(Amount::kFinanceCharge, r.financeChargeBilled());
  sink.Add(Amount::kNonBillableHours, r.nonBillableHours());
  sink.Add(Amount::kNonBillableFees, r.nonBillableFees());
  sink.Add(Amount::kNonBillableExpenses, r.nonBillableExpenses());
  sink.Add(Amount::kNonBillableAdvances, r.nonBillableAdvances());
  sink.Add(Amount::kFeeTax, r.billed(DueCategory::kFeeTax));
  sink.Add(Amount::kExpenseTax, r.billed(DueCategory::kExpenseTax));
  sink.Add(Amount::kAdvanceTax, r.billed(DueCategory::kAdvanceTax));
  sink.Add(Amount::kFeeWriteUp, r.feeWriteUp());
  sink.Add(Amount::kFeeWriteDown, r.feeWriteDown());
  sink.Add(Amount::kExpenseWriteUp, r.expenseWriteUp());
  sink.Add(Amount::kExpenseWriteDown, r.expenseWriteDown());
  sink.Add(Amount::kAdvanceWriteUp, r.advanceWriteUp());
  sink.Add(Amount::kAdvanceWriteDown, r.advanceWriteDown());
}

template <class Sink>
void addEntry(const data::LedgerRecord& r, Sink& sink) {
  double amount = r.entryAmount();
  if (r.entryKind() != 'W') {
    sink.Add(Amount::kPayments, amount);
    return;
  }
  sink.Add(Amount::kTotalWriteOff, amount);
  std::string category = r.writeOffCategory();
  if (category == "F ") sink.Add(Amount::kFeeWriteOff, amount);
  if (category == "E ") sink.Add(Amount::kExpenseWriteOff, amount);
  if (category == "A ") sink.Add(Amount::kAdvanceWriteOff, amount);
}

// What a record dated before the beginning date brings to the balance forward.
double balanceForwardOf(const data::LedgerRecord& r);

}  // namespace scan_detail

// Ledger record `n`, the `chainNumber`-th of its client's chain.
template <class Sink>
void scanLedgerRecord(const ScanRules& rules, const data::LedgerRecord& r, int64_t n,
                      int64_t chainNumber, ClientScan& scan, Sink& sink) {
  if (r.isDeleted()) return;
  int64_t key = dateKey(r.date());
  bool beforeBeginning = rules.useBeginDate && key < rules.beginKey;
  if (beforeBeginning && rules.ledgerReport)
    scan.balanceForward += scan_detail::balanceForwardOf(r);
  if (beforeBeginning || key > rules.endKey) return;
  bool entry = r.isEntry();
  if (!rules.ledgerMode && entry && scan_detail::isPaymentKind(r.entryKind())) return;
  scan.activity = true;
  if (rules.ledgerMode) sink.Listed(sortKey(key, entry ? 1 : 0, chainNumber), n, r, chainNumber);
  if (r.progressFlag() == 'P') scan.progress += r.feesBilled();
  if (entry) {
    scan_detail::addEntry(r, sink);
  } else {
    scan_detail::addStatement(r, sink);
  }
  sink.CountEntry();
}

// Cost entry `n`, the `position`-th of its client's cost chain (ledger mode): an unposted payment
// (neither out of process nor on hold) counts.
template <class Sink>
void scanUnpostedPayment(const ScanRules& rules, const data::CostEntry& e, int64_t n,
                         int64_t position, ClientScan& scan, Sink& sink) {
  if (e.holdStatus() == 'D' || e.holdStatus() == 'H' || !data::isPayment(e)) return;
  int64_t key = data::entryDateKey(e);
  if (rules.useBeginDate && key < rules.beginKey) {
    scan.balanceForward -= e.amount();
  } else if (key <= rules.endKey) {
    sink.Add(Amount::kPayments, e.amount());
    sink.CountEntry();
    scan.activity = true;
    sink.Listed(sortKey(key, 2, 0), n, e, position);
  }
}

// The scan that follows one client's chains record by record.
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
  ClientScan Scan(const ClientChains& client, ReportTotals& totals, EntrySort* sort) const;

  // The same into any sink, leaving out the first `ledgerDone` records of the ledger chain and
  // the first `costDone` of the cost chain (those a pass over the files already handed over):
  // the chains are still followed from their heads, so that a damaged chain fails where it would.
  template <class Sink>
  void ScanInto(const ClientChains& client, ClientScan& scan, Sink& sink, int64_t ledgerDone = 0,
                int64_t costDone = 0) const;
  // Only the ledger chain, or only the unposted payments.
  template <class Sink>
  void ScanLedgerInto(int64_t head, ClientScan& scan, Sink& sink, int64_t done) const;
  template <class Sink>
  void ScanPaymentsInto(int64_t head, ClientScan& scan, Sink& sink, int64_t done) const;

  const ScanRules& rules() const { return rules_; }
  int64_t ledgerCount() const { return ledgerCount_; }
  int64_t costCount() const { return costCount_; }

 private:
  const data::RecordFile& ledger_;
  LedgerCache& cache_;
  const data::RecordFile& cost_;
  ScanRules rules_;
  int64_t ledgerCount_;  // the files' record counts at the start, for the chain guards
  int64_t costCount_;
};

template <class Sink>
void LedgerScanner::ScanLedgerInto(int64_t head, ClientScan& scan, Sink& sink, int64_t done) const {
  int64_t position = 0;
  walkChain({ledger_, "NextEntry", ledgerCount_}, head, [&](int64_t n) {
    const data::LedgerRecord& r = cache_.read(n);
    if (++position > done) scanLedgerRecord(rules_, r, n, position, scan, sink);
    return r.nextEntry();
  });
}

template <class Sink>
void LedgerScanner::ScanPaymentsInto(int64_t head, ClientScan& scan, Sink& sink,
                                     int64_t done) const {
  int64_t position = 0;
  walkChain({cost_, "NextClientEntry", costCount_}, head, [&](int64_t n) {
    const data::CostEntry e = cost_.read<data::CostEntry>(n);
    if (++position > done) scanUnpostedPayment(rules_, e, n, position, scan, sink);
    return e.nextClientEntry();
  });
}

template <class Sink>
void LedgerScanner::ScanInto(const ClientChains& client, ClientScan& scan, Sink& sink,
                             int64_t ledgerDone, int64_t costDone) const {
  ScanLedgerInto(client.ledgerHead, scan, sink, ledgerDone);
  if (rules_.ledgerMode) ScanPaymentsInto(client.costHead, scan, sink, costDone);
}

}  // namespace mx::clientreports
