#include "clientreports/ledger_scan.h"

#include <cmath>

#include "clientreports/chain_walk.h"
#include "datafiles/ledger.h"
#include "datafiles/transactions.h"

namespace mx::clientreports {

namespace {

constexpr double kDateShift = 1000000;
constexpr double kClassShift = 100000;

bool isPaymentKind(char kind) { return kind == 'R' || kind == 'F' || kind == 'C'; }

// A statement's amounts on every level. Progress and the balance forward are added per client
// after the scan.
void AddStatement(const data::LedgerRecord& r, ReportTotals& totals) {
  using data::DueCategory;
  totals.Add(Amount::kBilledHours, r.billableHours());
  if (r.progressFlag() != 'P') totals.Add(Amount::kFees, r.feesBilled());
  totals.Add(Amount::kExpenses, r.expensesBilled());
  totals.Add(Amount::kAdvances, r.advancesBilled());
  totals.Add(Amount::kFinanceCharge, r.financeChargeBilled());
  totals.Add(Amount::kNonBillableHours, r.nonBillableHours());
  totals.Add(Amount::kNonBillableFees, r.nonBillableFees());
  totals.Add(Amount::kNonBillableExpenses, r.nonBillableExpenses());
  totals.Add(Amount::kNonBillableAdvances, r.nonBillableAdvances());
  totals.Add(Amount::kFeeTax, r.billed(DueCategory::kFeeTax));
  totals.Add(Amount::kExpenseTax, r.billed(DueCategory::kExpenseTax));
  totals.Add(Amount::kAdvanceTax, r.billed(DueCategory::kAdvanceTax));
  totals.Add(Amount::kFeeWriteUp, r.feeWriteUp());
  totals.Add(Amount::kFeeWriteDown, r.feeWriteDown());
  totals.Add(Amount::kExpenseWriteUp, r.expenseWriteUp());
  totals.Add(Amount::kExpenseWriteDown, r.expenseWriteDown());
  totals.Add(Amount::kAdvanceWriteUp, r.advanceWriteUp());
  totals.Add(Amount::kAdvanceWriteDown, r.advanceWriteDown());
}

void AddEntry(const data::LedgerRecord& r, ReportTotals& totals) {
  double amount = r.entryAmount();
  if (r.entryKind() != 'W') {
    totals.Add(Amount::kPayments, amount);
    return;
  }
  totals.Add(Amount::kTotalWriteOff, amount);
  std::string category = r.writeOffCategory();
  if (category == "F ") totals.Add(Amount::kFeeWriteOff, amount);
  if (category == "E ") totals.Add(Amount::kExpenseWriteOff, amount);
  if (category == "A ") totals.Add(Amount::kAdvanceWriteOff, amount);
}

// What a record dated before the beginning date brings to the balance forward.
double balanceForwardOf(const data::LedgerRecord& r) {
  using data::DueCategory;
  if (r.isEntry()) return -r.entryAmount();
  return r.feesBilled() + r.expensesBilled() + r.advancesBilled() + r.billed(DueCategory::kFeeTax) +
         r.billed(DueCategory::kExpenseTax) + r.billed(DueCategory::kAdvanceTax) +
         r.financeChargeBilled();
}

}  // namespace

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
  return static_cast<double>(dateKey) * kDateShift + entryClass * kClassShift +
         static_cast<double>(chainNumber);
}

SortKeyParts sortKeyParts(double key) {
  SortKeyParts parts;
  parts.chainNumber = static_cast<int64_t>(key - kClassShift * std::floor(key / kClassShift));
  return parts;
}

ClientScan LedgerScanner::Scan(const data::ClientRecord& client, ReportTotals& totals,
                               EntrySort* sort) const {
  ClientScan scan;
  ScanLedger(client, totals, sort, scan);
  if (rules_.ledgerMode) ScanUnpostedPayments(client, totals, sort, scan);
  if (rules_.ledgerReport) totals.Add(Amount::kBalanceForward, scan.balanceForward);
  totals.Add(Amount::kProgress, scan.progress);
  return scan;
}

void LedgerScanner::ScanLedger(const data::ClientRecord& client, ReportTotals& totals,
                               EntrySort* sort, ClientScan& scan) const {
  int64_t chainNumber = 0;  // deleted records are numbered too
  walkChain({ledger_, "NextEntry", ledgerCount_}, client.ledgerHead(), [&](int64_t n) {
    const data::LedgerRecord& r = cache_.read(n);
    ++chainNumber;
    if (r.isDeleted()) return r.nextEntry();
    int64_t key = dateKey(r.date());
    bool beforeBeginning = rules_.useBeginDate && key < rules_.beginKey;
    if (beforeBeginning && rules_.ledgerReport) scan.balanceForward += balanceForwardOf(r);
    if (beforeBeginning || key > rules_.endKey) return r.nextEntry();
    bool entry = r.isEntry();
    if (!rules_.ledgerMode && entry && isPaymentKind(r.entryKind())) return r.nextEntry();
    scan.activity = true;
    if (sort) sort->Add(sortKey(key, entry ? 1 : 0, chainNumber), n);
    if (r.progressFlag() == 'P') scan.progress += r.feesBilled();
    if (entry) {
      AddEntry(r, totals);
    } else {
      AddStatement(r, totals);
    }
    totals.CountEntry();
    return r.nextEntry();
  });
}

void LedgerScanner::ScanUnpostedPayments(const data::ClientRecord& client, ReportTotals& totals,
                                         EntrySort* sort, ClientScan& scan) const {
  walkChain({cost_, "NextClientEntry", costCount_}, client.costHead(), [&](int64_t n) {
    const data::CostEntry e = cost_.read<data::CostEntry>(n);
    if (e.holdStatus() == 'D' || e.holdStatus() == 'H' || !data::isPayment(e))
      return e.nextClientEntry();
    int64_t key = data::entryDateKey(e);
    if (rules_.useBeginDate && key < rules_.beginKey) {
      scan.balanceForward -= e.amount();
    } else if (key <= rules_.endKey) {
      totals.Add(Amount::kPayments, e.amount());
      totals.CountEntry();
      scan.activity = true;
      if (sort) sort->Add(sortKey(key, 2, 0), n);
    }
    return e.nextClientEntry();
  });
}

}  // namespace mx::clientreports
