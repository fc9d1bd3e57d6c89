/*
 * Prints records of a firm's data files as text, driven by tables. A file name selects a FileKind,
 * which fixes the record size and picks the Layout of a record from its number and, in the
 * archives and the ledger, from its bytes. dumpRecords reads one record at a time into a buffer
 * and hands it to printRecord, which walks the layout's fields by offset and shows the bytes
 * between them in hex. Index files take another path: their entry count must be read from record 1
 * before an entry record can be printed.
 */
#include "tools/data_dump.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <deque>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "datafiles/client.h"
#include "datafiles/client_rate.h"
#include "datafiles/code_tables.h"
#include "datafiles/coding.h"
#include "datafiles/ledger.h"
#include "datafiles/period_log.h"
#include "datafiles/productivity_history.h"
#include "datafiles/record_file.h"
#include "datafiles/transactions.h"
#include "datafiles/verification.h"
#include "datafiles/writeoff_verification.h"
#include "framework/failure.h"

namespace mx::demo {

namespace {

using data::Encoding;
using data::Field;

// A layout as the inspector shows it: the fields of the layout tables of datafiles/; every other
// byte is shown in hex.
struct Layout {
  const char* title;
  // May stand in any order and may leave gaps: printRecord sorts a copy by offset and prints what
  // no field covers as bytes.
  std::vector<Field> fields;
};

// A layout made of one or more tables of a record (its common fields and those of one kind).
template <size_t... N>
Layout layoutOf(const char* title, const Field (&... tables)[N]) {
  // The fold over the comma operator appends the tables one after the other, in the order of the
  // arguments.
  Layout l{title, {}};
  (l.fields.insert(l.fields.end(), std::begin(tables), std::end(tables)), ...);
  return l;
}

using data::ArchiveRecord;
using data::LedgerRecord;

// The layouts are objects of static storage duration, which lets always<> take them as template
// arguments and lets the layout functions hand out references that stay valid for the whole run.
const Layout kClient = layoutOf("client", data::ClientRecord::kFields);
const Layout kIndexHeader = layoutOf("index header", data::IndexHeader::kFields);
// The name index header holds only the entry count; the rest of record 1 is not used.
const Layout kNameIndexHeader{"name index header", {data::IndexHeader::field("EntryCount")}};
// Records 2 on of either index: sixteen entries (IndexBlock), printed by printRecord.
const Layout kIndexEntries{"index entries", {}};
const Layout kFee = layoutOf("fee entry", data::FeeEntry::kFields);
const Layout kCost = layoutOf("cost entry", data::CostEntry::kFields);
const Layout kDescription = layoutOf("description line", data::DescriptionLine::kFields);
const Layout kArchiveHeader = layoutOf("archive header", ArchiveRecord::kHeaderFields);
const Layout kArchiveDescription =
    layoutOf("archive description", ArchiveRecord::kDescriptionFields);
// Fee and cost archives share the entry fields and differ in the second table, so a field common
// to both is described once.
const Layout kArchiveFee =
    layoutOf("archive fee entry", ArchiveRecord::kEntryFields, ArchiveRecord::kFeeFields);
const Layout kArchiveCost =
    layoutOf("archive cost entry", ArchiveRecord::kEntryFields, ArchiveRecord::kCostFields);
const Layout kLedgerHeader = layoutOf("ledger header", LedgerRecord::kHeaderFields);
const Layout kStatement =
    layoutOf("statement", LedgerRecord::kCommonFields, LedgerRecord::kStatementFields);
const Layout kLedgerEntry =
    layoutOf("payment or write-off entry", LedgerRecord::kCommonFields, LedgerRecord::kEntryFields);
const Layout kAllocation = layoutOf("receipt allocation", data::AllocationRecord::kFields);
const Layout kBillTo = layoutOf("bill-to", data::BillToRecord::kFields);
const Layout kCode = layoutOf("transaction code", data::TransactionCodeRecord::kFields);
const Layout kCodeKeyHeader = layoutOf("code key header", data::TransactionCodeKey::kHeaderFields);
const Layout kCodeKey = layoutOf("code key", data::TransactionCodeKey::kFields);
const Layout kStandardLine =
    layoutOf("standard description line", data::StandardDescriptionLine::kFields);
const Layout kTimekeeper = layoutOf("timekeeper", data::TimekeeperRecord::kFields);
const Layout kCategory = layoutOf("category", data::CategoryRecord::kFields);
const Layout kLevel = layoutOf("level", data::LevelRecord::kFields);
// Serves two files, qvtprod.dta and qvcprod.dta; a change to the table shows in both.
const Layout kYearToDate = layoutOf("year to date", data::CodeYearToDate::kFields);
const Layout kPeriod = layoutOf("period", data::PeriodRecord::kFields);
const Layout kReportDates = layoutOf("report dates", data::ReportDatesRecord::kFields);
const Layout kVerificationHeader =
    layoutOf("verification header", data::VerificationRecord::kHeaderFields);
const Layout kVerification = layoutOf("verification", data::VerificationRecord::kFields);
const Layout kRateHeader = layoutOf("rate header", data::RateRecord::kHeaderFields);
const Layout kWriteOffHeader =
    layoutOf("write-off verification header", data::WriteOffVerificationRecord::kHeaderFields);
const Layout kWriteOff =
    layoutOf("write-off verification", data::WriteOffVerificationRecord::kFields);

// Names of repeated groups ("Month3.BilledAmount", "Entry7.Code"), kept for the whole run.
std::string_view label(const std::string& name) {
  // A field's name is only a view, so the text must stay where it is. A deque does not move its
  // elements when it grows at the end; a vector would, and the views handed out earlier would
  // dangle.
  static std::deque<std::string> labels;
  return labels.emplace_back(name);
}

// Repeats the fields of one month block for each block of the record. Blocks count from 0, so a
// field at offset 8 of a block lies at 3 * kMonthBlockSize + 8 for Month3.
Layout historyLayout() {
  Layout l{"monthly history", {}};
  for (int m = 0; m < data::kMonthBlocks; ++m) {
    for (const Field& f : data::kMonthBlockFields) {
      l.fields.push_back({label("Month" + std::to_string(m) + "." + std::string(f.name)),
                          data::kMonthBlockSize * static_cast<size_t>(m) + f.offset, f.width,
                          f.encoding});
    }
  }
  return l;
}

// The record's own fields come first, then those of each entry. Entries count from 1, unlike the
// month blocks, and entryOffset(k) expects that numbering.
Layout rateLayout() {
  using data::RateRecord;
  Layout l = layoutOf("client rate", RateRecord::kFields);
  for (int k = 1; k <= data::kRateEntries; ++k) {
    for (const Field& f : RateRecord::kEntryFields) {
      l.fields.push_back({label("Entry" + std::to_string(k) + "." + std::string(f.name)),
                          RateRecord::entryOffset(k) + f.offset, f.width, f.encoding});
    }
  }
  return l;
}

// The kinds of record of the archives and the ledger, told apart as the data-file layer does.
bool isArchiveDescription(const uint8_t* bytes) {
  // Copies a whole record so that the record class itself decides; `bytes` must therefore point at
  // kRecordSize readable bytes.
  ArchiveRecord r;
  std::copy(bytes, bytes + ArchiveRecord::kRecordSize, r.mutableData());
  return r.isDescription();
}
bool isLedgerEntry(const uint8_t* bytes) {
  LedgerRecord r;
  std::copy(bytes, bytes + LedgerRecord::kRecordSize, r.mutableData());
  return r.isEntry();
}

// One row of the table of known files. Adding a file means adding a row here with a layout
// function; findKind, dumpableFiles and dumpRecords all work from the table.
struct FileKind {
  const char* name;  // file name, or prefix for per-terminal files
  // When set, findKind accepts a name that begins with `name` and ends in ".dta", with anything
  // between them; otherwise the whole name must match.
  bool prefix;
  // Also the unit in which dumpRecords opens the file and the size of its buffer, so a wrong value
  // shifts each record after the first.
  size_t recordSize;
  // The layout of record n with its bytes.
  const Layout& (*layout)(int64_t n, const uint8_t* bytes);
  bool index;  // 16-byte index entries after the header
};

// The layout of every record of a file that has one kind of record.
template <const Layout& kLayout>
const Layout& always(int64_t, const uint8_t*) {
  // The layout is a template parameter, not an argument, so each layout yields a plain function
  // that fits the FileKind::layout pointer.
  return kLayout;
}

const std::vector<FileKind>& fileKinds() {
  using namespace mx::data;
  // Static, so that the lambdas below can name them without capturing; a lambda with a capture
  // would not convert to the function pointer in FileKind. They are built on the first call.
  static const Layout history = historyLayout();
  static const Layout rate = rateLayout();
  static const std::vector<FileKind> kinds = {
      {"qvclient.dta", false, ClientRecord::kRecordSize, always<kClient>, false},
      {"qvclient.key", false, IndexHeader::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& {
         return n == 1 ? kIndexHeader : kIndexEntries;
       },
       true},
      {"qvname.key", false, IndexHeader::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& {
         return n == 1 ? kNameIndexHeader : kIndexEntries;
       },
       true},
      {"qvfee.dta", false, FeeEntry::kRecordSize, always<kFee>, false},
      {"qvexp.dta", false, CostEntry::kRecordSize, always<kCost>, false},
      {"qvfdesc1.dta", false, DescriptionLine::kRecordSize, always<kDescription>, false},
      {"qvedesc1.dta", false, DescriptionLine::kRecordSize, always<kDescription>, false},
      {"qvfarch.dta", false, ArchiveRecord::kRecordSize,
       [](int64_t n, const uint8_t* b) -> const Layout& {
         // Record 1 is tested first because it is the header whatever its bytes look like; only
         // later records are told apart by content.
         return n == 1                    ? kArchiveHeader
                : isArchiveDescription(b) ? kArchiveDescription
                                          : kArchiveFee;
       },
       false},
      {"qvcarch.dta", false, ArchiveRecord::kRecordSize,
       [](int64_t n, const uint8_t* b) -> const Layout& {
         return n == 1                    ? kArchiveHeader
                : isArchiveDescription(b) ? kArchiveDescription
                                          : kArchiveCost;
       },
       false},
      {"qvledger.dta", false, LedgerRecord::kRecordSize,
       [](int64_t n, const uint8_t* b) -> const Layout& {
         // Same order as in the archives: the header goes by its number, then the bytes decide
         // between an entry and a statement.
         return n == 1 ? kLedgerHeader : isLedgerEntry(b) ? kLedgerEntry : kStatement;
       },
       false},
      {"qvpymt.dta", false, AllocationRecord::kRecordSize, always<kAllocation>, false},
      {"qvbillto.dta", false, BillToRecord::kRecordSize, always<kBillTo>, false},
      {"qvtcode.dta", false, TransactionCodeRecord::kRecordSize, always<kCode>, false},
      {"qvtcode.key", false, TransactionCodeKey::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& {
         return n == 1 ? kCodeKeyHeader : kCodeKey;
       },
       false},
      {"qvtcdesc.dta", false, StandardDescriptionLine::kRecordSize, always<kStandardLine>, false},
      {"qvempl.dta", false, TimekeeperRecord::kRecordSize, always<kTimekeeper>, false},
      {"qvcat.dta", false, CategoryRecord::kRecordSize, always<kCategory>, false},
      {"qvlevel.dta", false, LevelRecord::kRecordSize, always<kLevel>, false},
      {"qvemplpr.dta", false, MonthlyHistory::kRecordSize,
       [](int64_t, const uint8_t*) -> const Layout& { return history; }, false},
      {"qvcatpr.dta", false, MonthlyHistory::kRecordSize,
       [](int64_t, const uint8_t*) -> const Layout& { return history; }, false},
      {"qvtprod.dta", false, CodeYearToDate::kRecordSize, always<kYearToDate>, false},
      {"qvcprod.dta", false, CodeYearToDate::kRecordSize, always<kYearToDate>, false},
      {"qvlog.dta", false, PeriodRecord::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& { return n == 1 ? kPeriod : kReportDates; },
       false},
      {"qvclrate.dta", false, RateRecord::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& { return n == 1 ? kRateHeader : rate; },
       false},
      {"qvfver", true, VerificationRecord::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& {
         return n == 1 ? kVerificationHeader : kVerification;
       },
       false},
      {"qvever", true, VerificationRecord::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& {
         return n == 1 ? kVerificationHeader : kVerification;
       },
       false},
      {"qvover", true, WriteOffVerificationRecord::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& {
         return n == 1 ? kWriteOffHeader : kWriteOff;
       },
       false},
  };
  return kinds;
}

// Without a precision, std::to_chars writes the shortest text that reads back as the same double:
// 0.1 gives "0.1" and not a long row of digits. That text fits easily into the buffer.
std::string number(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Two capital digits a byte with a blank between bytes: the bytes 75 and 255 give "4B FF". No
// bytes give an empty string.
std::string hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Printable ASCII (32 to 126) stands as it is, any other byte as \x and two hex digits: an A
// followed by a zero byte gives "A\x00". Quotes and backslashes in the data are not escaped, so
// the text is meant for reading and not for parsing back.
std::string quoted(const uint8_t* p, size_t n) {
  std::string s = "\"";
  for (size_t i = 0; i < n; ++i) {
    char c = static_cast<char>(p[i]);
    s += p[i] >= 32 && p[i] < 127 ? std::string(1, c) : "\\x" + hex(p + i, 1);
  }
  return s + "\"";
}

std::string value(const Field& f, const uint8_t* p) {
  switch (f.encoding) {
    case Encoding::kDouble:
      return number(data::decodeMbfDouble(p + f.offset));
    case Encoding::kSingle:
      return number(data::decodeMbfSingleExact(p + f.offset));
    case Encoding::kCount:
      // Shows the decoded number and then the stored characters, so that the way the count is
      // padded in the file can be seen too.
      return std::to_string(data::getCount(p + f.offset, f.width)) + "  " +
             quoted(p + f.offset, f.width);
    // Text-like encodings leave the switch for the quoted form below. Leaving out a default lets a
    // compiler warn when an Encoding is added and not handled here.
    case Encoding::kText:
    case Encoding::kCharacter:
    case Encoding::kDigits:
      break;
  }
  return quoted(p + f.offset, f.width);
}

// Prints the bytes from `from` up to but not including `to`, while the printed range includes its
// last byte. Equal bytes shrink to one line: 60 blanks from offset 40 give "[40-99]: 60 x 20". A
// single byte takes the plain form, and an empty range prints nothing.
void printUninterpreted(const uint8_t* p, size_t from, size_t to, std::ostream& out) {
  if (std::all_of(p + from, p + to, [p, from](uint8_t b) { return b == p[from]; }) &&
      to - from > 1) {
    out << "  [" << from << "-" << to - 1 << "]: " << to - from << " x " << hex(p + from, 1)
        << "\n";
    return;
  }
  // Lines of 24 bytes, the last one shorter: 50 bytes make lines of 24, 24 and 2.
  for (size_t at = from; at < to; at += 24) {
    size_t n = std::min<size_t>(24, to - at);
    out << "  [" << at << "-" << at + n - 1 << "]: " << hex(p + at, n) << "\n";
  }
}

// `file`: the file's name as asked for (a per-terminal name with its digits). `entries`: an
// index's EntryCount; the bytes after its last entry are never read and show as bytes.
void printRecord(const FileKind& kind, const std::string& file, int64_t n, const uint8_t* p,
                 int64_t entries, std::ostream& out) {
  const Layout& layout = kind.layout(n, p);
  out << file << " record " << n << " (" << layout.title << ", " << kind.recordSize << " bytes)\n";
  if (kind.index && n > 1) {  // sixteen entries of key and record number
    using data::IndexBlock;
    constexpr Field key = IndexBlock::entry("Key"), record = IndexBlock::entry("Record");
    for (int slot = 1; slot <= data::kEntriesPerIndexRecord; ++slot) {
      const uint8_t* e = p + IndexBlock::entryOffset(slot);
      // The entry's position in the whole index, counted from 1. Entries start in record 2, so
      // with sixteen to a record the first slot of record 3 is (3 - 2) * 16 + 1 = 17.
      int64_t entry = (n - 2) * data::kEntriesPerIndexRecord + slot;
      // With 20 entries, record 3 shows entries 17 to 20 and prints slots 5 to 16 as one range of
      // bytes.
      if (entry > entries) {
        printUninterpreted(p, IndexBlock::entryOffset(slot), kind.recordSize, out);
        break;
      }
      // The name index is keyed by text, the client number index by a number. Going through
      // string_view compares the characters; comparing the two pointers would not.
      std::string keyText = std::string_view(kind.name) == "qvname.key"
                                ? quoted(e + key.offset, key.width)
                                : number(data::decodeMbfDouble(e + key.offset));
      out << "  Entry" << entry << ": key " << keyText << " record "
          << number(data::decodeMbfDouble(e + record.offset)) << "\n";
    }
    return;
  }
  // The end of the bytes shown so far; whatever lies between it and the next field is printed as
  // bytes.
  size_t covered = 0;
  // A copy, since the layout is shared and constant. Sorting by offset is what makes the gap test
  // below work for layouts joined from several tables.
  std::vector<Field> fields = layout.fields;
  std::sort(fields.begin(), fields.end(),
            [](const Field& a, const Field& b) { return a.offset < b.offset; });
  for (const Field& f : fields) {
    if (f.offset > covered) printUninterpreted(p, covered, f.offset, out);
    out << "  " << f.name << ": " << value(f, p) << "\n";
    // The maximum matters when fields overlap: a short field inside a longer one must not move the
    // mark back, or bytes already shown would be printed again.
    covered = std::max(covered, f.offset + f.width);
  }
  if (covered < kind.recordSize) printUninterpreted(p, covered, kind.recordSize, out);
}

// Compares without regard to case and returns a reference into the static table, valid for the
// whole run. The first matching row wins.
const FileKind& findKind(const std::string& file) {
  std::string lower;
  // Folds only A to Z, so the result does not depend on the locale.
  for (char c : file) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const FileKind& k : fileKinds()) {
    // The length test comes before substr so that size() - 4 cannot wrap below zero.
    if (k.prefix ? lower.rfind(k.name, 0) == 0 && lower.size() > 4 &&
                       lower.substr(lower.size() - 4) == ".dta"
                 : lower == k.name)
      return k;
  }
  throw std::invalid_argument("unknown data file " + file);
}

}  // namespace

// Names come in table order; a per-terminal file is listed as a pattern such as "qvfverNN.dta".
std::vector<std::string> dumpableFiles() {
  std::vector<std::string> names;
  for (const FileKind& k : fileKinds())
    names.push_back(k.prefix ? std::string(k.name) + "NN.dta" : std::string(k.name));
  return names;
}

void dumpRecords(const std::string& directory, const std::string& file,
                 const std::vector<int64_t>& records, std::ostream& out) {
  // Looked up before the file is opened, so an unknown name throws without touching the disk.
  const FileKind& kind = findKind(file);
  // Uses the name as the caller spelled it, not the lower-case form of findKind, which matters
  // where file names are case-sensitive. An empty directory leaves a path relative to the current
  // one.
  std::string path =
      directory.empty() || directory.back() == '/' ? directory + file : directory + "/" + file;
  data::RecordFile f(path, kind.recordSize, data::Access::kReadOnly);
  const int64_t count = f.recordCount();
  std::vector<uint8_t> bytes(kind.recordSize);
  // Stays 0 for files that are not indexes and for an empty index.
  int64_t entries = 0;
  if (kind.index && count >= 1) {
    f.readInto(1, bytes.data());
    constexpr Field entryCount = data::IndexHeader::field("EntryCount");
    entries = data::getCount(bytes.data() + entryCount.offset, entryCount.width);
  }
  // Checks and prints one record, reusing the shared buffer. When a list names a record out of
  // range, the records before it have already been written to `out` by the time of the throw.
  auto show = [&](int64_t n) {
    if (n < 1 || n > count)
      throw Failure(kInputPastEnd, path,
                    "record " + std::to_string(n) + " is past the end of the file (" +
                        std::to_string(count) + " records of " + std::to_string(kind.recordSize) +
                        " bytes)");
    f.readInto(n, bytes.data());
    printRecord(kind, file, n, bytes.data(), entries, out);
  };
  if (records.empty()) {
    for (int64_t n = 1; n <= count; ++n) show(n);
  } else {
    // Keeps the caller's order and prints a record again when its number is repeated.
    for (int64_t n : records) show(n);
  }
}

}  // namespace mx::demo
