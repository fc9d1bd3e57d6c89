/*
 * Adds up a client's amounts from its data-file chains, decides whether they can be written off,
 * and draws the result. ComputeClientSummary looks through the cost and fee chains for work in
 * process, then walks the ledger chain, passing statements to addStatement and payments to
 * addPayment. Once the totals are complete, decideStatus turns them into a status and message
 * lines. Amounts stay in cents, held as doubles, until amountText formats them. The drawing
 * functions only read a summary, so it has to be computed first.
 */
#include "writeoff/client_summary.h"

#include <cmath>
#include <cstdio>

#include "datafiles/record_file.h"
#include "datafiles/transactions.h"
#include "framework/failure.h"
#include "framework/text.h"

namespace mx::writeoff {

using data::DueCategory;

namespace {

// Read with the same index as the amounts, so the order must follow DueCategory.
constexpr const char* kCategoryLabels[kCategoryCount] = {
    "FEES", "EXPENSES", "ADVANCES", "FIN CHG", "FEE TAX", "EXP TAX", "ADV TAX"};

// Whether any entry of a fee or cost chain is still in process (HoldStatus not "D"); the walk
// ends at the first one.
template <class Entry>
bool anyInProcess(const data::RecordFile& file, int64_t head) {
  data::ChainGuard guard(file, "NextClientEntry");
  // The record whose link led to n, or 0 for the chain head; the guard is given both ends of each
  // step.
  int64_t from = 0;
  for (int64_t n = head; n != 0;) {
    guard.visit(n, from);
    Entry entry = file.read<Entry>(n);
    if (entry.holdStatus() != 'D') return true;
    from = n;
    n = entry.nextClientEntry();
  }
  return false;
}

// Negative dues are not netted against positive ones in writable: dues of 5000 and -2000 in two
// categories add 3000 to the total due but 5000 to the total writable, and set negativeDue.
void addStatement(ClientSummary& s, const data::LedgerRecord& statement) {
  bool progress = statement.progressFlag() == 'P';
  if (progress) s.progressFees += statement.feesBilled();
  for (DueCategory category : data::kDueCategories) {
    size_t i = indexOf(category);
    double due = statement.due(category);
    s.billed[i] += statement.billed(category);
    s.due[i] += due;
    // ZeroWritableDues in the commit applies this same test. If the two differ, the dues go down
    // by another amount than the write-off entries record.
    if (due > 0 && !(progress && excludedOnProgressStatement(category))) s.writable[i] += due;
    if (due < 0) s.negativeDue = true;
  }
}

void addPayment(ClientSummary& s, const data::LedgerRecord& payment) {
  double unapplied = payment.unappliedAmount();
  switch (payment.entryKind()) {
    case 'R':
      s.unappliedRegular += unapplied;
      break;
    case 'F':
      s.unappliedFees += unapplied;
      break;
    default:  // 'C'
      if (payment.costPaymentKind() == 'E') {
        s.unappliedExpenses += unapplied;
      } else {
        s.unappliedAdvances += unapplied;
      }
      break;
  }
}

// Later steps overwrite the status, so their order is the precedence: a client with unapplied
// payments and nothing writable ends as kNothingToWriteOff, yet keeps both messages.
void decideStatus(ClientSummary& s, const std::string& noun) {
  if (s.workInProcess) {
    s.messages[0] = "THIS " + noun + " HAS UNBILLED WIP.  THE WIP MUST BE BILLED OR DELETED.";
    s.status = WriteOffStatus::kBlocked;
  }
  if (s.unappliedRegular > 0 || s.unappliedFees > 0 || s.unappliedExpenses > 0 ||
      s.unappliedAdvances > 0) {
    s.messages[1] = "ALL PAYMENTS MUST BE APPLIED OR DELETED BEFORE WRITING OFF THE " + noun + ".";
    s.status = WriteOffStatus::kBlocked;
  }
  // Taken before the next step, which may replace kBlocked and so lose the fact that work or
  // payments stand in the way.
  s.blockedByWorkOrPayments = s.status == WriteOffStatus::kBlocked;
  if (s.progressFees != 0) {
    s.messages[2] = "THIS " + noun + " HAS UNRECONCILED PROGRESS FEES.";
    s.status = WriteOffStatus::kNothingToWriteOff;
  } else if (s.totalWritable() == 0) {
    s.messages[2] = "THE " + noun + " HAS NO BALANCE TO WRITE OFF.";
    s.status = WriteOffStatus::kNothingToWriteOff;
  } else if (s.negativeDue && s.status == WriteOffStatus::kClear) {
    // Reached only from kClear: a warning set over kBlocked would make blocked() false and let the
    // entire-balance commit proceed.
    s.messages[2] = "The Negative Due Amounts WILL NOT be Written Off.";
    s.status = WriteOffStatus::kWarning;
  }
}

}  // namespace

double sumOf(const CategoryAmounts& amounts) {
  double total = 0;
  for (double a : amounts) total += a;
  return total;
}

bool excludedOnProgressStatement(DueCategory category) {
  return category == DueCategory::kFees || category == DueCategory::kFeeTax;
}

bool ClientSummary::anyMessage() const {
  for (const std::string& m : messages) {
    if (!m.empty()) return true;
  }
  return false;
}

void CheckChainHead(const data::RecordFile& file, int64_t head, int64_t clientRecord,
                    const char* field) {
  if (head == 0) return;
  file.checkPointer(head, "qvclient.dta record " + std::to_string(clientRecord) + " " + field);
}

// CommitEntireBalance calls this again and compares writable with the offered amounts by exact
// equality, so the result must depend on nothing but the files.
ClientSummary ComputeClientSummary(WorkingFiles& files, int64_t clientRecord,
                                   const data::ClientRecord& client, const std::string& noun) {
  ClientSummary s;
  CheckChainHead(files.cost(), client.costHead(), clientRecord, "CostHead");
  CheckChainHead(files.fee(), client.feeHead(), clientRecord, "FeeHead");
  CheckChainHead(files.ledger(), client.ledgerHead(), clientRecord, "LedgerHead");
  s.workInProcess = anyInProcess<data::CostEntry>(files.cost(), client.costHead()) ||
                    anyInProcess<data::FeeEntry>(files.fee(), client.feeHead());
  data::RecordFile& ledger = files.ledger();
  data::ChainGuard guard(ledger, "NextEntry");
  int64_t from = 0;
  for (int64_t n = client.ledgerHead(); n != 0;) {
    guard.visit(n, from);
    data::LedgerRecord record = ledger.read<data::LedgerRecord>(n);
    // A damaged pointer into another client's chain must not count (nor, in a commit, write
    // off) that client's amounts.
    if (record.clientNumber() != client.clientNumber()) {
      throw corruptData(ledger.path(), "record " + std::to_string(n) +
                                           ", reached through the ledger chain of client record " +
                                           std::to_string(clientRecord) +
                                           ", is a record of another client");
    }
    // Advance before the skip below, or the loop would stay on a skipped record.
    from = n;
    n = record.nextEntry();
    // An entry of kind 'W' would otherwise fall into the default branch of addPayment and count as
    // a cost payment.
    if (record.isDeleted() || record.entryKind() == 'W') continue;
    if (record.isEntry()) {
      addPayment(s, record);
    } else {
      addStatement(s, record);
    }
  }
  decideStatus(s, noun);
  return s;
}

// The sign is set apart before dollars and cents are split, so that -45 keeps it although its
// dollar part is 0: "-0.45", padded to 11.
std::string amountText(double cents) {
  double rounded = std::floor(cents + 0.5);
  bool negative = rounded < 0;
  double magnitude = std::fabs(rounded);
  char text[64];
  std::snprintf(text, sizeof text, "%s%.0f.%02.0f", negative ? "-" : "",
                std::floor(magnitude / 100), std::fmod(magnitude, 100));
  std::string s = text;
  // 99999999.99 just fills the 11 characters; 100000000.00 needs 12 and is returned whole behind
  // the mark, 13 wide.
  if (s.size() > 11) return "%" + s;  // the picture's overflow mark
  return std::string(11 - s.size(), ' ') + s;
}

// Positions are row times 100 plus column: 919 is row 9, column 19, and category i goes on row 11
// + i.
void ShowClientSummary(Screen& screen, const ClientSummary& s) {
  screen.PrintAt(919, "--------------------- T O T A L ---------------------");
  screen.PrintAt(1019, "BILLED");
  screen.PrintAt(1034, "DUE");
  screen.PrintAt(1040, "WRITE OFF");
  screen.PrintAt(1055, "UNAPPLIED PAYMENTS");
  // Same order as the labels below; these four share the first four category rows only to save
  // space.
  const double unapplied[4] = {s.unappliedFees, s.unappliedExpenses, s.unappliedAdvances,
                               s.unappliedRegular};
  const char* unappliedLabels[4] = {"FEE PAYMENTS", "EXPENSE PAYMENTS", "ADVANCE PAYMENTS",
                                    "REGULAR PAYMENTS"};
  for (size_t i = 0; i < kCategoryCount; ++i) {
    int row = 100 * static_cast<int>(11 + i);
    screen.PrintAt(row + 3, kCategoryLabels[i]);
    screen.PrintAt(row + 14, amountText(s.billed[i]));
    // Column 25 is the gap between the billed amount (columns 14 to 24) and the due amount from
    // 26.
    if (i == 0 && s.progressFees != 0) screen.PrintAt(row + 25, "P");
    screen.PrintAt(row + 26, amountText(s.due[i]));
    screen.PrintAt(row + 38, amountText(s.writable[i]));
    if (i < 4) {
      screen.PrintAt(row + 50, amountText(unapplied[i]));
      screen.PrintAt(row + 62, unappliedLabels[i]);
    }
  }
  screen.PrintAt(1814, "----------- ----------- -----------");
  screen.PrintAt(1903, "TOTALS");
  screen.PrintAt(1914, amountText(sumOf(s.billed)));
  screen.PrintAt(1926, amountText(sumOf(s.due)));
  screen.PrintAt(1938, amountText(s.totalWritable()));
  ShowSummaryMessages(screen, s, false);
}

void ShowSummaryMessages(Screen& screen, const ClientSummary& s, bool emphasised) {
  for (size_t i = 0; i < s.messages.size(); ++i) {
    int position = 100 * static_cast<int>(20 + i);
    const std::string& message = s.messages[i];
    if (!emphasised) {
      // Empty messages are printed too, as blanks that overwrite an earlier message on the row.
      screen.PrintAt(position, fixedWidth(message, 78));
      continue;
    }
    if (i == 2 && s.status == WriteOffStatus::kWarning) {
      screen.MoveTo(position);
      screen.UseValueColourBlink();
      screen.Print("WARNING: ");
      screen.UsePromptColour();
      // The prefix takes 9 of the 78 columns, leaving 69 for the text.
      screen.Print(fixedWidth(message, 78 - 9));
      continue;
    }
    screen.PrintValueAt(position, fixedWidth(message, 78));
  }
}

}  // namespace mx::writeoff
