// Write-off verification file qvoverNN.dta, one per terminal: one record per write-off, printed
// as the write-off verification list at the end of a run and deleted on request.
//
// 74-byte records. Record 1: the count N, digits right-aligned in 8 characters; the rest kept.
// Records 2..N+1, WriteOffVerificationRecord:
//   OFFSET WIDTH ENCODING  FIELD
//        0     8 double    client's record number in qvclient.dta
//        8     6 MMDDYY    write-off date
//       14     8 double    fees written off (cents)       22 8 double expenses
//       30     8 double    advances                        38 8 double finance charge
//       46     8 double    fee tax                         54 8 double expense tax
//       62     8 double    advance tax
//       70     4 digits    statement number ("0000" for an entire balance)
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
  static WriteOffVerificationRecord blank();  // zero amounts, "0000"
  static WriteOffVerificationRecord blankHeader();

  int64_t verificationCount() const { return count(0, 8); }
  void setVerificationCount(int64_t n) { setCount(0, 8, n); }

  int64_t clientRecord() const { return pointer(0); }
  void setClientRecord(int64_t r) { setPointer(0, r); }
  std::string writeOffDate() const { return textAt(8, 6); }
  void setWriteOffDate(std::string_view mmddyy) { setText(8, 6, mmddyy); }
  // The seven amounts in category order (fees at 14 ... advance tax at 62).
  double amount(DueCategory category) const { return mbfDouble(amountOffset(category)); }
  void setAmount(DueCategory category, double cents) {
    setMbfDouble(amountOffset(category), cents);
  }
  std::string statementNumberText() const { return textAt(70, 4); }
  int64_t statementNumber() const { return digits(70, 4); }
  void setStatementNumber(int64_t n) { setDigits(70, 4, n); }

 private:
  static size_t amountOffset(DueCategory category) {
    return 14 + 8 * static_cast<size_t>(category);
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
