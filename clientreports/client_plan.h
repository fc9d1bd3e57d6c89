// The clients of a run, walked before the first is printed: each pass's clients in the order the
// walk takes them (the first pass walks the client master and writes the pass file, the later
// ones read it), with what printing needs of each and the heads of its chains, so that the files
// can be read for all of them at once. A failure of the walk (a damaged client list or pass file)
// is kept and raised again when printing comes to that point: the clients before it are printed
// as they would be with the walk and the printing interleaved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

#include "clientreports/client_walk.h"
#include "clientreports/ledger_scan.h"

namespace mx::clientreports {

struct PlannedClient {
  int64_t record = 0;          // in qvclient.dta
  int64_t roleTimekeeper = 0;  // the client's timekeeper of the chosen role
  ClientChains chains;
  ClientBrief brief;
};

struct PlannedPass {
  int64_t timekeeper = 0;
  std::vector<uint32_t> clients;  // in the order the pass takes them, by their place in the plan
  std::exception_ptr failure;     // the walk failed after the pass's last client
};

// Every client once, in the order the walk met them (the first pass's and those it left to the
// pass file mixed), and the passes.
struct ClientPlan {
  std::vector<PlannedClient> clients;
  std::vector<PlannedPass> passes;
};

// The pass of the beginning timekeeper (the walk of the master), then (timekeeper order Y) one
// pass for each later timekeeper up to the ending one whose flag the first pass set, from the pass
// file; stops at a failure.
ClientPlan PlanClients(ClientWalk& walk, PassFile& passFile, const data::RecordFile& master,
                       TimekeeperFlags& flags, const ClientReportOptions& options);

// The walk of one pass played back from the plan: the clients by their index in the plan, the
// put-back of a client of another group, and the walk's failure where it happened.
class PlannedWalk {
 public:
  void StartPass(const PlannedPass& pass) {
    pass_ = &pass;
    next_ = 0;
    putBack_.reset();
  }
  std::optional<size_t> Next();
  void PutBack(size_t client) { putBack_ = client; }

 private:
  const PlannedPass* pass_ = nullptr;
  size_t next_ = 0;
  std::optional<size_t> putBack_;
};

// The client number group of a stored client number: its whole part without the decimals.
double numberGroupOf(double number, int decimals);

}  // namespace mx::clientreports
