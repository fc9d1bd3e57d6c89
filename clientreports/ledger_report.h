// The client ledger report ("L": statements, payments and write-offs with a running balance and
// a balance forward) and the billing summary ("S": the statements' contents in detail, payments
// and write-offs, no balances), at 80 or 132 columns: the column headings, the entries of one
// client (or client group) in date order from the sort of its entries, and the subtotal blocks
// of the client, the client number group and the pass.
#pragma once

#include <string>

#include "clientreports/client_data.h"
#include "clientreports/ledger_scan.h"
#include "clientreports/options.h"
#include "clientreports/report_pages.h"
#include "clientreports/report_totals.h"
#include "datafiles/ledger.h"
#include "datafiles/record_file.h"

namespace mx::clientreports {

class LedgerPrinter {
 public:
  LedgerPrinter(ReportPages& pages, const ClientReportOptions& options);

  // The column headings of the page heading.
  void Captions();
  // After the client heading: the balance forward, the entries of the client (or group) in date
  // order and its level-1 subtotal. Stops at once when the run is abandoned.
  void PrintClient(LevelTotals& client, ClientData& entries);
  // A subtotal block: level 1 "SUBTOTAL", level 2 the client number group (printed only for a
  // group of two printed clients or more), level 3 "TOTAL". The level's amounts are cleared.
  void PrintSubtotal(Level level, LevelTotals& totals, const std::string& label,
                     int groupCount = 0);

 private:
  struct Payment;
  void PrintEntry(const ListedEntry& entry);
  void LedgerStatement(const data::LedgerRecord& r, const std::string& reference);
  void LedgerPayment(const Payment& p);
  void LedgerWriteOff(const data::LedgerRecord& r, const std::string& reference);
  void SummaryStatement(const data::LedgerRecord& r, const std::string& reference);
  void SummaryPayment(const Payment& p);
  void SummaryWriteOff(const data::LedgerRecord& r, const std::string& reference);
  // The NON-BILL, WRITE-UP, WRITE-DN and FIN CHG lines of a statement (with the statement text
  // once, on the first of them) or of a summary subtotal (`statementText` empty).
  void SummaryDetailLines(double nbHours, double nbFees, double nbExpenses, double nbAdvances,
                          const double writeUps[3], const double writeDowns[3],
                          double financeCharge, const std::string& statementText);
  void DashLine(Level level, const LevelTotals& t);
  void LedgerTotals(Level level, const LevelTotals& t);
  void SummaryTotals(const LevelTotals& t);

  void Text(int column, std::string_view text);
  void Number(int column, double value, float length);
  void NumberIfNonZero(int column, double value, float length);
  void Dashes(int column, int width, double value);
  void EndLine();

  ReportPages& pages_;
  ReportOutput& out_;
  const ClientReportOptions& o_;
  const bool wide_;
  const bool summary_;
  double balance_ = 0;  // the running balance of the client
};

}  // namespace mx::clientreports
