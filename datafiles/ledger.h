// Ledger, receipt allocation and bill-to files: each client's billed statements and its payment
// and write-off entries (qvledger.dta, chained per client), its receipt allocation records
// (qvpymt.dta), and its bill-to record (qvbillto.dta); plus the walks over all of a client's
// chained records that deleting or renumbering a client needs.
//
// The layouts are the field tables of the record classes below; bytes outside them are kept as
// read. LedgerRecord: qvledger.dta, 234 bytes; record 1 holds the count N, records 2..N+1 the
// data; EntryKind "R", "F", "C" or "W" makes a record a payment or write-off entry, anything else
// a statement. Write-off entries carry "MMDDYY" (the letters) at 19 and 0 at 25.
// AllocationRecord: qvpymt.dta, 123 bytes; a pointer p designates record p + 1. BillToRecord:
// qvbillto.dta, 183 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/client.h"
#include "datafiles/record_file.h"

namespace mx::data {

// The seven open-balance categories, in their fixed order.
enum class DueCategory {
  kFees,
  kExpenses,
  kAdvances,
  kFinanceCharge,
  kFeeTax,
  kExpenseTax,
  kAdvanceTax
};
inline constexpr DueCategory kDueCategories[] = {
    DueCategory::kFees,          DueCategory::kExpenses, DueCategory::kAdvances,
    DueCategory::kFinanceCharge, DueCategory::kFeeTax,   DueCategory::kExpenseTax,
    DueCategory::kAdvanceTax};
// "F ", "E ", "A ", "FC", "FT", "ET", "AT".
std::string_view writeOffCategoryCode(DueCategory category);

class LedgerRecord : public FixedRecord<234> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kHeaderFields[] = {{"LedgerCount", 0, 8, Encoding::kCount}};
  static constexpr Field kCommonFields[] = {
      {"ClientNumber", 0, 8, Encoding::kDouble},
      {"EntryStatus", 8, 1, Encoding::kCharacter},  // "D" deleted, "H" statement on hold, "P" new
      {"Date", 9, 6, Encoding::kText},
      {"StatementNumber", 15, 4, Encoding::kDigits},
      {"ProgressFlag", 209, 1, Encoding::kCharacter},  // statements
      {"NextEntry", 210, 8, Encoding::kDouble},
      {"PreviousEntry", 218, 8, Encoding::kDouble},
  };
  static constexpr Field kStatementFields[] = {
      {"BillableHours", 33, 8, Encoding::kDouble},
      {"NonBillableHours", 41, 8, Encoding::kDouble},
      {"FeesBilled", 49, 8, Encoding::kDouble},
      {"FeesDue", 57, 8, Encoding::kDouble},
      {"NonBillableFees", 65, 8, Encoding::kDouble},
      {"FeeWriteUp", 73, 8, Encoding::kDouble},
      {"FeeWriteDown", 81, 8, Encoding::kDouble},
      {"ExpensesBilled", 89, 8, Encoding::kDouble},
      {"ExpensesDue", 97, 8, Encoding::kDouble},
      {"NonBillableExpenses", 105, 8, Encoding::kDouble},
      {"ExpenseWriteUp", 113, 8, Encoding::kDouble},
      {"ExpenseWriteDown", 121, 8, Encoding::kDouble},
      {"AdvancesBilled", 129, 8, Encoding::kDouble},
      {"AdvancesDue", 137, 8, Encoding::kDouble},
      {"NonBillableAdvances", 145, 8, Encoding::kDouble},
      {"AdvanceWriteUp", 153, 8, Encoding::kDouble},
      {"AdvanceWriteDown", 161, 8, Encoding::kDouble},
      {"FeeTaxBilled", 169, 4, Encoding::kSingle},
      {"FeeTaxDue", 173, 4, Encoding::kSingle},
      {"ExpenseTaxBilled", 177, 4, Encoding::kSingle},
      {"ExpenseTaxDue", 181, 4, Encoding::kSingle},
      {"AdvanceTaxBilled", 185, 4, Encoding::kSingle},
      {"AdvanceTaxDue", 189, 4, Encoding::kSingle},
      {"FinanceChargeBilled", 193, 8, Encoding::kDouble},
      {"FinanceChargeDue", 201, 8, Encoding::kDouble},
  };
  // Payment and write-off entries. KindDetail: the cost payment kind ("E", else advances) in its
  // first character, or the two characters of WriteOffCategory.
  static constexpr Field kEntryFields[] = {
      {"EntryKind", 33, 1, Encoding::kCharacter},     {"KindDetail", 34, 2, Encoding::kText},
      {"ApplyToStatement", 41, 4, Encoding::kDigits}, {"Amount", 89, 8, Encoding::kDouble},
      {"Unapplied", 97, 8, Encoding::kDouble},
  };
  static consteval Field common(std::string_view name) { return fieldIn(kCommonFields, name); }
  static consteval Field statement(std::string_view name) {
    return fieldIn(kStatementFields, name);
  }
  static consteval Field entry(std::string_view name) { return fieldIn(kEntryFields, name); }

  // Header (record 1).
  int64_t ledgerCount() const { return count(fieldIn(kHeaderFields, "LedgerCount")); }
  void setLedgerCount(int64_t n) { setCount(fieldIn(kHeaderFields, "LedgerCount"), n); }
  static LedgerRecord blankHeader();  // count 0, blanks after it

  // Common fields.
  double clientNumber() const { return mbfDouble(common("ClientNumber")); }
  void setClientNumber(double v) { setMbfDouble(common("ClientNumber"), v); }
  char entryStatus() const { return character(common("EntryStatus")); }
  void setEntryStatus(char c) { setCharacter(common("EntryStatus"), c); }
  bool isDeleted() const { return entryStatus() == 'D'; }
  std::string date() const { return textAt(common("Date")); }
  void setDate(std::string_view mmddyy) { setText(common("Date"), mmddyy); }
  std::string statementNumberText() const { return textAt(common("StatementNumber")); }
  int64_t statementNumber() const { return digits(common("StatementNumber")); }
  void setStatementNumber(int64_t v) { setDigits(common("StatementNumber"), v); }
  char progressFlag() const { return character(common("ProgressFlag")); }
  void setProgressFlag(char c) { setCharacter(common("ProgressFlag"), c); }
  int64_t nextEntry() const { return pointer(common("NextEntry")); }
  void setNextEntry(int64_t r) { setPointer(common("NextEntry"), r); }
  int64_t previousEntry() const { return pointer(common("PreviousEntry")); }
  void setPreviousEntry(int64_t r) { setPointer(common("PreviousEntry"), r); }

  char entryKind() const { return character(entry("EntryKind")); }
  // A payment or write-off entry (EntryKind R, F, C, W); anything else is a statement.
  bool isEntry() const;
  // Fails as damaged data when an hours or money figure of record `n` (a statement's, or a
  // payment's or write-off's) is out of range (checkFigures in coding.h); record 1, the header,
  // holds none. RecordFile::read checks every ledger record with it.
  static void checkFigures(const uint8_t* record, const std::string& path, int64_t n);

  // StatementRecord fields.
  double billableHours() const { return mbfDouble(statement("BillableHours")); }
  double nonBillableHours() const { return mbfDouble(statement("NonBillableHours")); }
  double feesBilled() const { return mbfDouble(statement("FeesBilled")); }
  double nonBillableFees() const { return mbfDouble(statement("NonBillableFees")); }
  double feeWriteUp() const { return mbfDouble(statement("FeeWriteUp")); }
  double feeWriteDown() const { return mbfDouble(statement("FeeWriteDown")); }
  double expensesBilled() const { return mbfDouble(statement("ExpensesBilled")); }
  double nonBillableExpenses() const { return mbfDouble(statement("NonBillableExpenses")); }
  double expenseWriteUp() const { return mbfDouble(statement("ExpenseWriteUp")); }
  double expenseWriteDown() const { return mbfDouble(statement("ExpenseWriteDown")); }
  double advancesBilled() const { return mbfDouble(statement("AdvancesBilled")); }
  double nonBillableAdvances() const { return mbfDouble(statement("NonBillableAdvances")); }
  double advanceWriteUp() const { return mbfDouble(statement("AdvanceWriteUp")); }
  double advanceWriteDown() const { return mbfDouble(statement("AdvanceWriteDown")); }
  double financeChargeBilled() const { return mbfDouble(statement("FinanceChargeBilled")); }
  double billed(DueCategory category) const;
  // The open balance of one category (a single for the three taxes, else a double).
  double due(DueCategory category) const;
  void setDue(DueCategory category, double cents);
  // Generic statement amount at an offset of the table above (for the demo generator).
  void setStatementAmount(size_t offset, double cents) { setMbfDouble(offset, cents); }
  void setStatementTax(size_t offset, double cents) { setMbfSingle(offset, cents); }
  void setEntryKindByte(uint8_t b) { setBytesAt(entry("EntryKind").offset, &b, 1); }

  // LedgerEntry fields.
  void setEntryKind(char c) { setCharacter(entry("EntryKind"), c); }
  // "E" expenses, else advances.
  char costPaymentKind() const { return character(entry("KindDetail")); }
  void setCostPaymentKind(char c) { setCharacter(entry("KindDetail"), c); }
  std::string writeOffCategory() const { return textAt(entry("KindDetail")); }
  void setWriteOffCategory(std::string_view code) { setText(entry("KindDetail"), code); }
  std::string applyToStatementText() const { return textAt(entry("ApplyToStatement")); }
  int64_t applyToStatement() const { return digits(entry("ApplyToStatement")); }
  void setApplyToStatement(int64_t v) { setDigits(entry("ApplyToStatement"), v); }
  double entryAmount() const { return mbfDouble(entry("Amount")); }
  void setEntryAmount(double v) { setMbfDouble(entry("Amount"), v); }
  double unappliedAmount() const { return mbfDouble(entry("Unapplied")); }
  void setUnappliedAmount(double v) { setMbfDouble(entry("Unapplied"), v); }
};

// A write-off entry built from the blank ledger record: client number, "P", the date, "0000",
// "MMDDYY", zero bytes through offset 208 except kind "W", the category, ApplyToStatement and the
// amount; a blank at 209; zero pointers.
LedgerRecord makeWriteOffEntry(double clientNumber, std::string_view date, DueCategory category,
                               int64_t applyToStatement, double amount);

// Record 1; a file without one reads as count 0.
LedgerRecord readLedgerHeader(const RecordFile& ledger);
void writeLedgerHeader(RecordFile& ledger, LedgerRecord& header);

// Record numbers of the client's ledger records from `head` along NextEntry, or from `start`
// along PreviousEntry.
std::vector<int64_t> ledgerChain(const RecordFile& ledger, int64_t head);
std::vector<int64_t> ledgerChainBackward(const RecordFile& ledger, int64_t start);

// Appends `record` for the client: the header count N grows by one and the record goes to N + 1,
// linked after the client's LedgerTail (whose NextEntry is written at once); LedgerTail becomes
// it and LedgerHead too when it was 0. The caller writes the client record and the header.
// Returns the new record number. A LedgerTail that is not the end of the client's own chain
// (its NextEntry goes on, it is another client's record, or it is 0 while LedgerHead is not)
// fails as damaged data before anything is written.
int64_t appendLedgerRecord(RecordFile& ledger, LedgerRecord& header, ClientRecord& client,
                           LedgerRecord& record);

class AllocationRecord : public FixedRecord<123> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"ClientNumber", 0, 8, Encoding::kDouble},
      // timekeeper digits, a category code, "D  " deleted
      {"AllocationCode", 8, 3, Encoding::kText},
      {"AmountA", 67, 8, Encoding::kDouble},
      {"AmountB", 75, 8, Encoding::kDouble},
      {"NextPointer", 91, 8, Encoding::kDouble},  // p: record p + 1; 0 ends
      {"WrittenOff1", 99, 8, Encoding::kDouble},
      {"WrittenOff2", 107, 8, Encoding::kDouble},
      {"WrittenOff3", 115, 8, Encoding::kDouble},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static AllocationRecord blank();  // blank code, every amount 0
  // Fails as damaged data when an amount of record `n` is out of range (checkFigures in
  // coding.h); RecordFile::read checks every allocation record with it.
  static void checkFigures(const uint8_t* record, const std::string& path, int64_t n);

  double clientNumber() const { return mbfDouble(field("ClientNumber")); }
  void setClientNumber(double v) { setMbfDouble(field("ClientNumber"), v); }
  std::string allocationCode() const { return textAt(field("AllocationCode")); }
  void setAllocationCode(std::string_view code) { setText(field("AllocationCode"), code); }
  // A code of digits is a timekeeper's share; nullopt for the category codes and deleted records.
  std::optional<int64_t> timekeeperNumber() const;
  // The first two characters of a category code ("PR", "CE", ...).
  std::string categoryCode() const { return textAt(field("AllocationCode").offset, 2); }
  bool isDeleted() const { return allocationCode() == "D  "; }
  void markDeleted() { setAllocationCode("D"); }
  double amountA() const { return mbfDouble(field("AmountA")); }
  void setAmountA(double v) { setMbfDouble(field("AmountA"), v); }
  double amountB() const { return mbfDouble(field("AmountB")); }
  void setAmountB(double v) { setMbfDouble(field("AmountB"), v); }
  int64_t nextPointer() const {
    return pointer(field("NextPointer"));
  }  // stored p: next record is p + 1
  void setNextPointer(int64_t p) { setPointer(field("NextPointer"), p); }
  double writtenOff1() const { return mbfDouble(field("WrittenOff1")); }
  double writtenOff2() const { return mbfDouble(field("WrittenOff2")); }
  double writtenOff3() const { return mbfDouble(field("WrittenOff3")); }
  void setWrittenOff(double w1, double w2, double w3) {
    setMbfDouble(field("WrittenOff1"), w1);
    setMbfDouble(field("WrittenOff2"), w2);
    setMbfDouble(field("WrittenOff3"), w3);
  }
  // A - B - written-off amount 3, rounded to whole cents.
  double openAmount() const;
  // Adds a write-off share to all three written-off amounts.
  void addWriteOff(double cents);
};

// Record numbers of the client's allocation records: the head value p designates record p + 1,
// and so does every next pointer; 0 ends.
std::vector<int64_t> allocationChain(const RecordFile& allocation, int64_t head);

class BillToRecord : public FixedRecord<183> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"ClientNumber", 0, 8, Encoding::kDouble},
      {"DeleteMark", 8, 6, Encoding::kText},  // "DELETE" once deleted
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static BillToRecord blank();
  double clientNumber() const { return mbfDouble(field("ClientNumber")); }
  void setClientNumber(double v) { setMbfDouble(field("ClientNumber"), v); }
  bool isDeleted() const { return textAt(field("DeleteMark")) == "DELETE"; }
  void markDeleted() { setText(field("DeleteMark"), "DELETE"); }
};

// The files that hold a client's chained records; a null file is skipped.
struct ClientChainFiles {
  RecordFile* fee = nullptr;
  RecordFile* cost = nullptr;
  RecordFile* ledger = nullptr;
  RecordFile* allocation = nullptr;
  RecordFile* billTo = nullptr;
};

// Marks every record of the client deleted: fee and cost entries HoldStatus "D", ledger records
// EntryStatus "D", allocation records "D  ", the bill-to record "DELETE" (when BillToRecord > 0).
// Only those bytes are written. A ledger, allocation or bill-to record of another client reached
// through the chains (a damaged pointer) fails as damaged data.
void markClientRecordsDeleted(const ClientChainFiles& files, const ClientRecord& client);

// Writes `number` into the client-number field (the first 8 bytes) of every fee, cost,
// allocation and ledger record of the client's chains and of its bill-to record. A transferred
// fee or cost entry (billing code above 3) keeps the number of the client it was transferred
// from.
void writeClientNumberInChains(const ClientChainFiles& files, const ClientRecord& client,
                               double number);

}  // namespace mx::data
