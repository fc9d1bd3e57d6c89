// The client productivity report: for each client, what was billed in the period (hours, fees,
// expenses, advances, write-ups and write-downs, the realised rate), what was written off, what
// was billed as non-billable, the unbilled work in process as of the ending date with its average
// age, and the progress billing; a total closes each timekeeper pass.
#pragma once

#include <string>

#include "clientreports/options.h"
#include "clientreports/report_pages.h"
#include "clientreports/report_totals.h"
#include "datafiles/client.h"
#include "datafiles/record_file.h"
#include "datafiles/transactions.h"

namespace mx::clientreports {

// A client's unbilled entries as of the ending date, in cents, and the sum of their amounts
// times their ages in days.
struct ClientWip {
  double fees = 0;
  double expenses = 0;
  double advances = 0;
  double ageSum = 0;
  double total() const { return fees + expenses + advances; }
};

// What one entry brings to a client's work in process: an entry whose billing code character is
// not "1" or "2", that is not out of process ("D"), not progress fees (fees) or a payment (costs),
// and dated up to the ending date (`endKey`); its age counts from the no-leap day number
// `asOfDay`.
struct WipRules {
  int64_t endKey = 0;
  long asOfDay = 0;
};
void addFeeWip(const WipRules& rules, const data::FeeEntry& e, ClientWip& wip);
void addCostWip(const WipRules& rules, const data::CostEntry& e, ClientWip& wip);

// The work in process of a client from its fee and cost chains, followed record by record.
class WipScanner {
 public:
  WipScanner(const data::RecordFile& fee, const data::RecordFile& cost, WipRules rules)
      : fee_(fee),
        cost_(cost),
        rules_(rules),
        feeCount_(fee.recordCount()),
        costCount_(cost.recordCount()) {}
  ClientWip Scan(int64_t feeHead, int64_t costHead) const;
  // The same into `wip`, leaving out the first `done` records of the chain (those a pass over
  // the file already handed over); the chain is still followed from its head.
  void ScanFees(int64_t head, ClientWip& wip, int64_t done) const;
  void ScanCosts(int64_t head, ClientWip& wip, int64_t done) const;

  const WipRules& rules() const { return rules_; }
  int64_t feeCount() const { return feeCount_; }
  int64_t costCount() const { return costCount_; }

 private:
  const data::RecordFile& fee_;
  const data::RecordFile& cost_;
  WipRules rules_;
  int64_t feeCount_;  // the files' record counts at the start, for the chain guards
  int64_t costCount_;
};

// A client is printed when its billed, non-billable, adjusted, written-off and progress amounts
// and its work in process add up (in absolute values) to a cent or more.
bool productivityPrinted(const LevelTotals& client, const ClientWip& wip);

// Cents per hour: `amount` / `hours` x 100 for at least one hundredth of an hour, else 0.
double ratePerHour(double amount, double hours);
// Days: `ageSum` / `wip` for a work in process of at least one cent, else 0.
double averageAge(double ageSum, double wip);

class ProductivityPrinter {
 public:
  ProductivityPrinter(ReportPages& pages, const ClientReportOptions& options);

  void Captions();
  // The client's lines after its heading; `timekeeper` and `initials` lead the amount line of a
  // report in one pass for every timekeeper.
  void PrintClient(const ClientBrief& client, int64_t timekeeper, const std::string& initials,
                   const LevelTotals& totals, const ClientWip& wip);
  // The pass's "TOTAL" (not without headings, nor after a pass that printed no page).
  void PrintPassTotal(const LevelTotals& pass, double wipTotal, double ageSumTotal);

 private:
  void AmountLine(const LevelTotals& t);
  void WriteOffLine(const LevelTotals& t);
  void NonBillableLine(const LevelTotals& t, double wip, double age);
  void ProgressLine(const LevelTotals& t);
  // The page check and escape poll before a line; false when the run is abandoned.
  bool BeforeLine();

  ReportPages& pages_;
  ReportOutput& out_;
  const ClientReportOptions& o_;
};

}  // namespace mx::clientreports
