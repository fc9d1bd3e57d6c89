/*
 * Provides the figures and listed entries of a run's planned clients in two ways. ChainData
 * follows a client's chains when asked and lists through the item's own sort. FileData passes over
 * the files beforehand: the records found for a client add to its slot in per-client tables, and
 * entries to list go into one external sort. There Read must come before Scan, Wip and NextEntry,
 * and a Failure that belongs to one client is kept and thrown when that client's figures are asked
 * for. Items must then be begun in ascending place, since the sort is read once, forward.
 */
#include "clientreports/client_data.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include "clientreports/chain_cursors.h"
#include "framework/failure.h"

namespace mx::clientreports {

namespace {

// Records between two looks at the keyboard while the files are read.
constexpr int64_t kRecordsPerPoll = 1 << 16;

// The first byte of a sort payload. NextEntry uses it to choose the record to unpack into, because
// the listing key does not say which file an entry came from.
constexpr char kLedgerTag = 'L';
constexpr char kCostTag = 'C';

// The bytes of a record that its listing reads (the rest of the listed copy is zeros), so that the
// sort carries little more than what is printed.
struct ByteRange {
  // Counted from the start of the record. The order of the ranges in a table is also their order
  // in the payload, so packing and unpacking must use the same table.
  size_t offset;
  size_t width;
};
// Ledger report: status, date and statement number; kind, its detail and the statement applied
// to; fees, expenses or an entry's amount, advances, the three taxes, finance charge; progress.
constexpr ByteRange kLedgerReportBytes[] = {{8, 11},  {33, 3},  {41, 4},  {49, 8},
                                            {89, 8},  {129, 8}, {169, 4}, {177, 4},
                                            {185, 4}, {193, 8}, {209, 1}};
// Billing summary: every statement amount besides.
constexpr ByteRange kSummaryBytes[] = {{8, 11}, {33, 177}};
// An unposted payment: date, type, amount, statement number and cost kind.
constexpr ByteRange kPaymentBytes[] = {{8, 6}, {19, 9}, {51, 5}};

// The copies of a table of byte ranges, unrolled so that each is a copy of a known size.
template <const auto& kRanges, size_t... I>
constexpr size_t widthOf(std::index_sequence<I...>) {
  // For kPaymentBytes this is 6 + 9 + 5 = 20, so its tagged payload takes 21 bytes;
  // kLedgerReportBytes gives 63 and kSummaryBytes 188.
  return (kRanges[I].width + ... + 0);
}
template <const auto& kRanges>
constexpr size_t kWidth = widthOf<kRanges>(std::make_index_sequence<std::size(kRanges)>());

// Packs the ranges back to back. The comma fold runs from left to right, so `used` is the start of
// the next range: for kPaymentBytes, record bytes 8 to 13 go to 0, bytes 19 to 27 to 6, and bytes
// 51 to 55 to 15.
template <const auto& kRanges, size_t... I>
void gather(char* out, const uint8_t* record, std::index_sequence<I...>) {
  size_t used = 0;
  ((std::memcpy(out + used, record + kRanges[I].offset, kRanges[I].width),
    used += kRanges[I].width),
   ...);
}
// The reverse of gather. Record bytes outside the ranges keep what they held before.
template <const auto& kRanges, size_t... I>
void place(uint8_t* record, const char* in, std::index_sequence<I...>) {
  size_t used = 0;
  ((std::memcpy(record + kRanges[I].offset, in + used, kRanges[I].width), used += kRanges[I].width),
   ...);
}

// The record's listed bytes after a tag (`out` has room for them).
template <const auto& kRanges>
size_t gatherBytes(char* out, char tag, const uint8_t* record) {
  out[0] = tag;
  gather<kRanges>(out + 1, record, std::make_index_sequence<std::size(kRanges)>());
  return 1 + kWidth<kRanges>;
}
// Back into a record from its listed bytes; false when they are not as many as the table's.
template <const auto& kRanges>
bool placeBytes(uint8_t* record, std::string_view listed) {
  // place copies the table's whole width without looking at the length, so a short payload has to
  // be turned away here.
  if (listed.size() != kWidth<kRanges>) return false;
  place<kRanges>(record, listed.data(), std::make_index_sequence<std::size(kRanges)>());
  return true;
}

// Lowest byte first, whatever the machine's own order: 0x0102 in 4 bytes becomes 02 01 00 00. Such
// bytes do not sort as their numbers do, so keys must be decoded before they are compared. Bits
// beyond `bytes` are dropped.
void putLittle(char* out, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>(value >> (8 * i));
}
uint64_t getLittle(const char* in, size_t bytes) {
  uint64_t value = 0;
  // Through uint8_t, because char may be signed: a byte of 0x80 or more would otherwise widen to a
  // negative number and set the bits above it.
  for (size_t i = 0; i < bytes; ++i) value |= uint64_t{static_cast<uint8_t>(in[i])} << (8 * i);
  return value;
}

// The amounts and entries of one planned client, handed to FileData.
struct ClientSink {
  // The receiver that the record scans report to, both in the pass and when the rest of a chain is
  // followed, so both ways add to the same figures. It is only a reference and an index, cheap
  // enough to make for each record.
  FileData& data;
  size_t client;
  void Add(Amount a, double value) { data.Add(client, a, value); }
  void CountEntry() { data.CountEntry(client); }
  // The record number is dropped because the sort carries the record's bytes and has no need to
  // read it again.
  void Listed(double key, int64_t, const data::LedgerRecord& r, int64_t) {
    data.List(client, key, r);
  }
  void Listed(double key, int64_t, const data::CostEntry& e, int64_t position) {
    data.List(client, key, e, position);
  }
};

// Lets Pass find the next pointer for its record type. It must belong to the same chain as the
// head given to Pass, which for costs and fees is the client's chain.
int64_t nextOf(const data::LedgerRecord& r) { return r.nextEntry(); }
int64_t nextOf(const data::CostEntry& e) { return e.nextClientEntry(); }
int64_t nextOf(const data::FeeEntry& e) { return e.nextClientEntry(); }

}  // namespace

// ---- ChainData ----

ChainData::ChainData(const ClientPlan& plan, const LedgerScanner& scanner, const WipScanner* wip,
                     LedgerCache& cache, const data::RecordFile& cost, EntrySort& sort)
    : plan_(plan), scanner_(scanner), wip_(wip), cache_(cache), cost_(cost), sort_(sort) {}

// The plan client is not needed here: an item consists of the clients scanned between this call
// and the first NextEntry. Clearing listing_ makes that NextEntry finish the new item's sort.
void ChainData::BeginItem(size_t) {
  sort_.Restart();
  listing_ = false;
}

// Adds to `totals` and the sort in one walk. The item's clients must be scanned before its first
// NextEntry, which ends the filling of the sort.
ClientScan ChainData::Scan(size_t client, ReportTotals& totals) {
  return scanner_.Scan(plan_.clients[client].chains, totals, &sort_);
}

// Needs the WipScanner given to the constructor, which may be null for a run that does not ask for
// work in process.
ClientWip ChainData::Wip(size_t client) {
  const ClientChains& chains = plan_.clients[client].chains;
  return wip_->Scan(chains.feeHead, chains.costHead);
}

// The entry points into this object's own record buffers, so it holds only until the next call.
bool ChainData::NextEntry(ListedEntry& entry) {
  if (!listing_) {
    sort_.FinishRuns();
    listing_ = true;
  }
  double key = 0;
  int64_t record = 0;
  if (!sort_.Next(key, record)) return false;
  // Records are numbered from 1, and 0 means the end of a chain, so a smaller number can only come
  // from a damaged sort record.
  if (record < 1)
    throw corruptData(sort_.path(), "sort record: the record number is not a whole number");
  entry.key = key;
  // The sort holds no more than key and record number. The key itself tells whether that number
  // counts in the cost file or in the ledger.
  if (sortKeyParts(key).unpostedPayment()) {
    costEntry_ = cost_.read<data::CostEntry>(record);
    entry.ledger = nullptr;
    entry.cost = &costEntry_;
  } else {
    ledgerRecord_ = cache_.read(record);
    entry.ledger = &ledgerRecord_;
    entry.cost = nullptr;
  }
  return true;
}

// ---- FileData ----

void ListingKeyCodec::Write(const ListingKey& key, char* out) {
  // The fields lie at 0, 4, 12 and 16 and fill 4 + 8 + 4 + 4 = 20 bytes, which is kBytes. Read
  // must use the same places.
  putLittle(out, key.item, 4);
  putLittle(out + 4, key.order, 8);
  putLittle(out + 12, key.client, 4);
  putLittle(out + 16, key.costPosition, 4);
}

ListingKey ListingKeyCodec::Read(const char* in) {
  ListingKey key;
  key.item = static_cast<uint32_t>(getLittle(in, 4));
  key.order = getLittle(in + 4, 8);
  key.client = static_cast<uint32_t>(getLittle(in + 12, 4));
  key.costPosition = static_cast<uint32_t>(getLittle(in + 16, 4));
  return key;
}

// The per-client tables are indexed by plan client, not by place in the report. wip_ stays empty
// without a WipScanner. Payloads vary in length because the three byte tables differ in width. The
// plan, scanners and files are held by reference and must outlive this object.
FileData::FileData(const ClientPlan& plan, std::vector<uint32_t> placeOf,
                   std::vector<uint32_t> itemOf, const LedgerScanner& scanner,
                   const WipScanner* wip, ClientFiles files, const std::string& sortPath,
                   ErrorTrap& trap, Location writeSort, Location readSort, FileDataShape shape)
    : plan_(plan),
      placeOf_(std::move(placeOf)),
      itemOf_(std::move(itemOf)),
      scanner_(scanner),
      wipScanner_(wip),
      files_(files),
      figures_(plan.clients.size()),
      wip_(wip ? plan.clients.size() : 0),
      scanFailed_(plan.clients.size()),
      wipFailed_(plan.clients.size()),
      listing_(sortPath, trap, writeSort, readSort,
               SortShape{.runLength = shape.listingRunLength,
                         .payloadBytes = kVariablePayload,
                         .fanIn = shape.listingFanIn}) {}

// When `poll` stops a ledger mode reading, listingRead_ stays false and NextEntry finds nothing.
// There the payments must follow the ledger on the same thread, since both add to the same figures
// and the same sort.
void FileData::Read(const Poll& poll) {
  if (scanner_.rules().ledgerMode) {
    if (!ReadLedger(poll) || !ReadCosts(poll)) return;
    listing_.FinishRuns();
    listingRead_ = true;
    return;
  }
  // The work in process on a thread of its own, stopped when the reading of the ledger is.
  std::atomic<bool> stop = false;
  // An exception leaving the thread's function would end the program, so it is carried over here.
  // Writing it in the thread and reading it after the join needs no lock.
  std::exception_ptr failure;
  Poll stopped = [&stop] { return stop.load(); };
  std::jthread work([&] {
    try {
      if (ReadFees(stopped)) ReadCosts(stopped);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  // ReadLedger may throw. Being declared last, this is destroyed first and sets `stop` before
  // joining; the jthread's own destructor would not set this flag, and would wait until the fee
  // and cost passes had run to their ends.
  struct StopOnExit {
    std::atomic<bool>& stop;
    std::jthread& work;
    ~StopOnExit() {
      stop = true;
      if (work.joinable()) work.join();
    }
  } stopOnExit{stop, work};
  bool read = ReadLedger(poll);
  if (!read) stop = true;
  work.join();
  // If both readings throw, the ledger's exception is the one that leaves, because it skips this
  // line.
  if (failure) std::rethrow_exception(failure);
}

// The flag answers failed() at once for each record; the list is searched only when the failed
// client is asked for.
void FileData::Fail(size_t client, Part part, std::exception_ptr failure) {
  (part == kScanPart ? scanFailed_ : wipFailed_)[client] = 1;
  (part == kScanPart ? scanFailures_ : wipFailures_).emplace_back(client, std::move(failure));
}

// Only a Failure is put down to the client. Other exceptions pass through and end the whole
// reading. A client that failed during the pass is not followed again.
template <class Body>
void FileData::Keep(size_t client, Part part, Body body) {
  if (failed(client, part)) return;
  try {
    body();
  } catch (const Failure&) {
    Fail(client, part, std::current_exception());
  }
}

template <class Record, class Take, class Rest>
bool FileData::Pass(const data::RecordFile& file, int64_t count, int64_t ClientChains::*head,
                    Part part, Take take, Rest rest, const Poll& poll) {
  // The clients that the report prints: not those left to passes that are not made.
  std::vector<int64_t> heads(plan_.clients.size());
  // A head of 0 counts as a complete chain in the cursors, so a client not in the report gets
  // neither records nor a call of `rest`.
  for (size_t i = 0; i < heads.size(); ++i)
    heads[i] = placeOf_[i] == kNotInReport ? 0 : plan_.clients[i].chains.*head;
  ChainCursors cursors(heads, count);
  data::SequentialReader reader(file, 1, count);
  Record record;
  // The clients of consecutive records are anybody's: their figures are fetched from memory
  // while the pass reads on to their records.
  auto ahead = [&](size_t client) { Prefetch(part, client); };
  int64_t untilPoll = kRecordsPerPoll;
  while (reader.next()) {
    if (--untilPoll == 0) {
      untilPoll = kRecordsPerPoll;
      if (poll()) return false;
    }
    int64_t n = reader.recordNumber();
    if (!cursors.awaits(n, ahead)) continue;
    std::memcpy(record.mutableData(), reader.data(), Record::kRecordSize);
    // The chain scan checks every record it reads; a damaged figure fails the client there.
    std::exception_ptr damaged;
    // Caught instead of thrown, so that a damaged record fails the clients whose chains take it
    // and the pass goes on for the others. Its next pointer is not followed, because the callback
    // below returns false for it.
    try {
      Record::checkFigures(record.data(), file.path(), n);
    } catch (const Failure&) {
      damaged = std::current_exception();
    }
    // Returning false releases the chain as incomplete. It then reaches `rest` below, where Keep
    // sees the failure and does nothing.
    cursors.Hand(
        n, nextOf(record),
        [&](size_t client, int64_t position) {
          if (failed(client, part)) return false;
          if (damaged) {
            Fail(client, part, damaged);
            return false;
          }
          take(client, record, n, position);
          return true;
        },
        ahead);
  }
  // A chain 5, 9, 3 gives up 5 and 9 in the pass; 3 does not lie ahead of 9, so rest gets taken =
  // 2 and adds the third record. A head outside the pass comes with taken = 0. Waiting until the
  // pass is over still leaves each client's sums in chain order.
  for (size_t i = 0; i < cursors.size(); ++i)
    if (!cursors.complete(i)) rest(i, cursors.taken(i));
  return true;
}

// Steps by 64 bytes, the usual cache line, and asks for the memory for writing. A prefetch is a
// hint and changes no result.
void FileData::Prefetch(Part part, size_t client) const {
  const char* at = part == kWipPart && !wip_.empty()
                       ? reinterpret_cast<const char*>(&wip_[client])
                       : reinterpret_cast<const char*>(&figures_[client]);
  size_t bytes = part == kWipPart && !wip_.empty() ? sizeof(ClientWip) : sizeof(Figures);
  for (size_t b = 0; b < bytes; b += 64) __builtin_prefetch(at + b, 1);
}

// The pass and the rest of a chain share one ClientScan, so the second goes on from the state the
// first left.
bool FileData::ReadLedger(const Poll& poll) {
  const ScanRules& rules = scanner_.rules();
  return Pass<data::LedgerRecord>(
      files_.ledger, scanner_.ledgerCount(), &ClientChains::ledgerHead, kScanPart,
      [&](size_t client, const data::LedgerRecord& r, int64_t n, int64_t position) {
        ClientSink sink{*this, client};
        scanLedgerRecord(rules, r, n, position, figures_[client].scan, sink);
      },
      [&](size_t client, int64_t taken) {
        ClientSink sink{*this, client};
        Keep(client, kScanPart, [&] {
          scanner_.ScanLedgerInto(plan_.clients[client].chains.ledgerHead, figures_[client].scan,
                                  sink, taken);
        });
      },
      poll);
}

// Ledger mode: the unposted payments, after the ledger (a client whose ledger failed never gets
// to them). Productivity mode: the work in process of the costs, after the fees.
bool FileData::ReadCosts(const Poll& poll) {
  const bool ledgerMode = scanner_.rules().ledgerMode;
  // In productivity mode this runs on the second thread, so failures must go to the work in
  // process lists; the others belong to the thread reading the ledger.
  const Part part = ledgerMode ? kScanPart : kWipPart;
  return Pass<data::CostEntry>(
      files_.cost, ledgerMode ? scanner_.costCount() : wipScanner_->costCount(),
      &ClientChains::costHead, part,
      [&](size_t client, const data::CostEntry& e, int64_t n, int64_t position) {
        if (ledgerMode) {
          ClientSink sink{*this, client};
          scanUnpostedPayment(scanner_.rules(), e, n, position, figures_[client].scan, sink);
        } else {
          addCostWip(wipScanner_->rules(), e, wip_[client]);
        }
      },
      [&](size_t client, int64_t taken) {
        const ClientChains& chains = plan_.clients[client].chains;
        Keep(client, part, [&] {
          if (ledgerMode) {
            ClientSink sink{*this, client};
            scanner_.ScanPaymentsInto(chains.costHead, figures_[client].scan, sink, taken);
          } else {
            wipScanner_->ScanCosts(chains.costHead, wip_[client], taken);
          }
        });
      },
      poll);
}

// Runs before ReadCosts on the same thread, as both add to wip_[client].
bool FileData::ReadFees(const Poll& poll) {
  return Pass<data::FeeEntry>(
      files_.fee, wipScanner_->feeCount(), &ClientChains::feeHead, kWipPart,
      [&](size_t client, const data::FeeEntry& e, int64_t, int64_t) {
        addFeeWip(wipScanner_->rules(), e, wip_[client]);
      },
      [&](size_t client, int64_t taken) {
        Keep(client, kWipPart, [&] {
          wipScanner_->ScanFees(plan_.clients[client].chains.feeHead, wip_[client], taken);
        });
      },
      poll);
}

// Reached from the ledger mode scans and the ledger pass, not from the work in process, so exact_
// and magnitude_ are touched by one thread. Once cleared, exact_ stays false: 1234 leaves it
// alone, 1234.5 clears it.
void FileData::Add(size_t client, Amount a, double value) {
  figures_[client].level[a] += value;
  // Figures are below 2^53 (the records' check): a whole one survives the trip through int64_t.
  if (value != static_cast<double>(static_cast<int64_t>(value))) exact_ = false;
  // Absolute values bound every partial sum in whatever grouping: 300 and -300 count as 600,
  // though their sum is 0. Below the limit, sums of whole numbers are exact in a double.
  magnitude_ += std::fabs(value);
}

// NextEntry chooses its table by the same ledgerReport rule; the two must agree or the payload
// length will not match.
void FileData::List(size_t client, double key, const data::LedgerRecord& r) {
  char payload[1 + data::LedgerRecord::kRecordSize];
  size_t size = scanner_.rules().ledgerReport
                    ? gatherBytes<kLedgerReportBytes>(payload, kLedgerTag, r.data())
                    : gatherBytes<kSummaryBytes>(payload, kLedgerTag, r.data());
  listing_.Add({itemOf_[client], orderedBits(key), placeOf_[client], 0},
               std::string_view(payload, size));
}

// Two payments of one client with equal keys at positions 3 and 7 are listed in that order,
// because the position is the last part of the key.
void FileData::List(size_t client, double key, const data::CostEntry& e, int64_t position) {
  char payload[1 + data::CostEntry::kRecordSize];
  size_t size = gatherBytes<kPaymentBytes>(payload, kCostTag, e.data());
  listing_.Add(
      {itemOf_[client], orderedBits(key), placeOf_[client], static_cast<uint32_t>(position)},
      std::string_view(payload, size));
}

namespace {

// Called for a client whose flag is set. The logic_error means that flag and list disagree.
[[noreturn]] void raiseFailure(const std::vector<std::pair<size_t, std::exception_ptr>>& failures,
                               size_t client) {
  for (const auto& [who, failure] : failures)
    if (who == client) std::rethrow_exception(failure);
  throw std::logic_error("client report: a failed client without its failure");
}

}  // namespace

// Throws before touching `totals`, so the partial sums of a failed client do not get into them.
// The totals grow with each call, so a client must be asked for once.
ClientScan FileData::Scan(size_t client, ReportTotals& totals) {
  if (failed(client, kScanPart)) raiseFailure(scanFailures_, client);
  const Figures& f = figures_[client];
  for (size_t a = 0; a < kAmountCount; ++a) totals.Add(Amount(a), f.level.amounts[a]);
  totals.CountEntries(f.level.entryCount);
  if (scanner_.rules().ledgerReport) totals.Add(Amount::kBalanceForward, f.scan.balanceForward);
  totals.Add(Amount::kProgress, f.scan.progress);
  return f.scan;
}

// Its failures are kept apart from the ledger's: a client may fail here though Scan succeeded.
ClientWip FileData::Wip(size_t client) {
  if (failed(client, kWipPart)) raiseFailure(wipFailures_, client);
  return wip_[client];
}

// Reads one entry ahead, since an item's end shows only in the next item's first entry. With items
// 0, 0, 3 in the sort, the third call for item 0 reads the entry of 3, returns false and keeps it
// until item 3 begins. The returned pointers hold until the next call.
bool FileData::NextEntry(ListedEntry& entry) {
  for (;;) {
    if (!peeked_) {
      std::string_view payload;
      if (!listingRead_ || !listing_.Next(peekKey_, payload)) return false;
      peekedCost_ = !payload.empty() && payload[0] == kCostTag;
      std::string_view listed = payload.empty() ? payload : payload.substr(1);
      bool placed = peekedCost_ ? placeBytes<kPaymentBytes>(costEntry_.mutableData(), listed)
                    : scanner_.rules().ledgerReport
                        ? placeBytes<kLedgerReportBytes>(ledgerRecord_.mutableData(), listed)
                        : placeBytes<kSummaryBytes>(ledgerRecord_.mutableData(), listed);
      if (!placed)
        throw corruptData(listing_.path(),
                          "sort record of " + std::to_string(payload.size()) + " bytes");
      peeked_ = true;
    }
    // An item's entries come before the next item's; none is left of an earlier item.
    if (peekKey_.item < item_) {
      // Happens when an item was left before its listing was read to the end.
      peeked_ = false;
      continue;
    }
    if (peekKey_.item != item_) return false;
    peeked_ = false;
    entry.key = fromOrderedBits(peekKey_.order);
    entry.ledger = peekedCost_ ? nullptr : &ledgerRecord_;
    entry.cost = peekedCost_ ? &costEntry_ : nullptr;
    return true;
  }
}

}  // namespace mx::clientreports
