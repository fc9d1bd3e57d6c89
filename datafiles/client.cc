/*
 * Finds, browses and relinks clients through sorted indexes and the doubly linked lists kept in
 * the master records. A search halves its way through an index to a nearby entry, then confirms
 * the master record or walks the list from it, so the lists have the last word. A change of number
 * depends on its order: the index entry is replaced while the client's links still name its
 * neighbours, then the client is unlinked, relinked, and its number written last. Index upkeep
 * overwrites entries and leaves EntryCount as it is, so neighbouring entries may repeat.
 */
#include "datafiles/client.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

#include "framework/failure.h"

namespace mx::data {

namespace {

constexpr size_t kEntrySize = IndexBlock::kEntrySize;
constexpr Field kKey = IndexBlock::entry("Key"), kRecord = IndexBlock::entry("Record");
constexpr size_t kCountWidth = IndexHeader::field("EntryCount").width;

std::string pointerField(ClientOrder order, bool forward) {
  if (order == ClientOrder::kNumber) return forward ? "NextInNumberOrder" : "PreviousInNumberOrder";
  return forward ? "NextInNameOrder" : "PreviousInNameOrder";
}

std::string namePrefix(const std::string& key, size_t length) {
  return key.substr(0, std::min(length, key.size()));
}

ClientSearchResult foundAt(int64_t record, ClientRecord client) {
  ClientSearchResult result;
  result.found = true;
  result.record = record;
  result.client = std::move(client);
  return result;
}

// Index entry n as the holder of its record number, for a pointer outside the master file.
PointerHolder entryHolder(const ClientIndex& index, int64_t n) {
  return {index.file().path(), indexRecordOfEntry(n),
          "entry " + std::to_string(n) + " (slot " + std::to_string(indexSlotOfEntry(n)) +
              ") record number"};
}

// Walks the number-order list from `start` to the client with `number`, or to the two clients
// either side of it.
ClientSearchResult walkNumberList(const RecordFile& master, int64_t start, double number) {
  // Starting at client 20 in the list 10, 20, 30, a search for 25 goes forward, meets 30 and
  // returns the record of 20 as predecessor and that of 30 as successor, with found still false.
  ClientSearchResult result;
  int64_t current = start;
  ClientRecord client = ReadClient(master, current);
  if (client.clientNumber() == number) return foundAt(current, std::move(client));
  bool forward = client.clientNumber() < number;
  ChainGuard guard(master, pointerField(ClientOrder::kNumber, forward));
  guard.visit(current, 0);
  while (true) {
    int64_t link = forward ? client.nextInNumberOrder() : client.previousInNumberOrder();
    if (link == 0) {
      result.predecessor = forward ? current : 0;
      result.successor = forward ? 0 : current;
      return result;
    }
    guard.visit(link, current);
    ClientRecord neighbour = ReadClient(master, link);
    double n = neighbour.clientNumber();
    if (n == number) return foundAt(link, std::move(neighbour));
    if (forward ? n > number : n < number) {
      result.predecessor = forward ? current : link;
      result.successor = forward ? link : current;
      return result;
    }
    current = link;
    client = std::move(neighbour);
  }
}

// Walks the name-order list from `start` to the first client whose name key begins with or
// follows `prefix`.
ClientSearchResult walkNameList(const RecordFile& master, int64_t start,
                                const std::string& prefix) {
  // With keys BB, CA, CB and prefix C, a start at CB goes backward to CA, sees that BB is below
  // the prefix and returns CA. A start at BB goes forward and returns CA as well.
  int64_t current = start;
  ClientRecord client = ReadClient(master, current);
  size_t length = prefix.size();
  bool forward = namePrefix(client.nameKey(), length) < prefix;
  ChainGuard guard(master, pointerField(ClientOrder::kName, forward));
  guard.visit(current, 0);
  while (true) {
    int64_t link = forward ? client.nextInNameOrder() : client.previousInNameOrder();
    if (link == 0) {
      // Forward, even the last client sorts below the prefix and nothing is found. Backward, the
      // head of the list is itself the first client not below it.
      if (forward) return ClientSearchResult{};
      return foundAt(current, std::move(client));
    }
    guard.visit(link, current);
    ClientRecord neighbour = ReadClient(master, link);
    bool below = namePrefix(neighbour.nameKey(), length) < prefix;
    if (forward && !below) return foundAt(link, std::move(neighbour));
    if (!forward && below) return foundAt(current, std::move(client));
    current = link;
    client = std::move(neighbour);
  }
}

}  // namespace

// ---- Client records ----

double highestClientNumber(int clientKeyDigits, int clientKeyDecimals) {
  int digits = clientKeyDecimals > 0 ? clientKeyDigits - 1 : clientKeyDigits;
  double highest = 1;
  for (int i = 0; i < std::max(digits, 1); ++i) highest *= 10;
  return highest - 1;
}

ClientRecord ClientRecord::blank() {
  ClientRecord r(' ');
  zeroNumberFields(r, ClientRecord::kFields);
  r.setFeeEntryCount(0);
  r.clearChanges();
  return r;
}

int64_t nextClient(const ClientRecord& client, ClientOrder order) {
  return order == ClientOrder::kNumber ? client.nextInNumberOrder() : client.nextInNameOrder();
}

int64_t previousClient(const ClientRecord& client, ClientOrder order) {
  return order == ClientOrder::kNumber ? client.previousInNumberOrder()
                                       : client.previousInNameOrder();
}

ClientRecord ReadClient(const RecordFile& master, int64_t record) {
  return master.read<ClientRecord>(record);
}

void WriteClient(RecordFile& master, int64_t record, ClientRecord& client) {
  master.rewrite(record, client);
}

ClientChainHeads ClientChains(const ClientRecord& client) {
  ClientChainHeads heads;
  heads.feeHead = client.feeHead();
  heads.costHead = client.costHead();
  heads.allocationHead = client.allocationHead();
  heads.ledgerHead = client.ledgerHead();
  heads.billToRecord = client.billToRecord();
  return heads;
}

// ---- Index header and entries ----

IndexHeader IndexHeader::blank() {
  IndexHeader h(' ');
  h.setAllCountsZero();
  h.clearChanges();
  return h;
}

// Goes by position, eight bytes each at offsets 0 to 48, because the field table names five of the
// seven counts.
void IndexHeader::setAllCountsZero() {
  for (size_t field = 0; field < 7; ++field) setCount(field * 8, 8, 0);
}

// Record 1 is the header, so entries 1 to 16 lie in record 2 and entry 17 opens record 3: (17 +
// 15) / 16 + 1 = 3.
int64_t indexRecordOfEntry(int64_t n) { return (n + 15) / 16 + 1; }

// Entry 35 gives r = 3 and slot 35 - 48 + 16 = 3; entry 16 gives r = 1 and slot 16.
int64_t indexSlotOfEntry(int64_t n) {
  int64_t r = (n + 15) / 16;
  return n - 16 * r + 16;
}

const char* indexCountName(IndexCount field) {
  for (const Field& f : IndexHeader::kFields) {
    if (f.offset == static_cast<size_t>(field)) return f.name.data();  // a literal: terminated
  }
  return "count";
}

ClientIndex::ClientIndex(std::string path, IndexKind kind, Access access, Creation creation)
    : file_(std::move(path), kIndexRecordSize, access, creation),
      kind_(kind),
      created_(creation != Creation::kMustExist) {
  ReadIndexHeader();
}

const IndexHeader& ClientIndex::ReadIndexHeader() {
  if (file_.recordCount() >= 1) {
    header_ = file_.read<IndexHeader>(1);
  } else if (created_ && file_.byteLength() == 0) {
    // The blank header exists in memory until WriteIndexHeader stores it. A file with some bytes
    // but no whole record is refused even when this opening may create it.
    header_ = IndexHeader::blank();
  } else {
    // The counts the whole suite relies on: without them every list would come out empty.
    throw missingHeader(file_, "IndexHeader with the record counts");
  }
  return header_;
}

int64_t IndexHeader::checkedCount(IndexCount field, const std::string& path) const {
  size_t offset = static_cast<size_t>(field);
  return checkedHeaderCount(*this, {indexCountName(field), offset, kCountWidth, Encoding::kCount},
                            path);
}

int64_t IndexHeader::checkedCount(IndexCount field, const std::string& path,
                                  const RecordFile& counted) const {
  // The sign check comes first. A count equal to the records held passes; 120 against 118 records
  // fails.
  int64_t value = checkedCount(field, path);
  int64_t held = counted.recordCount();
  if (value > held) {
    throw Failure(kInputPastEnd, path,
                  std::string("input past end: record 1 ") + indexCountName(field) + " " +
                      std::to_string(value) + " counts more records than the " +
                      std::to_string(held) + " of " +
                      std::filesystem::path(counted.path()).filename().string());
  }
  return value;
}

int64_t ClientIndex::count(IndexCount field) const {
  return header_.checkedCount(field, file_.path());
}

int64_t ClientIndex::count(IndexCount field, const RecordFile& counted) const {
  return header_.checkedCount(field, file_.path(), counted);
}

void ClientIndex::WriteIndexHeader() { file_.rewrite(1, header_); }

IndexEntry ClientIndex::ReadIndexEntry(int64_t n) const {
  IndexEntry entry;
  // A position past the last entry is not an error: it yields the sentinel with record 0. In an
  // empty index, position 0 does not pass this test and fails below.
  if (n > entryCount()) {
    if (kind_ == IndexKind::kNumber) {
      entry.number = kKeyIndexSentinel;
    } else {
      entry.name = std::string(kNameIndexSentinel);
    }
    return entry;
  }
  if (n < 1) {
    throw Failure(kBadRecordNumber, file_.path(), "index entry " + std::to_string(n));
  }
  uint8_t block[kIndexRecordSize];
  int64_t record = indexRecordOfEntry(n);
  file_.readInto(record, block);
  const uint8_t* p = block + kEntrySize * static_cast<size_t>(indexSlotOfEntry(n) - 1);
  if (kind_ == IndexKind::kNumber) {
    entry.number = decodeMbfDouble(p + kKey.offset);
  } else {
    entry.name = getText(p + kKey.offset, kKey.width);
  }
  entry.record = recordNumberFromDouble(decodeMbfDouble(p + kRecord.offset));
  return entry;
}

// EntryCount is left alone, so an entry written past it stays out of reach of ReadIndexEntry until
// the caller raises the count.
void ClientIndex::WriteIndexEntry(int64_t n, const IndexEntry& entry) {
  if (n < 1) throw Failure(kBadRecordNumber, file_.path(), "index entry " + std::to_string(n));
  uint8_t bytes[kEntrySize];
  if (kind_ == IndexKind::kNumber) {
    encodeMbfDouble(entry.number, bytes + kKey.offset);
  } else {
    putText(bytes + kKey.offset, kKey.width, entry.name);
  }
  encodeMbfDouble(static_cast<double>(entry.record), bytes + kRecord.offset);
  int64_t record = indexRecordOfEntry(n);
  size_t offset = kEntrySize * static_cast<size_t>(indexSlotOfEntry(n) - 1);
  if (record > file_.recordCount()) {
    // A block the file does not hold yet: written whole, blanks after the entry.
    uint8_t block[kIndexRecordSize];
    std::memset(block, ' ', sizeof block);
    std::memcpy(block + offset, bytes, kEntrySize);
    file_.writeFrom(record, block);
    return;
  }
  // Within an existing record just the 16 bytes go out, so the other fifteen entries keep what the
  // file holds.
  file_.writeBytes(record, offset, bytes, kEntrySize);
}

IndexEntry ClientIndex::entryOf(const ClientRecord& client, int64_t record) const {
  IndexEntry entry;
  if (kind_ == IndexKind::kNumber) {
    entry.number = client.clientNumber();
  } else {
    entry.name = client.nameKey();
  }
  entry.record = record;
  return entry;
}

// Record numbers take no part, so two clients with the same name key compare equal; a caller that
// needs one certain client must test `record` as well.
int ClientIndex::compareKeys(const IndexEntry& a, const IndexEntry& b) const {
  if (kind_ == IndexKind::kNumber) return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
  int c = a.name.compare(b.name);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- Searches ----

ClientSearchResult BrowseClient(const RecordFile& master, int64_t currentRecord, ClientOrder order,
                                bool forward) {
  ClientRecord current = ReadClient(master, currentRecord);
  int64_t link = forward ? nextClient(current, order) : previousClient(current, order);
  if (link == 0) return ClientSearchResult{};
  master.checkPointer(
      link, "record " + std::to_string(currentRecord) + " " + pointerField(order, forward));
  return foundAt(link, ReadClient(master, link));
}

IndexPosition FindInIndex(const ClientIndex& index,
                          const std::function<int(const IndexEntry&)>& order) {
  IndexPosition p;
  int64_t n = index.entryCount();
  if (n < 1) return p;
  auto read = [&](int64_t position) {
    p.position = position;
    p.entry = index.ReadIndexEntry(position);
    p.order = order(p.entry);
  };
  int64_t lo = 1, hi = n;
  // With keys 10, 20, 30, 40 and 25 wanted, entry 2 is below, so lo = 3; entry 3 is above, so hi =
  // 2 and the loop ends with position 3 and order above 0. With 35 wanted, lo and hi meet at 4,
  // which is read as the last candidate.
  while (true) {
    int64_t mid = (lo + hi) / 2;
    if (mid < 1) break;
    read(mid);
    if (p.order > 0) {
      hi = mid - 1;
    } else if (p.order < 0) {
      lo = mid + 1;
    } else {
      p.hit = true;
      break;
    }
    if (lo < hi) continue;
    if (lo == hi) {
      read(lo);
      p.hit = p.order == 0;
    }
    break;
  }
  // Equal keys stand side by side, through shared name prefixes or because a removal wrote a
  // neighbour's entry over a leaving client's, and the halving may land on any of them.
  if (p.hit) {
    // Back to the first entry with the key.
    while (p.position >= 2) {
      IndexEntry before = index.ReadIndexEntry(p.position - 1);
      if (order(before) != 0) break;
      --p.position;
      p.entry = std::move(before);
    }
  }
  return p;
}

std::function<int(const IndexEntry&)> numberOrder(double number) {
  return [number](const IndexEntry& e) { return e.number < number ? -1 : (e.number > number); };
}

// Each key is cut to the length of the prefix first, so AB matches a key such as ABLE. An empty
// prefix matches every entry, which leads to entry 1.
std::function<int(const IndexEntry&)> namePrefixOrder(std::string prefix) {
  return [prefix = std::move(prefix)](const IndexEntry& e) {
    return namePrefix(e.name, prefix.size()).compare(prefix);
  };
}

ClientSearchResult SearchClientNumber(const ClientIndex& keyIndex, const RecordFile& master,
                                      double number, SearchMode mode, int64_t currentRecord) {
  if (mode != SearchMode::kSearch) {
    return BrowseClient(master, currentRecord, ClientOrder::kNumber, mode == SearchMode::kAdvance);
  }
  IndexPosition p = FindInIndex(keyIndex, numberOrder(number));
  // An empty index gives nothing to start the walk from, so the answer is not found, with no
  // neighbours.
  if (p.position == 0) return ClientSearchResult{};
  if (p.hit) {
    checkPointerFrom(master, p.entry.record, entryHolder(keyIndex, p.position));
    ClientRecord client = ReadClient(master, p.entry.record);
    if (client.clientNumber() == number) {
      ClientSearchResult result = foundAt(p.entry.record, std::move(client));
      result.exactIndexHit = true;
      result.indexPosition = p.position;
      return result;
    }
    // The entry was out of date. The walk may still find the client, but exactIndexHit stays
    // false, which tells ChangeClientNumber that there is no index position to use.
    return walkNumberList(master, p.entry.record, number);
  }
  // A miss: the list from the nearest entry below the number (the first entry at least).
  int64_t from = p.order > 0 && p.position > 1 ? p.position - 1 : p.position;
  // In the search for 25 traced in FindInIndex, entry 3 was read last and lies above the number,
  // so the walk starts at entry 2. When the entry in hand will do, it is not read again.
  IndexEntry start = from == p.position ? p.entry : keyIndex.ReadIndexEntry(from);
  checkPointerFrom(master, start.record, entryHolder(keyIndex, from));
  return walkNumberList(master, start.record, number);
}

ClientSearchResult SearchClientName(const ClientIndex& nameIndex, const RecordFile& master,
                                    std::string_view wanted) {
  std::string prefix(wanted.substr(0, std::min<size_t>(wanted.size(), 8)));
  IndexPosition p = FindInIndex(nameIndex, namePrefixOrder(prefix));
  if (p.position == 0) return ClientSearchResult{};
  if (p.hit) {
    checkPointerFrom(master, p.entry.record, entryHolder(nameIndex, p.position));
    ClientRecord client = ReadClient(master, p.entry.record);
    bool same = namePrefix(client.nameKey(), prefix.size()) == prefix;
    // The list is the exact order: an earlier client with the prefix may be missing from the
    // index, so the walk back from the hit settles the first one.
    ClientSearchResult result = walkNameList(master, p.entry.record, prefix);
    // The position belongs to the first index entry with the prefix, while the record found may be
    // an earlier client that the index lacks.
    if (same) {
      result.exactIndexHit = true;
      result.indexPosition = p.position;
    }
    return result;
  }
  int64_t from = p.order > 0 && p.position > 1 ? p.position - 1 : p.position;
  IndexEntry start = from == p.position ? p.entry : nameIndex.ReadIndexEntry(from);
  checkPointerFrom(master, start.record, entryHolder(nameIndex, from));
  return walkNameList(master, start.record, prefix);
}

// ---- Index upkeep ----

void WriteIndexRun(ClientIndex& index, int64_t position, const IndexEntry& entry, bool forward) {
  // Entries 10, 20, 20, 30 with 30 written at position 2 going forward become 10, 30, 30, 30: the
  // run replaces the second 20 and stops at the old 30.
  index.WriteIndexEntry(position, entry);
  int64_t n = index.entryCount();
  int64_t step = forward ? 1 : -1;
  for (int64_t p = position + step; p >= 1 && p <= n; p += step) {
    IndexEntry there = index.ReadIndexEntry(p);
    int c = index.compareKeys(there, entry);
    // An equal key ends the run as well, even when it names another client.
    if (forward ? c >= 0 : c <= 0) break;
    index.WriteIndexEntry(p, entry);
  }
}

namespace {

// The entry written over a client's own when it leaves the index: its next client's, else its
// previous client's, else its own.
IndexEntry replacementEntry(const ClientIndex& index, const RecordFile& master, int64_t record,
                            const ClientRecord& client) {
  // Works from the links in `client`, so it has to run before RelinkClient replaces them.
  ClientOrder order = index.order();
  int64_t next = nextClient(client, order);
  int64_t previous = previousClient(client, order);
  if (next > 0) {
    master.checkPointer(next, "record " + std::to_string(record) + " " + pointerField(order, true));
    return index.entryOf(ReadClient(master, next), next);
  }
  if (previous > 0) {
    master.checkPointer(previous,
                        "record " + std::to_string(record) + " " + pointerField(order, false));
    return index.entryOf(ReadClient(master, previous), previous);
  }
  // With no neighbour the client's own entry is written back; on a change of number RelinkClient
  // then gives it the new key.
  return index.entryOf(client, record);
}

}  // namespace

bool RemoveIndexEntry(ClientIndex& index, const RecordFile& master, int64_t record,
                      bool exactIndexHit, int64_t hitPosition) {
  int64_t n = index.entryCount();
  if (n < 1) return false;
  ClientRecord client = ReadClient(master, record);
  ClientOrder order = index.order();
  int64_t next = nextClient(client, order);
  bool first = previousClient(client, order) == 0;
  bool last = next == 0;
  // A client in the middle without an exact hit has no known entry to overwrite; searches reach it
  // through the list.
  if (!exactIndexHit && !first && !last) return false;
  // An end of the list outweighs the hit: the first client takes entry 1, the last takes entry n,
  // and an only client counts as first.
  int64_t position = first ? 1 : (last ? n : hitPosition);
  // A next client sorts later, so its key runs forward over what is left of the old one; a
  // previous client's key runs backward. Removing 30 from 10, 20, 30 leaves 10, 20, 20.
  WriteIndexRun(index, position, replacementEntry(index, master, record, client), next > 0);
  return true;
}

bool RemoveIndexEntry(ClientIndex& index, const RecordFile& master, int64_t record) {
  ClientRecord client = ReadClient(master, record);
  IndexEntry own = index.entryOf(client, record);
  int64_t n = index.entryCount();
  // The client's own entry among the entries with its key.
  IndexPosition p =
      FindInIndex(index, [&](const IndexEntry& e) { return index.compareKeys(e, own); });
  int64_t hitPosition = 0;
  // FindInIndex gives the first entry with the key; the one holding this record may come later,
  // behind clients with the same name key.
  for (int64_t q = p.position; p.hit && q <= n; ++q) {
    IndexEntry entry = index.ReadIndexEntry(q);
    if (index.compareKeys(entry, own) != 0) break;
    if (entry.record == record) {
      hitPosition = q;
      break;
    }
  }
  bool wrote = RemoveIndexEntry(index, master, record, hitPosition > 0, hitPosition);
  // A neighbour that left the index earlier may have left this client's entry twice among equal
  // keys, where the fill run stops: no entry may go on naming the client.
  if (hitPosition > 0) {
    // Take entries A/5, A/5, A/6 (key/record) and remove record 5, whose next client is 6: the run
    // writes A/6 at entry 1 and stops at the equal key in entry 2. This pass then turns entry 2
    // into A/6.
    IndexEntry replacement = replacementEntry(index, master, record, client);
    for (int64_t q = hitPosition; q <= n; ++q) {
      IndexEntry entry = index.ReadIndexEntry(q);
      if (entry.record == record) {
        index.WriteIndexEntry(q, replacement);
      } else if (index.compareKeys(entry, own) != 0) {
        break;
      }
    }
  }
  return wrote;
}

void InsertIndexEntry(ClientIndex& index, IndexPlace place, const IndexEntry& entry) {
  // The index need not name every client: a search for this one misses and reaches it along the
  // list from a neighbour.
  if (place == IndexPlace::kBetween) return;
  int64_t n = index.entryCount();
  if (n < 1) return;
  if (place == IndexPlace::kFirst) {
    WriteIndexRun(index, 1, entry, true);
  } else {
    WriteIndexRun(index, n, entry, false);
  }
}

// Taking 20 out of 10, 20, 30 links 10 and 30 to each other. Taking out 30 instead writes 0 as the
// next link of 20, which makes 20 the last client.
void UnlinkClient(RecordFile& master, int64_t record, ClientOrder order) {
  ClientRecord client = ReadClient(master, record);
  int64_t next = nextClient(client, order);
  int64_t previous = previousClient(client, order);
  if (previous > 0) {
    master.checkPointer(previous,
                        "record " + std::to_string(record) + " " + pointerField(order, false));
    ClientRecord p = ReadClient(master, previous);
    if (order == ClientOrder::kNumber) {
      p.setNextInNumberOrder(next);
    } else {
      p.setNextInNameOrder(next);
    }
    WriteClient(master, previous, p);
  }
  if (next > 0) {
    master.checkPointer(next, "record " + std::to_string(record) + " " + pointerField(order, true));
    ClientRecord s = ReadClient(master, next);
    if (order == ClientOrder::kNumber) {
      s.setPreviousInNumberOrder(previous);
    } else {
      s.setPreviousInNameOrder(previous);
    }
    WriteClient(master, next, s);
  }
}

namespace {

std::string clientWhere(int64_t record, const char* field) {
  return "record " + std::to_string(record) + " " + field;
}

void setNumberLinks(ClientRecord& client, int64_t previous, int64_t next) {
  client.setPreviousInNumberOrder(previous);
  client.setNextInNumberOrder(next);
}

}  // namespace

void RelinkClient(ClientIndex& keyIndex, RecordFile& master, int64_t record, double newNumber,
                  bool onlyClient) {
  // The entry carries the new number while the master record still holds the old one, which
  // ChangeClientNumber replaces afterwards.
  IndexEntry own{newNumber, "", record};
  int64_t entries = keyIndex.entryCount();
  ClientRecord x = ReadClient(master, record);
  if (onlyClient) {
    // Every entry naming the client, and entry 1 at least, takes the new number. (An index of
    // fewer than two entries says nothing about the list: the client's neighbours decide.)
    for (int64_t p = 1; p <= entries; ++p) {
      if (p == 1 || keyIndex.ReadIndexEntry(p).record == record) keyIndex.WriteIndexEntry(p, own);
    }
    setNumberLinks(x, 0, 0);
    WriteClient(master, record, x);
    return;
  }
  int64_t recordCount = keyIndex.count(IndexCount::kClientRecordCount);
  if (recordCount <= 2) {
    int64_t other = record == 1 ? 2 : 1;
    ClientRecord o = ReadClient(master, other);
    IndexEntry otherEntry{o.clientNumber(), "", other};
    bool otherFirst = o.clientNumber() < newNumber;
    if (otherFirst) {
      setNumberLinks(o, 0, record);
      setNumberLinks(x, other, 0);
    } else {
      setNumberLinks(x, 0, other);
      setNumberLinks(o, record, 0);
    }
    // The lower number goes to entry 1 and the higher to entry 2, each run heading towards the
    // other. With 20 on the other client and 35 as the new number, the entries become 20, 35.
    WriteIndexRun(keyIndex, 1, otherFirst ? otherEntry : own, true);
    WriteIndexRun(keyIndex, 2, otherFirst ? own : otherEntry, false);
    WriteClient(master, other, o);
    WriteClient(master, record, x);
    return;
  }
  ClientSearchResult place = SearchClientNumber(keyIndex, master, newNumber);
  if (place.found) {
    throw corruptData(master.path(),
                      clientWhere(place.record, "ClientNumber") + ": the new number is on file");
  }
  int64_t p = place.predecessor;
  // An index entry that still names the client can start the walk at it, and its old links can
  // then make it its own predecessor.
  if (p == record) {
    throw corruptData(master.path(),
                      clientWhere(record, "NextInNumberOrder") + ": would point to itself");
  }
  if (p > 0) {
    ClientRecord predecessor = ReadClient(master, p);
    int64_t s = predecessor.nextInNumberOrder();
    predecessor.setNextInNumberOrder(record);
    WriteClient(master, p, predecessor);
    if (s == 0) {
      InsertIndexEntry(keyIndex, IndexPlace::kLast, own);
    } else {
      master.checkPointer(s, clientWhere(p, "NextInNumberOrder"));
      ClientRecord successor = ReadClient(master, s);
      successor.setPreviousInNumberOrder(record);
      WriteClient(master, s, successor);
    }
    x = ReadClient(master, record);
    setNumberLinks(x, p, s);
  } else {
    // The head of the list as the search's walk met it: index entry 1 may name a later client
    // when the first one is missing from the index.
    int64_t f = place.successor;
    // 0 means the walk met no client above the number, and the client itself cannot be its own
    // successor.
    if (f == 0 || f == record) {
      throw corruptData(master.path(), clientWhere(record, "PreviousInNumberOrder") +
                                           ": no first client to link the client before");
    }
    InsertIndexEntry(keyIndex, IndexPlace::kFirst, own);
    ClientRecord first = ReadClient(master, f);
    first.setPreviousInNumberOrder(record);
    WriteClient(master, f, first);
    x = ReadClient(master, record);
    setNumberLinks(x, 0, f);
  }
  WriteClient(master, record, x);
}

// In the list 10, 20, 30, 40 with all four indexed, changing 20 to 35 turns the index into 10, 30,
// 30, 40, unlinks the client, finds 30 as the predecessor of 35 and links the client between 30
// and 40. The index gets no entry for 35; a later search starts at the second 30 and walks one
// step.
void ChangeClientNumber(ClientIndex& keyIndex, RecordFile& master, int64_t record,
                        double newNumber) {
  ClientRecord x = ReadClient(master, record);
  ClientSearchResult old = SearchClientNumber(keyIndex, master, x.clientNumber());
  // The hit must name this very record: a client found by the walk has no usable index position.
  bool exactHit = old.found && old.record == record && old.exactIndexHit;
  int64_t next = x.nextInNumberOrder();
  int64_t previous = x.previousInNumberOrder();
  if (exactHit || previous == 0 || next == 0) {
    RemoveIndexEntry(keyIndex, master, record, exactHit, old.indexPosition);
  }
  UnlinkClient(master, record, ClientOrder::kNumber);
  RelinkClient(keyIndex, master, record, newNumber, previous == 0 && next == 0);
  // RelinkClient has written new links to this record, so the copy read at the start is out of
  // date.
  x = ReadClient(master, record);
  // The number goes in last, because RelinkClient treats finding it on a client as corrupt data.
  x.setClientNumber(newNumber);
  WriteClient(master, record, x);
}

}  // namespace mx::data
