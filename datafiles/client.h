// Client master file qvclient.dta and its two indexes qvclient.key (by client number) and
// qvname.key (by name key): record layouts, searches, browsing, and the index upkeep used when a
// client's number changes or the client is deleted. The clients form two doubly linked lists in
// the master file (number order, name order); the indexes are sorted entry points into them and
// need only be approximately complete, because every search that misses falls back on the lists.
//
// ClientRecord, qvclient.dta, 710 bytes (fields this suite uses; all other bytes kept as read):
//   OFFSET WIDTH ENCODING  FIELD
//        0     8 double    ClientNumber (stored form: number x 10^ClientKeyDecimals)
//        8    50 text      ClientName
//       58     8 text      NameKey (upper case; key of the name index)
//      241    50 text      ReDescription (second heading line)
//      402     1 char      BillingMethod ("0": flat-fee adjustment applies)
//      403     8 double    FlatFeeAmount (cents)
//      411     3 digits    PrimaryTimekeeper (0 = client deleted)
//      414     3 digits    SecondaryTimekeeper
//      417     3 digits    OriginatingTimekeeper
//      429     3 digits    ClientCategory
//      521     1 char      ProgressBillingFlag
//      523     1 char      BillingFrequency ("I" inactive)
//      526     3 text      MarkerCode
//      540     1 char      FlatFeeOption
//      584     8 double    NextInNumberOrder      592 8 double PreviousInNumberOrder
//      600     8 double    NextInNameOrder        608 8 double PreviousInNameOrder
//      616     8 double    FeeHead                624 8 double FeeTail
//      632     8 double    CostHead
//      648     5 count     FeeEntryCount
//      658     8 double    AllocationHead (record = value + 1)
//      674     8 double    LedgerHead             682 8 double LedgerTail
//      702     8 double    BillToRecord
//
// Index files, 256-byte records. Record 1, IndexHeader: seven 8-character count fields
// (EntryCount, ClientRecordCount, FeeRecordCount, FeeDescriptionCount, CostRecordCount, two kept
// as read), then 200 bytes kept as read; the name index uses only EntryCount. Records 2 on: 16
// entries of 16 bytes, entry n in record (n + 15) / 16 + 1, slot n - 16 * ((n + 15) / 16) + 16:
//        0     8 key       stored client number (double) or 8 characters of NameKey
//        8     8 double    record number in qvclient.dta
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
  // A new client: text blank, numbers and pointers 0, counts "    0".
  static ClientRecord blank();

  double clientNumber() const { return mbfDouble(0); }
  void setClientNumber(double v) { setMbfDouble(0, v); }
  std::string clientName() const { return text(8, 50); }
  void setClientName(std::string_view v) { setText(8, 50, v); }
  std::string nameKey() const { return textAt(58, 8); }  // all 8 characters, as indexed
  void setNameKey(std::string_view v) { setText(58, 8, v); }
  std::string reDescription() const { return text(241, 50); }
  void setReDescription(std::string_view v) { setText(241, 50, v); }
  char billingMethod() const { return character(402); }
  void setBillingMethod(char c) { setCharacter(402, c); }
  double flatFeeAmount() const { return mbfDouble(403); }
  void setFlatFeeAmount(double v) { setMbfDouble(403, v); }
  int64_t primaryTimekeeper() const { return digits(411, 3); }
  void setPrimaryTimekeeper(int64_t v) { setDigits(411, 3, v); }
  int64_t secondaryTimekeeper() const { return digits(414, 3); }
  void setSecondaryTimekeeper(int64_t v) { setDigits(414, 3, v); }
  int64_t originatingTimekeeper() const { return digits(417, 3); }
  void setOriginatingTimekeeper(int64_t v) { setDigits(417, 3, v); }
  int64_t clientCategory() const { return digits(429, 3); }
  void setClientCategory(int64_t v) { setDigits(429, 3, v); }
  char progressBillingFlag() const { return character(521); }
  void setProgressBillingFlag(char c) { setCharacter(521, c); }
  char billingFrequency() const { return character(523); }
  void setBillingFrequency(char c) { setCharacter(523, c); }
  std::string markerCode() const { return textAt(526, 3); }
  void setMarkerCode(std::string_view v) { setText(526, 3, v); }
  char flatFeeOption() const { return character(540); }
  void setFlatFeeOption(char c) { setCharacter(540, c); }

  int64_t nextInNumberOrder() const { return pointer(584); }
  void setNextInNumberOrder(int64_t r) { setPointer(584, r); }
  int64_t previousInNumberOrder() const { return pointer(592); }
  void setPreviousInNumberOrder(int64_t r) { setPointer(592, r); }
  int64_t nextInNameOrder() const { return pointer(600); }
  void setNextInNameOrder(int64_t r) { setPointer(600, r); }
  int64_t previousInNameOrder() const { return pointer(608); }
  void setPreviousInNameOrder(int64_t r) { setPointer(608, r); }
  int64_t feeHead() const { return pointer(616); }
  void setFeeHead(int64_t r) { setPointer(616, r); }
  int64_t feeTail() const { return pointer(624); }
  void setFeeTail(int64_t r) { setPointer(624, r); }
  int64_t costHead() const { return pointer(632); }
  void setCostHead(int64_t r) { setPointer(632, r); }
  int64_t feeEntryCount() const { return count(648, 5); }
  void setFeeEntryCount(int64_t v) { setCount(648, 5, v); }
  // Stored value p; the first allocation record is record p + 1 (0 = none).
  int64_t allocationHead() const { return pointer(658); }
  void setAllocationHead(int64_t p) { setPointer(658, p); }
  int64_t ledgerHead() const { return pointer(674); }
  void setLedgerHead(int64_t r) { setPointer(674, r); }
  int64_t ledgerTail() const { return pointer(682); }
  void setLedgerTail(int64_t r) { setPointer(682, r); }
  int64_t billToRecord() const { return pointer(702); }
  void setBillToRecord(int64_t r) { setPointer(702, r); }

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

// The count fields of the IndexHeader that readers take (the value is the field's offset).
enum class IndexCount : size_t {
  kEntryCount = 0,
  kClientRecordCount = 8,
  kFeeRecordCount = 16,
  kFeeDescriptionCount = 24,
  kCostRecordCount = 32,
};
const char* indexCountName(IndexCount field);

class IndexHeader : public FixedRecord<256> {
 public:
  using FixedRecord::FixedRecord;
  // A new header: seven counts of 0 ("       0") and blanks after them.
  static IndexHeader blank();

  int64_t entryCount() const { return count(0, 8); }
  void setEntryCount(int64_t v) { setCount(0, 8, v); }
  int64_t clientRecordCount() const { return count(8, 8); }
  void setClientRecordCount(int64_t v) { setCount(8, 8, v); }
  int64_t feeRecordCount() const { return count(16, 8); }
  void setFeeRecordCount(int64_t v) { setCount(16, 8, v); }
  int64_t feeDescriptionCount() const { return count(24, 8); }
  void setFeeDescriptionCount(int64_t v) { setCount(24, 8, v); }
  int64_t costRecordCount() const { return count(32, 8); }
  void setCostRecordCount(int64_t v) { setCount(32, 8, v); }
  // When the client list becomes empty: every one of the seven fields "       0".
  void setAllCountsZero();
  // A count with its sign: a negative count ("      -5") is damaged data naming `path` (the key
  // index), record 1 and the field, not a count of 0. Readers and appends take counts this way.
  int64_t checkedCount(IndexCount field, const std::string& path) const;
};

// Records 2 on of either index: sixteen 16-byte entries of key and client record number, for
// whole-index passes (ClientIndex::ReadIndexEntry reads one entry at a time).
class IndexBlock : public FixedRecord<256> {
 public:
  using FixedRecord::FixedRecord;
  // slot = 1..16.
  double numberKey(int slot) const { return mbfDouble(entryOffset(slot)); }
  std::string nameKey(int slot) const { return textAt(entryOffset(slot), 8); }
  // The client's record number; -1 when the stored value is not a record number.
  int64_t entryRecord(int slot) const { return pointer(entryOffset(slot) + 8); }

 private:
  static size_t entryOffset(int slot) { return 16 * static_cast<size_t>(slot - 1); }
};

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
// sharing its name key with another is never confused with it.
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
// searched for the predecessor and the client goes after it (first: entry 1 and the index run
// forward; last: entry EntryCount and the run backward; between two clients the index is left).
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
