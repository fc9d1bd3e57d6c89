/*
 * Turns the report options into scan rules, packs the order of an entry into a single number, and
 * runs the scan of a client's chains. Scan sends amounts to the report totals and entry keys to
 * the client's sort; the printer later takes the chain number back out of the key.
 */
#include "clientreports/ledger_scan.h"

#include <cmath>

namespace mx::clientreports {

namespace {

constexpr double kDateShift = 1000000;
constexpr double kClassShift = 100000;

// The scan straight into the report totals, and the entries into the client's sort.
struct TotalsSink {
  ReportTotals& totals;
  EntrySort* sort;
  void Add(Amount a, double value) { totals.Add(a, value); }
  void CountEntry() { totals.CountEntry(); }
  template <class Record>
  void Listed(double key, int64_t n, const Record&, int64_t) {
    // Without a sort the entries still count in the totals but are not listed.
    if (sort) sort->Add(key, n);
  }
};

}  // namespace

namespace scan_detail {

double balanceForwardOf(const data::LedgerRecord& r) {
  using data::DueCategory;
  // Payments and write-offs lower the balance, hence the minus sign.
  if (r.isEntry()) return -r.entryAmount();
  return r.feesBilled() + r.expensesBilled() + r.advancesBilled() + r.billed(DueCategory::kFeeTax) +
         r.billed(DueCategory::kExpenseTax) + r.billed(DueCategory::kAdvanceTax) +
         r.financeChargeBilled();
}

}  // namespace scan_detail

ScanRules scanRulesOf(const ClientReportOptions& options) {
  ScanRules rules;
  rules.ledgerMode = options.ledgerMode();
  rules.ledgerReport = options.ledgerReport();
  rules.useBeginDate = options.beginDateUsed();
  rules.beginKey = dateKey(options.beginDate);
  rules.endKey = dateKey(options.endDate);
  return rules;
}

double sortKey(int64_t dateKey, int entryClass, int64_t chainNumber) {
  // Date key 5000, class 2 and chain number 45 give 5000200045. The parts stay apart only while
  // the class is below 10 and the chain number below 100000.
  return static_cast<double>(dateKey) * kDateShift + entryClass * kClassShift +
         static_cast<double>(chainNumber);
}

SortKeyParts sortKeyParts(double key) {
  SortKeyParts parts;
  // The remainder after dividing by 100000: 5000200045 gives 45.
  parts.chainNumber = static_cast<int64_t>(key - kClassShift * std::floor(key / kClassShift));
  return parts;
}

ClientScan LedgerScanner::Scan(const ClientChains& client, ReportTotals& totals,
                               EntrySort* sort) const {
  ClientScan scan;
  TotalsSink sink{totals, rules_.ledgerMode ? sort : nullptr};
  ScanInto(client, scan, sink);
  if (rules_.ledgerReport) totals.Add(Amount::kBalanceForward, scan.balanceForward);
  totals.Add(Amount::kProgress, scan.progress);
  return scan;
}

}  // namespace mx::clientreports
