/*
 * Computes clients' unbilled work from their fee and cost chains and prints the productivity
 * report's lines. The scanner walks each chain from its head and passes the entries to the add
 * functions, which filter them and sum amounts and age-weighted amounts in a ClientWip. The
 * printer sets that beside the ledger totals, with a page check and an escape poll ahead of a
 * client's lines. Average ages are divided out only at printing, so sums can be added up across
 * clients first.
 */
#include "clientreports/productivity_report.h"

#include <cmath>

#include "clientreports/chain_walk.h"
#include "datafiles/transactions.h"
#include "framework/dates.h"
#include "framework/text.h"

namespace mx::clientreports {

namespace {

bool billingCodeExcludes(int64_t storedCode) { return storedCode == 1 || storedCode == 2; }

}  // namespace

// Only the ending date limits the entries: work dated before the report's beginning date is still
// unbilled and counts. Hold status 'H' does not exclude an entry here, whereas the ledger scan's
// unposted payments leave it out.
void addFeeWip(const WipRules& rules, const data::FeeEntry& e, ClientWip& wip) {
  if (billingCodeExcludes(e.billingCode()) || e.holdStatus() == 'D' || e.entryType() == '6' ||
      data::entryDateKey(e) > rules.endKey)
    return;
  wip.fees += e.amount();
  // Ages are weighted by amount: 10000 cents aged 30 days and 30000 cents aged 10 days sum to
  // 600000, which over 40000 cents gives an average of 15 days.
  wip.ageSum += e.amount() * static_cast<double>(rules.asOfDay - noLeapDayNumber(e.entryDate()));
}

// Payments lie in the same cost file and would distort the unbilled work, so they are left out. A
// cost kind other than 'E' counts as an advance.
void addCostWip(const WipRules& rules, const data::CostEntry& e, ClientWip& wip) {
  if (billingCodeExcludes(e.billingCode()) || e.holdStatus() == 'D' ||
      data::entryDateKey(e) > rules.endKey || data::isPayment(e))
    return;
  (e.costKind() == 'E' ? wip.expenses : wip.advances) += e.amount();
  wip.ageSum += e.amount() * static_cast<double>(rules.asOfDay - noLeapDayNumber(e.entryDate()));
}

void WipScanner::ScanFees(int64_t head, ClientWip& wip, int64_t done) const {
  int64_t position = 0;
  walkChain({fee_, "NextClientEntry", feeCount_}, head, [&](int64_t n) {
    const data::FeeEntry e = fee_.read<data::FeeEntry>(n);
    // The position advances for every chain record, even one the filter rejects, so `done` must
    // count chain records and not accepted entries: with 2 done, adding starts at the third
    // record.
    if (++position > done) addFeeWip(rules_, e, wip);
    return e.nextClientEntry();
  });
}

void WipScanner::ScanCosts(int64_t head, ClientWip& wip, int64_t done) const {
  int64_t position = 0;
  walkChain({cost_, "NextClientEntry", costCount_}, head, [&](int64_t n) {
    const data::CostEntry e = cost_.read<data::CostEntry>(n);
    if (++position > done) addCostWip(rules_, e, wip);
    return e.nextClientEntry();
  });
}

// Both chains add to one ClientWip, so its age sum covers fees and costs together.
ClientWip WipScanner::Scan(int64_t feeHead, int64_t costHead) const {
  ClientWip wip;
  ScanFees(feeHead, wip, 0);
  ScanCosts(costHead, wip, 0);
  return wip;
}

// Absolute values keep opposite amounts from cancelling: a write-up of 500 and fees of -500 sum to
// 1000, and the client is printed. Payments, taxes and finance charges are not among the amounts,
// so a client with nothing else is left out.
bool productivityPrinted(const LevelTotals& t, const ClientWip& wip) {
  double sum = 0;
  for (Amount a :
       {Amount::kBilledHours, Amount::kNonBillableHours, Amount::kFees, Amount::kNonBillableFees,
        Amount::kExpenses, Amount::kNonBillableExpenses, Amount::kAdvances,
        Amount::kNonBillableAdvances, Amount::kFeeWriteUp, Amount::kFeeWriteDown,
        Amount::kExpenseWriteUp, Amount::kExpenseWriteDown, Amount::kAdvanceWriteUp,
        Amount::kAdvanceWriteDown, Amount::kProgress, Amount::kTotalWriteOff})
    sum += std::fabs(t[a]);
  sum += std::fabs(wip.ageSum) + std::fabs(wip.fees) + std::fabs(wip.expenses) +
         std::fabs(wip.advances);
  // The floor drops fractions below one cent: 0.6 counts as nothing.
  return std::floor(sum) != 0;
}

// Multiplied first: a rate of exactly half a cent stays exact, and the printing rounds it up.
double ratePerHour(double amount, double hours) { return hours >= 1 ? amount * 100 / hours : 0; }

// A zero or negative work in process gives 0, which avoids a division by zero and a meaningless
// age when credits outweigh the entries.
double averageAge(double ageSum, double wip) { return wip >= 1 ? ageSum / wip : 0; }

ProductivityPrinter::ProductivityPrinter(ReportPages& pages, const ClientReportOptions& options)
    : pages_(pages), out_(pages.out()), o_(options) {}

void ProductivityPrinter::Captions() {
  out_.PrintText(11, "HOURS      FEES     EXPS     ADVS     TOTAL  WRITE-UP  WRITE-DN   RATE");
  out_.EndLine();
  out_.PrintText(11, "-----      ----     ----     ----     -----  --------  --------   ----");
  out_.EndLine();
}

// The page check comes first because starting a page can itself meet the escape; the poll then
// reports it, and the caller must print nothing more.
bool ProductivityPrinter::BeforeLine() {
  pages_.NewPageWhenFull();
  return !pages_.Poll();
}

void ProductivityPrinter::AmountLine(const LevelTotals& t) {
  double fees = t[Amount::kFees];
  double hours = t[Amount::kBilledHours];
  out_.PrintNumber(8, hours, 8.2f);
  out_.PrintNumber(16, fees, 10.2f);
  out_.PrintNumber(26, t[Amount::kExpenses], 9.2f);
  out_.PrintNumber(35, t[Amount::kAdvances], 9.2f);
  out_.PrintNumber(44, fees + t[Amount::kExpenses] + t[Amount::kAdvances], 10.2f);
  out_.PrintNumber(54, t.writeUps(), 10.2f);
  out_.PrintNumber(64, t.writeDowns(), 10.2f);
  // Hours are in hundredths and fees in cents: 150000 cents over 1000 hundredths give 15000 cents
  // an hour.
  out_.PrintNumber(74, ratePerHour(fees, hours), 7.2f);
  out_.EndLine();
}

void ProductivityPrinter::WriteOffLine(const LevelTotals& t) {
  double fees = t[Amount::kFeeWriteOff];
  double expenses = t[Amount::kExpenseWriteOff];
  double advances = t[Amount::kAdvanceWriteOff];
  out_.PrintText(3, "WRITE OFF");
  out_.PrintNumber(16, -fees, 10.2f);
  out_.PrintNumber(26, -expenses, 9.2f);
  out_.PrintNumber(35, -advances, 9.2f);
  out_.PrintNumber(44, -(fees + expenses + advances), 10.2f);
  // The rate left after the fee write-off: 150000 less 30000 cents over 1000 hundredths of an hour
  // gives 12000 cents.
  out_.PrintNumber(74, ratePerHour(t[Amount::kFees] - fees, t[Amount::kBilledHours]), 7.2f);
  out_.EndLine();
}

// Work in process and age are passed in because they come from the fee and cost files, not from
// the ledger totals in `t`.
void ProductivityPrinter::NonBillableLine(const LevelTotals& t, double wip, double age) {
  double fees = t[Amount::kNonBillableFees];
  double expenses = t[Amount::kNonBillableExpenses];
  double advances = t[Amount::kNonBillableAdvances];
  out_.PrintText(5, "NB:");
  out_.PrintNumber(8, t[Amount::kNonBillableHours], 8.2f);
  out_.PrintNumber(16, fees, 10.2f);
  out_.PrintNumber(26, expenses, 9.2f);
  out_.PrintNumber(35, advances, 9.2f);
  out_.PrintNumber(44, fees + expenses + advances, 10.2f);
  out_.PrintText(55, "WIP:");
  out_.PrintNumber(59, wip, 10.2f);
  out_.PrintText(70, "AGE:");
  out_.PrintNumber(74, age, 5.0f);
  out_.EndLine();
}

void ProductivityPrinter::ProgressLine(const LevelTotals& t) {
  out_.PrintText(21, "BILLED WIP:");
  out_.PrintNumber(32, t[Amount::kProgress], 10.2f);
  out_.EndLine();
}

void ProductivityPrinter::PrintClient(const ClientBrief& client, int64_t timekeeper,
                                      const std::string& initials, const LevelTotals& t,
                                      const ClientWip& wip) {
  if (!BeforeLine()) return;
  if (!o_.byTimekeeper())
    out_.PrintText(1, rightAligned(static_cast<long>(timekeeper), 3) + " " + initials);
  AmountLine(t);
  if (nonZero(t[Amount::kTotalWriteOff])) {
    if (!BeforeLine()) return;
    WriteOffLine(t);
  }
  if (!BeforeLine()) return;
  if (client.progressBilling == 'Y') out_.PrintText(1, "P");
  if (client.marker != 'N') out_.PrintText(2, "*");
  NonBillableLine(t, wip.total(), averageAge(wip.ageSum, wip.total()));
  if (nonZero(t[Amount::kProgress])) {
    if (!BeforeLine()) return;
    ProgressLine(t);
  }
  // The blank line that parts clients needs no page check of its own.
  out_.EndLine();
}

void ProductivityPrinter::PrintPassTotal(const LevelTotals& t, double wipTotal,
                                         double ageSumTotal) {
  if (out_.options().headings == 'N' || out_.pageNumber() == 0) return;
  // Room for the blank line, the amounts, the write-offs and the non-billable line, so the total
  // stays on one page; the progress line checks for itself.
  pages_.NewPageIfNeeded(4);
  if (pages_.Poll()) return;
  out_.EndLine();
  out_.PrintText(3, "TOTAL");
  AmountLine(t);
  if (nonZero(t[Amount::kTotalWriteOff])) WriteOffLine(t);
  // Dividing the pass's sums weights each client by its amount; averaging the clients' averages
  // would not.
  NonBillableLine(t, wipTotal, averageAge(ageSumTotal, wipTotal));
  if (nonZero(t[Amount::kProgress])) {
    if (!BeforeLine()) return;
    ProgressLine(t);
  }
}

}  // namespace mx::clientreports
