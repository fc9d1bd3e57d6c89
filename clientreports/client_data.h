// Where a run takes the figures and entries of its planned clients from.
//
// ChainData follows each client's chains record by record when its turn comes: few reads for a
// few clients, but the chains of a client lie spread over files written in time order, so a
// report of many clients reads most records of the files one at a time.
//
// FileData reads the ledger, cost and fee files once each, in record order, before the report
// (ChainCursors hands every record to the chain of its planned client) and keeps each client's
// figures; in ledger mode every entry to list goes, with its record, into one sort through the
// sort work file, ordered by report item and then as the client's own sort orders it, so that
// the listing reads it back in order. The report is the same byte for byte: each client's
// figures are summed in chain order as the chain scan sums them, and the levels of the report
// totals, which add them up client by client instead of record by record, get the same sums
// because every amount is a whole number of hundredths (Exact() says so; when one is not, the run
// takes ChainData instead).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "clientreports/client_plan.h"
#include "clientreports/ledger_scan.h"
#include "clientreports/productivity_report.h"
#include "clientreports/report_pages.h"
#include "clientreports/report_totals.h"
#include "datafiles/ledger.h"
#include "datafiles/record_file.h"
#include "datafiles/transactions.h"
#include "framework/error_trap.h"
#include "framework/external_sort.h"

namespace mx::clientreports {

// An entry of an item's listing: its sort key and its record, a ledger record or an unposted
// payment of the cost file.
struct ListedEntry {
  double key = 0;
  const data::LedgerRecord* ledger = nullptr;
  const data::CostEntry* cost = nullptr;
};

class ClientData {
 public:
  virtual ~ClientData() = default;
  // A report item (a client, or the clients of one number group) begins with plan client `first`.
  virtual void BeginItem(size_t first) = 0;
  // Adds plan client `client`'s ledger (ledger mode: and its unposted payments) to every level of
  // `totals`, and in ledger mode its entries to the item's listing.
  virtual ClientScan Scan(size_t client, ReportTotals& totals) = 0;
  // The client's work in process (productivity mode).
  virtual ClientWip Wip(size_t client) = 0;
  // The item's next entry in date order; false after the last.
  virtual bool NextEntry(ListedEntry& entry) = 0;
};

// The files a run reads its clients' records from, and the steps of the error screen.
struct ClientFiles {
  const data::RecordFile& ledger;
  const data::RecordFile& cost;
  const data::RecordFile& fee;  // productivity mode only
};

class ChainData : public ClientData {
 public:
  ChainData(const ClientPlan& plan, const LedgerScanner& scanner, const WipScanner* wip,
            LedgerCache& cache, const data::RecordFile& cost, EntrySort& sort);

  void BeginItem(size_t first) override;
  ClientScan Scan(size_t client, ReportTotals& totals) override;
  ClientWip Wip(size_t client) override;
  bool NextEntry(ListedEntry& entry) override;

 private:
  const ClientPlan& plan_;
  const LedgerScanner& scanner_;
  const WipScanner* wip_;
  LedgerCache& cache_;
  const data::RecordFile& cost_;
  EntrySort& sort_;
  bool listing_ = false;  // the item's sort is finished and being read
  data::LedgerRecord ledgerRecord_;
  data::CostEntry costEntry_;
};

// The key of FileData's sort: the report item (the place of its first client in the report), the
// client's own sort key, then the client's place and an unposted payment's place in its cost
// chain, which order the entries of equal keys as the client's own sort keeps them (in the order
// it was given them).
struct ListingKey {
  uint32_t item = 0;
  uint64_t order = 0;  // the sort key as orderedBits
  uint32_t client = 0;
  uint32_t costPosition = 0;
  friend bool operator<(const ListingKey& a, const ListingKey& b) {
    if (a.item != b.item) return a.item < b.item;
    if (a.order != b.order) return a.order < b.order;
    if (a.client != b.client) return a.client < b.client;
    return a.costPosition < b.costPosition;
  }
};
struct ListingKeyCodec {
  using Key = ListingKey;
  static constexpr size_t kBytes = 20;
  static void Write(const ListingKey& key, char* out);
  static ListingKey Read(const char* in);
};

// How FileData works: the records of its sort in one run, and the runs one merge takes.
struct FileDataShape {
  size_t listingRunLength = 1 << 15;
  size_t listingFanIn = 128;
};

class FileData : public ClientData {
 public:
  static constexpr uint32_t kNotInReport = UINT32_MAX;

  // `placeOf[i]`: plan client i's place in the report (the passes one after the other), or
  // kNotInReport for a client left to a pass that is not made; `itemOf[i]`: the place of the
  // first client of its report item.
  FileData(const ClientPlan& plan, std::vector<uint32_t> placeOf, std::vector<uint32_t> itemOf,
           const LedgerScanner& scanner, const WipScanner* wip, ClientFiles files,
           const std::string& sortPath, ErrorTrap& trap, Location writeSort, Location readSort,
           FileDataShape shape = {});

  // Reads the files; `poll` is asked now and then, and stops the reading when it returns true.
  // In productivity mode the fee and cost files are read on a thread of their own beside the
  // ledger (the work in process and the ledger's figures have nothing in common); `poll` is only
  // asked on the calling thread.
  using Poll = std::function<bool()>;
  void Read(const Poll& poll);
  // Every amount a whole number of hundredths (and their sum far from the precision of a double):
  // the report totals come out the same summed client by client.
  bool Exact() const { return exact_ && magnitude_ < kExactLimit; }
  // Closes and deletes the sort work file.
  void Remove() { listing_.Remove(); }

  void BeginItem(size_t first) override { item_ = itemOf_.empty() ? 0 : itemOf_[first]; }
  ClientScan Scan(size_t client, ReportTotals& totals) override;
  ClientWip Wip(size_t client) override;
  bool NextEntry(ListedEntry& entry) override;

  // What the reading hands over for each amount and entry of plan client i.
  void Add(size_t client, Amount a, double value);
  void CountEntry(size_t client) { ++figures_[client].level.entryCount; }
  void List(size_t client, double key, const data::LedgerRecord& r);
  void List(size_t client, double key, const data::CostEntry& e, int64_t position);

 private:
  static constexpr double kExactLimit = 4503599627370496.0;  // 2^52

  // The two scans of a client that can fail: its ledger (with its unposted payments), and its
  // work in process.
  enum Part : uint8_t { kScanPart = 1, kWipPart = 2 };
  bool failed(size_t client, Part part) const {
    return (part == kScanPart ? scanFailed_ : wipFailed_)[client] != 0;
  }
  void Fail(size_t client, Part part, std::exception_ptr failure);
  // Runs the chain scan of a client's part, keeping its failure.
  template <class Body>
  void Keep(size_t client, Part part, Body body);

  // One pass over `file` handing each record to the chains of the planned clients from their
  // `head`s: take(client, record, n, position) (a record whose figures are damaged fails its
  // clients' `part` instead, and a failed part takes nothing more); the chains it cannot follow
  // to their end are followed by rest(client, taken) afterwards. False when `poll` stopped it.
  template <class Record, class Take, class Rest>
  bool Pass(const data::RecordFile& file, int64_t count, int64_t ClientChains::*head, Part part,
            Take take, Rest rest, const Poll& poll);
  void Prefetch(Part part, size_t client) const;
  bool ReadLedger(const Poll& poll);
  bool ReadCosts(const Poll& poll);
  bool ReadFees(const Poll& poll);

  struct Figures {
    LevelTotals level;  // the amounts and entries of the client's records, in chain order
    ClientScan scan;
  };

  const ClientPlan& plan_;
  std::vector<uint32_t> placeOf_;
  std::vector<uint32_t> itemOf_;
  const LedgerScanner& scanner_;
  const WipScanner* wipScanner_;
  ClientFiles files_;
  // Per plan client; the work in process in productivity mode only. Apart, so that a pass
  // touches little memory per record.
  std::vector<Figures> figures_;
  std::vector<ClientWip> wip_;
  // The two parts are read on two threads in productivity mode: each keeps its own.
  std::vector<uint8_t> scanFailed_, wipFailed_;
  std::vector<std::pair<size_t, std::exception_ptr>> scanFailures_, wipFailures_;
  bool exact_ = true;
  double magnitude_ = 0;  // the sum of the amounts' absolute values

  ExternalSort<ListingKeyCodec> listing_;
  uint32_t item_ = 0;
  bool listingRead_ = false;
  bool peeked_ = false;  // the sort's next entry is read (it may be a later item's)
  bool peekedCost_ = false;
  ListingKey peekKey_;
  data::LedgerRecord ledgerRecord_;
  data::CostEntry costEntry_;
};

}  // namespace mx::clientreports
