// Write-off verification file qvoverNN.dta, one per terminal: one record per write-off, printed
// as the write-off verification list at the end of a run and deleted on request.
//
// 74-byte records: record 1 the count N (the rest kept), records 2..N+1
// WriteOffVerificationRecords; the layouts are the field tables below, amounts in cents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/ledger.h"
#include "datafiles/record_file.h"

namespace mx::data {

class WriteOffVerificationRecord : public FixedRecord<74> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kHeaderFields[] = {{"Count", 0, 8, Encoding::kCount}};
  // The seven amounts follow each other in category order (DueCategory).
  static constexpr Field kFields[] = {
      {"ClientRecord", 0, 8, Encoding::kDouble}, {"Date", 8, 6, Encoding::kText},
      {"Fees", 14, 8, Encoding::kDouble},        {"Expenses", 22, 8, Encoding::kDouble},
      {"Advances", 30, 8, Encoding::kDouble},    {"FinanceCharge", 38, 8, Encoding::kDouble},
      {"FeeTax", 46, 8, Encoding::kDouble},      {"ExpenseTax", 54, 8, Encoding::kDouble},
      {"AdvanceTax", 62, 8, Encoding::kDouble},  {"StatementNumber", 70, 4, Encoding::kDigits},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static WriteOffVerificationRecord blank();  // zero amounts, "0000"
  static WriteOffVerificationRecord blankHeader();

  int64_t verificationCount() const { return count(kHeaderFields[0]); }
  void setVerificationCount(int64_t n) { setCount(kHeaderFields[0], n); }

  int64_t clientRecord() const { return pointer(field("ClientRecord")); }
  void setClientRecord(int64_t r) { setPointer(field("ClientRecord"), r); }
  std::string writeOffDate() const { return textAt(field("Date")); }
  void setWriteOffDate(std::string_view mmddyy) { setText(field("Date"), mmddyy); }
  // The seven amounts in category order.
  double amount(DueCategory category) const { return mbfDouble(amountField(category)); }
  void setAmount(DueCategory category, double cents) { setMbfDouble(amountField(category), cents); }
  std::string statementNumberText() const { return textAt(field("StatementNumber")); }
  int64_t statementNumber() const { return digits(field("StatementNumber")); }
  void setStatementNumber(int64_t n) { setDigits(field("StatementNumber"), n); }

 private:
  static Field amountField(DueCategory category) {
    return kFields[2 + static_cast<size_t>(category)];  // Fees is the third field
  }
};

// Opens the terminal's file read-write, created empty when missing.
RecordFile openWriteOffVerificationFile(const std::string& path);
// N; 0 for a new, empty file.
int64_t readWriteOffVerificationCount(const RecordFile& file);
WriteOffVerificationRecord readWriteOffVerificationRecord(const RecordFile& file, int64_t i);
// Reads the header, writes the record at N + 2 (the new N + 1), then the header with N + 1.
int64_t WriteVerificationRecord(RecordFile& file, WriteOffVerificationRecord& record);

}  // namespace mx::data
