// Code tables: transaction codes with their abbreviation key file and standard-description
// continuation lines, timekeepers, categories and levels. The record number is the code. This
// suite only reads them; the demo-data generator writes them through the same layouts.
//
// TransactionCodeRecord, qvtcode.dta, 131 bytes (other bytes kept as read):
//   OFFSET WIDTH ENCODING  FIELD
//        0     1 text      CodeType ("*" not in use, "4" description-only)
//        1     3 text      CodeAbbreviation
//        4    50 text      StandardDescription (first 30 characters: the code's name)
//       54     2 digits    FillInColumn of the first line
//       72     8 double    AmountTotalA        80 8 double AmountTotalB (kept, never changed)
//      121     8 double    NextDescriptionLine (record in qvtcdesc.dta; 0 = one line)
// TransactionCodeKey, qvtcode.key, 6 bytes: record 1 six digits, the number K of keys; records
//   2..K+1 the abbreviation (3) and the code number (3 digits), ascending by abbreviation.
// StandardDescriptionLine, qvtcdesc.dta, 60 bytes: 0 text 50 line; 50 digits 2 FillInColumn;
//   52 double 8 next line (0 ends).
// TimekeeperRecord, qvempl.dta, 60 bytes: 0 text 20 TimekeeperName ("*" first: not in use);
//   20 text 3 TimekeeperInitials; 59 digit 1 TimekeeperLevel.
// CategoryRecord, qvcat.dta, 30 bytes: 0 text 30 CategoryName ("*" first: not in use).
// LevelRecord, qvlevel.dta, 20 bytes: 0 text 20 LevelName.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/record_file.h"
#include "framework/settings.h"

namespace mx::data {

class TransactionCodeRecord : public FixedRecord<131> {
 public:
  using FixedRecord::FixedRecord;
  static TransactionCodeRecord blank();  // blanks, doubles 0, FillInColumn "00"

  char codeType() const { return character(0); }
  void setCodeType(char c) { setCharacter(0, c); }
  bool inUse() const { return codeType() != '*'; }
  bool isDescriptionOnly() const { return codeType() == '4'; }
  std::string codeAbbreviation() const { return textAt(1, 3); }
  void setCodeAbbreviation(std::string_view v) { setText(1, 3, v); }
  std::string standardDescription() const { return text(4, 50); }
  void setStandardDescription(std::string_view v) { setText(4, 50, v); }
  int64_t fillInColumn() const { return digits(54, 2); }
  void setFillInColumn(int64_t v) { setDigits(54, 2, v); }
  double amountTotalA() const { return mbfDouble(72); }
  void setAmountTotalA(double v) { setMbfDouble(72, v); }
  double amountTotalB() const { return mbfDouble(80); }
  void setAmountTotalB(double v) { setMbfDouble(80, v); }
  int64_t nextDescriptionLine() const { return pointer(121); }
  void setNextDescriptionLine(int64_t r) { setPointer(121, r); }
};

class TransactionCodeKey : public FixedRecord<6> {
 public:
  using FixedRecord::FixedRecord;
  // Record 1: the count K.
  int64_t keyCount() const { return digits(0, 6); }
  void setKeyCount(int64_t k) { setDigits(0, 6, k); }
  // Records 2..K+1.
  std::string abbreviation() const { return textAt(0, 3); }
  int64_t codeNumber() const { return digits(3, 3); }
  void setKey(std::string_view abbreviation, int64_t code) {
    setText(0, 3, abbreviation);
    setDigits(3, 3, code);
  }
};

class StandardDescriptionLine : public FixedRecord<60> {
 public:
  using FixedRecord::FixedRecord;
  static StandardDescriptionLine blank();
  std::string line() const { return text(0, 50); }
  void setLine(std::string_view v) { setText(0, 50, v); }
  int64_t fillInColumn() const { return digits(50, 2); }
  void setFillInColumn(int64_t v) { setDigits(50, 2, v); }
  int64_t nextLine() const { return pointer(52); }
  void setNextLine(int64_t r) { setPointer(52, r); }
};

class TimekeeperRecord : public FixedRecord<60> {
 public:
  using FixedRecord::FixedRecord;
  static TimekeeperRecord blank() { return TimekeeperRecord(' '); }
  std::string timekeeperName() const { return text(0, 20); }
  void setTimekeeperName(std::string_view v) { setText(0, 20, v); }
  std::string timekeeperInitials() const { return text(20, 3); }
  void setTimekeeperInitials(std::string_view v) { setText(20, 3, v); }
  int64_t timekeeperLevel() const { return digits(59, 1); }
  void setTimekeeperLevel(int64_t v) { setDigits(59, 1, v); }
  bool inUse() const { return character(0) != '*'; }
};

class CategoryRecord : public FixedRecord<30> {
 public:
  using FixedRecord::FixedRecord;
  static CategoryRecord blank() { return CategoryRecord(' '); }
  std::string categoryName() const { return text(0, 30); }
  void setCategoryName(std::string_view v) { setText(0, 30, v); }
  bool inUse() const { return character(0) != '*'; }
};

class LevelRecord : public FixedRecord<20> {
 public:
  using FixedRecord::FixedRecord;
  static LevelRecord blank() { return LevelRecord(' '); }
  std::string levelName() const { return text(0, 20); }
  void setLevelName(std::string_view v) { setText(0, 20, v); }
};

// One line of a standard description with the column after which its variable part is typed.
struct StandardLine {
  std::string text;  // without trailing blanks
  int64_t fillInColumn = 0;
};

// The code table files of one run, opened read-only (or read-write for the demo generator).
struct CodeTables {
  RecordFile transactionCode, transactionCodeKey, transactionCodeDescription;
  RecordFile timekeeper, category, level;
};
CodeTables openCodeTables(const DataFileNames& names, Access access = Access::kReadOnly);

// Each lookup below treats a code below 1 or beyond the end of its table as not on file.

// The record; nullopt when the code's CodeType is "*".
std::optional<TransactionCodeRecord> readTransactionCode(const RecordFile& codes, int64_t code);
// The first 30 characters of StandardDescription, without trailing blanks ("" when absent).
std::string transactionCodeName(const RecordFile& codes, int64_t code);
// StandardDescription followed by its continuation chain in qvtcdesc.dta; empty when the code is
// absent, or when its description is one blank line.
std::vector<StandardLine> standardDescriptionLines(const RecordFile& codes,
                                                   const RecordFile& descriptions, int64_t code);
// Binary search over records 2..K+1 of qvtcode.key; nullopt when not on file.
std::optional<int64_t> findCodeByAbbreviation(const RecordFile& keys,
                                              std::string_view abbreviation);

// The record, whatever its name; callers skip those whose inUse() is false.
std::optional<TimekeeperRecord> readTimekeeper(const RecordFile& timekeepers, int64_t number);
std::optional<CategoryRecord> readCategory(const RecordFile& categories, int64_t number);
std::optional<LevelRecord> readLevel(const RecordFile& levels, int64_t number);

}  // namespace mx::data
