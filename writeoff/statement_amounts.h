// The statement being written off on the amounts screen: finding it in the client's ledger chain
// (by its number, or by browsing from a remembered record), its billed and due amounts, the
// write-off amounts and their checks, and the rows that show them. A deleted statement is passed
// over like an entry: the summary does not count it, so nothing of it can be written off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "datafiles/ledger.h"
#include "datafiles/record_file.h"
#include "framework/field_editor.h"
#include "framework/screen.h"
#include "writeoff/client_summary.h"

namespace mx::writeoff {

struct FoundStatement {
  int64_t record = 0;
  data::LedgerRecord statement;
};

// The first statement of the chain from `head` whose number has the value `number`.
std::optional<FoundStatement> FindStatement(const data::RecordFile& ledger, int64_t head,
                                            int64_t number);
// The statement after (`forward`) or before the record `from`, along NextEntry or PreviousEntry,
// passing over entries; none when a pointer below 1 ends the walk.
std::optional<FoundStatement> BrowseStatement(const data::RecordFile& ledger, int64_t from,
                                              bool forward);

class StatementAmounts {
 public:
  // Each write-off starts at its due amount when that is at least 1 cent (the category can be
  // edited), else at 0; the fees and fee tax of a progress statement start at 0.
  void Load(const FoundStatement& found);

  bool loaded() const { return record_ != 0; }
  int64_t record() const { return record_; }
  int number() const { return number_; }
  bool progress() const { return progress_; }
  const std::string& date() const { return date_; }  // MMDDYY
  const CategoryAmounts& billed() const { return billed_; }
  const CategoryAmounts& due() const { return due_; }
  const CategoryAmounts& amounts() const { return amounts_; }

  // A category is edited when its due amount is at least 1 cent.
  bool editable(size_t category) const { return due_[category] >= 1; }
  bool anyEditable() const;
  // The message that rejects `amount` for the category, or "" when it is accepted.
  std::string Validate(size_t category, double amount) const;
  // An accepted amount replaces the category's write-off (the taxes held in single precision,
  // as the ledger holds their dues).
  void Apply(size_t category, double amount);
  double totalWriteOff() const { return sumOf(amounts_); }

 private:
  int64_t record_ = 0;
  int number_ = 0;
  bool progress_ = false;
  std::string date_;
  CategoryAmounts billed_{}, due_{}, amounts_{};
};

// The scaled text of an amount in cents, as an "AD" field takes its value.
std::string centsValue(double cents);
// A statement number as four digits ("0001").
std::string statementNumberText(int number);

// The statement date at 916 and, on each category's row, the billed and due amounts (with "P"
// on the fees and fee tax of a progress statement), the write-off in its field and the new due;
// then the totals on rows 18 and 19.
void ShowStatementRows(Screen& screen, FieldEditor& editor, const StatementAmounts& statement);
// After a change of one category: its new due and the two running totals.
void ShowAmountChange(Screen& screen, const StatementAmounts& statement, size_t category);

}  // namespace mx::writeoff
