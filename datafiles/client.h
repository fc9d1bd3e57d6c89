// Client master file qvclient.dta and its two indexes qvclient.key (by client number) and
// qvname.key (by name key): record layouts, searches, browsing, and the index upkeep used when a
// client's number changes or the client is deleted. The clients form two doubly linked lists in
// the master file (number order, name order); the indexes are sorted entry points into them and
// need only be approximately complete, because every search that misses falls back on the lists.
//
// The layouts are the field tables (kFields) of the record classes below; bytes outside them are
// kept as read. ClientRecord: qvclient.dta, 710 bytes. Index files: 256-byte records; record 1 is
// the IndexHeader (seven 8-character counts, the last two and the 200 bytes after them kept as
// read; the name index uses only EntryCount); records 2 on hold 16 entries of 16 bytes
// (IndexBlock), entry n in record (n + 15) / 16 + 1, slot n - 16 * ((n + 15) / 16) + 16.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "datafiles/record_file.h"

namespace mx::data {

class ClientRecord : public FixedRecord<710> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"ClientNumber", 0, 8, Encoding::kDouble},  // stored form: number x 10^ClientKeyDecimals
      {"ClientName", 8, 50, Encoding::kText},
      {"NameKey", 58, 8, Encoding::kText},               // upper case; the key of the name index
      {"ReDescription", 241, 50, Encoding::kText},       // second heading line
      {"BillingMethod", 402, 1, Encoding::kCharacter},   // "0": the flat-fee adjustment applies
      {"FlatFeeAmount", 403, 8, Encoding::kDouble},      // cents
      {"PrimaryTimekeeper", 411, 3, Encoding::kDigits},  // 0: the client is deleted
      {"SecondaryTimekeeper", 414, 3, Encoding::kDigits},
      {"OriginatingTimekeeper", 417, 3, Encoding::kDigits},
      {"ClientCategory", 429, 3, Encoding::kDigits},
      {"ProgressBillingFlag", 521, 1, Encoding::kCharacter},
      {"BillingFrequency", 523, 1, Encoding::kCharacter},  // "I" inactive
      {"MarkerCode", 526, 3, Encoding::kText},
      {"FlatFeeOption", 540, 1, Encoding::kCharacter},
      {"NextInNumberOrder", 584, 8, Encoding::kDouble},
      {"PreviousInNumberOrder", 592, 8, Encoding::kDouble},
      {"NextInNameOrder", 600, 8, Encoding::kDouble},
      {"PreviousInNameOrder", 608, 8, Encoding::kDouble},
      {"FeeHead", 616, 8, Encoding::kDouble},
      {"FeeTail", 624, 8, Encoding::kDouble},
      {"CostHead", 632, 8, Encoding::kDouble},
      {"FeeEntryCount", 648, 5, Encoding::kCount},
      {"AllocationHead", 658, 8, Encoding::kDouble},  // stored p: the record is p + 1
      {"LedgerHead", 674, 8, Encoding::kDouble},
      {"LedgerTail", 682, 8, Encoding::kDouble},
      {"BillToRecord", 702, 8, Encoding::kDouble},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  // A new client: text blank, numbers and pointers 0, counts "    0".
  static ClientRecord blank();

  double clientNumber() const { return mbfDouble(field("ClientNumber")); }
  void setClientNumber(double v) { setMbfDouble(field("ClientNumber"), v); }
  std::string clientName() const { return text(field("ClientName")); }
  void setClientName(std::string_view v) { setText(field("ClientName"), v); }
  std::string nameKey() const { return textAt(field("NameKey")); }  // all 8 characters, as indexed
  void setNameKey(std::string_view v) { setText(field("NameKey"), v); }
  std::string reDescription() const { return text(field("ReDescription")); }
  void setReDescription(std::string_view v) { setText(field("ReDescription"), v); }
  char billingMethod() const { return character(field("BillingMethod")); }
  void setBillingMethod(char c) { setCharacter(field("BillingMethod"), c); }
  double flatFeeAmount() const { return mbfDouble(field("FlatFeeAmount")); }
  void setFlatFeeAmount(double v) { setMbfDouble(field("FlatFeeAmount"), v); }
  int64_t primaryTimekeeper() const { return digits(field("PrimaryTimekeeper")); }
  void setPrimaryTimekeeper(int64_t v) { setDigits(field("PrimaryTimekeeper"), v); }
  int64_t secondaryTimekeeper() const { return digits(field("SecondaryTimekeeper")); }
  void setSecondaryTimekeeper(int64_t v) { setDigits(field("SecondaryTimekeeper"), v); }
  int64_t originatingTimekeeper() const { return digits(field("OriginatingTimekeeper")); }
  void setOriginatingTimekeeper(int64_t v) { setDigits(field("OriginatingTimekeeper"), v); }
  int64_t clientCategory() const { return digits(field("ClientCategory")); }
  void setClientCategory(int64_t v) { setDigits(field("ClientCategory"), v); }
  char progressBillingFlag() const { return character(field("ProgressBillingFlag")); }
  void setProgressBillingFlag(char c) { setCharacter(field("ProgressBillingFlag"), c); }
  char billingFrequency() const { return character(field("BillingFrequency")); }
  void setBillingFrequency(char c) { setCharacter(field("BillingFrequency"), c); }
  std::string markerCode() const { return textAt(field("MarkerCode")); }
  void setMarkerCode(std::string_view v) { setText(field("MarkerCode"), v); }
  char flatFeeOption() const { return character(field("FlatFeeOption")); }
  void setFlatFeeOption(char c) { setCharacter(field("FlatFeeOption"), c); }

  int64_t nextInNumberOrder() const { return pointer(field("NextInNumberOrder")); }
  void setNextInNumberOrder(int64_t r) { setPointer(field("NextInNumberOrder"), r); }
  int64_t previousInNumberOrder() const { return pointer(field("PreviousInNumberOrder")); }
  void setPreviousInNumberOrder(int64_t r) { setPointer(field("PreviousInNumberOrder"), r); }
  int64_t nextInNameOrder() const { return pointer(field("NextInNameOrder")); }
  void setNextInNameOrder(int64_t r) { setPointer(field("NextInNameOrder"), r); }
  int64_t previousInNameOrder() const { return pointer(field("PreviousInNameOrder")); }
  void setPreviousInNameOrder(int64_t r) { setPointer(field("PreviousInNameOrder"), r); }
  int64_t feeHead() const { return pointer(field("FeeHead")); }
  void setFeeHead(int64_t r) { setPointer(field("FeeHead"), r); }
  int64_t feeTail() const { return pointer(field("FeeTail")); }
  void setFeeTail(int64_t r) { setPointer(field("FeeTail"), r); }
  int64_t costHead() const { return pointer(field("CostHead")); }
  void setCostHead(int64_t r) { setPointer(field("CostHead"), r); }
  int64_t feeEntryCount() const { return count(field("FeeEntryCount")); }
  void setFeeEntryCount(int64_t v) { setCount(field("FeeEntryCount"), v); }
  // Stored value p; the first allocation record is record p + 1 (0 = none).
  int64_t allocationHead() const { return pointer(field("AllocationHead")); }
  void setAllocationHead(int64_t p) { setPointer(field("AllocationHead"), p); }
  int64_t ledgerHead() const { return pointer(field("LedgerHead")); }
  void setLedgerHead(int64_t r) { setPointer(field("LedgerHead"), r); }
  int64_t ledgerTail() const { return pointer(field("LedgerTail")); }
  void setLedgerTail(int64_t r) { setPointer(field("LedgerTail"), r); }
  int64_t billToRecord() const { return pointer(field("BillToRecord")); }
  void setBillToRecord(int64_t r) { setPointer(field("BillToRecord"), r); }

  // PrimaryTimekeeper with the value 0 marks a deleted client.
  bool isDeleted() const { return primaryTimekeeper() == 0; }
};

// The highest client number the key length can hold, stored form (6.2: 999.99 -> 99999; every
// digit position 9, the point taking one when there are decimals).
double highestClientNumber(int clientKeyDigits, int clientKeyDecimals);

enum class ClientOrder { kNumber, kName };

// The neighbours of a client in one of the two lists.
int64_t nextClient(const ClientRecord& client, ClientOrder order);
int64_t previousClient(const ClientRecord& client, ClientOrder order);

ClientRecord ReadClient(const RecordFile& master, int64_t record);
// Writes the fields changed since the client was read (a new record at the end: all of it).
void WriteClient(RecordFile& master, int64_t record, ClientRecord& client);

struct ClientChainHeads {
  int64_t feeHead = 0;
  int64_t costHead = 0;
  int64_t allocationHead = 0;  // stored value: first record is allocationHead + 1
  int64_t ledgerHead = 0;
  int64_t billToRecord = 0;
};
ClientChainHeads ClientChains(const ClientRecord& client);

// ---- Indexes ----

inline constexpr double kKeyIndexSentinel = 999999995904.0;  // 10^12 held in single precision
inline constexpr std::string_view kNameIndexSentinel = "zzzzzzzz";
inline constexpr size_t kIndexRecordSize = 256;
inline constexpr int64_t kEntriesPerIndexRecord = 16;

// The count fields of the IndexHeader that readers take, defined after it from its table.
enum class IndexCount : size_t;

class IndexHeader : public FixedRecord<256> {
 public:
  using FixedRecord::FixedRecord;
  static constexpr Field kFields[] = {
      {"EntryCount", 0, 8, Encoding::kCount},
      {"ClientRecordCount", 8, 8, Encoding::kCount},
      {"FeeRecordCount", 16, 8, Encoding::kCount},
      {"FeeDescriptionCount", 24, 8, Encoding::kCount},
      {"CostRecordCount", 32, 8, Encoding::kCount},
  };
  static consteval Field field(std::string_view name) { return fieldIn(kFields, name); }
  // A new header: seven counts of 0 ("       0") and blanks after them.
  static IndexHeader blank();

  int64_t entryCount() const { return count(field("EntryCount")); }
  void setEntryCount(int64_t v) { setCount(field("EntryCount"), v); }
  int64_t clientRecordCount() const { return count(field("ClientRecordCount")); }
  void setClientRecordCount(int64_t v) { setCount(field("ClientRecordCount"), v); }
  int64_t feeRecordCount() const { return count(field("FeeRecordCount")); }
  void setFeeRecordCount(int64_t v) { setCount(field("FeeRecordCount"), v); }
  int64_t feeDescriptionCount() const { return count(field("FeeDescriptionCount")); }
  void setFeeDescriptionCount(int64_t v) { setCount(field("FeeDescriptionCount"), v); }
  int64_t costRecordCount() const { return count(field("CostRecordCount")); }
  void setCostRecordCount(int64_t v) { setCount(field("CostRecordCount"), v); }
  // When the client list becomes empty: every one of the seven fields "       0".
  void setAllCountsZero();
  // A count with its sign: a negative count ("      -5") is damaged data naming `path` (the key
  // index), record 1 and the field, not a count of 0. Readers and appends take counts this way.
  int64_t checkedCount(IndexCount field, const std::string& path) const;
  // The same, and refused as past the end (62) when it counts more records than `counted`
  // holds: an append after it would leave a gap.
  int64_t checkedCount(IndexCount field, const std::string& path, const RecordFile& counted) const;
};

// Records 2 on of either index: sixteen 16-byte entries of key and client record number, for
// whole-index passes (ClientIndex::ReadIndexEntry reads one entry at a time).
class IndexBlock : public FixedRecord<256> {
 public:
  using FixedRecord::FixedRecord;
  // Each 16-byte entry; Key is the client number (double) or 8 characters of NameKey.
  static constexpr Field kEntryFields[] = {
      {"Key", 0, 8, Encoding::kDouble},
      {"Record", 8, 8, Encoding::kDouble},
  };
  static constexpr size_t kEntrySize = 16;
  static consteval Field entry(std::string_view name) { return fieldIn(kEntryFields, name); }
  // slot = 1..16.
  double numberKey(int slot) const { return mbfDouble(entryOffset(slot) + entry("Key").offset); }
  std::string nameKey(int slot) const {
    return textAt(entryOffset(slot) + entry("Key").offset, entry("Key").width);
  }
  // The client's record number; -1 when the stored value is not a record number.
  int64_t entryRecord(int slot) const {
    return pointer(entryOffset(slot) + entry("Record").offset);
  }
  static size_t entryOffset(int slot) { return kEntrySize * static_cast<size_t>(slot - 1); }
};

// The value is the field's offset.
enum class IndexCount : size_t {
  kEntryCount = IndexHeader::field("EntryCount").offset,
  kClientRecordCount = IndexHeader::field("ClientRecordCount").offset,
  kFeeRecordCount = IndexHeader::field("FeeRecordCount").offset,
  kFeeDescriptionCount = IndexHeader::field("FeeDescriptionCount").offset,
  kCostRecordCount = IndexHeader::field("CostRecordCount").offset,
};
// The field's name in the IndexHeader table ("FeeRecordCount").
const char* indexCountName(IndexCount field);

// Entry n lies in record indexRecordOfEntry(n), slot indexSlotOfEntry(n) (1 to 16).
int64_t indexRecordOfEntry(int64_t n);
int64_t indexSlotOfEntry(int64_t n);

enum class IndexKind { kNumber, kName };

// One index entry. Number index: `number` is the key; name index: `name` (8 characters). A
// sentinel entry (past the last) has record 0.
struct IndexEntry {
  double number = 0;
  std::string name;
  int64_t record = 0;
};

class ClientIndex {
 public:
  // Opens the index and reads its header. An existing index must hold its header: a file too
  // short for record 1 fails with input past end naming the file and the IndexHeader. A file
  // this opening creates reads as a blank header with every count 0.
  ClientIndex(std::string path, IndexKind kind, Access access,
              Creation creation = Creation::kMustExist);

  IndexKind kind() const { return kind_; }
  RecordFile& file() { return file_; }
  const RecordFile& file() const { return file_; }
  ClientOrder order() const {
    return kind_ == IndexKind::kNumber ? ClientOrder::kNumber : ClientOrder::kName;
  }

  // The header as last read; change its counts, then WriteIndexHeader.
  IndexHeader& header() { return header_; }
  const IndexHeader& header() const { return header_; }
  int64_t entryCount() const { return count(IndexCount::kEntryCount); }
  // A count of the header as a reader takes it: a negative count ("      -5") is damaged data
  // naming this file, record 1 and the field.
  int64_t count(IndexCount field) const;
  // The count of a pass over records 1 to the count of `counted` (FeeRecordCount for qvfee.dta,
  // CostRecordCount for qvexp.dta): besides the check above, a count beyond the records that
  // file holds fails with input past end, naming this file, record 1, the field and the name of
  // `counted` (a file of the same directory).
  int64_t count(IndexCount field, const RecordFile& counted) const;
  // Re-reads record 1 (counts written by other workstations become current).
  const IndexHeader& ReadIndexHeader();
  // Writes the changed header fields (the whole header when the file has none yet).
  void WriteIndexHeader();

  // Entry n; for n > EntryCount only the sentinel key, without touching the file.
  IndexEntry ReadIndexEntry(int64_t n) const;
  // Writes the 16 bytes of entry n (1 <= n, within or just after the existing records).
  void WriteIndexEntry(int64_t n, const IndexEntry& entry);

  // The key of a client record for this index: its number, or its NameKey.
  IndexEntry entryOf(const ClientRecord& client, int64_t record) const;
  // Orders two entries by key (number, or the 8 name characters in character order).
  int compareKeys(const IndexEntry& a, const IndexEntry& b) const;

 private:
  RecordFile file_;
  IndexKind kind_;
  bool created_;  // opened to be written from scratch: no header yet
  IndexHeader header_;
};

// ---- Searches ----

// Where a key lies in an index, by the binary search every index search makes (lo = 1, hi = N,
// mid = (lo + hi) / 2, the last single entry read when lo meets hi). `order(entry)` compares an
// entry's key with the wanted key: below 0 when the entry's key is below it, 0 when equal.
struct IndexPosition {
  bool hit = false;      // an entry holds the key: `position` is the first of them
  int64_t position = 0;  // the hit, or on a miss the entry read last (0: an empty index)
  IndexEntry entry;      // the entry at `position`
  int order = 0;         // on a miss: how that entry's key compares with the wanted key
};
IndexPosition FindInIndex(const ClientIndex& index,
                          const std::function<int(const IndexEntry&)>& order);
// The comparisons of the two kinds of search: a stored client number, and the first
// characters of the name keys, as many as `prefix` has.
std::function<int(const IndexEntry&)> numberOrder(double number);
std::function<int(const IndexEntry&)> namePrefixOrder(std::string prefix);

enum class SearchMode { kSearch = 0, kAdvance = 1, kBackUp = 2 };

struct ClientSearchResult {
  bool found = false;
  int64_t record = 0;   // the client found (0 when not found)
  ClientRecord client;  // its master record when found
  bool exactIndexHit = false;
  int64_t indexPosition = 0;  // the first index entry holding the key, on an exact index hit
  // Mode 0 misses: the last client whose number is below the searched one and the first client
  // above it, as the list walk meets them (0 when there is none).
  int64_t predecessor = 0;
  int64_t successor = 0;
};

// Mode 0 searches `number` through the index and the number-order list; modes 1 and 2 step from
// `currentRecord` along NextInNumberOrder or PreviousInNumberOrder (found = false at a link of
// 0). An index hit whose master record holds another number is not trusted: the search walks the
// list from there instead. Deleted clients are found like others; callers test isDeleted().
ClientSearchResult SearchClientNumber(const ClientIndex& keyIndex, const RecordFile& master,
                                      double number, SearchMode mode = SearchMode::kSearch,
                                      int64_t currentRecord = 0);

// The first client whose NameKey begins with or follows `prefix` (at most 8 characters, compared
// as given: callers upper-case it); found = false when every name sorts below the prefix.
ClientSearchResult SearchClientName(const ClientIndex& nameIndex, const RecordFile& master,
                                    std::string_view prefix);

// One browse step (F4 forward, F3 back) in either order from `currentRecord`.
ClientSearchResult BrowseClient(const RecordFile& master, int64_t currentRecord, ClientOrder order,
                                bool forward);

// ---- Index upkeep ----

// Fill primitive: writes `entry` at position p, then keeps moving by one (forward or backward)
// and writing it while the position stays within 1..EntryCount and the key there is out of order
// against it (smaller going forward, larger going backward).
void WriteIndexRun(ClientIndex& index, int64_t position, const IndexEntry& entry, bool forward);

// Takes client `record`'s key out of the index before its number changes or it is deleted: runs
// when the search for its key was an exact index hit (at `hitPosition`), or when the client is
// first or last in the index's order; the neighbour (next, else previous, else the client itself)
// is written over it. Returns whether it wrote.
bool RemoveIndexEntry(ClientIndex& index, const RecordFile& master, int64_t record,
                      bool exactIndexHit, int64_t hitPosition);
// The same, finding out itself whether the client's key is an exact index hit: the entries with
// the client's key are scanned for the one that holds this client's record, so that a client
// sharing its name key with another is never confused with it; afterwards no entry with that key
// names the client (a neighbour's earlier removal may have left its entry twice).
bool RemoveIndexEntry(ClientIndex& index, const RecordFile& master, int64_t record);

// After the client has been linked in at its new place: as first client (position 1, run
// forward) or last client (position EntryCount, run backward) its own entry is written; between
// two clients nothing is written.
enum class IndexPlace { kFirst, kLast, kBetween };
void InsertIndexEntry(ClientIndex& index, IndexPlace place, const IndexEntry& entry);

// Unlinks client `record` from one list: its previous client's next link takes its next client
// and its next client's previous link its previous client, each written at once. The client's
// own links are left for the caller to set.
void UnlinkClient(RecordFile& master, int64_t record, ClientOrder order);

// Links client `record` (already unlinked from the number-order list) in at the place of
// `newNumber`, and keeps the key index: as the only client (its previous and next links both 0,
// `onlyClient`) every index entry naming it takes the new number; in a file of at most two
// client records both clients are relinked and both entries written; otherwise the list is
// searched for the predecessor and the client goes after it (first: before the head that the
// search's list walk reached, entry 1 and the index run forward; last: entry EntryCount and the
// run backward; between two clients the index is left).
// Sets the client's links and writes them; the number itself is the caller's to write. A list
// that would link the client to itself is damaged data.
void RelinkClient(ClientIndex& keyIndex, RecordFile& master, int64_t record, double newNumber,
                  bool onlyClient);

// Gives client `record` the number `newNumber` in the master file, its number-order list and the
// key index: the index entry leaves its old place (RemoveIndexEntry), the client is unlinked,
// relinked at its new place (RelinkClient) and its ClientNumber written. The name order is not
// touched. `newNumber` must not be on file.
void ChangeClientNumber(ClientIndex& keyIndex, RecordFile& master, int64_t record,
                        double newNumber);

}  // namespace mx::data
