// Verification files of the verification-list program, one set per terminal: the fee and cost
// entry verification files (qvfverNN.dta, qveverNN.dta in the data directory), kept by the entry
// programs and emptied here on request, and the adjustment verification files (qvwverNN.dta in
// the data directory, qvaverNN.dta in the current directory), text lines appended per adjusted
// client and printed later.
//
// EntryVerificationFile, 14-byte records: record 1 the VerificationCount (7 bytes kept after it),
// records 2..N+1 VerificationRecords; the layouts are the field tables below.
// AdjustmentVerificationFile: text lines ending in CR LF.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/record_file.h"

namespace mx::data {

class VerificationRecord : public FixedRecord<14> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kHeaderFields[] = {{"VerificationCount", 0, 7, Encoding::kCount}};
  static constexpr Field kFields[] = {
      {"ChangeKind", 0, 1, Encoding::kCharacter},  // "A" added, "C" changed, "D" deleted
      {"EntryReference", 1, 5, Encoding::kDigits},
      // record in qvfee.dta or qvexp.dta; below 1: ignored
      {"EntryRecord", 6, 8, Encoding::kDouble},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  // Header (record 1).
  static VerificationRecord blankHeader();  // "      0" and blanks
  int64_t verificationCount() const { return count(kHeaderFields[0]); }
  void setVerificationCount(int64_t n) { setCount(kHeaderFields[0], n); }

  char changeKind() const { return character(field("ChangeKind")); }
  void setChangeKind(char c) { setCharacter(field("ChangeKind"), c); }
  std::string entryReference() const { return textAt(field("EntryReference")); }
  void setEntryReference(std::string_view v) { setText(field("EntryReference"), v); }
  // The entry's record number; -1 when the stored value is not a record number.
  int64_t entryRecord() const { return pointer(field("EntryRecord")); }
  void setEntryRecord(int64_t r) { setPointer(field("EntryRecord"), r); }
  bool ignored() const { return entryRecord() < 1; }
};

// Opens an entry verification file read-write, creating it empty when missing.
RecordFile openEntryVerificationFile(const std::string& path);
// VerificationCount; 0 for a file without a header.
int64_t readVerificationCount(const RecordFile& file);
// Verification record i (1..N): record i + 1.
VerificationRecord readVerificationRecord(const RecordFile& file, int64_t i);
// Rewrites the count as "      0"; the data records stay in the file.
void emptyVerificationList(RecordFile& file);
// Appends a record at N + 2 and raises the count (the entry programs' side, for tests and demo).
void appendVerificationRecord(RecordFile& file, VerificationRecord& record);

// A text file of report lines opened for appending (created when missing), kept open for the
// blocks of one run of the adjustment function. Each block is appended whole and synced, or not at
// all: a failed append cuts the file back to its length before it, so that a retry writes the
// block once. Inside an update unit a block becomes a part of the unit (UpdateUnit::Append),
// written by its commit and cut off again by its rollback.
class AdjustmentVerificationWriter {
 public:
  explicit AdjustmentVerificationWriter(std::string path);
  ~AdjustmentVerificationWriter();
  AdjustmentVerificationWriter(const AdjustmentVerificationWriter&) = delete;
  AdjustmentVerificationWriter& operator=(const AdjustmentVerificationWriter&) = delete;
  // Writes each line and CR LF.
  void writeBlock(const std::vector<std::string>& lines);
  void writeLine(std::string_view line) { writeBlock({std::string(line)}); }
  void close();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Reads the lines of an adjustment verification file one at a time, without their line ends.
class AdjustmentVerificationReader {
 public:
  explicit AdjustmentVerificationReader(const std::string& path);
  // The next line; false at the end of the file.
  bool next(std::string& line);

 private:
  std::string path_;
  std::ifstream in_;
};

// Size in bytes; 0 when the file is missing.
uint64_t adjustmentVerificationSize(const std::string& path);
// A file shorter than 2 bytes counts as empty.
bool adjustmentVerificationIsEmpty(const std::string& path);
// The lines without their line ends.
std::vector<std::string> readAdjustmentVerificationLines(const std::string& path);
// A client line: the numeric value of its first 12 characters is above 0.
bool isAdjustmentClientLine(std::string_view line);
// Removes the file; a missing file is not an error.
void deleteAdjustmentVerificationFile(const std::string& path);

}  // namespace mx::data
