#include "datafiles/client.h"

#include <algorithm>
#include <cstring>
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

// Walks the number-order list from `start` to the client with `number`, or to the two clients
// either side of it.
ClientSearchResult walkNumberList(const RecordFile& master, int64_t start, double number) {
  ClientSearchResult result;
  master.checkPointer(start, "client index entry");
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
  master.checkPointer(start, "client name index entry");
  int64_t current = start;
  ClientRecord client = ReadClient(master, current);
  size_t length = prefix.size();
  bool forward = namePrefix(client.nameKey(), length) < prefix;
  ChainGuard guard(master, pointerField(ClientOrder::kName, forward));
  guard.visit(current, 0);
  while (true) {
    int64_t link = forward ? client.nextInNameOrder() : client.previousInNameOrder();
    if (link == 0) {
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

void IndexHeader::setAllCountsZero() {
  for (size_t field = 0; field < 7; ++field) setCount(field * 8, 8, 0);
}

int64_t indexRecordOfEntry(int64_t n) { return (n + 15) / 16 + 1; }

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
    header_ = IndexHeader::blank();
  } else {
    // The counts the whole suite relies on: without them every list would come out empty.
    throw Failure(kInputPastEnd, file_.path(),
                  "input past end: record 1, the IndexHeader with the record counts, is missing "
                  "(the file holds " +
                      std::to_string(file_.byteLength()) + " bytes)");
  }
  return header_;
}

int64_t ClientIndex::count(IndexCount field) const {
  size_t offset = static_cast<size_t>(field);
  int64_t value = getSignedCount(header_.data() + offset, kCountWidth);
  if (value < 0) {
    throw corruptData(file_.path(), std::string("record 1 ") + indexCountName(field) + " \"" +
                                        header_.textAt(offset, kCountWidth) + "\" is negative");
  }
  return value;
}

int64_t ClientIndex::count(IndexCount field, const RecordFile& counted) const {
  int64_t value = count(field);
  int64_t held = counted.recordCount();
  if (value > held) {
    throw Failure(kInputPastEnd, file_.path(),
                  std::string("input past end: record 1 ") + indexCountName(field) + " " +
                      std::to_string(value) + " counts more records than the " +
                      std::to_string(held) + " of " + counted.path());
  }
  return value;
}

void ClientIndex::WriteIndexHeader() { file_.rewrite(1, header_); }

IndexEntry ClientIndex::ReadIndexEntry(int64_t n) const {
  IndexEntry entry;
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

ClientSearchResult SearchClientNumber(const ClientIndex& keyIndex, const RecordFile& master,
                                      double number, SearchMode mode, int64_t currentRecord) {
  if (mode != SearchMode::kSearch) {
    return BrowseClient(master, currentRecord, ClientOrder::kNumber, mode == SearchMode::kAdvance);
  }
  int64_t n = keyIndex.entryCount();
  if (n < 1) return ClientSearchResult{};
  int64_t lo = 1, hi = n;
  int64_t lastPosition = 0;
  IndexEntry last;
  int64_t hit = 0;
  while (true) {
    int64_t mid = (lo + hi) / 2;
    if (mid < 1) break;
    last = keyIndex.ReadIndexEntry(mid);
    lastPosition = mid;
    if (number < last.number) {
      hi = mid - 1;
    } else if (number > last.number) {
      lo = mid + 1;
    } else {
      hit = mid;
      break;
    }
    if (lo < hi) continue;
    if (lo == hi) {
      last = keyIndex.ReadIndexEntry(lo);
      lastPosition = lo;
      if (last.number == number) hit = lo;
    }
    break;
  }
  if (hit > 0) {
    while (hit >= 2 && keyIndex.ReadIndexEntry(hit - 1).number == number) --hit;
    IndexEntry entry = keyIndex.ReadIndexEntry(hit);
    master.checkPointer(entry.record, "index entry " + std::to_string(hit));
    ClientRecord client = ReadClient(master, entry.record);
    if (client.clientNumber() == number) {
      ClientSearchResult result = foundAt(entry.record, std::move(client));
      result.exactIndexHit = true;
      result.indexPosition = hit;
      return result;
    }
    return walkNumberList(master, entry.record, number);
  }
  if (lastPosition == 0) return ClientSearchResult{};
  if (last.number > number && lastPosition > 1) {
    lastPosition -= 1;
    last = keyIndex.ReadIndexEntry(lastPosition);
  }
  return walkNumberList(master, last.record, number);
}

ClientSearchResult SearchClientName(const ClientIndex& nameIndex, const RecordFile& master,
                                    std::string_view wanted) {
  std::string prefix(wanted.substr(0, std::min<size_t>(wanted.size(), 8)));
  size_t length = prefix.size();
  int64_t n = nameIndex.entryCount();
  if (n < 1) return ClientSearchResult{};
  auto keyPrefix = [&](int64_t position) {
    return namePrefix(nameIndex.ReadIndexEntry(position).name, length);
  };
  int64_t lo = 1, hi = n;
  int64_t lastPosition = 0;
  std::string last;
  int64_t hit = 0;
  while (true) {
    int64_t mid = (lo + hi) / 2;
    if (mid < 1) break;
    last = keyPrefix(mid);
    lastPosition = mid;
    if (prefix < last) {
      hi = mid - 1;
    } else if (prefix > last) {
      lo = mid + 1;
    } else {
      hit = mid;
      break;
    }
    if (lo < hi) continue;
    if (lo == hi) {
      last = keyPrefix(lo);
      lastPosition = lo;
      if (last == prefix) hit = lo;
    }
    break;
  }
  if (hit > 0) {
    while (hit >= 2 && keyPrefix(hit - 1) == prefix) --hit;
    IndexEntry entry = nameIndex.ReadIndexEntry(hit);
    master.checkPointer(entry.record, "name index entry " + std::to_string(hit));
    ClientRecord client = ReadClient(master, entry.record);
    if (namePrefix(client.nameKey(), length) == prefix) {
      // The list is the exact order: an earlier client with the prefix may be missing from the
      // index, so the walk back from the hit settles the first one.
      ClientSearchResult result = walkNameList(master, entry.record, prefix);
      result.exactIndexHit = true;
      result.indexPosition = hit;
      return result;
    }
    return walkNameList(master, entry.record, prefix);
  }
  if (lastPosition == 0) return ClientSearchResult{};
  if (last > prefix && lastPosition > 1) lastPosition -= 1;
  IndexEntry entry = nameIndex.ReadIndexEntry(lastPosition);
  return walkNameList(master, entry.record, prefix);
}

// ---- Index upkeep ----

void WriteIndexRun(ClientIndex& index, int64_t position, const IndexEntry& entry, bool forward) {
  index.WriteIndexEntry(position, entry);
  int64_t n = index.entryCount();
  int64_t step = forward ? 1 : -1;
  for (int64_t p = position + step; p >= 1 && p <= n; p += step) {
    IndexEntry there = index.ReadIndexEntry(p);
    int c = index.compareKeys(there, entry);
    if (forward ? c >= 0 : c <= 0) break;
    index.WriteIndexEntry(p, entry);
  }
}

bool RemoveIndexEntry(ClientIndex& index, const RecordFile& master, int64_t record,
                      bool exactIndexHit, int64_t hitPosition) {
  int64_t n = index.entryCount();
  if (n < 1) return false;
  ClientRecord client = ReadClient(master, record);
  ClientOrder order = index.order();
  int64_t next = nextClient(client, order);
  int64_t previous = previousClient(client, order);
  bool first = previous == 0;
  bool last = next == 0;
  if (!exactIndexHit && !first && !last) return false;
  int64_t position = first ? 1 : (last ? n : hitPosition);
  IndexEntry entry;
  bool forward = next > 0;
  if (next > 0) {
    master.checkPointer(next, "record " + std::to_string(record) + " " + pointerField(order, true));
    entry = index.entryOf(ReadClient(master, next), next);
  } else if (previous > 0) {
    master.checkPointer(previous,
                        "record " + std::to_string(record) + " " + pointerField(order, false));
    entry = index.entryOf(ReadClient(master, previous), previous);
  } else {
    entry = index.entryOf(client, record);
  }
  WriteIndexRun(index, position, entry, forward);
  return true;
}

bool RemoveIndexEntry(ClientIndex& index, const RecordFile& master, int64_t record) {
  ClientRecord client = ReadClient(master, record);
  IndexEntry own = index.entryOf(client, record);
  int64_t n = index.entryCount();
  // Binary search for the first entry whose key is not below the client's.
  int64_t lo = 1, hi = n + 1;
  while (lo < hi) {
    int64_t mid = (lo + hi) / 2;
    if (index.compareKeys(index.ReadIndexEntry(mid), own) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  int64_t hitPosition = 0;
  for (int64_t p = lo; p <= n; ++p) {
    IndexEntry entry = index.ReadIndexEntry(p);
    if (index.compareKeys(entry, own) != 0) break;
    if (entry.record == record) {
      hitPosition = p;
      break;
    }
  }
  return RemoveIndexEntry(index, master, record, hitPosition > 0, hitPosition);
}

void InsertIndexEntry(ClientIndex& index, IndexPlace place, const IndexEntry& entry) {
  if (place == IndexPlace::kBetween) return;
  int64_t n = index.entryCount();
  if (n < 1) return;
  if (place == IndexPlace::kFirst) {
    WriteIndexRun(index, 1, entry, true);
  } else {
    WriteIndexRun(index, n, entry, false);
  }
}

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

}  // namespace mx::data
