// Client rate file qvclrate.dta (and its reorganised copy qvclrate.new): up to 24 rate entries
// per client, in ascending client-number order; plus the 16-byte records of the per-terminal
// sort work files (two doubles: a key and a record number).
//
// 176-byte records: record 1 the count, then 168 blanks; records 2..count+1 (more may follow; the
// reorganisation counts by file length) a client number and 24 rate entries of 7 bytes, the
// layouts in the field tables below. SortPair, 16 bytes: 0 double key; 8 double record number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/record_file.h"

namespace mx::data {

inline constexpr int kRateEntries = 24;

class RateRecord : public FixedRecord<176> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kHeaderFields[] = {{"RateCount", 0, 8, Encoding::kCount}};
  static constexpr Field kFields[] = {{"ClientNumber", 0, 8, Encoding::kDouble}};
  // Rate entry k (1..24) lies at kFirstEntryOffset + kEntrySize * (k - 1); its fields are at
  // these offsets within it.
  static constexpr Field kEntryFields[] = {
      {"Code", 0, 3, Encoding::kText},  // three blanks: unused
      {"Value", 3, 4, Encoding::kSingle},
  };
  static constexpr size_t kFirstEntryOffset = 8;
  static constexpr size_t kEntrySize = 7;
  static consteval Field entry(std::string_view name) { return fieldIn(kEntryFields, name); }
  static RateRecord blank();                // client 0, every entry unused
  static RateRecord header(int64_t count);  // count and 168 blanks

  int64_t rateCount() const { return count(kHeaderFields[0]); }
  void setRateCount(int64_t n) { setCount(kHeaderFields[0], n); }

  double clientNumber() const { return mbfDouble(kFields[0]); }
  void setClientNumber(double v) { setMbfDouble(kFields[0], v); }
  // k = 1..24.
  std::string entryCode(int k) const {
    return textAt(entryOffset(k) + entry("Code").offset, entry("Code").width);
  }
  double entryValue(int k) const { return mbfSingle(entryOffset(k) + entry("Value").offset); }
  void setEntry(int k, std::string_view code, double value) {
    setText(entryOffset(k) + entry("Code").offset, entry("Code").width, code);
    setMbfSingle(entryOffset(k) + entry("Value").offset, value);
  }
  // The offset of rate entry k; fails for k outside 1..24.
  static size_t entryOffset(int k);
};

// The numeric value of the first 8 characters of record 1 (0 for a file without a header).
int64_t ReadRateCount(const RecordFile& file);
RateRecord ReadRateRecord(const RecordFile& file, int64_t n);
// Writes the changed fields of record n (all of it when the file does not hold it yet).
void WriteRateRecord(RecordFile& file, int64_t n, RateRecord& record);
// True when all 24 entry codes are three blanks.
bool RateRecordIsEmpty(const RateRecord& record);
// Whether records 2 to count + 1 (those the file holds) are in ascending client-number order,
// as searches of the file expect.
bool RateRecordsInOrder(const RecordFile& file);

class SortPair : public FixedRecord<16> {
 public:
  using FixedRecord::FixedRecord;
  SortPair(double key, double second) : FixedRecord(0) {
    setKey(key);
    setSecond(second);
  }
  double key() const { return mbfDouble(0); }
  void setKey(double v) { setMbfDouble(0, v); }
  double second() const { return mbfDouble(8); }  // the record number, or a second key
  void setSecond(double v) { setMbfDouble(8, v); }
};

}  // namespace mx::data
