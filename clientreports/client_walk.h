// Which clients a report visits, and in what order. The first pass of a run walks the client
// master once, in number or name order from the start that a binary search of the key or name
// index finds, and tests every client (range, deleted, role timekeeper, billing frequency). With
// one pass per timekeeper, the clients of the other timekeepers go to the per-terminal pass file
// qvordNN.key (11-byte records: the client's record number as a double, the timekeeper as 3
// digits, left-aligned), from which the later passes take their clients instead of walking the
// master again (client_plan.h), so that every pass meets its clients in the same order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clientreports/options.h"
#include "datafiles/client.h"
#include "framework/error_trap.h"
#include "framework/external_sort.h"

namespace mx::clientreports {

// What the printing of a client takes from its master record: the number and name of its
// heading, its second heading line, billing frequency and the two productivity marks.
struct ClientBrief {
  double number = 0;
  char frequency = ' ';         // BillingFrequency
  char progressBilling = ' ';   // ProgressBillingFlag
  char marker = ' ';            // the first character of MarkerCode
  std::array<char, 50> name{};  // ClientName, blank-padded
  std::array<char, 50> re{};    // ReDescription, blank-padded
  static ClientBrief Of(const data::ClientRecord& client);
};

// A client taken for the report.
struct TakenClient {
  int64_t record = 0;
  data::ClientRecord client;
  int64_t roleTimekeeper = 0;  // the client's timekeeper of the chosen role
};

// The timekeepers that still have a pass to make (numbers 0 to 999).
class TimekeeperFlags {
 public:
  void Set(int64_t t) {
    if (t >= 0 && t < 1000) flags_[static_cast<size_t>(t)] = true;
  }
  bool IsSet(int64_t t) const { return t >= 0 && t < 1000 && flags_[static_cast<size_t>(t)]; }
  void ClearAll() { flags_.fill(false); }

 private:
  std::array<bool, 1000> flags_{};
};

// The pass file: written during the first pass, then read from its first record by each later
// pass, in blocks both ways.
class PassFile {
 public:
  static constexpr size_t kRecordSize = 11;

  PassFile(std::string path, ErrorTrap& trap, Location writeStep, Location readStep)
      : file_(std::move(path), trap, writeStep, readStep) {}

  void Append(int64_t clientRecord, int64_t timekeeper);
  // Back to the first record for reading; what was appended is written out first.
  void Rewind();
  // The next record; false at the end of the file. A record number that is not a whole number
  // is damaged data.
  bool Next(int64_t& clientRecord, int64_t& timekeeper);
  // Closes and deletes the file.
  void Remove();
  const std::string& path() const { return file_.path(); }

 private:
  void Flush();

  SortWorkFile file_;
  std::string pending_;  // appended, not yet written
  std::vector<char> window_;
  uint64_t windowStart_ = 0;
  uint64_t readAt_ = 0;
};

// The walk of the first pass over the client master, in number or name order from the start
// that a search of the index finds, with every test of the selection. With one pass per
// timekeeper, the clients of the other timekeepers go to the pass file (and to `deferred`).
class ClientWalk {
 public:
  ClientWalk(const data::ClientIndex& index, const data::RecordFile& master,
             const ClientReportOptions& options, TimekeeperFlags& flags, PassFile& passFile);

  // The next client of the beginning timekeeper's pass (or of the one pass for every timekeeper);
  // nullopt at the end.
  std::optional<TakenClient> Next();
  // Called with each client that goes to the pass file, as it goes there.
  void OnDeferred(std::function<void(const TakenClient&)> deferred) {
    deferred_ = std::move(deferred);
  }

 private:
  int64_t FirstRecord() const;
  int64_t roleTimekeeper(const data::ClientRecord& client) const;
  bool InRange(const data::ClientRecord& client) const;

  const data::ClientIndex& index_;
  const data::RecordFile& master_;
  const ClientReportOptions& o_;
  TimekeeperFlags& flags_;
  PassFile& passFile_;
  std::string endName_;  // padded with "Z"
  data::ClientOrder order_;
  std::function<void(const TakenClient&)> deferred_;

  bool started_ = false;
  bool ended_ = false;
  int64_t current_ = 0;  // the master record walked last
  int64_t next_ = 0;     // and the record its link names
  std::optional<data::ChainGuard> guard_;
};

}  // namespace mx::clientreports
