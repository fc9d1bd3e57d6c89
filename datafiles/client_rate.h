// Client rate file qvclrate.dta (and its reorganised copy qvclrate.new): up to 24 rate entries
// per client, in ascending client-number order; plus the 16-byte records of the per-terminal
// sort work files (two doubles: a key and a record number).
//
// 176-byte records. Record 1: the count, digits right-aligned in 8 characters, then 168 blanks.
// Records 2..count+1 (more may follow; the reorganisation counts by file length):
//   OFFSET WIDTH ENCODING  FIELD
//        0     8 double    client number (stored form)
//        8   168 24 x 7    rate entries: entry k at 8 + 7 (k - 1): 3 text code (blank = unused),
//                          4 single value
// SortPair, 16 bytes: 0 double key; 8 double record number.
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
  static RateRecord blank();                // client 0, every entry unused
  static RateRecord header(int64_t count);  // count and 168 blanks

  int64_t rateCount() const { return count(0, 8); }
  void setRateCount(int64_t n) { setCount(0, 8, n); }

  double clientNumber() const { return mbfDouble(0); }
  void setClientNumber(double v) { setMbfDouble(0, v); }
  // k = 1..24.
  std::string entryCode(int k) const { return textAt(entryOffset(k), 3); }
  double entryValue(int k) const { return mbfSingle(entryOffset(k) + 3); }
  void setEntry(int k, std::string_view code, double value) {
    setText(entryOffset(k), 3, code);
    setMbfSingle(entryOffset(k) + 3, value);
  }

 private:
  static size_t entryOffset(int k);
};

// The numeric value of the first 8 characters of record 1 (0 for a file without a header).
int64_t ReadRateCount(const RecordFile& file);
RateRecord ReadRateRecord(const RecordFile& file, int64_t n);
// Writes the changed fields of record n (all of it when the file does not hold it yet).
void WriteRateRecord(RecordFile& file, int64_t n, RateRecord& record);
// True when all 24 entry codes are three blanks.
bool RateRecordIsEmpty(const RateRecord& record);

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
