/*
 * Finds a statement in the client's ledger chain, holds its billed, due and write-off amounts in
 * cents, and draws them. Load copies the figures out of the record, after which Validate judges a
 * typed amount and Apply stores it; Apply makes no check itself, so Validate must come first. The
 * display functions read only the loaded object, never the ledger, and work out the new due as due
 * minus write-off. Arrays, screen rows and the entry table share one category index.
 */
#include "writeoff/statement_amounts.h"

#include <cmath>
#include <cstdio>

#include "framework/dates.h"
#include "writeoff/entry_screens.h"

namespace mx::writeoff {

using data::DueCategory;
using data::LedgerRecord;

namespace {

// The one test of what counts as a statement, used both by the search by number and by browsing,
// so the two pass over the same records.
bool isStatement(const LedgerRecord& record) { return !record.isEntry() && !record.isDeleted(); }

bool isProgressCategory(size_t category) {
  return category == indexOf(DueCategory::kFees) || category == indexOf(DueCategory::kFeeTax);
}

// Columns of the amounts screen's rows, from the input column 45.
constexpr int kBilledColumn = 19;
constexpr int kProgressColumn = 30;
constexpr int kDueColumn = 32;
constexpr int kNewDueColumn = 58;

// Integer division drops the column: 1245 / 100 * 100 is 1200, and adding kDueColumn gives 1232,
// the due amount on row 12.
int rowOf(size_t category) { return kAmountsScreen.fields[category].inputPosition / 100 * 100; }

}  // namespace

std::optional<FoundStatement> FindStatement(const data::RecordFile& ledger, int64_t head,
                                            int64_t number) {
  for (int64_t n : data::ledgerChain(ledger, head)) {
    LedgerRecord record = ledger.read<LedgerRecord>(n);
    if (isStatement(record) && record.statementNumber() == number) return FoundStatement{n, record};
  }
  return std::nullopt;
}

// The record at `from` is read only for its pointer and is not itself returned, even when it is a
// statement; otherwise browsing would stay in place. A `from` below 1 finds nothing.
std::optional<FoundStatement> BrowseStatement(const data::RecordFile& ledger, int64_t from,
                                              bool forward) {
  data::ChainGuard guard(ledger, forward ? "NextEntry" : "PreviousEntry");
  int64_t holder = 0;
  for (int64_t n = from; n >= 1;) {
    guard.visit(n, holder);
    LedgerRecord record = ledger.read<LedgerRecord>(n);
    if (n != from && isStatement(record)) return FoundStatement{n, record};
    // Keeps the record whose pointer led to the next one, for the guard; it is 0 at the start of
    // the walk.
    holder = n;
    n = forward ? record.nextEntry() : record.previousEntry();
  }
  return std::nullopt;
}

void StatementAmounts::Load(const FoundStatement& found) {
  const LedgerRecord& s = found.statement;
  record_ = found.record;
  number_ = static_cast<int>(s.statementNumber());
  progress_ = s.progressFlag() == 'P';
  date_ = s.date();
  for (DueCategory category : data::kDueCategories) {
    size_t i = indexOf(category);
    billed_[i] = s.billed(category);
    due_[i] = s.due(category);
    bool progressAmount = progress_ && isProgressCategory(i);
    // editable() reads due_, so the due amount must be stored first. A due of 12550 starts as a
    // write-off of 12550, one of 0.6 starts at 0. Amounts typed earlier are overwritten.
    amounts_[i] = editable(i) && !progressAmount ? due_[i] : 0;
  }
}

bool StatementAmounts::anyEditable() const {
  for (size_t i = 0; i < kCategoryCount; ++i)
    if (editable(i)) return true;
  return false;
}

std::string StatementAmounts::Validate(size_t category, double amount) const {
  // On a progress statement the progress message is the one shown, even when the amount is also
  // above the due amount.
  if (progress_ && amount != 0) {
    if (category == indexOf(DueCategory::kFees)) return "PROGRESS FEES CANNOT BE WRITTEN OFF.";
    if (category == indexOf(DueCategory::kFeeTax)) return "PROGRESS FEE TAX CANNOT BE WRITTEN OFF.";
  }
  // Equality is accepted: with 5000 due, 5000 passes and 5001 is refused.
  if (amount > due_[category]) return "THE WRITE OFF CANNOT EXCEED THE DUE AMOUNT.";
  return "";
}

void StatementAmounts::Apply(size_t category, double amount) {
  // Relies on the three taxes being the last categories, from the fee tax on. Single precision is
  // exact for whole cents up to 16777216; 16777217 would be stored as 16777216.
  bool tax = category >= indexOf(DueCategory::kFeeTax);
  amounts_[category] = tax ? static_cast<double>(static_cast<float>(amount)) : amount;
}

std::string centsValue(double cents) {
  char text[64];
  // The floor drops part cents before printing, since "%.0f" alone would round: 1234.7 gives
  // "1234", not "1235".
  std::snprintf(text, sizeof text, "%.0f", std::floor(cents));
  return text;
}

std::string statementNumberText(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", number);
  return text;
}

void ShowStatementRows(Screen& screen, FieldEditor& editor, const StatementAmounts& statement) {
  screen.PrintValueAt(916, slashedDate(statement.date()));
  for (size_t i = 0; i < kCategoryCount; ++i) {
    int row = rowOf(i);
    screen.PrintValueAt(row + kBilledColumn, amountText(statement.billed()[i]));
    screen.PrintValueAt(row + kProgressColumn,
                        statement.progress() && isProgressCategory(i) ? "P" : " ");
    screen.PrintValueAt(row + kDueColumn, amountText(statement.due()[i]));
    editor.ShowField(entryFieldSpec(kAmountsScreen.fields[i], centsValue(statement.amounts()[i])));
    screen.PrintValueAt(row + kNewDueColumn,
                        amountText(statement.due()[i] - statement.amounts()[i]));
  }
  for (int column : {19, 32, 45, 58}) screen.PrintAt(1800 + column, std::string(11, '-'));
  screen.PrintAt(1908, "TOTALS:");
  screen.PrintValueAt(1919, amountText(sumOf(statement.billed())));
  screen.PrintValueAt(1932, amountText(sumOf(statement.due())));
  // kCategoryCount is no category, so this call skips the row part and prints just the write-off
  // and new due totals.
  ShowAmountChange(screen, statement, kCategoryCount);
}

void ShowAmountChange(Screen& screen, const StatementAmounts& statement, size_t category) {
  if (category < kCategoryCount) {
    screen.PrintValueAt(rowOf(category) + kNewDueColumn,
                        amountText(statement.due()[category] - statement.amounts()[category]));
  }
  screen.PrintValueAt(1945, amountText(statement.totalWriteOff()));
  // Both totals are summed afresh from the arrays rather than adjusted, so they cannot drift from
  // the rows after repeated edits.
  screen.PrintValueAt(1958, amountText(sumOf(statement.due()) - statement.totalWriteOff()));
}

}  // namespace mx::writeoff
