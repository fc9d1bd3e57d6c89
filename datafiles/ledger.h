// Ledger, receipt allocation and bill-to files: each client's billed statements and its payment
// and write-off entries (qvledger.dta, chained per client), its receipt allocation records
// (qvpymt.dta), and its bill-to record (qvbillto.dta); plus the walks over all of a client's
// chained records that deleting or renumbering a client needs.
//
// LedgerRecord, qvledger.dta, 234 bytes. Record 1: the count N in its first 8 characters; data
// records 2..N+1. Common fields:
//   OFFSET WIDTH ENCODING  FIELD
//        0     8 double    client number (stored form)
//        8     1 char      EntryStatus ("D" deleted, "H" statement on hold, "P" new)
//        9     6 MMDDYY    date
//       15     4 digits    statement number ("0000" in new entries)
//       33     1 char      EntryKind: "R", "F", "C", "W" make a LedgerEntry, else a statement
//      209     1 char      ProgressFlag (statements)
//      210     8 double    NextEntry        218 8 double PreviousEntry     226 8 double kept
// StatementRecord: 33 8 billable hours; 41 non-billable hours; 49 fees billed; 57 fees due;
//   65 non-billable fees; 73 fee write-up; 81 fee write-down; 89 expenses billed; 97 expenses due;
//   105 non-billable expenses; 113/121 expense write-up/down; 129 advances billed; 137 advances
//   due; 145 non-billable advances; 153/161 advance write-up/down (all doubles); 169 fee tax
//   billed; 173 fee tax due; 177/181 expense tax billed/due; 185/189 advance tax billed/due
//   (singles); 193 finance charge billed; 201 finance charge due (doubles).
// LedgerEntry: 19 6 "MMDDYY" (write-offs); 25 8 double 0; 34 1 cost payment kind ("E"/"A"), or
//   34 2 WriteOffCategory; 41 4 digits ApplyToStatement ("0000" = entire balance); 89 8 double
//   amount; 97 8 double unapplied part of a payment.
// AllocationRecord, qvpymt.dta, 123 bytes: 0 8 client number; 8 3 AllocationCode (timekeeper
//   digits, "PR" "SE" "OR" "CE" "CA" "FC" "FT" "ET" "AT", "D  " deleted); 11 56 kept; 67 8 amount
//   A; 75 8 amount B; 83 8 kept; 91 8 next pointer p (record p + 1; 0 ends); 99/107/115 8
//   written-off amounts 1-3.
// BillToRecord, qvbillto.dta, 183 bytes: 0 8 client number; 8 6 "DELETE" once deleted; 14 kept.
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

  // Header (record 1).
  int64_t ledgerCount() const { return count(0, 8); }
  void setLedgerCount(int64_t n) { setCount(0, 8, n); }
  static LedgerRecord blankHeader();  // count 0, blanks after it

  // Common fields.
  double clientNumber() const { return mbfDouble(0); }
  void setClientNumber(double v) { setMbfDouble(0, v); }
  char entryStatus() const { return character(8); }
  void setEntryStatus(char c) { setCharacter(8, c); }
  bool isDeleted() const { return entryStatus() == 'D'; }
  std::string date() const { return textAt(9, 6); }
  void setDate(std::string_view mmddyy) { setText(9, 6, mmddyy); }
  std::string statementNumberText() const { return textAt(15, 4); }
  int64_t statementNumber() const { return digits(15, 4); }
  void setStatementNumber(int64_t v) { setDigits(15, 4, v); }
  char progressFlag() const { return character(209); }
  void setProgressFlag(char c) { setCharacter(209, c); }
  int64_t nextEntry() const { return pointer(210); }
  void setNextEntry(int64_t r) { setPointer(210, r); }
  int64_t previousEntry() const { return pointer(218); }
  void setPreviousEntry(int64_t r) { setPointer(218, r); }

  char entryKind() const { return character(33); }
  // A payment or write-off entry (EntryKind R, F, C, W); anything else is a statement.
  bool isEntry() const;

  // StatementRecord fields.
  double billableHours() const { return mbfDouble(33); }
  double nonBillableHours() const { return mbfDouble(41); }
  double feesBilled() const { return mbfDouble(49); }
  double nonBillableFees() const { return mbfDouble(65); }
  double feeWriteUp() const { return mbfDouble(73); }
  double feeWriteDown() const { return mbfDouble(81); }
  double expensesBilled() const { return mbfDouble(89); }
  double nonBillableExpenses() const { return mbfDouble(105); }
  double expenseWriteUp() const { return mbfDouble(113); }
  double expenseWriteDown() const { return mbfDouble(121); }
  double advancesBilled() const { return mbfDouble(129); }
  double nonBillableAdvances() const { return mbfDouble(145); }
  double advanceWriteUp() const { return mbfDouble(153); }
  double advanceWriteDown() const { return mbfDouble(161); }
  double financeChargeBilled() const { return mbfDouble(193); }
  double billed(DueCategory category) const;
  // The open balance of one category (a single for the three taxes, else a double).
  double due(DueCategory category) const;
  void setDue(DueCategory category, double cents);
  // Generic statement amount at an offset of the table above (for the demo generator).
  void setStatementAmount(size_t offset, double cents) { setMbfDouble(offset, cents); }
  void setStatementTax(size_t offset, double cents) { setMbfSingle(offset, cents); }
  void setEntryKindByte(uint8_t b) { setBytesAt(33, &b, 1); }

  // LedgerEntry fields.
  void setEntryKind(char c) { setCharacter(33, c); }
  char costPaymentKind() const { return character(34); }  // "E" expenses, else advances
  void setCostPaymentKind(char c) { setCharacter(34, c); }
  std::string writeOffCategory() const { return textAt(34, 2); }
  void setWriteOffCategory(std::string_view code) { setText(34, 2, code); }
  std::string applyToStatementText() const { return textAt(41, 4); }
  int64_t applyToStatement() const { return digits(41, 4); }
  void setApplyToStatement(int64_t v) { setDigits(41, 4, v); }
  double entryAmount() const { return mbfDouble(89); }
  void setEntryAmount(double v) { setMbfDouble(89, v); }
  double unappliedAmount() const { return mbfDouble(97); }
  void setUnappliedAmount(double v) { setMbfDouble(97, v); }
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
// Returns the new record number.
int64_t appendLedgerRecord(RecordFile& ledger, LedgerRecord& header, ClientRecord& client,
                           LedgerRecord& record);

class AllocationRecord : public FixedRecord<123> {
 public:
  using FixedRecord::FixedRecord;
  static AllocationRecord blank();  // blank code, every amount 0

  double clientNumber() const { return mbfDouble(0); }
  void setClientNumber(double v) { setMbfDouble(0, v); }
  std::string allocationCode() const { return textAt(8, 3); }
  void setAllocationCode(std::string_view code) { setText(8, 3, code); }
  // A code of digits is a timekeeper's share; nullopt for the category codes and deleted records.
  std::optional<int64_t> timekeeperNumber() const;
  // The first two characters of a category code ("PR", "CE", ...).
  std::string categoryCode() const { return textAt(8, 2); }
  bool isDeleted() const { return allocationCode() == "D  "; }
  void markDeleted() { setAllocationCode("D"); }
  double amountA() const { return mbfDouble(67); }
  void setAmountA(double v) { setMbfDouble(67, v); }
  double amountB() const { return mbfDouble(75); }
  void setAmountB(double v) { setMbfDouble(75, v); }
  int64_t nextPointer() const { return pointer(91); }  // stored p: next record is p + 1
  void setNextPointer(int64_t p) { setPointer(91, p); }
  double writtenOff1() const { return mbfDouble(99); }
  double writtenOff2() const { return mbfDouble(107); }
  double writtenOff3() const { return mbfDouble(115); }
  void setWrittenOff(double w1, double w2, double w3) {
    setMbfDouble(99, w1);
    setMbfDouble(107, w2);
    setMbfDouble(115, w3);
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
  static BillToRecord blank();
  double clientNumber() const { return mbfDouble(0); }
  void setClientNumber(double v) { setMbfDouble(0, v); }
  bool isDeleted() const { return textAt(8, 6) == "DELETE"; }
  void markDeleted() { setText(8, 6, "DELETE"); }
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
// Only those bytes are written.
void markClientRecordsDeleted(const ClientChainFiles& files, const ClientRecord& client);

// Writes `number` into the client-number field (the first 8 bytes) of every fee, cost,
// allocation and ledger record of the client's chains and of its bill-to record. A transferred
// fee or cost entry (billing code above 3) keeps the number of the client it was transferred
// from.
void writeClientNumberInChains(const ClientChainFiles& files, const ClientRecord& client,
                               double number);

}  // namespace mx::data
