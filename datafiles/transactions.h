// Fee and cost transaction files: the work-in-process entries (qvfee.dta, qvexp.dta), their
// description lines (qvfdesc1.dta, qvedesc1.dta), the text-only archives (qvfarch.dta,
// qvcarch.dta), and the rules by which reports classify an entry. The record counts of the WIP
// and fee description files live in the client key index header (client.h), not in the files.
//
// The layouts are the field tables of the record classes below; bytes outside them are kept as
// read. FeeEntry: qvfee.dta, 74 bytes. CostEntry: qvexp.dta, 65 bytes. DescriptionLine:
// qvfdesc1.dta and qvedesc1.dta, 58 bytes. ArchiveRecord: qvfarch.dta and qvcarch.dta, 77 bytes of
// text; record 1 holds the count N, records 2..N+1 the entries, each followed by its description
// records ("D" first).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/client.h"
#include "datafiles/record_file.h"

namespace mx::data {

// The accessors of the fields that fee and cost entries share, each at the place that the
// entry's own layout table (Entry::field) gives it.
template <class Entry, size_t Size>
class WorkInProcessEntry : public FixedRecord<Size> {
 public:
  using FixedRecord<Size>::FixedRecord;

  double clientNumber() const { return this->mbfDouble(Entry::field("ClientNumber")); }
  void setClientNumber(double v) { this->setMbfDouble(Entry::field("ClientNumber"), v); }
  std::string entryDate() const { return this->textAt(Entry::field("EntryDate")); }  // MMDDYY
  void setEntryDate(std::string_view mmddyy) { this->setText(Entry::field("EntryDate"), mmddyy); }
  // As stored, transfer mark included.
  int64_t billingCode() const { return this->digits(Entry::field("BillingCode")); }
  void setBillingCode(int64_t v) { this->setDigits(Entry::field("BillingCode"), v); }
  char rateCode() const { return this->character(Entry::field("RateCode")); }
  void setRateCode(char c) { this->setCharacter(Entry::field("RateCode"), c); }
  int64_t transactionCode() const { return this->digits(Entry::field("TransactionCode")); }
  void setTransactionCode(int64_t v) { this->setDigits(Entry::field("TransactionCode"), v); }
  char entryType() const { return this->character(Entry::field("EntryType")); }
  void setEntryType(char c) { this->setCharacter(Entry::field("EntryType"), c); }
  double amount() const { return this->mbfDouble(Entry::field("Amount")); }
  void setAmount(double v) { this->setMbfDouble(Entry::field("Amount"), v); }
  char holdStatus() const { return this->character(Entry::field("HoldStatus")); }
  void setHoldStatus(char c) { this->setCharacter(Entry::field("HoldStatus"), c); }
  char taxCode() const { return this->character(Entry::field("TaxCode")); }
  void setTaxCode(char c) { this->setCharacter(Entry::field("TaxCode"), c); }
  int64_t nextClientEntry() const { return this->pointer(Entry::field("NextClientEntry")); }
  void setNextClientEntry(int64_t r) { this->setPointer(Entry::field("NextClientEntry"), r); }
  int64_t firstDescriptionLine() const {
    return this->pointer(Entry::field("FirstDescriptionLine"));
  }
  void setFirstDescriptionLine(int64_t r) {
    this->setPointer(Entry::field("FirstDescriptionLine"), r);
  }
  int64_t clientRecordNumber() const {
    return this->singlePointer(Entry::field("ClientRecordNumber"));
  }
  void setClientRecordNumber(int64_t r) {
    this->setSinglePointer(Entry::field("ClientRecordNumber"), r);
  }
  char deletedFlag() const { return this->character(Entry::field("DeletedFlag")); }
  void setDeletedFlag(char c) { this->setCharacter(Entry::field("DeletedFlag"), c); }
  char sourceCode() const { return this->character(Entry::field("SourceCode")); }
  void setSourceCode(char c) { this->setCharacter(Entry::field("SourceCode"), c); }
};

class FeeEntry : public WorkInProcessEntry<FeeEntry, 74> {
 public:
  using WorkInProcessEntry::WorkInProcessEntry;
  static constexpr Field kFields[] = {
      // stored form; for a transferred entry the old client
      {"ClientNumber", 0, 8, Encoding::kDouble},
      {"TimekeeperNumber", 8, 3, Encoding::kDigits},
      {"EntryDate", 11, 6, Encoding::kText},      // MMDDYY
      {"BillingCode", 17, 1, Encoding::kDigits},  // 0-3; +4 when transferred
      {"RateCode", 18, 1, Encoding::kCharacter},
      {"TransactionCode", 19, 3, Encoding::kDigits},
      {"EntryType", 22, 1, Encoding::kCharacter},   // "4" description only, "6" progress
      {"Hours", 23, 8, Encoding::kDouble},          // hundredths
      {"Amount", 31, 8, Encoding::kDouble},         // cents
      {"HoldStatus", 39, 1, Encoding::kCharacter},  // "H" hold, "P" print, "D" no longer in process
      {"TaxCode", 40, 1, Encoding::kCharacter},
      {"HourlyRate", 41, 8, Encoding::kDouble},  // cents per hour
      {"CategoryNumber", 49, 3, Encoding::kDigits},
      {"NextClientEntry", 52, 8, Encoding::kDouble},       // 0 ends the client's chain
      {"FirstDescriptionLine", 60, 8, Encoding::kDouble},  // 0: none
      {"ClientRecordNumber", 68, 4, Encoding::kSingle},    // record in qvclient.dta; 0 = not set
      {"DeletedFlag", 72, 1, Encoding::kCharacter},        // "Y" deleted
      {"SourceCode", 73, 1, Encoding::kCharacter},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static FeeEntry blank();  // text blank, numbers and pointers 0
  // Fails as damaged data when Hours, Amount or HourlyRate is out of range (checkFeeFigures).
  static void checkFigures(const uint8_t* record, const std::string& path, int64_t n);

  static constexpr size_t kNextClientEntryOffset = fieldIn(kFields, "NextClientEntry").offset;

  int64_t timekeeperNumber() const { return digits(field("TimekeeperNumber")); }
  void setTimekeeperNumber(int64_t v) { setDigits(field("TimekeeperNumber"), v); }
  double hours() const { return mbfDouble(field("Hours")); }
  void setHours(double v) { setMbfDouble(field("Hours"), v); }
  double hourlyRate() const { return mbfDouble(field("HourlyRate")); }
  void setHourlyRate(double v) { setMbfDouble(field("HourlyRate"), v); }
  int64_t categoryNumber() const { return digits(field("CategoryNumber")); }
  void setCategoryNumber(int64_t v) { setDigits(field("CategoryNumber"), v); }
};

class CostEntry : public WorkInProcessEntry<CostEntry, 65> {
 public:
  using WorkInProcessEntry::WorkInProcessEntry;
  static constexpr Field kFields[] = {
      {"ClientNumber", 0, 8, Encoding::kDouble},
      {"EntryDate", 8, 6, Encoding::kText},
      {"BillingCode", 14, 1, Encoding::kDigits},
      {"RateCode", 15, 1, Encoding::kCharacter},
      {"TransactionCode", 16, 3, Encoding::kDigits},
      {"EntryType", 19, 1, Encoding::kCharacter},  // "1"-"3" payments
      {"Amount", 20, 8, Encoding::kDouble},
      {"HoldStatus", 28, 1, Encoding::kCharacter},
      {"TaxCode", 29, 1, Encoding::kCharacter},
      {"NextClientEntry", 30, 8, Encoding::kDouble},
      {"FirstDescriptionLine", 38, 8, Encoding::kDouble},
      {"ClientRecordNumber", 46, 4, Encoding::kSingle},
      {"DeletedFlag", 50, 1, Encoding::kCharacter},
      {"StatementNumber", 51, 4, Encoding::kText},
      {"CostKind", 55, 1, Encoding::kCharacter},  // "E" expense, "A" advance
      {"SourceCode", 56, 1, Encoding::kCharacter},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static CostEntry blank();
  // Fails as damaged data when Amount is out of range (checkCostFigures).
  static void checkFigures(const uint8_t* record, const std::string& path, int64_t n);

  static constexpr size_t kNextClientEntryOffset = fieldIn(kFields, "NextClientEntry").offset;

  std::string statementNumber() const { return textAt(field("StatementNumber")); }
  void setStatementNumber(std::string_view v) { setText(field("StatementNumber"), v); }
  char costKind() const { return character(field("CostKind")); }
  void setCostKind(char c) { setCharacter(field("CostKind"), c); }
};

class DescriptionLine : public FixedRecord<58> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"Line", 0, 50, Encoding::kText},
      {"NextLine", 50, 8, Encoding::kDouble},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static DescriptionLine blank();
  std::string line() const { return text(field("Line")); }
  void setLine(std::string_view v) { setText(field("Line"), v); }
  int64_t nextLine() const { return pointer(field("NextLine")); }
  void setNextLine(int64_t r) { setPointer(field("NextLine"), r); }
};

class ArchiveRecord : public FixedRecord<77> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kHeaderFields[] = {{"ArchiveCount", 0, 8, Encoding::kCount}};
  static constexpr Field kDescriptionFields[] = {
      {"Kind", 0, 1, Encoding::kCharacter},  // "D"
      {"Line", 8, 50, Encoding::kText},
  };
  // Entry records, fee and cost alike; then the fields of only one of them.
  static constexpr Field kEntryFields[] = {
      {"ClientNumber", 0, 12, Encoding::kText},  {"TransactionDate", 16, 7, Encoding::kText},
      {"StatementDate", 23, 7, Encoding::kText}, {"BillingCode", 30, 2, Encoding::kText},
      {"RateCode", 32, 2, Encoding::kText},      {"TransactionCode", 34, 4, Encoding::kText},
      {"EntryType", 38, 2, Encoding::kText},     {"Amount", 48, 11, Encoding::kText},
      {"TaxCode", 59, 2, Encoding::kText},       {"SourceCode", 73, 2, Encoding::kText},
  };
  static constexpr Field kFeeFields[] = {
      {"TimekeeperNumber", 12, 4, Encoding::kText},
      {"Hours", 40, 8, Encoding::kText},
      {"Rate", 61, 8, Encoding::kText},
      {"Category", 69, 4, Encoding::kText},
  };
  static constexpr Field kCostFields[] = {
      {"StatementNumber", 61, 5, Encoding::kText},
      {"CostKind", 66, 2, Encoding::kText},
  };
  static consteval Field entry(std::string_view name) { return fieldIn(kEntryFields, name); }
  static consteval Field fee(std::string_view name) { return fieldIn(kFeeFields, name); }
  static consteval Field cost(std::string_view name) { return fieldIn(kCostFields, name); }
  static consteval Field description(std::string_view name) {
    return fieldIn(kDescriptionFields, name);
  }
  static ArchiveRecord blank() { return ArchiveRecord(' '); }

  // Header (record 1).
  int64_t archiveCount() const { return count(fieldIn(kHeaderFields, "ArchiveCount")); }
  void setArchiveCount(int64_t n) { setCount(fieldIn(kHeaderFields, "ArchiveCount"), n); }

  // Description records.
  bool isDescription() const { return character(description("Kind")) == 'D'; }
  std::string descriptionLine() const { return text(description("Line")); }
  void setDescriptionLine(std::string_view v) {
    setCharacter(description("Kind"), 'D');
    setText(description("Line"), v);
  }

  // Entry records: the raw text fields.
  std::string clientNumberText() const { return textAt(entry("ClientNumber")); }
  void setClientNumberText(std::string_view v) { setText(entry("ClientNumber"), v); }
  std::string timekeeperText() const { return textAt(fee("TimekeeperNumber")); }
  std::string transactionDateText() const { return textAt(entry("TransactionDate")); }
  std::string statementDateText() const { return textAt(entry("StatementDate")); }
  std::string billingCodeText() const { return textAt(entry("BillingCode")); }
  std::string rateCodeText() const { return textAt(entry("RateCode")); }
  std::string transactionCodeText() const { return textAt(entry("TransactionCode")); }
  std::string entryTypeText() const { return textAt(entry("EntryType")); }
  std::string hoursText() const { return textAt(fee("Hours")); }
  std::string amountText() const { return textAt(entry("Amount")); }
  std::string taxCodeText() const { return textAt(entry("TaxCode")); }
  std::string rateText() const { return textAt(fee("Rate")); }
  std::string categoryText() const { return textAt(fee("Category")); }
  std::string statementNumberText() const { return textAt(cost("StatementNumber")); }
  std::string costKindText() const { return textAt(cost("CostKind")); }
  std::string sourceCodeText() const { return textAt(entry("SourceCode")); }
};

// ---- Reading entries ----

FeeEntry readFeeEntry(const RecordFile& fee, int64_t n);
CostEntry readCostEntry(const RecordFile& cost, int64_t n);

// Sortable date number: century digit * 1000000 + YY * 10000 + MMDD (YY < 70 is 20YY).
int64_t entryDateKey(const FeeEntry& entry);
int64_t entryDateKey(const CostEntry& entry);

// 12 characters, right-aligned; with d > 0 a point before the last d digits (123401, d = 2:
// "     1234.01"; 5, d = 2: "        0.05"). Longer forms keep their last 12 characters.
std::string formatClientNumber(double value, int decimals);
// The stored form of a client number text with its point (the archive form): the integer part
// of (value x 10^d + 0.5).
double clientNumberFromText(std::string_view text, int decimals);

// ---- Classification ----

enum class EntryClass { kWorkInProcess, kUpdated, kDeleted };

template <class Entry>
EntryClass classify(const Entry& entry) {
  if (entry.holdStatus() != 'D') return EntryClass::kWorkInProcess;
  return entry.deletedFlag() == 'Y' ? EntryClass::kDeleted : EntryClass::kUpdated;
}
template <class Entry>
bool isOnHold(const Entry& entry) {
  return entry.holdStatus() == 'H';
}
template <class Entry>
bool isTransferred(const Entry& entry) {
  return entry.billingCode() > 3;
}
// The billing code without the transfer mark (stored code minus 4 when transferred).
template <class Entry>
int64_t billingCodeProper(const Entry& entry) {
  return isTransferred(entry) ? entry.billingCode() - 4 : entry.billingCode();
}
template <class Entry>
bool isBillable(const Entry& entry) {
  int64_t code = billingCodeProper(entry);
  return code == 0 || code == 3;
}
// Cost/payment file entries of type "1", "2" or "3" are payments.
inline bool isPayment(const CostEntry& entry) {
  char t = entry.entryType();
  return t == '1' || t == '2' || t == '3';
}

// ---- Figures ----

// The figures of the fee and cost entries (see checkFigures in coding.h).
inline constexpr FigureField kFeeFigures[] = {
    {"Hours", FeeEntry::field("Hours").offset, false},
    {"Amount", FeeEntry::field("Amount").offset, false},
    {"HourlyRate", FeeEntry::field("HourlyRate").offset, false}};
inline constexpr FigureField kCostFigures[] = {
    {"Amount", CostEntry::field("Amount").offset, false}};

// The figures of a fee or cost entry given as its raw bytes, checked: a compare of each exponent
// byte, the whole check only when one is out of range.
inline void checkFeeFigures(const uint8_t* record, const std::string& path, int64_t n) {
  if (figureOutOfRange(record, kFeeFigures[0]) || figureOutOfRange(record, kFeeFigures[1]) ||
      figureOutOfRange(record, kFeeFigures[2])) [[unlikely]]
    checkFigures(record, kFeeFigures, path, n);
}
inline void checkCostFigures(const uint8_t* record, const std::string& path, int64_t n) {
  if (figureOutOfRange(record, kCostFigures[0])) [[unlikely]]
    checkFigures(record, kCostFigures, path, n);
}
inline void FeeEntry::checkFigures(const uint8_t* record, const std::string& path, int64_t n) {
  checkFeeFigures(record, path, n);
}
inline void CostEntry::checkFigures(const uint8_t* record, const std::string& path, int64_t n) {
  checkCostFigures(record, path, n);
}

// ---- Descriptions and chains ----

// The entry's own description chain, or when FirstDescriptionLine is 0 the standard description
// of its transaction code (code_tables.h). Lines without trailing blanks. `holder` names the
// entry (its file, record and FirstDescriptionLine) for a first line outside the file.
std::vector<std::string> descriptionLines(const FeeEntry& entry, const RecordFile& descriptions,
                                          const RecordFile& codes,
                                          const RecordFile& codeDescriptions,
                                          const PointerHolder& holder = {});
std::vector<std::string> descriptionLines(const CostEntry& entry, const RecordFile& descriptions,
                                          const RecordFile& codes,
                                          const RecordFile& codeDescriptions,
                                          const PointerHolder& holder = {});
// The lines of a description chain starting at record `first` of a description file.
std::vector<std::string> descriptionChain(const RecordFile& descriptions, int64_t first,
                                          const PointerHolder& holder = {});
// The same with the description file's record count already known, for the many short chains of
// a long list.
std::vector<std::string> descriptionChain(const RecordFile& descriptions, int64_t first,
                                          const PointerHolder& holder, int64_t knownRecordCount);

// Record numbers of one client's entries in qvfee.dta or qvexp.dta (chosen by the file's record
// size), from the head the client master holds until a NextClientEntry of 0. `headHolder` names
// the client record and field that held the head.
std::vector<int64_t> clientChain(const RecordFile& wip, int64_t head,
                                 const PointerHolder& headHolder = {});

// ---- Archives ----

// The count N of record 1. A file without its header, a negative count and a count beyond the
// records that follow the header are damaged data (input past end, corrupt data) naming the file,
// record 1 and the count; a count of 0 is an empty archive.
int64_t readArchiveCount(const RecordFile& archive);
ArchiveRecord readArchiveRecord(const RecordFile& archive, int64_t n);
inline bool isArchiveDescription(const ArchiveRecord& record) { return record.isDescription(); }

// An archive entry in the WIP form (HoldStatus "A", no description chain, no client record):
// dates from the transaction date, or from the statement date when asked.
void archiveToEntry(const ArchiveRecord& record, bool useStatementDate, int decimals,
                    FeeEntry& entry);
void archiveToEntry(const ArchiveRecord& record, bool useStatementDate, int decimals,
                    CostEntry& entry);

// Gives every archived entry of client number `oldNumber` (stored form; records 2 to count + 1
// that are not description records and whose 12 characters are a client number text) the text
// of `newNumber` in the form of formatClientNumber; only those 12 characters are written.
// Returns how many records changed.
int64_t renumberArchivedEntries(RecordFile& archive, double oldNumber, double newNumber,
                                int decimals);

// Reads the entries of an archive in file order (records 2 to count + 1) with the description
// records that follow each; description records before the first entry are skipped.
class ArchiveReader {
 public:
  explicit ArchiveReader(const RecordFile& archive);
  // The next entry; false after the last.
  bool next();
  int64_t recordNumber() const { return recordNumber_; }
  const ArchiveRecord& entry() const { return entry_; }
  const std::vector<std::string>& descriptionLines() const { return lines_; }

 private:
  SequentialReader reader_;
  bool havePending_ = false;
  ArchiveRecord pending_;
  int64_t pendingNumber_ = 0;
  int64_t recordNumber_ = 0;
  ArchiveRecord entry_;
  std::vector<std::string> lines_;
};

// ---- Appending (write-off entries, demo data) ----

// Writes `lines` to the description file from the last line back to the first at records
// FeeDescriptionCount + 1 onward, each pointing to the record of the following line and the last
// to 0, and raises FeeDescriptionCount in `header` (the caller writes the header). Returns the
// record of the first line (0 when there are none).
int64_t appendDescriptionLines(RecordFile& descriptions, IndexHeader& header,
                               const std::vector<std::string>& lines);
// The same for a description file whose count is kept by the caller (the cost description file).
int64_t appendDescriptionLines(RecordFile& descriptions, int64_t& count,
                               const std::vector<std::string>& lines);

// Writes `entry` at FeeRecordCount + 1 with NextClientEntry 0 and links it at the end of the
// client's fee chain: the entry at FeeTail gets it as NextClientEntry (written at once), FeeTail
// becomes it, FeeHead too when it was 0, FeeEntryCount grows by one. Raises FeeRecordCount in
// `header`. The caller writes the client record and the header. Returns the new record number.
// The counts and pointers in `header` and `client` change only after both writes, so that an
// append repeated after a failure writes the same records again. A FeeTail that is not the end
// of the client's own chain (past the count, its NextClientEntry goes on, an entry of another
// client and not transferred to this one, or 0 while FeeHead is not) fails as damaged data before
// anything is written.
int64_t appendFeeEntry(RecordFile& fee, IndexHeader& header, ClientRecord& client, FeeEntry& entry);
// Cost entries: at CostRecordCount + 1, linked after the last entry of the chain from CostHead
// (the client record has no cost tail), CostHead set when it was 0; repeated after a failure, it
// writes the same records again, also when its link was already written. A last entry past the
// count or of another client (and not transferred to this one) fails as damaged data before
// anything is written.
int64_t appendCostEntry(RecordFile& cost, IndexHeader& header, ClientRecord& client,
                        CostEntry& entry);

}  // namespace mx::data
