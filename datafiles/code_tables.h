// Code tables: transaction codes with their abbreviation key file and standard-description
// continuation lines, timekeepers, categories and levels. The record number is the code. This
// suite only reads them; the demo-data generator writes them through the same layouts.
//
// The layouts are the field tables of the record classes below; bytes outside them are kept as
// read. TransactionCodeRecord: qvtcode.dta, 131 bytes. TransactionCodeKey: qvtcode.key, 6 bytes;
// record 1 the number K of keys, records 2..K+1 ascending by abbreviation.
// StandardDescriptionLine: qvtcdesc.dta, 60 bytes. TimekeeperRecord: qvempl.dta, 60 bytes.
// CategoryRecord: qvcat.dta, 30 bytes. LevelRecord: qvlevel.dta, 20 bytes.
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
  static constexpr Field kFields[] = {
      {"CodeType", 0, 1, Encoding::kCharacter},  // "*" not in use, "4" description only
      {"CodeAbbreviation", 1, 3, Encoding::kText},
      {"StandardDescription", 4, 50, Encoding::kText},  // its first 30 characters: the code's name
      {"FillInColumn", 54, 2, Encoding::kDigits},
      {"AmountTotalA", 72, 8, Encoding::kDouble},
      {"AmountTotalB", 80, 8, Encoding::kDouble},
      {"NextDescriptionLine", 121, 8, Encoding::kDouble},  // record in qvtcdesc.dta; 0 = one line
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static TransactionCodeRecord blank();  // blanks, doubles 0, FillInColumn "00"

  char codeType() const { return character(field("CodeType")); }
  void setCodeType(char c) { setCharacter(field("CodeType"), c); }
  bool inUse() const { return codeType() != '*'; }
  bool isDescriptionOnly() const { return codeType() == '4'; }
  std::string codeAbbreviation() const { return textAt(field("CodeAbbreviation")); }
  void setCodeAbbreviation(std::string_view v) { setText(field("CodeAbbreviation"), v); }
  std::string standardDescription() const { return text(field("StandardDescription")); }
  void setStandardDescription(std::string_view v) { setText(field("StandardDescription"), v); }
  int64_t fillInColumn() const { return digits(field("FillInColumn")); }
  void setFillInColumn(int64_t v) { setDigits(field("FillInColumn"), v); }
  double amountTotalA() const { return mbfDouble(field("AmountTotalA")); }
  void setAmountTotalA(double v) { setMbfDouble(field("AmountTotalA"), v); }
  double amountTotalB() const { return mbfDouble(field("AmountTotalB")); }
  void setAmountTotalB(double v) { setMbfDouble(field("AmountTotalB"), v); }
  int64_t nextDescriptionLine() const { return pointer(field("NextDescriptionLine")); }
  void setNextDescriptionLine(int64_t r) { setPointer(field("NextDescriptionLine"), r); }
};

class TransactionCodeKey : public FixedRecord<6> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kHeaderFields[] = {{"KeyCount", 0, 6, Encoding::kDigits}};
  static constexpr Field kFields[] = {
      {"Abbreviation", 0, 3, Encoding::kText},
      {"CodeNumber", 3, 3, Encoding::kDigits},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  // Record 1: the count K.
  int64_t keyCount() const { return digits(kHeaderFields[0]); }
  void setKeyCount(int64_t k) { setDigits(kHeaderFields[0], k); }
  // Records 2..K+1.
  std::string abbreviation() const { return textAt(field("Abbreviation")); }
  int64_t codeNumber() const { return digits(field("CodeNumber")); }
  void setKey(std::string_view abbreviation, int64_t code) {
    setText(field("Abbreviation"), abbreviation);
    setDigits(field("CodeNumber"), code);
  }
};

class StandardDescriptionLine : public FixedRecord<60> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"Line", 0, 50, Encoding::kText},
      {"FillInColumn", 50, 2, Encoding::kDigits},
      {"NextLine", 52, 8, Encoding::kDouble},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static StandardDescriptionLine blank();
  std::string line() const { return text(field("Line")); }
  void setLine(std::string_view v) { setText(field("Line"), v); }
  int64_t fillInColumn() const { return digits(field("FillInColumn")); }
  void setFillInColumn(int64_t v) { setDigits(field("FillInColumn"), v); }
  int64_t nextLine() const { return pointer(field("NextLine")); }
  void setNextLine(int64_t r) { setPointer(field("NextLine"), r); }
};

class TimekeeperRecord : public FixedRecord<60> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"TimekeeperName", 0, 20, Encoding::kText},  // "*" first: not in use
      {"TimekeeperInitials", 20, 3, Encoding::kText},
      {"TimekeeperLevel", 59, 1, Encoding::kDigits},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static TimekeeperRecord blank() { return TimekeeperRecord(' '); }
  std::string timekeeperName() const { return text(field("TimekeeperName")); }
  void setTimekeeperName(std::string_view v) { setText(field("TimekeeperName"), v); }
  std::string timekeeperInitials() const { return text(field("TimekeeperInitials")); }
  void setTimekeeperInitials(std::string_view v) { setText(field("TimekeeperInitials"), v); }
  int64_t timekeeperLevel() const { return digits(field("TimekeeperLevel")); }
  void setTimekeeperLevel(int64_t v) { setDigits(field("TimekeeperLevel"), v); }
  bool inUse() const { return character(field("TimekeeperName")) != '*'; }
};

class CategoryRecord : public FixedRecord<30> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"CategoryName", 0, 30, Encoding::kText},  // "*" first: not in use
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static CategoryRecord blank() { return CategoryRecord(' '); }
  std::string categoryName() const { return text(field("CategoryName")); }
  void setCategoryName(std::string_view v) { setText(field("CategoryName"), v); }
  bool inUse() const { return character(field("CategoryName")) != '*'; }
};

class LevelRecord : public FixedRecord<20> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"LevelName", 0, 20, Encoding::kText},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  static LevelRecord blank() { return LevelRecord(' '); }
  std::string levelName() const { return text(field("LevelName")); }
  void setLevelName(std::string_view v) { setText(field("LevelName"), v); }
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
// The same lines' texts alone, as a listed entry without its own description shows them.
std::vector<std::string> standardDescriptionTexts(const RecordFile& codes,
                                                  const RecordFile& descriptions, int64_t code);
// Binary search over records 2..K+1 of qvtcode.key; nullopt when not on file.
std::optional<int64_t> findCodeByAbbreviation(const RecordFile& keys,
                                              std::string_view abbreviation);

// The record, whatever its name; callers skip those whose inUse() is false.
std::optional<TimekeeperRecord> readTimekeeper(const RecordFile& timekeepers, int64_t number);
std::optional<CategoryRecord> readCategory(const RecordFile& categories, int64_t number);
std::optional<LevelRecord> readLevel(const RecordFile& levels, int64_t number);

}  // namespace mx::data
