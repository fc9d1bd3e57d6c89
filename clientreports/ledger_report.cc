/*
 * Prints the entries of a client as report lines in one of two forms, each at two widths, and the
 * total blocks that follow them. PrintClient sets the running balance, draws the sorted entries
 * one by one and passes them to PrintEntry, which picks the line method by the kind of entry and
 * the report form. The line methods of the ledger form change the running balance as they print,
 * so the order of the entries decides the balances shown. PrintSubtotal closes a level: dashes
 * over the figures, then the totals, and the level's amounts are emptied. When a poll reports that
 * the run is abandoned, the methods return without printing the rest.
 */
#include "clientreports/ledger_report.h"

#include <cmath>

#include "datafiles/ledger.h"
#include "datafiles/transactions.h"
#include "framework/dates.h"
#include "framework/text.h"

namespace mx::clientreports {

namespace {

// Report columns that move with the width.
struct LedgerColumns {
  int balance;        // C2: the running balance
  int reference;      // CR
  int forwardText;    // "BALANCE FORWARD"
  int forwardAmount;  // its amount
};
// The wide form puts three tax columns of 11, 10 and 10 characters at 63 to 93, so everything to
// their right moves by 31: the balance from 63 to 94, the reference from 75 to 106.
LedgerColumns ledgerColumns(bool wide) {
  return wide ? LedgerColumns{94, 106, 78, 94} : LedgerColumns{63, 75, 47, 63};
}

// The expense/advance mark of a cost payment: "E" expenses, anything else advances.
char costMark(char mark) { return mark == 'E' ? 'E' : 'A'; }

// The length of the decimal text of a whole number with its sign position (" 123", "-45").
int signedLength(double hundredths) {
  // Rounds to a whole number first, halves upward: -44.6 becomes -45, whose magnitude has 2
  // digits, and the result is 3 with the sign position.
  double magnitude = std::fabs(std::floor(hundredths + 0.5));
  int digits = 1;
  // Zero keeps the one digit counted at the start. The limit of 40 digits ends the loop even for
  // an infinite value.
  for (double limit = 10; magnitude >= limit && digits < 40; limit *= 10) ++digits;
  return digits + 1;
}

}  // namespace

// A payment as the report lists it: one of the ledger, or an unposted payment of the cost file.
struct LedgerPrinter::Payment {
  double amount = 0;
  char kind = 'R';      // the letter shown: R, F, or for cost payments E or A
  std::string applyTo;  // ApplyToStatement, 4 characters
  int64_t applyToNumber = 0;
  bool ledgerPayment = true;  // false: an unposted payment ("  WIP")
  std::string statement;      // the payment's statement number
  std::string reference;
};

LedgerPrinter::LedgerPrinter(ReportPages& pages, const ClientReportOptions& options)
    : pages_(pages),
      out_(pages.out()),
      o_(options),
      wide_(options.isWide()),
      summary_(options.billingSummary()) {}

void LedgerPrinter::Text(int column, std::string_view text) { out_.PrintText(column, text); }
void LedgerPrinter::Number(int column, double value, float length) {
  out_.PrintNumber(column, value, length);
}
void LedgerPrinter::NumberIfNonZero(int column, double value, float length) {
  if (nonZero(value)) out_.PrintNumber(column, value, length);
}
void LedgerPrinter::EndLine() { out_.EndLine(); }

// A dash run over a figure of a `width`-character column: one dash longer than the figure's
// decimal text in hundredths, at least 4, at most width - 1, right-aligned in the column.
void LedgerPrinter::Dashes(int column, int width, double value) {
  int length = signedLength(value);
  // A value of 12345 has length 6 and gets 7 dashes; in an 11-character column at 63 they start at
  // 67 and end at 73. Zero has length 2 and gets the minimum of 4.
  int run = length < 4 ? 4 : length + 1;
  // Leaves at least one blank at the left of the column, so that the dashes of neighbouring
  // columns do not run together.
  if (run >= width) run = width - 1;
  Text(column + width - run, std::string(static_cast<size_t>(run), '-'));
}

void LedgerPrinter::Captions() {
  // The captions are fixed text aligned by hand with the columns used by the line methods and the
  // totals below. A column moved there has to be moved here as well, in each width that uses it.
  if (summary_) {
    if (wide_) {
      Text(13,
           "--------------------------- B I L L A B L E ----------------------------    "
           "----------- NON-BILLABLE -----------");
      EndLine();
      Text(3,
           "DATE      HOURS       FEES  FEE TAX  EXPENSES EXP TAX  ADVANCES ADV TAX FIN CHARGE    "
           "HOURS       FEES  EXPENSES  ADVANCES REF #");
      EndLine();
      Text(3,
           "----      -----       ----  -------  -------- -------  -------- ------- ----------    "
           "-----       ----  --------  -------- -----");
    } else {
      Text(3, "DATE      HOURS       FEES  FEE TAX  EXPENSES EXP TAX  ADVANCES ADV TAX REF #");
      EndLine();
      Text(3, "----      -----       ----  -------  -------- -------  -------- ------- -----");
    }
  } else if (wide_) {
    Text(3,
         "DATE         FEES   EXPENSES  ADVANCES  FIN CHG   PAYMENTS      FEE TAX   EXP TAX   "
         "ADV TAX   BAL. DUE REF # STMT #");
    EndLine();
    Text(3,
         "----         ----   --------  --------  -------   --------      -------   -------   "
         "-------   -------- ----- ------");
  } else {
    Text(3, "DATE         FEES   EXPENSES  ADVANCES  FIN CHG   PAYMENTS     BAL. DUE REF #");
    EndLine();
    Text(3, "----         ----   --------  --------  -------   --------     -------- -----");
  }
  EndLine();
}

void LedgerPrinter::PrintClient(LevelTotals& client, ClientData& entries) {
  // The billing summary shows no balances, so it starts from 0 and skips the forward line even
  // when the level holds an amount.
  double forward = summary_ ? 0 : client[Amount::kBalanceForward];
  balance_ = forward;
  // Every scanned record is an entry of the listing: the level's count is theirs.
  const bool listed = client.entryCount > 0;
  if (forward != 0) {
    pages_.NewPageWhenFull();
    if (pages_.escaped()) return;
    LedgerColumns c = ledgerColumns(wide_);
    Text(c.forwardText, "BALANCE FORWARD ");
    Number(c.forwardAmount, forward, 11.2f);
    EndLine();
    // A client with a balance forward and no entries gets the forward line and a blank line, but
    // no subtotal.
    if (!listed) {
      EndLine();
      return;
    }
  }
  if (!listed) return;
  ListedEntry entry;
  while (entries.NextEntry(entry)) {
    PrintEntry(entry);
    // Checked before the next entry is drawn, and so before the subtotal: an abandoned run prints
    // no total for a partly listed client.
    if (pages_.escaped()) return;
  }
  PrintSubtotal(Level::kClient, client, "SUBTOTAL");
}

void LedgerPrinter::PrintEntry(const ListedEntry& entry) {
  SortKeyParts parts = sortKeyParts(entry.key);
  // Room is asked for before the entry starts, to keep its lines together: 4 lines in the narrow
  // summary, where a statement spreads over detail lines, and 2 in the other forms.
  pages_.NewPageIfNeeded(summary_ && !wide_ ? 4 : 2);
  if (pages_.Poll()) return;
  if (entry.cost) {
    const data::CostEntry& e = *entry.cost;
    Payment p;
    p.amount = e.amount();
    char type = e.entryType();
    // Types 1 and 2 have their own letters. Any other type is a cost payment and takes its letter
    // from the cost kind, E or A.
    p.kind = type == '1' ? 'R' : type == '2' ? 'F' : costMark(e.costKind());
    p.applyTo = e.statementNumber();
    // The text is what gets printed; the number only decides whether there is a statement to name,
    // as 0 leaves the APPLY TO text out.
    p.applyToNumber = parseLeadingDigits(p.applyTo);
    p.ledgerPayment = false;
    // Five characters wide, like the right-aligned chain number that posted entries show in the
    // same column.
    p.reference = "  WIP";
    Text(1, slashedDate(e.entryDate()));
    summary_ ? SummaryPayment(p) : LedgerPayment(p);
    return;
  }
  const data::LedgerRecord& r = *entry.ledger;
  std::string reference = rightAligned(static_cast<long>(parts.chainNumber), 5);
  Text(1, slashedDate(r.date()));
  // The order of the tests matters: the entry kind is looked at only once the record is known to
  // be an entry and not a statement. What is neither a statement nor a write-off is listed as a
  // payment.
  if (!r.isEntry()) {
    summary_ ? SummaryStatement(r, reference) : LedgerStatement(r, reference);
  } else if (r.entryKind() == 'W') {
    summary_ ? SummaryWriteOff(r, reference) : LedgerWriteOff(r, reference);
  } else {
    Payment p;
    p.amount = r.entryAmount();
    // Kind C does not say which costs were paid, so the letter comes from the cost payment kind.
    // Other kinds are shown as they are.
    p.kind = r.entryKind() == 'C' ? costMark(r.costPaymentKind()) : r.entryKind();
    p.applyTo = r.applyToStatementText();
    p.applyToNumber = r.applyToStatement();
    p.statement = r.statementNumberText();
    p.reference = reference;
    summary_ ? SummaryPayment(p) : LedgerPayment(p);
  }
}

// ---- Ledger report lines ----

void LedgerPrinter::LedgerStatement(const data::LedgerRecord& r, const std::string& reference) {
  using data::DueCategory;
  const double fees = r.feesBilled(), expenses = r.expensesBilled(), advances = r.advancesBilled(),
               finance = r.financeChargeBilled();
  const double feeTax = r.billed(DueCategory::kFeeTax),
               expenseTax = r.billed(DueCategory::kExpenseTax),
               advanceTax = r.billed(DueCategory::kAdvanceTax);
  // Added before anything is printed, because the line shows the balance including this statement.
  // With 100.00 brought in, fees of 500.00, expenses of 20.00 and a fee tax of 25.00 give 645.00.
  // The taxes count at 80 columns too, where they have no column of their own.
  balance_ += fees + expenses + advances + feeTax + expenseTax + advanceTax + finance;
  const bool hold = r.entryStatus() == 'H';
  const std::string statement = "STMT #: " + r.statementNumberText();
  NumberIfNonZero(9, fees, 11.2f);
  // Column 20 is the gap between the fees, which end at 19, and the expenses, which start at 21.
  if (r.progressFlag() == 'P') Text(20, "P");
  NumberIfNonZero(21, expenses, 10.2f);
  NumberIfNonZero(31, advances, 10.2f);
  NumberIfNonZero(41, finance, 9.2f);
  if (wide_) {
    NumberIfNonZero(63, feeTax, 11.2f);
    NumberIfNonZero(74, expenseTax, 10.2f);
    NumberIfNonZero(84, advanceTax, 10.2f);
    Number(94, balance_, 11.2f);
    Text(106, reference);
    Text(114, r.statementNumberText());
    if (hold) Text(119, "(HOLD)");
    EndLine();
    return;
  }
  // At 80 columns the taxes take a second line under the fees, expenses and advances they belong
  // to. The balance moves down to that line with the statement number, so that it follows the last
  // of the amounts it includes.
  if (nonZero(feeTax) || nonZero(expenseTax) || nonZero(advanceTax)) {
    Text(75, reference);
    EndLine();
    // The balance already holds the statement at this point; leaving here only drops the second
    // line.
    if (pages_.Poll()) return;
    Text(5, "TAX:");
    NumberIfNonZero(9, feeTax, 11.2f);
    NumberIfNonZero(21, expenseTax, 10.2f);
    NumberIfNonZero(31, advanceTax, 10.2f);
    Text(42, statement);
    if (hold) Text(55, "(HOLD)");
    Number(63, balance_, 11.2f);
    EndLine();
    return;
  }
  // Without taxes the balance fits on the first line, and the second carries just the statement
  // number and the hold mark.
  Number(63, balance_, 11.2f);
  Text(75, reference);
  EndLine();
  if (pages_.Poll()) return;
  Text(42, statement);
  if (hold) Text(55, "(HOLD)");
  EndLine();
}

void LedgerPrinter::LedgerPayment(const Payment& p) {
  LedgerColumns c = ledgerColumns(wide_);
  // A payment lowers the balance before it is shown: 645.00 less 200.00 prints 445.00. Unposted
  // payments count as well, so the balance can be lower than the posted ledger alone would give.
  balance_ -= p.amount;
  // The statement number stands at the left in the narrow form and in its own column at 114 in the
  // wide one. An unposted payment has none to show.
  if (!wide_ && p.ledgerPayment) Text(11, "STMT #: " + p.statement);
  if (p.applyToNumber > 0) Text(28, "APPLY TO STMT #: " + p.applyTo);
  Number(50, p.amount, 11.2f);
  Text(61, std::string(1, p.kind));
  Number(c.balance, balance_, 11.2f);
  Text(c.reference, p.reference);
  if (wide_ && p.ledgerPayment) Text(114, p.statement);
  EndLine();
}

void LedgerPrinter::LedgerWriteOff(const data::LedgerRecord& r, const std::string& reference) {
  LedgerColumns c = ledgerColumns(wide_);
  // Lowers the balance just as a payment does, though the line shows the write-off category where
  // a payment has its letter.
  balance_ -= r.entryAmount();
  Text(11, "WRITE OFF");
  if (r.applyToStatement() > 0) Text(28, "APPLY TO STMT #: " + r.applyToStatementText());
  Number(50, r.entryAmount(), 11.2f);
  Text(61, r.writeOffCategory());
  Number(c.balance, balance_, 11.2f);
  Text(c.reference, reference);
  EndLine();
}

// ---- Billing summary lines ----

void LedgerPrinter::SummaryStatement(const data::LedgerRecord& r, const std::string& reference) {
  using data::DueCategory;
  NumberIfNonZero(9, r.billableHours(), 9.2f);
  NumberIfNonZero(18, r.feesBilled(), 11.2f);
  // Column 29 is kept free for this mark, which is why the fee tax starts at 30 with 8 characters.
  // The totals have no mark and give the fee tax 9 characters from 29; both end at column 37.
  if (r.progressFlag() == 'P') Text(29, "P");
  NumberIfNonZero(30, r.billed(DueCategory::kFeeTax), 8.2f);
  NumberIfNonZero(38, r.expensesBilled(), 10.2f);
  NumberIfNonZero(48, r.billed(DueCategory::kExpenseTax), 8.2f);
  NumberIfNonZero(56, r.advancesBilled(), 10.2f);
  NumberIfNonZero(66, r.billed(DueCategory::kAdvanceTax), 8.2f);
  // Only the wide form has columns for these. At 80 columns the same figures are handed to
  // SummaryDetailLines, which prints them on lines of their own.
  if (wide_) {
    NumberIfNonZero(74, r.financeChargeBilled(), 11.2f);
    NumberIfNonZero(85, r.nonBillableHours(), 9.2f);
    NumberIfNonZero(94, r.nonBillableFees(), 11.2f);
    NumberIfNonZero(105, r.nonBillableExpenses(), 10.2f);
    NumberIfNonZero(115, r.nonBillableAdvances(), 10.2f);
  }
  Text(wide_ ? 126 : 75, reference);
  EndLine();
  // The statement text: "STMT #: " + number + "H" for a statement on hold (a blank otherwise,
  // which ends the line).
  std::string statement = "STMT #: " + r.statementNumberText();
  if (r.entryStatus() == 'H') statement += "H";
  // Both arrays run fees, expenses, advances; SummaryDetailLines places the amounts in columns 18,
  // 38 and 56 by that position.
  const double writeUps[3] = {r.feeWriteUp(), r.expenseWriteUp(), r.advanceWriteUp()};
  const double writeDowns[3] = {r.feeWriteDown(), r.expenseWriteDown(), r.advanceWriteDown()};
  SummaryDetailLines(r.nonBillableHours(), r.nonBillableFees(), r.nonBillableExpenses(),
                     r.nonBillableAdvances(), writeUps, writeDowns, r.financeChargeBilled(),
                     statement);
}

void LedgerPrinter::SummaryDetailLines(double nbHours, double nbFees, double nbExpenses,
                                       double nbAdvances, const double writeUps[3],
                                       const double writeDowns[3], double financeCharge,
                                       const std::string& statementText) {
  // This flag separates the two uses: for a subtotal, begin does not poll and end adds no text, so
  // just the amounts are printed.
  const bool statement = !statementText.empty();
  const int textColumn = wide_ ? 118 : 67;
  bool carried = false;
  // Each line of a statement after an escape poll; the statement text on the first of them.
  auto begin = [&] { return statement && pages_.Poll(); };
  // Finishes a detail line. The first one of a statement also takes the statement text, and the
  // carried flag keeps it off the later ones.
  auto end = [&] {
    if (statement && !carried) {
      Text(textColumn, statementText);
      carried = true;
    }
    EndLine();
  };
  if (!wide_ &&
      (nonZero(nbHours) || nonZero(nbFees) || nonZero(nbExpenses) || nonZero(nbAdvances))) {
    if (begin()) return;
    Text(1, "NON-BILL:");
    NumberIfNonZero(10, nbHours, 8.2f);
    NumberIfNonZero(18, nbFees, 11.2f);
    NumberIfNonZero(38, nbExpenses, 10.2f);
    NumberIfNonZero(56, nbAdvances, 10.2f);
    end();
  }
  for (auto [label, amounts] : {std::pair{"WRITE-UP:", writeUps}, {"WRITE-DN:", writeDowns}}) {
    // A line is left out only when its three amounts are all zero; with one of them set, the other
    // two stay blank.
    if (!nonZero(amounts[0]) && !nonZero(amounts[1]) && !nonZero(amounts[2])) continue;
    if (begin()) return;
    Text(1, label);
    NumberIfNonZero(18, amounts[0], 11.2f);
    NumberIfNonZero(38, amounts[1], 10.2f);
    NumberIfNonZero(56, amounts[2], 10.2f);
    end();
  }
  if (!wide_ && financeCharge != 0) {
    if (begin()) return;
    Text(1, "FIN CHG.:");
    Number(18, financeCharge, 11.2f);
    end();
  }
  // A statement without any detail line still has to show its number, so the text gets a line to
  // itself.
  if (statement && !carried) {
    if (begin()) return;
    end();
  }
}

// The line shows no balance and leaves balance_ alone, as this form does not keep one.
void LedgerPrinter::SummaryPayment(const Payment& p) {
  if (p.applyToNumber > 0) Text(10, "APPLY TO STMT: " + p.applyTo);
  Text(31, "PAYMENT:");
  Number(39, p.amount, 11.2f);
  Text(50, std::string(1, p.kind));
  if (p.ledgerPayment) Text(52, "STMT #: " + p.statement);
  Text(wide_ ? 126 : 75, p.reference);
  EndLine();
}

void LedgerPrinter::SummaryWriteOff(const data::LedgerRecord& r, const std::string& reference) {
  if (r.applyToStatement() > 0) Text(10, "APPLY TO STMT: " + r.applyToStatementText());
  Text(52, "WRITE OFF:");
  Number(62, r.entryAmount(), 11.2f);
  Text(73, r.writeOffCategory());
  Text(wide_ ? 126 : 75, reference);
  EndLine();
}

// ---- Subtotal blocks ----

void LedgerPrinter::PrintSubtotal(Level level, LevelTotals& t, const std::string& label,
                                  int groupCount) {
  // Clears the level on every way out, including the returns below that print nothing. Otherwise
  // the amounts of an unprinted block would be added into the next client or group.
  struct ClearOnExit {
    LevelTotals& t;
    ~ClearOnExit() { t.Clear(); }
  } clear{t};
  if (out_.options().headings == 'N') return;
  // A level without entries is worth a block only in the ledger report, and there only for its
  // balance forward.
  if (t.entryCount == 0 && (t[Amount::kBalanceForward] == 0 || summary_)) return;
  if (level == Level::kGroup && groupCount < 2) return;
  // The subtotal of a single entry would repeat its line, so a blank line takes its place.
  if (level == Level::kClient && t.entryCount < 2) {
    EndLine();
    return;
  }
  pages_.NewPageIfNeeded(summary_ && !wide_ ? 6 : 4);
  if (pages_.escaped()) return;
  DashLine(level, t);
  EndLine();
  Text(1, label);
  LedgerColumns c = ledgerColumns(wide_);
  // The forward shares the line of the label and the totals follow below. The client level leaves
  // it out here because PrintClient has already shown it.
  if (!summary_ && level != Level::kClient && nonZero(t[Amount::kBalanceForward])) {
    Text(c.forwardText, "BALANCE FORWARD");
    Number(c.forwardAmount, t[Amount::kBalanceForward], 11.2f);
    // A group label gets a line to itself. The client label SUBTOTAL fills columns 1 to 8, so its
    // totals can follow on the same line from column 9.
    EndLine();
  } else if (level == Level::kGroup) {
    EndLine();
  }
  if (t.entryCount > 0) {
    if (summary_) {
      SummaryTotals(t);
    } else {
      LedgerTotals(level, t);
    }
  }
  EndLine();
}

void LedgerPrinter::DashLine(Level level, const LevelTotals& t) {
  // Dashes appear just where the totals print a figure, so the columns and widths here have to
  // agree with LedgerTotals and SummaryTotals.
  auto run = [&](int column, int width, Amount a) {
    if (nonZero(t[a])) Dashes(column, width, t[a]);
  };
  if (summary_) {
    run(9, 9, Amount::kBilledHours);
    run(18, 11, Amount::kFees);
    run(29, 9, Amount::kFeeTax);
    run(38, 10, Amount::kExpenses);
    run(48, 8, Amount::kExpenseTax);
    run(56, 10, Amount::kAdvances);
    run(66, 8, Amount::kAdvanceTax);
    if (wide_) {
      run(74, 11, Amount::kFinanceCharge);
      run(85, 9, Amount::kNonBillableHours);
      run(94, 11, Amount::kNonBillableFees);
      run(105, 10, Amount::kNonBillableExpenses);
      run(115, 10, Amount::kNonBillableAdvances);
    }
    return;
  }
  run(9, 11, Amount::kFees);
  run(21, 10, Amount::kExpenses);
  run(31, 10, Amount::kAdvances);
  run(41, 9, Amount::kFinanceCharge);
  run(50, 11, Amount::kPayments);
  if (wide_) {
    run(63, 11, Amount::kFeeTax);
    run(74, 10, Amount::kExpenseTax);
    run(84, 10, Amount::kAdvanceTax);
  }
  // Drawn even for a zero balance, since LedgerTotals prints the balance without a zero test.
  if (level != Level::kClient) Dashes(ledgerColumns(wide_).balance, 11, t.balance());
}

void LedgerPrinter::LedgerTotals(Level level, const LevelTotals& t) {
  // The last entry line of a client already shows its balance, so only the higher levels print
  // one.
  const bool withBalance = level != Level::kClient;
  NumberIfNonZero(9, t[Amount::kFees], 11.2f);
  NumberIfNonZero(21, t[Amount::kExpenses], 10.2f);
  NumberIfNonZero(31, t[Amount::kAdvances], 10.2f);
  NumberIfNonZero(41, t[Amount::kFinanceCharge], 9.2f);
  NumberIfNonZero(50, t[Amount::kPayments], 11.2f);
  const bool writeOff = nonZero(t[Amount::kTotalWriteOff]);
  if (wide_) {
    NumberIfNonZero(63, t[Amount::kFeeTax], 11.2f);
    NumberIfNonZero(74, t[Amount::kExpenseTax], 10.2f);
    NumberIfNonZero(84, t[Amount::kAdvanceTax], 10.2f);
    // The write-offs go on a second line under the payments. The balance is printed after this
    // step and so lands on whichever line is last.
    if (writeOff) {
      EndLine();
      Text(40, "WRITE OFF:");
      Number(50, t[Amount::kTotalWriteOff], 11.2f);
    }
    if (withBalance) Number(94, t.balance(), 11.2f);
  } else {
    // Taxes and write-offs share one extra line at 80 columns, opened as soon as one of the four
    // amounts is not zero. As in the wide form, the balance follows on the last line.
    if (writeOff || nonZero(t[Amount::kFeeTax]) || nonZero(t[Amount::kExpenseTax]) ||
        nonZero(t[Amount::kAdvanceTax])) {
      EndLine();
      Text(5, "TAX:");
      NumberIfNonZero(9, t[Amount::kFeeTax], 11.2f);
      NumberIfNonZero(21, t[Amount::kExpenseTax], 10.2f);
      NumberIfNonZero(31, t[Amount::kAdvanceTax], 10.2f);
      if (writeOff) {
        Text(42, "WRT OFF:");
        Number(50, t[Amount::kTotalWriteOff], 11.2f);
      }
    }
    if (withBalance) Number(63, t.balance(), 11.2f);
  }
  EndLine();
  if (nonZero(t[Amount::kProgress])) {
    Text(1, "PROGRESS: ");
    Number(11, t[Amount::kProgress], 12.2f);
    EndLine();
  }
}

void LedgerPrinter::SummaryTotals(const LevelTotals& t) {
  NumberIfNonZero(9, t[Amount::kBilledHours], 9.2f);
  NumberIfNonZero(18, t[Amount::kFees], 11.2f);
  NumberIfNonZero(29, t[Amount::kFeeTax], 9.2f);
  NumberIfNonZero(38, t[Amount::kExpenses], 10.2f);
  NumberIfNonZero(48, t[Amount::kExpenseTax], 8.2f);
  NumberIfNonZero(56, t[Amount::kAdvances], 10.2f);
  NumberIfNonZero(66, t[Amount::kAdvanceTax], 8.2f);
  if (wide_) {
    NumberIfNonZero(74, t[Amount::kFinanceCharge], 11.2f);
    NumberIfNonZero(85, t[Amount::kNonBillableHours], 9.2f);
    NumberIfNonZero(94, t[Amount::kNonBillableFees], 11.2f);
    NumberIfNonZero(105, t[Amount::kNonBillableExpenses], 10.2f);
    NumberIfNonZero(115, t[Amount::kNonBillableAdvances], 10.2f);
  }
  EndLine();
  const double writeUps[3] = {t[Amount::kFeeWriteUp], t[Amount::kExpenseWriteUp],
                              t[Amount::kAdvanceWriteUp]};
  const double writeDowns[3] = {t[Amount::kFeeWriteDown], t[Amount::kExpenseWriteDown],
                                t[Amount::kAdvanceWriteDown]};
  SummaryDetailLines(t[Amount::kNonBillableHours], t[Amount::kNonBillableFees],
                     t[Amount::kNonBillableExpenses], t[Amount::kNonBillableAdvances], writeUps,
                     writeDowns, t[Amount::kFinanceCharge], "");
  // The three figures share one line, which is ended only if at least one was printed; without
  // this test a level with none of them would leave a stray blank line.
  bool any = false;
  if (nonZero(t[Amount::kProgress])) {
    Text(1, "PROGRESS:");
    Number(12, t[Amount::kProgress], 11.2f);
    any = true;
  }
  if (nonZero(t[Amount::kPayments])) {
    Text(24, "TOTAL PAYMENTS:");
    Number(39, t[Amount::kPayments], 11.2f);
    any = true;
  }
  if (nonZero(t[Amount::kTotalWriteOff])) {
    Text(51, "WRITE OFFS:");
    Number(62, t[Amount::kTotalWriteOff], 11.2f);
    any = true;
  }
  if (any) EndLine();
}

}  // namespace mx::clientreports
