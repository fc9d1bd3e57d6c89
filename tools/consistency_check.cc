/*
 * Reads the data files of one directory without changing them and writes a line for each broken
 * link, wrong count, misplaced key or mismatched client number it finds. DirectoryCheck::run()
 * first sets the range of valid record numbers for each linked file, then loads the links of all
 * clients into memory, and the later checks compare the other files with those. Chained files are
 * checked in two steps: a walk from each head marks the records it reaches with their owner, then
 * a pass in file order reports records nobody reached. Bad data is reported and the check goes on;
 * a required file that cannot be opened ends it with CannotRead. Problems limits the lines printed
 * but counts everything, and summaryLine() words the totals.
 */
#include "tools/consistency_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <vector>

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
#include "framework/settings.h"
#include "framework/update_unit.h"

namespace mx::check {

namespace {

namespace fs = std::filesystem;
using data::RecordFile;
using data::SequentialReader;

// Lines shown for one field of one file; the rest are counted.
constexpr int kShownPerField = 10;

std::string text(int64_t n) { return std::to_string(n); }

// A number as stored: whole numbers without a fraction, others in their shortest exact form.
std::string numberText(double v) {
  char buffer[64];
  // Below 1e18 a whole number has at most 18 digits and fits the buffer. Thus 1200.0 becomes
  // "1200", while 0.1 goes on to to_chars and becomes "0.1".
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e18) {
    std::snprintf(buffer, sizeof buffer, "%.0f", v);
    return buffer;
  }
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Makes stored bytes visible in a report: a tab becomes \x09 and a zero byte \x00. Quotes and
// backslashes inside the text are printable and stay as they are, so the result is for reading and
// not for parsing back.
std::string inQuotes(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // A plain char may be negative for bytes from 128 up; as unsigned they compare and print as 80
    // to FF.
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out + "\"";
}
std::string inQuotes(char c) { return inQuotes(std::string_view(&c, 1)); }

// Puts a comma wherever the number of digits still to come is a multiple of three: for 1234567
// that is before index 1 (6 left) and index 4 (3 left), giving 1,234,567. The value must not be
// negative, since a minus sign would count as a digit.
std::string withThousands(int64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The problem lines: "FILE record N FIELD: what", at most kShownPerField per file and field.
class Problems {
 public:
  // Keeps a reference to the stream, which must outlive this object.
  explicit Problems(std::ostream& out) : out_(out) {}

  // Counts every problem but prints only the first ten per file and field. The eleventh prints a
  // single notice instead, and later ones print nothing. Record 0 means the problem concerns the
  // whole file, and an empty field name is left out of the line.
  void add(const std::string& file, int64_t record, std::string_view field,
           const std::string& what) {
    ++count_;
    // The line break keeps file and field apart in the key, so two different pairs cannot run
    // together into the same text. A new key starts at 0.
    int& shown = shownPerField_[file + '\n' + std::string(field)];
    if (++shown > kShownPerField) {
      if (shown == kShownPerField + 1) {
        out_ << file << (field.empty() ? "" : " ") << field
             << ": further problems of this kind are counted, not shown\n";
      }
      return;
    }
    ++shownCount_;
    out_ << file;
    if (record > 0) out_ << " record " << record;
    if (!field.empty()) out_ << " " << field;
    out_ << ": " << what << "\n";
  }
  // Prints a line that is no problem: neither count changes, so the summary can still say "no
  // problems".
  void note(const std::string& line) { out_ << line << "\n"; }
  int64_t count() const { return count_; }
  int64_t shown() const { return shownCount_; }

 private:
  std::ostream& out_;
  // Problems seen so far per file and field, including those past the limit.
  std::map<std::string, int> shownPerField_;
  int64_t count_ = 0;
  int64_t shownCount_ = 0;
};

// An open data file with the name it is reported under and its whole records.
struct DataFile {
  std::string name;
  RecordFile file;
  // Set by open(); stays 0 for an optional file that is absent, so adding it to a total does no
  // harm.
  int64_t records = 0;
  bool present() const { return file.isOpen(); }
};

// The record numbers a pointer may name, and how to say that one lies beyond them.
struct Range {
  // Files that keep a header in record 1 use 2 here. The defaults describe an empty range, in
  // which every positive record number lies beyond the end.
  int64_t first = 1;
  int64_t last = 0;
  std::string beyond;
};

// What the chain walks need of each client record, kept for the whole check.
struct ClientFacts {
  double number = 0;
  std::string nameKey;
  bool deleted = false;
  // By ClientOrder: [0] number order, [1] name order. -1: the link was not a valid record.
  int32_t next[2] = {0, 0};
  // The -1 matters most here: a previous link of 0 marks the start of a list, and a bad link must
  // not be taken for one.
  int32_t previous[2] = {0, 0};
  // A head that was not valid is stored as 0 and its chain is walked as empty. A tail that was not
  // valid is stored as -1, which tells the later comparison to leave it out because it has been
  // reported already.
  int32_t feeHead = 0, feeTail = 0, costHead = 0, allocationHead = 0;
  int32_t ledgerHead = 0, ledgerTail = 0, billTo = 0;
  int64_t feeEntryCount = 0;
};

// Who reached each record of a chained file (0: nobody yet).
using Owners = std::vector<int32_t>;

// Where a chain starts (the record and field holding its head) and how its links are named.
struct Chain {
  // The two string_view members do not own their text, so they must be given names that outlive
  // the chain; the checks pass string literals.
  std::string file;        // the chained file
  std::string_view link;   // its next-record field
  std::string ownerNoun;   // "the fee chain of client record"
  std::string originFile;  // the file holding the head
  std::string_view originField;
};

// What a walk found: how many records it marked and the last of them, which is 0 for an empty
// chain. Callers compare these with the tail and count stored in the client record.
struct Walk {
  int64_t length = 0;
  int32_t last = 0;
  bool complete = true;  // false when the walk stopped at a loop or another chain's record
};

// Holds the open files, the ranges and the client facts that the checks share. The checks depend
// on their order in run(). Numbers and totals are added to and never reset, so one object serves
// one run.
class DirectoryCheck {
 public:
  // Splits the key length into digits and decimals, from which the highest valid client number
  // follows. Without an archive directory the archives are looked for beside the data files.
  DirectoryCheck(const CheckOptions& options, std::ostream& out)
      : options_(options), problems_(out) {
    auto split = splitClientKeyLength(options.clientKeyLength);
    keyDigits_ = split.digits;
    keyDecimals_ = split.decimals;
    maxClientNumber_ = data::highestClientNumber(keyDigits_, keyDecimals_);
    dataDir_ = withSeparator(options.dataDirectory);
    archiveDir_ =
        options.archiveDirectory.empty() ? dataDir_ : withSeparator(options.archiveDirectory);
  }

  CheckSummary run();

 private:
  // An empty directory stays empty, so that file names are taken relative to the current
  // directory; adding a slash would turn them into names in the root directory.
  static std::string withSeparator(const std::string& d) {
    return d.empty() || d.back() == '/' ? d : d + "/";
  }

  void problem(const std::string& file, int64_t record, std::string_view field,
               const std::string& what) {
    problems_.add(file, record, field, what);
  }

  DataFile open(const std::string& directory, const std::string& name, size_t recordSize,
                bool required);
  void checkLength(const DataFile& f, size_t recordSize);
  static std::string beyond(const std::string& countName, int64_t count, const DataFile& f);
  // The record number in `value` when it lies in `range`; 0 for none, and after reporting a
  // pointer outside the range (-1 instead when `invalid` is -1, so that callers can tell).
  int32_t pointer(int64_t value, const Range& range, const std::string& file, int64_t record,
                  std::string_view field, int32_t invalid = 0);
  // Record 1 of a file that keeps counts there; empty when the file holds no whole record.
  static std::vector<uint8_t> header(const DataFile& f);
  // The last record that the count of record 1 covers (count + 1), or the file's last record
  // after reporting a count beyond the file.
  int64_t lastCounted(const DataFile& f, const data::Field& countField);
  // A count field of a header as the programs read it; a negative or malformed count is
  // reported (and read as 0 or its leading digits).
  int64_t headerCount(const DataFile& f, const std::vector<uint8_t>& header,
                      const data::Field& field);

  template <class Next, class Visit>
  Walk walk(const Chain& chain, int64_t originRecord, int32_t head, int32_t owner, Owners& owners,
            Next next, Visit visit);

  // The second pass over records first..last of a chained file: a record that no chain reached
  // is reported ("the entry is in no client's fee chain"); `check(record, r, owner)` compares the
  // others with the client whose chain holds them.
  template <class Record, class Check>
  void checkOwnedRecords(const DataFile& f, int64_t first, int64_t last, const Owners& owners,
                         const std::string& what, const std::string& chainName, Check check);
  // A record in the chain of client record `owner` holds that client's number (`number`), and is
  // marked deleted (`markedDeleted`, else `deletedField` holds `markText`) when the client is.
  void checkOwner(const std::string& file, int64_t record, const std::string& what, int32_t owner,
                  double number, std::string_view deletedField, bool markedDeleted,
                  const std::string& markText);

  void checkJournals();
  void readIndexHeader();
  void readClients();
  void checkClientNumbers();
  void checkList(data::ClientOrder order);
  void checkIndex(DataFile& index, data::IndexKind kind, int64_t entryCount);
  template <class Entry>
  void checkEntries(DataFile& wip, const Range& range, DataFile& lines, const Range& lineRange,
                    bool fee);
  void checkDescriptions(DataFile& lines, const Range& lineRange,
                         const std::vector<int32_t>& firstLine, const std::string& entryFile);
  void checkLedger();
  void checkAllocations();
  void checkBillTo();
  void checkArchive(const std::string& name);
  void checkVerificationFiles();
  void checkEntryVerification(DataFile& f, const Range& entries, const std::string& entryFile);
  void checkWriteOffVerification(DataFile& f);
  void checkRates();
  void checkCodeTables();
  void checkPeriodLog();
  std::string keyLengthText() const { return text(keyDigits_) + "." + text(keyDecimals_); }
  // Needs sortedNumbers_ to be filled and sorted, which readClients() does at its end. Numbers
  // must match exactly, and the number of a deleted client counts as on file.
  bool namesClient(double number) const {
    return std::binary_search(sortedNumbers_.begin(), sortedNumbers_.end(), number);
  }

  CheckOptions options_;
  Problems problems_;
  CheckSummary summary_;
  int keyDigits_ = 6, keyDecimals_ = 2;
  double maxClientNumber_ = 0;
  std::string dataDir_, archiveDir_;

  DataFile keyIndex_, nameIndex_, master_, fee_, cost_, feeText_, costText_;
  DataFile ledger_, allocation_, billTo_;
  int64_t keyEntryCount_ = 0, nameEntryCount_ = 0;
  // Limits for pointer(). All of them must be set before readClients(), because client records
  // point into nearly all of these files.
  Range clientRange_, feeRange_, costRange_, feeTextRange_, costTextRange_;
  Range ledgerRange_, allocationRange_, billToRange_;
  // Slot 0 is a blank entry, so that a record number can be used as the index directly; loops over
  // clients start at 1.
  std::vector<ClientFacts> clients_;   // index = client record
  std::vector<double> sortedNumbers_;  // every client's number (deleted ones too)
  // The first client of the number-order and name-order lists, set by checkList() and read by
  // checkIndex(). It stays 0 when no start was found, and the index check then skips its
  // comparison with the list.
  int32_t listHead_[2] = {0, 0};
};

// ---- Files ----

DataFile DirectoryCheck::open(const std::string& directory, const std::string& name,
                              size_t recordSize, bool required) {
  DataFile f;
  f.name = name;
  std::string path = directory + name;
  try {
    f.file = RecordFile(path, recordSize, data::Access::kReadOnly);
  } catch (const Failure& failure) {
    // Only the absence of an optional file is accepted: the caller gets an entry that is not
    // present and has no records. Any other failure, such as a refused access, ends the check even
    // for an optional file.
    bool missing = failure.number() == kFileNotFound || failure.number() == kPathNotFound;
    if (missing && !required) return f;
    throw CannotRead("cannot read " + path + ": " + failure.detail());
  }
  ++summary_.files;
  f.records = f.file.recordCount();
  // Record numbers are kept as int32_t and tables are sized one larger than the record count, so
  // both must fit.
  if (f.records > INT32_MAX - 1) throw CannotRead(path + ": too many records to check");
  checkLength(f, recordSize);
  return f;
}

// Reports a file that ends in the middle of a record. With 256-byte records a length of 1000 gives
// 3 whole records and 232 bytes left over; the later checks then use the whole records.
void DirectoryCheck::checkLength(const DataFile& f, size_t recordSize) {
  uint64_t length = f.file.byteLength();
  uint64_t rest = length % recordSize;
  if (rest != 0) {
    problem(f.name, 0, "",
            "file length " + text(static_cast<int64_t>(length)) + " is not a whole number of " +
                text(static_cast<int64_t>(recordSize)) + "-byte records (" + text(f.records) +
                " records and " + text(static_cast<int64_t>(rest)) + " bytes)");
  }
}

// Names whichever limit a pointer went past. With a count of 40 and 50 records in the file the
// text is "past" the count (40); with a count of 50 and 40 records it is "past the end of" the
// file (40 records).
std::string DirectoryCheck::beyond(const std::string& countName, int64_t count, const DataFile& f) {
  if (count <= f.records) return "past " + countName + " (" + text(count) + ")";
  return "past the end of " + f.name + " (" + text(f.records) + " records)";
}

// Every stored link passes through here before it is used as an index, which is what keeps the
// later table accesses within bounds. Zero means no link and is not reported; callers for which
// zero is wrong must test for it first.
int32_t DirectoryCheck::pointer(int64_t value, const Range& range, const std::string& file,
                                int64_t record, std::string_view field, int32_t invalid) {
  if (value == 0) return 0;
  if (value < 0) {
    problem(file, record, field, "holds no record number");
    return invalid;
  }
  // This can apply only to ranges that start at 2, where record 1 holds the header.
  if (value < range.first) {
    problem(file, record, field, "points to record " + text(value) + ", the header");
    return invalid;
  }
  if (value > range.last) {
    problem(file, record, field, "points to record " + text(value) + ", " + range.beyond);
    return invalid;
  }
  // The cast loses nothing: a range never ends past the record count of its file, and open()
  // refuses files with more records than an int32_t can number.
  return static_cast<int32_t>(value);
}

std::vector<uint8_t> DirectoryCheck::header(const DataFile& f) {
  std::vector<uint8_t> bytes;
  if (f.records < 1) return bytes;
  bytes.resize(f.file.recordSize());
  f.file.readInto(1, bytes.data());
  return bytes;
}

// An empty header or a field that does not fit in it gives 0 without a report; the callers report
// an absent header themselves or stop before getting here.
int64_t DirectoryCheck::headerCount(const DataFile& f, const std::vector<uint8_t>& header,
                                    const data::Field& field) {
  static const std::regex countText(" *-?[0-9]+ *");
  if (header.size() < field.offset + field.width) return 0;
  const uint8_t* p = header.data() + field.offset;
  std::string t(reinterpret_cast<const char*>(p), field.width);
  int64_t value = data::getSignedCount(p, field.width);
  // The whole field must match: spaces, an optional minus sign, digits, spaces. So " 12 " is
  // accepted, while "12A" and a blank field are reported.
  if (!std::regex_match(t, countText)) {
    problem(f.name, 1, field.name, inQuotes(t) + " is not a count");
  } else if (value < 0) {
    problem(f.name, 1, field.name, inQuotes(t) + " is negative");
  }
  // Tables and ranges are sized from this value, so it must never go below 0.
  return std::max<int64_t>(value, 0);
}

// Turns a count that leaves out the header into a record number: a count of 3 makes record 4 the
// last. With a count of 5 in a file of 4 records the mismatch is reported (5 against 3 after the
// header) and 4 is returned, so readers stay inside the file. An empty file gives 0.
int64_t DirectoryCheck::lastCounted(const DataFile& f, const data::Field& countField) {
  if (f.records < 1) return 0;
  int64_t count = headerCount(f, header(f), countField);
  if (count + 1 > f.records) {
    problem(
        f.name, 1, countField.name,
        text(count) + ", but the file holds " + text(f.records - 1) + " records after the header");
    return f.records;
  }
  return count + 1;
}

// Follows a chain from `head`, marking each record with `owner`; `visit(record, previous)` sees
// each record once. A record already marked stops the walk: a loop when this chain marked it,
// else a record that two chains share. The problem is reported at the link that led there.
template <class Next, class Visit>
Walk DirectoryCheck::walk(const Chain& chain, int64_t originRecord, int32_t head, int32_t owner,
                          Owners& owners, Next next, Visit visit) {
  Walk w;
  int32_t previous = 0;
  // Stops at 0, the end of the chain, and also at -1, a link already reported as not valid. The
  // head and all links must have come through pointer(), since each is used as an index into
  // owners.
  for (int32_t r = head; r > 0; r = next(r)) {
    // This test is what ends a loop. For a chain 5, 8 and back to 5, the third step finds record 5
    // marked with the same owner and reports that record 8 points back to it.
    if (owners[static_cast<size_t>(r)] != 0) {
      int32_t other = owners[static_cast<size_t>(r)];
      std::string what = other == owner ? "points back to record " + text(r) + ": the chain loops"
                                        : "points to record " + text(r) + ", which is in " +
                                              chain.ownerNoun + " " + text(other);
      // With no previous record the wrong link is the head itself, so the report goes to the
      // record and file that hold the head.
      if (previous == 0) {
        problem(chain.originFile, originRecord, chain.originField, what);
      } else {
        problem(chain.file, previous, chain.link, what);
      }
      // Tells the caller that length and last cover just part of the chain, so comparing them with
      // a stored tail or count would only repeat the problem.
      w.complete = false;
      return w;
    }
    owners[static_cast<size_t>(r)] = owner;
    visit(r, previous);
    ++w.length;
    w.last = r;
    previous = r;
  }
  return w;
}

// Must run after the chains of all clients have been walked, or records still to be reached would
// be reported as lost. When a chain breaks off, the records behind the break show up here unless
// another chain reached them.
template <class Record, class Check>
void DirectoryCheck::checkOwnedRecords(const DataFile& f, int64_t first, int64_t last,
                                       const Owners& owners, const std::string& what,
                                       const std::string& chainName, Check check) {
  SequentialReader reader(f.file, first, last);
  while (reader.next()) {
    const int64_t r = reader.recordNumber();
    const int32_t owner = owners[static_cast<size_t>(r)];
    if (owner == 0) {
      problem(f.name, r, "", "the " + what + " is in no client's " + chainName);
      // Without an owner there is no client to compare the record with.
      continue;
    }
    check(reader.record<Record>(), r, owner);
  }
}

// The owner must be a real client record, not 0. The deletion test works one way only: a deleted
// client needs marked records, but a marked record in the chain of a live client is accepted.
void DirectoryCheck::checkOwner(const std::string& file, int64_t record, const std::string& what,
                                int32_t owner, double number, std::string_view deletedField,
                                bool markedDeleted, const std::string& markText) {
  const ClientFacts& f = clients_[static_cast<size_t>(owner)];
  if (number != f.number) {
    problem(file, record, "ClientNumber",
            numberText(number) + ", but the " + what + " is in the chain of client record " +
                text(owner) + " (" + numberText(f.number) + ")");
  }
  if (f.deleted && !markedDeleted) {
    problem(file, record, deletedField,
            markText + ", but client record " + text(owner) + " is deleted");
  }
}

// ---- Journals ----

// A journal of an update unit ("qvjrnl" + terminal suffix + ".dta") that no running program holds
// locked is hot: an update was cut off, and the next program start rolls it back.
void DirectoryCheck::checkJournals() {
  static const std::regex journalName("qvjrnl[0-9][0-9]\\.dta");
  std::error_code ec;
  std::vector<std::string> journals;
  // An empty directory name means the current directory, which the iterator needs to be told as
  // ".". With the error code a directory that cannot be opened gives no entries instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(dataDir_.empty() ? "." : dataDir_, ec)) {
    std::string name = entry.path().filename().string();
    if (std::regex_match(name, journalName)) journals.push_back(name);
  }
  // Directory entries come in no fixed order; sorting gives the same report each time.
  std::sort(journals.begin(), journals.end());
  for (const std::string& name : journals) {
    // symlink_status looks at the entry itself, so a symbolic link does not pass as a plain file
    // even when it leads to one. The test comes first so that isHotJournal() is asked about plain
    // files only.
    if (!fs::is_regular_file(fs::symlink_status(dataDir_ + name, ec))) {
      problem(name, 0, "",
              "not a plain file, so no update journal: no program reads it; remove it");
    } else if (isHotJournal(dataDir_ + name)) {
      problem(name, 0, "",
              "hot journal: an update was cut off before it finished; the next program that "
              "starts rolls it back");
    } else {
      // A journal in use is normal while a program runs, so this is a note and does not count as a
      // problem.
      problems_.note(name +
                     ": an update is under way (a running program holds the journal); files may "
                     "change while they are checked");
    }
  }
}

// ---- Client master and indexes ----

void DirectoryCheck::readIndexHeader() {
  // Sets the ranges for clients, fee and cost entries and their descriptions. An index without a
  // header record is reported here; its counts are then read as 0, and each non-empty file counted
  // by it is reported as having records past the count.
  std::vector<uint8_t> keys = header(keyIndex_), names = header(nameIndex_);
  for (const DataFile* index : {&keyIndex_, &nameIndex_}) {
    if (index->records < 1) problem(index->name, 0, "", "the file has no header record");
  }
  using data::IndexHeader;
  // The record counts of the other files are taken from the header of the client number index; the
  // name index supplies just its own entry count.
  auto indexCount = [&](const data::Field& field) { return headerCount(keyIndex_, keys, field); };
  keyEntryCount_ = indexCount(IndexHeader::field("EntryCount"));
  nameEntryCount_ = headerCount(nameIndex_, names, IndexHeader::field("EntryCount"));

  // Each count of the header against the file it counts.
  struct Counted {
    // Ties a count to the file it describes and to the range to be filled; the references let one
    // loop set the members of the class.
    data::Field field;
    const DataFile& file;
    Range& range;
  };
  Counted counted[] = {
      {IndexHeader::field("ClientRecordCount"), master_, clientRange_},
      {IndexHeader::field("FeeRecordCount"), fee_, feeRange_},
      {IndexHeader::field("FeeDescriptionCount"), feeText_, feeTextRange_},
      {IndexHeader::field("CostRecordCount"), cost_, costRange_},
  };
  for (Counted& c : counted) {
    // The count and the file may disagree either way. With a count of 40 and 42 records, the 2
    // extra records are reported and the range ends at 40, so a pointer to record 41 is a problem
    // too. With 42 counted and 40 present, the range also ends at 40.
    const int64_t count = indexCount(c.field);
    const std::string name(c.field.name);
    if (count > c.file.records) {
      problem(keyIndex_.name, 1, name,
              text(count) + ", but " + c.file.name + " holds " + text(c.file.records) + " records");
    } else if (count < c.file.records) {
      problem(c.file.name, 0, "",
              text(c.file.records - count) + " records past " + name + " (" + text(count) +
                  ") in " + keyIndex_.name);
    }
    c.range = {1, std::min(count, c.file.records), beyond(name, count, c.file)};
  }
  // No count is read for the cost descriptions, so the length of the file alone limits them.
  costTextRange_ = {
      1, costText_.records,
      "past the end of " + costText_.name + " (" + text(costText_.records) + " records)"};
}

// Loads what the later checks need of each client and tests every link of the client record
// against its range. Needs the ledger, allocation and bill-to ranges as well, which run() sets
// just before.
void DirectoryCheck::readClients() {
  const int64_t last = clientRange_.last;
  // One slot more than there are records, so that the highest record number is a valid index.
  clients_.assign(static_cast<size_t>(last + 1), ClientFacts{});
  sortedNumbers_.reserve(static_cast<size_t>(last));
  const std::string& file = master_.name;
  SequentialReader reader(master_.file, 1, last);
  while (reader.next()) {
    const int64_t r = reader.recordNumber();
    data::ClientRecord c = reader.record<data::ClientRecord>();
    ClientFacts& f = clients_[static_cast<size_t>(r)];
    f.number = c.clientNumber();
    f.nameKey = c.nameKey();
    f.deleted = c.isDeleted();
    sortedNumbers_.push_back(f.number);
    // The list links ask for -1 when they are not valid, so that a damaged link can be told from
    // the 0 at either end of a list.
    f.next[0] = pointer(c.nextInNumberOrder(), clientRange_, file, r, "NextInNumberOrder", -1);
    f.previous[0] =
        pointer(c.previousInNumberOrder(), clientRange_, file, r, "PreviousInNumberOrder", -1);
    f.next[1] = pointer(c.nextInNameOrder(), clientRange_, file, r, "NextInNameOrder", -1);
    f.previous[1] =
        pointer(c.previousInNameOrder(), clientRange_, file, r, "PreviousInNameOrder", -1);
    f.feeHead = pointer(c.feeHead(), feeRange_, file, r, "FeeHead");
    f.feeTail = pointer(c.feeTail(), feeRange_, file, r, "FeeTail", -1);
    f.costHead = pointer(c.costHead(), costRange_, file, r, "CostHead");
    int64_t allocation = c.allocationHead();  // stored p: the record is p + 1
    // Only positive values are shifted: 1 becomes record 2, the lowest the range allows. Shifting
    // 0 would turn "no record" into the header, and shifting -1 would give 0 and hide a bad value.
    f.allocationHead = pointer(allocation > 0 ? allocation + 1 : allocation, allocationRange_, file,
                               r, "AllocationHead");
    f.ledgerHead = pointer(c.ledgerHead(), ledgerRange_, file, r, "LedgerHead");
    f.ledgerTail = pointer(c.ledgerTail(), ledgerRange_, file, r, "LedgerTail", -1);
    f.billTo = pointer(c.billToRecord(), billToRange_, file, r, "BillToRecord");
    f.feeEntryCount = c.feeEntryCount();
  }
  summary_.records += last;
  // The binary search in namesClient() relies on this order.
  std::sort(sortedNumbers_.begin(), sortedNumbers_.end());
}

// The number of every client on file must be one the key length can hold.
void DirectoryCheck::checkClientNumbers() {
  for (size_t r = 1; r < clients_.size(); ++r) {
    const ClientFacts& f = clients_[r];
    if (f.deleted) {
      // A deleted client must be out of both lists. The break leaves one report per client, for
      // the first list found; links of -1 were reported on reading and are not taken as links
      // here.
      for (int o = 0; o < 2; ++o) {
        if (f.next[o] > 0 || f.previous[o] > 0) {
          problem(master_.name, static_cast<int64_t>(r), "PrimaryTimekeeper",
                  "the client is deleted but still linked in the " +
                      std::string(o == 0 ? "number" : "name") + "-order list");
          break;
        }
      }
      continue;
    }
    double n = f.number;
    // Written as a negated condition so that a value that is not a number fails too, since every
    // comparison with it is false. A deleted client never gets this far, so its number is not
    // tested.
    if (!(n >= 1 && n <= maxClientNumber_ && n == std::floor(n))) {
      problem(master_.name, static_cast<int64_t>(r), "ClientNumber",
              numberText(n) + " is not a client number of key length " + keyLengthText() +
                  " (1 to " + numberText(maxClientNumber_) + " stored)");
    }
  }
}

// Checks one of the two linked lists through the clients. It looks for clients without a previous
// one, walks from each of them, and compares links and sort keys on the way. Also records the
// start of the list for checkIndex().
void DirectoryCheck::checkList(data::ClientOrder order) {
  const int o = order == data::ClientOrder::kNumber ? 0 : 1;
  const char* nextField = o == 0 ? "NextInNumberOrder" : "NextInNameOrder";
  const char* previousField = o == 0 ? "PreviousInNumberOrder" : "PreviousInNameOrder";
  const std::string listName = o == 0 ? "number-order list" : "name-order list";
  const std::string& file = master_.name;
  const size_t n = clients_.size();

  // Every live client whose previous link is 0 is a possible start. A sound list has exactly one,
  // and a client that is alone on file is that one even though both its links are 0.
  std::vector<int32_t> heads;
  int64_t live = 0;
  for (size_t r = 1; r < n; ++r) {
    if (clients_[r].deleted) continue;
    ++live;
    if (clients_[r].previous[o] == 0) heads.push_back(static_cast<int32_t>(r));
  }
  // With no live clients an empty list is correct.
  if (live == 0) return;
  // A client with both links 0 is one left out, not the start of the list.
  std::stable_partition(heads.begin(), heads.end(),
                        [&](int32_t h) { return clients_[static_cast<size_t>(h)].next[o] != 0; });
  // Without a start nothing is walked below, so the last loop also reports each live client as not
  // in the list.
  if (heads.empty()) {
    problem(file, 0, previousField,
            "no client starts the " + listName + " (every client has a previous client)");
  }
  // Here the owner is the record number of the start, so running into a part walked from another
  // start is told apart from a loop.
  Owners owners(n);
  Chain chain{file, nextField, "the " + listName + " starting at client record", file,
              previousField};
  for (size_t h = 0; h < heads.size(); ++h) {
    int32_t head = heads[h];
    // Some client's next link leads here although its own previous link is 0. The walk that
    // reached it has reported that mismatch.
    if (owners[static_cast<size_t>(head)] != 0) continue;  // reached from an earlier start
    if (h > 0) {
      problem(file, head, previousField,
              clients_[static_cast<size_t>(head)].next[o] == 0
                  ? "the client is not in the " + listName + " (both its links are 0)"
                  : "0 makes the client a second start of the " + listName +
                        " (the first is record " + text(heads[0]) + ")");
    }
    // Follows the next links and, at each client, compares the stored previous link with the
    // client the walk came from.
    walk(
        chain, head, head, head, owners,
        [&](int32_t r) { return clients_[static_cast<size_t>(r)].next[o]; },
        [&](int32_t r, int32_t previous) {
          const ClientFacts& f = clients_[static_cast<size_t>(r)];
          // A deleted client is reported but the walk goes on through it, so the clients behind it
          // are still checked.
          if (f.deleted) {
            problem(file, r, "PrimaryTimekeeper",
                    "a deleted client is in the " + listName + " (after record " + text(previous) +
                        ")");
          }
          if (previous == 0) return;
          // A link of -1 was reported when the clients were read.
          if (f.previous[o] >= 0 && f.previous[o] != previous) {
            problem(file, r, previousField,
                    "holds " + text(f.previous[o]) + ", but record " + text(previous) +
                        " comes before it in the " + listName);
          }
          const ClientFacts& p = clients_[static_cast<size_t>(previous)];
          // Numbers must rise strictly, so a repeated number is a problem. The negation makes a
          // value that is not a number fail as well.
          if (o == 0 && !(p.number < f.number)) {
            problem(file, r, "ClientNumber",
                    numberText(f.number) + " follows " + numberText(p.number) + " of record " +
                        text(previous) + " in the " + listName);
          }
          // Equal name keys are accepted, because two clients may share a name.
          if (o == 1 && f.nameKey < p.nameKey) {
            problem(file, r, "NameKey",
                    inQuotes(f.nameKey) + " follows " + inQuotes(p.nameKey) + " of record " +
                        text(previous) + " in the " + listName);
          }
        });
    // Only the first start counts as the head of the list; any later start has been reported as a
    // second one.
    if (h == 0) listHead_[o] = head;
  }
  // All starts have been walked by now, so a client still unmarked has a non-zero previous link
  // but is reached from no start. Clients that form a ring of their own, cut off from the list,
  // are found this way.
  for (size_t r = 1; r < n; ++r) {
    if (!clients_[r].deleted && owners[r] == 0) {
      problem(file, static_cast<int64_t>(r), previousField, "the client is not in the " + listName);
    }
  }
}

// Both indexes: every entry names a client on file by its own key, in ascending key order, and
// the first entry is the first client of the index's list.
void DirectoryCheck::checkIndex(DataFile& index, data::IndexKind kind, int64_t entryCount) {
  const bool byNumber = kind == data::IndexKind::kNumber;
  const int o = byNumber ? 0 : 1;
  int64_t n = entryCount;
  // Entries begin in record 2, after the header. If the count needs more records than the file
  // has, the mismatch is reported and only the entries that fit are checked.
  int64_t needed = data::indexRecordOfEntry(n);
  if (needed > index.records) {
    problem(index.name, 1, "EntryCount",
            text(n) + " entries need " + text(needed) + " records, but the file holds " +
                text(index.records));
    // A file of 3 records has 2 for entries. The lower limit of 0 covers a file without any
    // record, where the product would be negative.
    n = std::max<int64_t>(0, (index.records - 1) * data::kEntriesPerIndexRecord);
  }
  auto keyText = [&](const ClientFacts& f) {
    return byNumber ? numberText(f.number) : inQuotes(f.nameKey);
  };
  SequentialReader reader(index.file, 2, data::indexRecordOfEntry(n));
  double previousNumber = 0;
  std::string previousName;
  int64_t entry = 0;
  while (reader.next()) {
    data::IndexBlock block = reader.record<data::IndexBlock>();
    const int64_t record = reader.recordNumber();
    // The second condition leaves out the unused slots behind the last entry of the last record.
    for (int slot = 1; slot <= data::kEntriesPerIndexRecord && entry < n; ++slot) {
      ++entry;
      const std::string field = "Entry" + text(entry);
      double number = block.numberKey(slot);
      std::string name = byNumber ? std::string() : block.nameKey(slot);
      std::string key = byNumber ? numberText(number) : inQuotes(name);
      // Equal neighbours are accepted for both kinds of key; only a falling key is a problem.
      if (entry > 1 && (byNumber ? number < previousNumber : name < previousName)) {
        problem(index.name, record, field,
                "key " + key + " is below the key of the entry before it (" +
                    (byNumber ? numberText(previousNumber) : inQuotes(previousName)) + ")");
      }
      // Stored even after a report, so that the next key is compared with its direct neighbour and
      // one wrong key does not make all later ones fail.
      previousNumber = number;
      previousName = name;
      int64_t named = block.entryRecord(slot);
      // Has to be tested here, because pointer() takes 0 as no link and would say nothing.
      if (named == 0) {
        problem(index.name, record, field, "names no client record");
        continue;
      }
      int32_t client = pointer(named, clientRange_, index.name, record, field);
      // The number was outside the range and pointer() has reported it, so there is no client to
      // compare with.
      if (client == 0) continue;
      const ClientFacts& f = clients_[static_cast<size_t>(client)];
      if (f.deleted) {
        problem(index.name, record, field,
                "names client record " + text(client) + ", a deleted client");
      } else if (byNumber ? number != f.number : name != f.nameKey) {
        problem(index.name, record, field,
                "key " + key + ", but client record " + text(client) + " holds " + keyText(f));
      }
      // A client before entry 1 would never be found; gaps elsewhere are bridged by the list.
      if (entry == 1 && listHead_[o] != 0) {
        const ClientFacts& head = clients_[static_cast<size_t>(listHead_[o])];
        if (byNumber ? number != head.number : name != head.nameKey) {
          problem(index.name, record, field,
                  "key " + key + ", but the first client of the " + (byNumber ? "number" : "name") +
                      "-order list is record " + text(listHead_[o]) + " (" + keyText(head) + ")");
        }
      }
    }
  }
  // Counts all records of the file, the header and any past the last entry included.
  summary_.records += index.records;
}

// ---- Fee and cost entries, their descriptions ----

template <class Entry>
void DirectoryCheck::checkEntries(DataFile& wip, const Range& range, DataFile& lines,
                                  const Range& lineRange, bool fee) {
  // Reads the links of all entries in one pass and then follows the chains in memory, so the file
  // is read in order and not record by record along each chain. Both tables are indexed by record
  // number, with slot 0 unused.
  const int64_t last = range.last;
  const std::string noun = fee ? "fee" : "cost";
  std::vector<int32_t> next(static_cast<size_t>(last + 1)),
      firstLine(static_cast<size_t>(last + 1));
  {
    SequentialReader reader(wip.file, 1, last);
    while (reader.next()) {
      const int64_t r = reader.recordNumber();
      Entry e = reader.record<Entry>();
      // A link outside the range becomes 0 and ends the chain there, after being reported.
      next[static_cast<size_t>(r)] =
          pointer(e.nextClientEntry(), range, wip.name, r, "NextClientEntry");
      firstLine[static_cast<size_t>(r)] =
          pointer(e.firstDescriptionLine(), lineRange, wip.name, r, "FirstDescriptionLine");
    }
  }
  Owners owners(static_cast<size_t>(last + 1));
  Chain chain{wip.name, "NextClientEntry", "the " + noun + " chain of client record", master_.name,
              fee ? "FeeHead" : "CostHead"};
  for (size_t c = 1; c < clients_.size(); ++c) {
    const ClientFacts& f = clients_[c];
    // Every client's chain is walked, also those of deleted clients, since their entries must be
    // marked as deleted and not count as lost.
    Walk w = walk(
        chain, static_cast<int64_t>(c), fee ? f.feeHead : f.costHead, static_cast<int32_t>(c),
        owners, [&](int32_t r) { return next[static_cast<size_t>(r)]; }, [](int32_t, int32_t) {});
    // Only fee chains are compared with a stored tail and count. A chain cut short by a link that
    // pointer() rejected still counts as complete here, so its tail and count are compared with
    // the part before the bad link.
    if (!fee || !w.complete) continue;
    // An empty chain gives 0 as its last record, which agrees with a stored tail of 0. A tail of
    // -1 has been reported already.
    if (f.feeTail >= 0 && f.feeTail != w.last) {
      problem(master_.name, static_cast<int64_t>(c), "FeeTail",
              "holds " + text(f.feeTail) + ", but the fee chain " +
                  (w.last == 0 ? std::string("is empty") : "ends at record " + text(w.last)));
    }
    if (f.feeEntryCount != w.length) {
      problem(master_.name, static_cast<int64_t>(c), "FeeEntryCount",
              text(f.feeEntryCount) + ", but the fee chain holds " + text(w.length) + " entries");
    }
  }
  // Swapping with an empty vector gives the memory back before the second pass; clear() would keep
  // it.
  std::vector<int32_t>().swap(next);
  checkOwnedRecords<Entry>(
      wip, 1, last, owners, "entry", noun + " chain",
      [&](const Entry& e, int64_t r, int32_t owner) {
        // Zero is accepted as an entry that names no client. Any other number must be the record
        // of the client whose chain holds the entry.
        int64_t named = e.clientRecordNumber();
        if (named < 0) {
          problem(
              wip.name, r, "ClientRecordNumber",
              "holds no record number; the entry is in the chain of client record " + text(owner));
        } else if (named != 0 && named != owner) {
          problem(wip.name, r, "ClientRecordNumber",
                  "names client record " + text(named) +
                      ", but the entry is in the chain of client record " + text(owner));
        }
        // A transferred entry keeps the number of the client it left.
        double number =
            data::isTransferred(e) ? clients_[static_cast<size_t>(owner)].number : e.clientNumber();
        checkOwner(wip.name, r, "entry", owner, number, "HoldStatus", e.holdStatus() == 'D',
                   inQuotes(e.holdStatus()));
      });
  summary_.records += wip.records;
  // Comes last because it needs the first-line table, whose index is the entry's record number.
  checkDescriptions(lines, lineRange, firstLine, wip.name);
}

// Works like the entry check one level down: entries take the place of clients, and lines the
// place of entries. Two entries sharing a line, and a description that loops, are therefore
// reported by walk().
void DirectoryCheck::checkDescriptions(DataFile& lines, const Range& lineRange,
                                       const std::vector<int32_t>& firstLine,
                                       const std::string& entryFile) {
  const int64_t last = lineRange.last;
  std::vector<int32_t> next(static_cast<size_t>(last + 1));
  {
    SequentialReader reader(lines.file, 1, last);
    while (reader.next()) {
      const int64_t r = reader.recordNumber();
      next[static_cast<size_t>(r)] = pointer(reader.record<data::DescriptionLine>().nextLine(),
                                             lineRange, lines.name, r, "NextLine");
    }
  }
  Owners owners(static_cast<size_t>(last + 1));
  Chain chain{lines.name, "NextLine", "the description of " + entryFile + " record", entryFile,
              "FirstDescriptionLine"};
  for (size_t e = 1; e < firstLine.size(); ++e) {
    if (firstLine[e] == 0) continue;
    walk(
        chain, static_cast<int64_t>(e), firstLine[e], static_cast<int32_t>(e), owners,
        [&](int32_t r) { return next[static_cast<size_t>(r)]; }, [](int32_t, int32_t) {});
  }
  // Only the owner table matters here, so the lines are not read a second time.
  for (int64_t r = 1; r <= last; ++r) {
    if (owners[static_cast<size_t>(r)] == 0) {
      problem(lines.name, r, "", "the line belongs to no entry's description");
    }
  }
  summary_.records += lines.records;
}

// ---- Ledger, receipt allocations, bill-to records ----

void DirectoryCheck::checkLedger() {
  const int64_t last = ledgerRange_.last;
  std::vector<int32_t> next(static_cast<size_t>(last + 1)), previous(static_cast<size_t>(last + 1));
  {
    // Record 1 holds the count and is not a ledger entry. For an empty file the last record is 0
    // and there is nothing to read.
    SequentialReader reader(ledger_.file, 2, last);
    while (reader.next()) {
      const int64_t r = reader.recordNumber();
      data::LedgerRecord l = reader.record<data::LedgerRecord>();
      next[static_cast<size_t>(r)] =
          pointer(l.nextEntry(), ledgerRange_, ledger_.name, r, "NextEntry");
      previous[static_cast<size_t>(r)] =
          pointer(l.previousEntry(), ledgerRange_, ledger_.name, r, "PreviousEntry", -1);
    }
  }
  Owners owners(static_cast<size_t>(last + 1));
  Chain chain{ledger_.name, "NextEntry", "the ledger chain of client record", master_.name,
              "LedgerHead"};
  for (size_t c = 1; c < clients_.size(); ++c) {
    const ClientFacts& f = clients_[c];
    Walk w = walk(
        chain, static_cast<int64_t>(c), f.ledgerHead, static_cast<int32_t>(c), owners,
        [&](int32_t r) { return next[static_cast<size_t>(r)]; },
        [&](int32_t r, int32_t before) {
          // If the walk comes to record 9 from record 6, record 9 must hold 6; the first record of
          // a chain must hold 0. A stored -1 was reported on reading and is passed over.
          int32_t stored = previous[static_cast<size_t>(r)];
          if (stored < 0 || stored == before) return;
          problem(ledger_.name, r, "PreviousEntry",
                  "holds " + text(stored) + ", but " +
                      (before == 0 ? "the record starts the chain of client record " + text(c)
                                   : "record " + text(before) + " comes before it in the chain"));
        });
    // The same rule as for fee tails: no comparison after a loop or a shared record, or when the
    // stored tail was not valid.
    if (w.complete && f.ledgerTail >= 0 && f.ledgerTail != w.last) {
      problem(master_.name, static_cast<int64_t>(c), "LedgerTail",
              "holds " + text(f.ledgerTail) + ", but the ledger chain " +
                  (w.last == 0 ? std::string("is empty") : "ends at record " + text(w.last)));
    }
  }
  std::vector<int32_t>().swap(next);
  std::vector<int32_t>().swap(previous);
  checkOwnedRecords<data::LedgerRecord>(ledger_, 2, last, owners, "record", "ledger chain",
                                        [&](const data::LedgerRecord& l, int64_t r, int32_t owner) {
                                          checkOwner(ledger_.name, r, "record", owner,
                                                     l.clientNumber(), "EntryStatus", l.isDeleted(),
                                                     inQuotes(l.entryStatus()));
                                        });
  summary_.records += ledger_.records;
}

// Allocations are linked forward only and no tail is compared, so loops, shared records, lost
// records and the owner's number and deletion mark are what can be found here.
void DirectoryCheck::checkAllocations() {
  const int64_t last = allocationRange_.last;
  std::vector<int32_t> next(static_cast<size_t>(last + 1));
  {
    SequentialReader reader(allocation_.file, 2, last);
    while (reader.next()) {
      const int64_t r = reader.recordNumber();
      int64_t p = reader.record<data::AllocationRecord>().nextPointer();  // record p + 1
      // The same shift as for the head in the client record: a stored 1 names record 2, and zero
      // or negative values pass unchanged.
      next[static_cast<size_t>(r)] =
          pointer(p > 0 ? p + 1 : p, allocationRange_, allocation_.name, r, "NextPointer");
    }
  }
  Owners owners(static_cast<size_t>(last + 1));
  Chain chain{allocation_.name, "NextPointer", "the allocation chain of client record",
              master_.name, "AllocationHead"};
  for (size_t c = 1; c < clients_.size(); ++c) {
    walk(
        chain, static_cast<int64_t>(c), clients_[c].allocationHead, static_cast<int32_t>(c), owners,
        [&](int32_t r) { return next[static_cast<size_t>(r)]; }, [](int32_t, int32_t) {});
  }
  std::vector<int32_t>().swap(next);
  checkOwnedRecords<data::AllocationRecord>(
      allocation_, 2, last, owners, "record", "allocation chain",
      [&](const data::AllocationRecord& a, int64_t r, int32_t owner) {
        checkOwner(allocation_.name, r, "record", owner, a.clientNumber(), "AllocationCode",
                   a.isDeleted(), inQuotes(a.allocationCode()));
      });
  summary_.records += allocation_.records;
}

void DirectoryCheck::checkBillTo() {
  // No chain here: a bill-to record belongs to at most one client, and the table notes which. The
  // first client that names a record keeps it, and each later one is reported.
  Owners owners(static_cast<size_t>(billTo_.records + 1));
  for (size_t c = 1; c < clients_.size(); ++c) {
    int32_t b = clients_[c].billTo;
    if (b <= 0) continue;
    if (owners[static_cast<size_t>(b)] != 0) {
      problem(master_.name, static_cast<int64_t>(c), "BillToRecord",
              "points to record " + text(b) + ", which is the bill-to record of client record " +
                  text(owners[static_cast<size_t>(b)]));
      continue;
    }
    owners[static_cast<size_t>(b)] = static_cast<int32_t>(c);
  }
  SequentialReader reader(billTo_.file, 1, billTo_.records);
  while (reader.next()) {
    const int64_t r = reader.recordNumber();
    const int32_t owner = owners[static_cast<size_t>(r)];
    if (owner == 0) continue;  // a client without a bill-to record leaves none behind
    data::BillToRecord b = reader.record<data::BillToRecord>();
    const ClientFacts& f = clients_[static_cast<size_t>(owner)];
    if (b.clientNumber() != f.number) {
      problem(billTo_.name, r, "ClientNumber",
              numberText(b.clientNumber()) +
                  ", but the record is the bill-to record of client "
                  "record " +
                  text(owner) + " (" + numberText(f.number) + ")");
    }
    // Unlike checkOwner() this works both ways: the mark must be there when the client is deleted
    // and must not be there when it is not.
    if (b.isDeleted() != f.deleted) {
      problem(billTo_.name, r, "DeleteMark",
              f.deleted ? "not \"DELETE\", but client record " + text(owner) + " is deleted"
                        : "\"DELETE\", but client record " + text(owner) + " is not deleted");
    }
  }
  summary_.records += billTo_.records;
}

// ---- Archives, verification files, rates, code tables, period log ----

void DirectoryCheck::checkArchive(const std::string& name) {
  DataFile archive = open(archiveDir_, name, data::ArchiveRecord::kRecordSize, false);
  // An absent or empty archive is accepted.
  if (!archive.present() || archive.records == 0) return;
  const int64_t last = lastCounted(archive, data::ArchiveRecord::kHeaderFields[0]);
  SequentialReader reader(archive.file, 2, last);
  while (reader.next()) {
    const int64_t r = reader.recordNumber();
    data::ArchiveRecord a = reader.record<data::ArchiveRecord>();
    if (a.isDescription()) {
      // Descriptions follow the entry they belong to, so one in the first place has no entry.
      // Further descriptions right behind it are not reported again.
      if (r == 2) problem(name, r, "Kind", "a description record before the first entry");
      continue;
    }
    std::string t = a.clientNumberText();
    // The number is stored as text. It needs at least one digit and may hold nothing but digits,
    // spaces and points: " 12.5" passes, while "12-A" and a blank field do not.
    bool numeric = t.find_first_of("0123456789") != std::string::npos &&
                   t.find_first_not_of(" 0123456789.") == std::string::npos;
    double number = data::clientNumberFromText(t, keyDecimals_);
    if (!numeric || !(number >= 1 && number <= maxClientNumber_)) {
      problem(name, r, "ClientNumber",
              inQuotes(t) + " is not a client number of key length " + keyLengthText());
    } else if (!namesClient(number)) {
      problem(name, r, "ClientNumber", inQuotes(t) + " names no client in " + master_.name);
    }
  }
  summary_.records += archive.records;
}

void DirectoryCheck::checkVerificationFiles() {
  static const std::regex verificationName("qv(fver|ever|over)[0-9][0-9]\\.dta");
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dataDir_.empty() ? "." : dataDir_, ec)) {
    std::string name = entry.path().filename().string();
    if (std::regex_match(name, verificationName)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The four characters after "qv" give the kind: "qvover01.dta" holds write-offs, "fver" fee
    // entries and "ever" cost entries. The record size and the file pointed into both depend on
    // it.
    if (name.compare(2, 4, "over") == 0) {
      // The name comes from the directory listing, so the file is required: if it cannot be opened
      // now, the check ends with CannotRead.
      DataFile f = open(dataDir_, name, data::WriteOffVerificationRecord::kRecordSize, true);
      checkWriteOffVerification(f);
    } else {
      DataFile f = open(dataDir_, name, data::VerificationRecord::kRecordSize, true);
      bool isFee = name.compare(2, 4, "fver") == 0;
      checkEntryVerification(f, isFee ? feeRange_ : costRange_, isFee ? fee_.name : cost_.name);
    }
  }
}

void DirectoryCheck::checkEntryVerification(DataFile& f, const Range& entries,
                                            const std::string& entryFile) {
  if (f.records == 0) return;
  const int64_t last = lastCounted(f, data::VerificationRecord::kHeaderFields[0]);
  SequentialReader reader(f.file, 2, last);
  while (reader.next()) {
    const int64_t r = reader.recordNumber();
    data::VerificationRecord v = reader.record<data::VerificationRecord>();
    char kind = v.changeKind();
    if (kind != 'A' && kind != 'C' && kind != 'D') {
      problem(f.name, r, "ChangeKind", inQuotes(kind) + " is not \"A\", \"C\" or \"D\"");
    }
    if (v.ignored()) continue;  // the list skips records below 1
    // Only the upper limit is tested, since numbers below 1 have just been skipped.
    if (v.entryRecord() > entries.last) {
      problem(
          f.name, r, "EntryRecord",
          "points to " + entryFile + " record " + text(v.entryRecord()) + ", " + entries.beyond);
    }
  }
  summary_.records += f.records;
}

void DirectoryCheck::checkWriteOffVerification(DataFile& f) {
  if (f.records == 0) return;
  const int64_t last = lastCounted(f, data::WriteOffVerificationRecord::kHeaderFields[0]);
  SequentialReader reader(f.file, 2, last);
  while (reader.next()) {
    const int64_t r = reader.recordNumber();
    data::WriteOffVerificationRecord w = reader.record<data::WriteOffVerificationRecord>();
    int64_t client = w.clientRecord();
    // pointer() accepts 0 as no link, but a write-off must name a client, so 0 is reported here.
    if (client == 0) {
      problem(f.name, r, "ClientRecord", "names no client record");
    } else {
      // Called for its report alone; the returned number is not needed.
      pointer(client, clientRange_, f.name, r, "ClientRecord");
    }
  }
  summary_.records += f.records;
}

void DirectoryCheck::checkRates() {
  DataFile rates = open(dataDir_, "qvclrate.dta", data::RateRecord::kRecordSize, false);
  if (!rates.present() || rates.records == 0) return;
  const int64_t last = lastCounted(rates, data::RateRecord::kHeaderFields[0]);
  SequentialReader reader(rates.file, 2, last);
  double previous = 0;
  while (reader.next()) {
    const int64_t r = reader.recordNumber();
    data::RateRecord rate = reader.record<data::RateRecord>();
    double number = rate.clientNumber();
    // Record 2 is the first with data and has nothing before it. Equal numbers may follow each
    // other; only a falling one is reported.
    if (r > 2 && number < previous) {
      problem(rates.name, r, "ClientNumber",
              numberText(number) + " is below " + numberText(previous) + " of record " +
                  text(r - 1) + ": the file is out of client-number order");
    }
    // Set before empty records are skipped, so they take part in the order test as well.
    previous = number;
    // A record without rates is dropped by the reorganisation whatever number it holds; one with
    // rates must belong to a client on file (a renumbering that missed it leaves the old number).
    if (data::RateRecordIsEmpty(rate)) continue;
    if (!(number >= 1 && number <= maxClientNumber_ && number == std::floor(number))) {
      problem(rates.name, r, "ClientNumber",
              numberText(number) + " is not a client number of key length " + keyLengthText());
    } else if (!namesClient(number)) {
      problem(rates.name, r, "ClientNumber",
              numberText(number) + " names no client in " + master_.name);
    }
  }
  summary_.records += rates.records;
}

void DirectoryCheck::checkCodeTables() {
  DataFile codes = open(dataDir_, "qvtcode.dta", data::TransactionCodeRecord::kRecordSize, false);
  DataFile keys = open(dataDir_, "qvtcode.key", data::TransactionCodeKey::kRecordSize, false);
  DataFile lines =
      open(dataDir_, "qvtcdesc.dta", data::StandardDescriptionLine::kRecordSize, false);
  // These three tables are opened only to test their length and count their records; an absent one
  // adds nothing.
  for (const char* name : {"qvempl.dta", "qvcat.dta", "qvlevel.dta"}) {
    size_t size = std::string_view(name) == "qvempl.dta"  ? data::TimekeeperRecord::kRecordSize
                  : std::string_view(name) == "qvcat.dta" ? data::CategoryRecord::kRecordSize
                                                          : data::LevelRecord::kRecordSize;
    DataFile table = open(dataDir_, name, size, false);
    summary_.records += table.records;
  }
  // Without the code file there is nothing to compare the descriptions and keys with.
  if (!codes.present()) return;

  // Standard descriptions: each code's continuation chain in qvtcdesc.dta.
  std::vector<int32_t> firstLine(static_cast<size_t>(codes.records + 1));
  // If the description file is absent its record count is 0, so any code that names a line is
  // reported as pointing past the end.
  Range lineRange{1, lines.records,
                  "past the end of qvtcdesc.dta (" + text(lines.records) + " records)"};
  {
    SequentialReader reader(codes.file, 1, codes.records);
    while (reader.next()) {
      const int64_t r = reader.recordNumber();
      firstLine[static_cast<size_t>(r)] =
          pointer(reader.record<data::TransactionCodeRecord>().nextDescriptionLine(), lineRange,
                  codes.name, r, "NextDescriptionLine");
    }
  }
  summary_.records += codes.records;
  if (lines.present()) {
    std::vector<int32_t> next(static_cast<size_t>(lines.records + 1));
    SequentialReader reader(lines.file, 1, lines.records);
    while (reader.next()) {
      const int64_t r = reader.recordNumber();
      next[static_cast<size_t>(r)] =
          pointer(reader.record<data::StandardDescriptionLine>().nextLine(), lineRange, lines.name,
                  r, "NextLine");
    }
    Owners owners(static_cast<size_t>(lines.records + 1));
    Chain chain{lines.name, "NextLine", "the standard description of code", codes.name,
                "NextDescriptionLine"};
    // Finds loops and lines shared by two codes. Unlike with entry descriptions, lines that no
    // code reaches are not reported.
    for (size_t c = 1; c < firstLine.size(); ++c) {
      walk(
          chain, static_cast<int64_t>(c), firstLine[c], static_cast<int32_t>(c), owners,
          [&](int32_t r) { return next[static_cast<size_t>(r)]; }, [](int32_t, int32_t) {});
    }
    summary_.records += lines.records;
  }

  // The abbreviation key file: ascending abbreviations, each naming its code.
  if (!keys.present() || keys.records == 0) return;
  const int64_t last = lastCounted(keys, data::TransactionCodeKey::kHeaderFields[0]);
  SequentialReader reader(keys.file, 2, last);
  std::string previous;
  while (reader.next()) {
    const int64_t r = reader.recordNumber();
    data::TransactionCodeKey k = reader.record<data::TransactionCodeKey>();
    std::string abbreviation = k.abbreviation();
    // Abbreviations must rise strictly, so a repeated one is reported too, with its own wording.
    if (r > 2 && abbreviation <= previous) {
      problem(keys.name, r, "Abbreviation",
              inQuotes(abbreviation) + (abbreviation == previous ? " repeats " : " is below ") +
                  inQuotes(previous) + " of record " + text(r - 1) + ": the keys are out of order");
    }
    previous = abbreviation;
    int64_t code = k.codeNumber();
    // The number must be tested before the code record is read, because it is used as the record
    // number in the code file.
    if (code < 1 || code > codes.records) {
      problem(
          keys.name, r, "CodeNumber",
          text(code) + " is not a code of " + codes.name + " (1 to " + text(codes.records) + ")");
      continue;
    }
    std::string own = codes.file.read<data::TransactionCodeRecord>(code).codeAbbreviation();
    if (own != abbreviation) {
      problem(keys.name, r, "Abbreviation",
              inQuotes(abbreviation) + ", but code " + text(code) + " has the abbreviation " +
                  inQuotes(own));
    }
  }
  summary_.records += keys.records;
}

// Looks at record 1 only. While statements are pending the month is not tested; otherwise it must
// be 1 to 12.
void DirectoryCheck::checkPeriodLog() {
  DataFile log = open(dataDir_, "qvlog.dta", data::PeriodRecord::kRecordSize, false);
  if (!log.present() || log.records == 0) return;
  data::PeriodRecord p = log.file.read<data::PeriodRecord>(1);
  if (!p.statementsPending() && (p.periodMonth() < 1 || p.periodMonth() > 12)) {
    problem(log.name, 1, "Period",
            inQuotes(p.periodMonthText()) + " is neither a month (01 to 12) nor \"MM\"");
  }
  summary_.records += log.records;
}

// Runs all checks in the order their shared data needs: files, then ranges, then clients, then
// everything that compares with clients. Throws CannotRead if the directory or a required file
// cannot be read.
CheckSummary DirectoryCheck::run() {
  std::error_code ec;
  if (!fs::is_directory(dataDir_.empty() ? "." : dataDir_, ec)) {
    throw CannotRead("cannot read " + options_.dataDirectory + ": no such directory");
  }
  // Comes before the data files, so that the report opens with any cut-off or running update,
  // which may explain problems listed further down.
  checkJournals();
  try {
    keyIndex_ = open(dataDir_, "qvclient.key", data::kIndexRecordSize, true);
    nameIndex_ = open(dataDir_, "qvname.key", data::kIndexRecordSize, true);
    master_ = open(dataDir_, "qvclient.dta", data::ClientRecord::kRecordSize, true);
    fee_ = open(dataDir_, "qvfee.dta", data::FeeEntry::kRecordSize, true);
    cost_ = open(dataDir_, "qvexp.dta", data::CostEntry::kRecordSize, true);
    feeText_ = open(dataDir_, "qvfdesc1.dta", data::DescriptionLine::kRecordSize, true);
    costText_ = open(dataDir_, "qvedesc1.dta", data::DescriptionLine::kRecordSize, true);
    ledger_ = open(dataDir_, "qvledger.dta", data::LedgerRecord::kRecordSize, true);
    allocation_ = open(dataDir_, "qvpymt.dta", data::AllocationRecord::kRecordSize, true);
    billTo_ = open(dataDir_, "qvbillto.dta", data::BillToRecord::kRecordSize, true);

    readIndexHeader();
    // lastCounted() reports a ledger count that is too high; the test below it covers one that is
    // too low. With a count of 10 and 13 records, the last counted record is 11 and 2 records lie
    // past the count.
    const int64_t ledgerLast = lastCounted(ledger_, data::LedgerRecord::kHeaderFields[0]);
    const int64_t ledgerCount = std::max<int64_t>(ledgerLast - 1, 0);
    if (ledgerLast >= 1 && ledgerLast < ledger_.records) {
      problem(ledger_.name, 0, "",
              text(ledger_.records - ledgerLast) + " records past the ledger count (" +
                  text(ledgerCount) + ")");
    }
    ledgerRange_ = {2, ledgerLast, "past record " + text(ledgerLast) + ", the last ledger record"};
    // No count is read for allocations or bill-to records, so the length of the file limits their
    // pointers.
    allocationRange_ = {
        2, allocation_.records,
        "past the end of " + allocation_.name + " (" + text(allocation_.records) + " records)"};
    billToRange_ = {1, billTo_.records,
                    "past the end of " + billTo_.name + " (" + text(billTo_.records) + " records)"};

    readClients();
    checkClientNumbers();
    // The lists must be checked before the indexes, because checkIndex() compares entry 1 with the
    // list start found here.
    checkList(data::ClientOrder::kNumber);
    checkList(data::ClientOrder::kName);
    checkIndex(keyIndex_, data::IndexKind::kNumber, keyEntryCount_);
    checkIndex(nameIndex_, data::IndexKind::kName, nameEntryCount_);
    checkEntries<data::FeeEntry>(fee_, feeRange_, feeText_, feeTextRange_, true);
    checkEntries<data::CostEntry>(cost_, costRange_, costText_, costTextRange_, false);
    checkLedger();
    checkAllocations();
    checkBillTo();
    checkArchive("qvfarch.dta");
    checkArchive("qvcarch.dta");
    checkVerificationFiles();
    checkRates();
    checkCodeTables();
    checkPeriodLog();
    for (const char* name : {"qvemplpr.dta", "qvcatpr.dta"}) {
      // Opening already tests the length, and that is all that is checked in these files. An
      // absent one gives 0 records.
      summary_.records += open(dataDir_, name, data::MonthlyHistory::kRecordSize, false).records;
    }
    for (const char* name : {"qvtprod.dta", "qvcprod.dta"}) {
      summary_.records += open(dataDir_, name, data::CodeYearToDate::kRecordSize, false).records;
    }
  } catch (const Failure& failure) {
    // Turns a failure while reading an opened file into the same exception as a failure to open
    // it, so callers have one kind to handle.
    throw CannotRead("cannot read " + failure.subject() + ": " + failure.detail());
  }
  // Taken over at the end, when no further check can add a problem.
  summary_.problems = problems_.count();
  summary_.problemsShown = problems_.shown();
  return summary_;
}

}  // namespace

// Writes the problem lines to `out` as they are found and returns the totals, so lines may already
// have been written when CannotRead is thrown.
CheckSummary checkDataDirectory(const CheckOptions& options, std::ostream& out) {
  DirectoryCheck check(options, out);
  return check.run();
}

// One problem in 20 files with 1234 records reads "mxcheck: 1 problem found in 20 files (1,234
// records)".
std::string summaryLine(const CheckSummary& summary) {
  std::string found = summary.problems == 0   ? "no problems"
                      : summary.problems == 1 ? "1 problem"
                                              : withThousands(summary.problems) + " problems";
  std::string line = "mxcheck: " + found + " found in " + text(summary.files) + " files (" +
                     withThousands(summary.records) + " records)";
  // Added only when the limit per file and field has held lines back, so the reader knows the list
  // above is not complete.
  if (summary.problemsShown < summary.problems) {
    line += "; " + withThousands(summary.problemsShown) + " shown";
  }
  return line;
}

}  // namespace mx::check
