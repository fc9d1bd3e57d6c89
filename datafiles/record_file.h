// Random-access files of fixed-length records numbered from 1, the record buffer every layout
// builds on, a buffered reader for whole-file passes and the guard that keeps chain walks finite.
// Every failure is an mx::Failure naming the file: OS errors through failureFromErrno, reads past
// the end as kInputPastEnd, pointers outside the file and looping chains as corrupt data.
// While an update unit is under way (framework/update_unit.h), writes go into it and reads see
// them, except for files opened with Creation::kTruncate (work files), which it leaves alone.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/coding.h"
#include "framework/failure.h"

namespace mx::data {

// One field of a record layout: its name (as the layout tables and mxdump name it), its place and
// its encoding. Each layout declares its fields once, in a table beside its accessors
// (`static constexpr Field kFields[]`), and the accessors take their offsets from it by name, so
// that the programs, mxdump and mxcheck share one description of every layout.
enum class Encoding {
  kText,       // characters, blank-padded
  kCharacter,  // one character
  kDigits,     // decimal digits
  kCount,      // a count field: digits right-aligned, blanks on the left
  kDouble,     // 8-byte MBF double
  kSingle,     // 4-byte MBF single
};
struct Field {
  std::string_view name;
  size_t offset;
  size_t width;
  Encoding encoding;
};

// The field of `table` named `name`, found while compiling: a name the table does not hold does
// not compile.
template <size_t N>
consteval Field fieldIn(const Field (&table)[N], std::string_view name) {
  for (const Field& f : table) {
    if (f.name == name) return f;
  }
  throw "no field of that name in the layout table";
}

// A record's raw bytes with typed accessors at fixed offsets. Setters mark the bytes they change,
// so that RecordFile::rewrite writes back only the changed fields and every other byte on disk
// (including bytes written meanwhile by another workstation) survives.
template <size_t Size>
class FixedRecord {
 public:
  static constexpr size_t kRecordSize = Size;

  // A new record: every byte `fill` (0 by default). Layouts offer a blank() with their defaults.
  explicit FixedRecord(uint8_t fill = 0) { bytes_.fill(fill); }

  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* mutableData() { return bytes_.data(); }  // no change marks: for whole-record writes
  const std::array<uint8_t, Size>& bytes() const { return bytes_; }

  bool changed() const { return changed_.any(); }
  void clearChanges() { changed_.reset(); }
  bool byteChanged(size_t offset) const { return changed_.test(offset); }

  // Generic field access at an offset, for the fields a layout leaves unnamed (tools, tests).
  std::string textAt(size_t offset, size_t width) const { return getText(at(offset), width); }
  std::string textAt(const Field& f) const { return textAt(f.offset, f.width); }
  void setTextAt(size_t offset, size_t width, std::string_view text) {
    putText(mark(offset, width), width, text);
  }
  double doubleAt(size_t offset) const { return decodeMbfDouble(at(offset)); }
  void setDoubleAt(size_t offset, double value) {
    uint8_t buffer[8];
    encodeMbfDouble(value, buffer);  // encode first: an overflow leaves the record unchanged
    copyIn(offset, buffer, 8);
  }
  double singleAt(size_t offset) const { return decodeMbfSingleExact(at(offset)); }
  void setSingleAt(size_t offset, double value) {
    uint8_t buffer[4];
    encodeMbfSingle(value, buffer);
    copyIn(offset, buffer, 4);
  }
  void setBytesAt(size_t offset, const uint8_t* bytes, size_t width) {
    copyIn(offset, bytes, width);
  }

 protected:
  const uint8_t* at(size_t offset) const { return bytes_.data() + offset; }
  uint8_t* mark(size_t offset, size_t width) {
    for (size_t i = 0; i < width; ++i) changed_.set(offset + i);
    return bytes_.data() + offset;
  }
  void copyIn(size_t offset, const uint8_t* bytes, size_t width) {
    uint8_t* p = mark(offset, width);
    for (size_t i = 0; i < width; ++i) p[i] = bytes[i];
  }

  // The same accessors by layout field.
  std::string text(const Field& f) const { return text(f.offset, f.width); }
  void setText(const Field& f, std::string_view value) { setText(f.offset, f.width, value); }
  char character(const Field& f) const { return character(f.offset); }
  void setCharacter(const Field& f, char c) { setCharacter(f.offset, c); }
  int64_t digits(const Field& f) const { return digits(f.offset, f.width); }
  void setDigits(const Field& f, int64_t value) { setDigits(f.offset, f.width, value); }
  int64_t count(const Field& f) const { return count(f.offset, f.width); }
  void setCount(const Field& f, int64_t value) { setCount(f.offset, f.width, value); }
  double mbfDouble(const Field& f) const { return mbfDouble(f.offset); }
  void setMbfDouble(const Field& f, double value) { setMbfDouble(f.offset, value); }
  double mbfSingle(const Field& f) const { return mbfSingle(f.offset); }
  void setMbfSingle(const Field& f, double value) { setMbfSingle(f.offset, value); }
  int64_t pointer(const Field& f) const { return pointer(f.offset); }
  void setPointer(const Field& f, int64_t record) { setPointer(f.offset, record); }
  int64_t singlePointer(const Field& f) const { return singlePointer(f.offset); }
  void setSinglePointer(const Field& f, int64_t record) { setSinglePointer(f.offset, record); }

  std::string text(size_t offset, size_t width) const { return getTrimmedText(at(offset), width); }
  void setText(size_t offset, size_t width, std::string_view value) {
    setTextAt(offset, width, value);
  }
  char character(size_t offset) const { return static_cast<char>(bytes_[offset]); }
  void setCharacter(size_t offset, char c) { *mark(offset, 1) = static_cast<uint8_t>(c); }
  int64_t digits(size_t offset, size_t width) const { return getDigits(at(offset), width); }
  void setDigits(size_t offset, size_t width, int64_t value) {
    std::string t = zeroPadded(value, width);
    setTextAt(offset, width, t);
  }
  int64_t count(size_t offset, size_t width) const { return getCount(at(offset), width); }
  void setCount(size_t offset, size_t width, int64_t value) {
    std::string t = formatCount(value, width);
    setTextAt(offset, width, t);
  }
  double mbfDouble(size_t offset) const { return doubleAt(offset); }
  void setMbfDouble(size_t offset, double value) { setDoubleAt(offset, value); }
  double mbfSingle(size_t offset) const { return singleAt(offset); }
  void setMbfSingle(size_t offset, double value) { setSingleAt(offset, value); }
  // A record number held in a double; -1 when it is not a whole number (see coding.h).
  int64_t pointer(size_t offset) const { return recordNumberFromDouble(doubleAt(offset)); }
  void setPointer(size_t offset, int64_t record) {
    setDoubleAt(offset, static_cast<double>(record));
  }
  int64_t singlePointer(size_t offset) const { return recordNumberFromDouble(singleAt(offset)); }
  void setSinglePointer(size_t offset, int64_t record) {
    setSingleAt(offset, static_cast<double>(record));
  }

 private:
  template <size_t>
  friend class FixedRecord;
  friend class RecordFile;
  friend class SequentialReader;
  std::array<uint8_t, Size> bytes_;
  std::bitset<Size> changed_;
};

// Sets every double and single field of a layout table to 0: the numbers of a blank record.
template <size_t Size, size_t N>
void zeroNumberFields(FixedRecord<Size>& record, const Field (&fields)[N]) {
  for (const Field& f : fields) {
    if (f.encoding == Encoding::kDouble) record.setDoubleAt(f.offset, 0);
    if (f.encoding == Encoding::kSingle) record.setSingleAt(f.offset, 0);
  }
}

// A count field of a header record (record 1), read with its sign: a negative count is damaged
// data, not an empty file (read as 0, the next append would write over the first entry). The
// failure names the file, record 1 and the field (`name`, else the layout's name for it).
template <size_t Size>
int64_t checkedHeaderCount(const FixedRecord<Size>& header, const Field& field,
                           const std::string& path, std::string_view name = {}) {
  int64_t value = getSignedCount(header.data() + field.offset, field.width);
  if (value < 0) {
    throw corruptData(path, "record 1 " + std::string(name.empty() ? field.name : name) + " \"" +
                                header.textAt(field) + "\" is negative");
  }
  return value;
}

enum class Access { kReadOnly, kReadWrite };
enum class Creation {
  kMustExist,  // a missing file fails with 53 or 76
  kCreate,     // a missing file is created empty (never through a link to a missing file)
  kTruncate,   // a new empty file of this program's own: whatever stood at the name is removed
               // (work files written from scratch; outside update units)
};

class RecordFile {
 public:
  RecordFile() = default;
  // `permissionsOf`, for a new file (kTruncate) that will replace another: the file whose
  // permissions it takes (framework/own_files.h).
  RecordFile(std::string path, size_t recordSize, Access access,
             Creation creation = Creation::kMustExist, const std::string& permissionsOf = "");
  ~RecordFile();
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  void close();
  const std::string& path() const { return path_; }
  size_t recordSize() const { return recordSize_; }
  bool writable() const { return access_ == Access::kReadWrite; }

  // Whole records in the file now (the file length divided by the record size, rounded down);
  // asked of the system each time because other workstations may append.
  int64_t recordCount() const;
  uint64_t byteLength() const;

  // Reads record n (1-based) into `out` (recordSize bytes). n < 1 fails with kBadRecordNumber, a
  // record past the end of the file (or cut short by it) with kInputPastEnd.
  void readInto(int64_t n, uint8_t* out) const;
  // Writes record n, or `width` bytes at `offset` of it. n may be at most one past the last
  // record: a gap would leave records of zeros that no reader could tell from data.
  void writeFrom(int64_t n, const uint8_t* bytes);
  void writeBytes(int64_t n, size_t offset, const uint8_t* bytes, size_t width);

  // A layout whose figures must be in range (hours and money: R::checkFigures) is checked as it
  // is read, so that no program computes with a damaged figure.
  template <class R>
  R read(int64_t n) const {
    checkSize(R::kRecordSize);
    R record;
    readInto(n, record.bytes_.data());
    if constexpr (requires { R::checkFigures(record.data(), path_, n); }) {
      R::checkFigures(record.data(), path_, n);
    }
    return record;
  }
  // How many bytes of record n the file holds: the record size, fewer for a record cut short by
  // the end of the file, 0 past it.
  size_t bytesHeld(int64_t n) const;
  // Record n as far as the file holds it, the rest as in `fill`: a record cut short keeps the
  // bytes that exist.
  template <class R>
  R readHeld(int64_t n, R fill) const {
    checkSize(R::kRecordSize);
    readHeldInto(n, fill.bytes_.data());
    return fill;
  }
  // Whole record, every byte; clears the record's change marks.
  template <class R>
  void write(int64_t n, R& record) {
    checkSize(R::kRecordSize);
    writeFrom(n, record.bytes_.data());
    record.clearChanges();
  }
  // Only the bytes the setters changed since the record was read; clears the marks. A record
  // that the file does not hold yet (n = recordCount() + 1) is written whole. Of a record cut
  // short by the end of the file only the changed bytes are written too; a change beyond the end
  // completes the record from the end on (no gap), so the bytes that exist survive.
  template <class R>
  void rewrite(int64_t n, R& record) {
    checkSize(R::kRecordSize);
    size_t held = n >= 1 ? bytesHeld(n) : R::kRecordSize;
    if (held == 0) {
      write(n, record);
      return;
    }
    size_t i = 0;
    while (i < held) {
      if (!record.changed_.test(i)) {
        ++i;
        continue;
      }
      size_t start = i;
      while (i < held && record.changed_.test(i)) ++i;
      writeBytes(n, start, record.bytes_.data() + start, i - start);
    }
    for (size_t j = held; j < R::kRecordSize; ++j) {
      if (record.changed_.test(j)) {
        writeBytes(n, held, record.bytes_.data() + held, R::kRecordSize - held);
        break;
      }
    }
    record.clearChanges();
  }
  // Writes the record after the last one of the file and returns its number: for files that keep
  // no count of their records. A counted file appends with appendAfter.
  template <class R>
  int64_t append(R& record) {
    int64_t n = recordCount() + 1;
    write(n, record);
    return n;
  }
  // The append of a file that counts its records in a header: writes `record` whole as record
  // lastCounted + 1, where `lastCounted` is the record of the last counted entry (the count, plus
  // one where record 1 is the header). That record may lie inside the file, a stale record past
  // the count, which is overwritten; past the end of the file by more than one it fails as
  // damaged data. Returns its number.
  template <class R>
  int64_t appendAfter(int64_t lastCounted, R& record) {
    int64_t n = lastCounted + 1;
    write(n, record);
    return n;
  }

  // Fails with corrupt data unless 1 <= n <= recordCount(); `where` names the record and field
  // that held the pointer.
  void checkPointer(int64_t n, const std::string& where) const;

 private:
  friend class SequentialReader;
  void readHeldInto(int64_t n, uint8_t* out) const;
  void checkSize(size_t size) const;
  void checkWritable() const;
  // Reads up to `size` bytes at byte `position`: the file's bytes with the pending writes of an
  // update unit over them. Returns how many bytes the file holds there.
  size_t readSpan(uint64_t position, uint8_t* out, size_t size) const;

  std::string path_;
  size_t recordSize_ = 0;
  Access access_ = Access::kReadOnly;
  int fd_ = -1;
  uint64_t device_ = 0;  // the file's identity, by which an update unit keeps its writes
  uint64_t inode_ = 0;
  bool outsideUnits_ = false;
};

// Reads records first..last in large blocks for whole-file passes (fee entries 1 to the count).
// A record that the file does not hold fails with kInputPastEnd when the pass reaches it.
class SequentialReader {
 public:
  SequentialReader(const RecordFile& file, int64_t first, int64_t last,
                   size_t blockBytes = size_t{1} << 20);

  // Moves to the next record; false after `last`.
  bool next();
  int64_t recordNumber() const { return current_; }
  const uint8_t* data() const { return buffer_.data() + offset_; }
  template <class R>
  R record() const {
    R r;
    const uint8_t* p = data();
    std::copy(p, p + R::kRecordSize, r.bytes_.begin());
    return r;
  }

 private:
  void fill();

  const RecordFile& file_;
  int64_t next_;
  int64_t last_;
  int64_t current_ = 0;
  size_t blockRecords_;
  std::vector<uint8_t> buffer_;
  int64_t bufferFirst_ = 0;  // record number of the buffer's first record
  int64_t bufferCount_ = 0;
  size_t offset_ = 0;
};

// A pointer held in another file: record `record` of the file at `path`, field `field`
// (FirstDescriptionLine of a fee entry, ClientRecordNumber, an index entry).
struct PointerHolder {
  std::string path;
  int64_t record = 0;
  std::string field;
};

// Fails with corrupt data unless 1 <= n <= target.recordCount(). The failure names the holder's
// file, record and field, which hold the bad value, and the file pointed into.
void checkPointerFrom(const RecordFile& target, int64_t n, const PointerHolder& holder);

// The failure for a file whose record 1, its header, is cut short by the end of the file: a
// missing header is damaged data, not an empty file. `header` says what it holds ("header with
// the archive count").
Failure missingHeader(const RecordFile& file, std::string_view header);

// Keeps a chain walk finite and inside its file: every visited record must lie within the file,
// and a walk that visits more records than the file holds must loop. Both end in corrupt data
// naming the file, the record that held the pointer and the field; a head pointer out of range
// names its holder when one is given.
class ChainGuard {
 public:
  ChainGuard(const RecordFile& file, std::string field, PointerHolder head = {});
  // The same with the file's record count already known, for the many short walks of a long pass
  // (a pointer beyond it still asks the file again before it fails).
  ChainGuard(const RecordFile& file, std::string field, int64_t knownRecordCount,
             PointerHolder head = {});
  // Checks the next record number n of the walk; `from` is the record whose field held it (0 for
  // the chain's head, which came from elsewhere).
  void visit(int64_t n, int64_t from);

 private:
  const RecordFile& file_;
  std::string field_;
  PointerHolder head_;
  int64_t limit_;
  int64_t visited_ = 0;
};

// Record numbers of a chain whose next pointer is the double at `nextOffset` of each record,
// starting at `head` until a pointer of 0. `pointerBias` is added to every stored pointer (1 for
// the allocation file, whose pointer p designates record p + 1).
std::vector<int64_t> followChain(const RecordFile& file, int64_t head, size_t nextOffset,
                                 const std::string& field, int64_t pointerBias = 0,
                                 const PointerHolder& headHolder = {});

// The fields of a client's chain, as the failures of checkClientChainEnd name them.
struct ClientChainFields {
  std::string tail;  // what holds the record an append links after ("client LedgerTail")
  std::string head;  // the client's head field ("LedgerHead")
  std::string next;  // the next pointer of each record ("NextEntry")
};

// The record an append links a client's new record after, as the append found it: record `tail`
// (0 when the chain is empty) of the chain from `head`, whether it is a record of the client, and
// its next pointer.
struct ChainEnd {
  int64_t head = 0;
  int64_t tail = 0;
  bool tailIsTheClients = false;
  int64_t tailNext = 0;
};

// An append links after the end of the client's own chain: after any other record it would cut
// the rest of the chain off, join another client's chain, or leave the new record out of the
// chain. So the tail must be a record of the client whose next pointer is 0 (or already
// `appended`, the record the append writes: the same append repeated), and a tail of 0 goes only
// with a head of 0. Anything else fails as damaged data naming the field, before anything is
// written.
void checkClientChainEnd(const RecordFile& file, const ClientChainFields& fields,
                         const ChainEnd& end, int64_t appended);

}  // namespace mx::data
