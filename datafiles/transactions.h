// Fee and cost transaction files: the work-in-process entries (qvfee.dta, qvexp.dta), their
// description lines (qvfdesc1.dta, qvedesc1.dta), the text-only archives (qvfarch.dta,
// qvcarch.dta), and the rules by which reports classify an entry. The record counts of the WIP
// and fee description files live in the client key index header (client.h), not in the files.
//
// FeeEntry, qvfee.dta, 74 bytes:
//   OFFSET WIDTH ENCODING  FIELD
//        0     8 double    ClientNumber (stored form; for a transferred entry the old client)
//        8     3 digits    TimekeeperNumber
//       11     6 MMDDYY    EntryDate (MMDD at 11, YY at 15)
//       17     1 digit     BillingCode (0-3; +4 when transferred)
//       18     1 digit     RateCode
//       19     3 digits    TransactionCode
//       22     1 text      EntryType ("4" description only, "6" progress, ...)
//       23     8 double    Hours (hundredths)
//       31     8 double    Amount (cents)
//       39     1 text      HoldStatus ("H" hold, "P" print, "D" no longer in process)
//       40     1 digit     TaxCode
//       41     8 double    HourlyRate (cents per hour)
//       49     3 digits    CategoryNumber
//       52     8 double    NextClientEntry (0 ends the client's chain)
//       60     8 double    FirstDescriptionLine (record in qvfdesc1.dta; 0 = none)
//       68     4 single    ClientRecordNumber (record in qvclient.dta; 0 = not set)
//       72     1 text      DeletedFlag ("Y" deleted)
//       73     1 text      SourceCode
// CostEntry, qvexp.dta, 65 bytes:
//        0     8 double    ClientNumber         8  6 MMDDYY EntryDate
//       14     1 digit     BillingCode         15  1 digit  RateCode
//       16     3 digits    TransactionCode     19  1 text   EntryType ("1"-"3" payments)
//       20     8 double    Amount              28  1 text   HoldStatus
//       29     1 digit     TaxCode             30  8 double NextClientEntry
//       38     8 double    FirstDescriptionLine (qvedesc1.dta)
//       46     4 single    ClientRecordNumber  50  1 text   DeletedFlag
//       51     4 text      StatementNumber     55  1 text   CostKind ("E" expense, "A" advance)
//       56     1 text      SourceCode          57  8 -      kept as read
// DescriptionLine, qvfdesc1.dta / qvedesc1.dta, 58 bytes: 0 text 50 line; 50 double 8 next line.
// ArchiveRecord, qvfarch.dta / qvcarch.dta, 77 bytes of text. Record 1: the count N in its first
//   8 characters. Records 2..N+1: entries, each followed by its description records ("D" first,
//   the line at offset 8, 50 characters). Entry fields: 0/12 client number with the point;
//   12/4 timekeeper (fee); 16/7 transaction date (MMDDYY in characters 2-7); 23/7 statement date;
//   30/2 billing code; 32/2 rate code; 34/4 transaction code; 38/2 entry type; 40/8 hours (fee);
//   48/11 amount with two decimals; 59/2 tax code; 61/8 rate (fee); 69/4 category (fee);
//   61/5 statement number (cost); 66/2 cost kind (cost); 73/2 source code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/client.h"
#include "datafiles/record_file.h"

namespace mx::data {

class FeeEntry : public FixedRecord<74> {
 public:
  using FixedRecord::FixedRecord;
  static FeeEntry blank();  // text blank, numbers and pointers 0

  static constexpr size_t kNextClientEntryOffset = 52;
  static constexpr size_t kEntryDateOffset = 11;

  double clientNumber() const { return mbfDouble(0); }
  void setClientNumber(double v) { setMbfDouble(0, v); }
  int64_t timekeeperNumber() const { return digits(8, 3); }
  void setTimekeeperNumber(int64_t v) { setDigits(8, 3, v); }
  std::string entryDate() const { return textAt(kEntryDateOffset, 6); }  // MMDDYY
  void setEntryDate(std::string_view mmddyy) { setText(kEntryDateOffset, 6, mmddyy); }
  int64_t billingCode() const { return digits(17, 1); }  // as stored, transfer mark included
  void setBillingCode(int64_t v) { setDigits(17, 1, v); }
  char rateCode() const { return character(18); }
  void setRateCode(char c) { setCharacter(18, c); }
  int64_t transactionCode() const { return digits(19, 3); }
  void setTransactionCode(int64_t v) { setDigits(19, 3, v); }
  char entryType() const { return character(22); }
  void setEntryType(char c) { setCharacter(22, c); }
  double hours() const { return mbfDouble(23); }
  void setHours(double v) { setMbfDouble(23, v); }
  double amount() const { return mbfDouble(31); }
  void setAmount(double v) { setMbfDouble(31, v); }
  char holdStatus() const { return character(39); }
  void setHoldStatus(char c) { setCharacter(39, c); }
  char taxCode() const { return character(40); }
  void setTaxCode(char c) { setCharacter(40, c); }
  double hourlyRate() const { return mbfDouble(41); }
  void setHourlyRate(double v) { setMbfDouble(41, v); }
  int64_t categoryNumber() const { return digits(49, 3); }
  void setCategoryNumber(int64_t v) { setDigits(49, 3, v); }
  int64_t nextClientEntry() const { return pointer(52); }
  void setNextClientEntry(int64_t r) { setPointer(52, r); }
  int64_t firstDescriptionLine() const { return pointer(60); }
  void setFirstDescriptionLine(int64_t r) { setPointer(60, r); }
  int64_t clientRecordNumber() const { return singlePointer(68); }
  void setClientRecordNumber(int64_t r) { setSinglePointer(68, r); }
  char deletedFlag() const { return character(72); }
  void setDeletedFlag(char c) { setCharacter(72, c); }
  char sourceCode() const { return character(73); }
  void setSourceCode(char c) { setCharacter(73, c); }
};

class CostEntry : public FixedRecord<65> {
 public:
  using FixedRecord::FixedRecord;
  static CostEntry blank();

  static constexpr size_t kNextClientEntryOffset = 30;
  static constexpr size_t kEntryDateOffset = 8;

  double clientNumber() const { return mbfDouble(0); }
  void setClientNumber(double v) { setMbfDouble(0, v); }
  std::string entryDate() const { return textAt(kEntryDateOffset, 6); }
  void setEntryDate(std::string_view mmddyy) { setText(kEntryDateOffset, 6, mmddyy); }
  int64_t billingCode() const { return digits(14, 1); }
  void setBillingCode(int64_t v) { setDigits(14, 1, v); }
  char rateCode() const { return character(15); }
  void setRateCode(char c) { setCharacter(15, c); }
  int64_t transactionCode() const { return digits(16, 3); }
  void setTransactionCode(int64_t v) { setDigits(16, 3, v); }
  char entryType() const { return character(19); }
  void setEntryType(char c) { setCharacter(19, c); }
  double amount() const { return mbfDouble(20); }
  void setAmount(double v) { setMbfDouble(20, v); }
  char holdStatus() const { return character(28); }
  void setHoldStatus(char c) { setCharacter(28, c); }
  char taxCode() const { return character(29); }
  void setTaxCode(char c) { setCharacter(29, c); }
  int64_t nextClientEntry() const { return pointer(30); }
  void setNextClientEntry(int64_t r) { setPointer(30, r); }
  int64_t firstDescriptionLine() const { return pointer(38); }
  void setFirstDescriptionLine(int64_t r) { setPointer(38, r); }
  int64_t clientRecordNumber() const { return singlePointer(46); }
  void setClientRecordNumber(int64_t r) { setSinglePointer(46, r); }
  char deletedFlag() const { return character(50); }
  void setDeletedFlag(char c) { setCharacter(50, c); }
  std::string statementNumber() const { return textAt(51, 4); }
  void setStatementNumber(std::string_view v) { setText(51, 4, v); }
  char costKind() const { return character(55); }
  void setCostKind(char c) { setCharacter(55, c); }
  char sourceCode() const { return character(56); }
  void setSourceCode(char c) { setCharacter(56, c); }
};

class DescriptionLine : public FixedRecord<58> {
 public:
  using FixedRecord::FixedRecord;
  static DescriptionLine blank();
  std::string line() const { return text(0, 50); }
  void setLine(std::string_view v) { setText(0, 50, v); }
  int64_t nextLine() const { return pointer(50); }
  void setNextLine(int64_t r) { setPointer(50, r); }
};

class ArchiveRecord : public FixedRecord<77> {
 public:
  using FixedRecord::FixedRecord;
  static ArchiveRecord blank() { return ArchiveRecord(' '); }

  // Header (record 1).
  int64_t archiveCount() const { return count(0, 8); }
  void setArchiveCount(int64_t n) { setCount(0, 8, n); }

  // Description records.
  bool isDescription() const { return character(0) == 'D'; }
  std::string descriptionLine() const { return text(8, 50); }
  void setDescriptionLine(std::string_view v) {
    setCharacter(0, 'D');
    setText(8, 50, v);
  }

  // Entry records: the raw text fields.
  std::string clientNumberText() const { return textAt(0, 12); }
  void setClientNumberText(std::string_view v) { setTextAt(0, 12, v); }
  std::string timekeeperText() const { return textAt(12, 4); }
  std::string transactionDateText() const { return textAt(16, 7); }
  std::string statementDateText() const { return textAt(23, 7); }
  std::string billingCodeText() const { return textAt(30, 2); }
  std::string rateCodeText() const { return textAt(32, 2); }
  std::string transactionCodeText() const { return textAt(34, 4); }
  std::string entryTypeText() const { return textAt(38, 2); }
  std::string hoursText() const { return textAt(40, 8); }
  std::string amountText() const { return textAt(48, 11); }
  std::string taxCodeText() const { return textAt(59, 2); }
  std::string rateText() const { return textAt(61, 8); }
  std::string categoryText() const { return textAt(69, 4); }
  std::string statementNumberText() const { return textAt(61, 5); }
  std::string costKindText() const { return textAt(66, 2); }
  std::string sourceCodeText() const { return textAt(73, 2); }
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
    {"Hours", 23, false}, {"Amount", 31, false}, {"HourlyRate", 41, false}};
inline constexpr FigureField kCostFigures[] = {{"Amount", 20, false}};

// The figures of a fee or cost entry given as its raw bytes, checked.
inline void checkFeeFigures(const uint8_t* record, const std::string& path, int64_t n) {
  if (record[30] > kLargestFigureExponent || record[38] > kLargestFigureExponent ||
      record[48] > kLargestFigureExponent) [[unlikely]]
    checkFigures(record, kFeeFigures, path, n);
}
inline void checkCostFigures(const uint8_t* record, const std::string& path, int64_t n) {
  if (record[27] > kLargestFigureExponent) [[unlikely]]
    checkFigures(record, kCostFigures, path, n);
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
// append repeated after a failure writes the same records again. A FeeTail past the count fails
// as damaged data.
int64_t appendFeeEntry(RecordFile& fee, IndexHeader& header, ClientRecord& client, FeeEntry& entry);
// Cost entries: at CostRecordCount + 1, linked after the last entry of the chain from CostHead
// (the client record has no cost tail), CostHead set when it was 0.
int64_t appendCostEntry(RecordFile& cost, IndexHeader& header, ClientRecord& client,
                        CostEntry& entry);

}  // namespace mx::data
