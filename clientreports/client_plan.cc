#include "clientreports/client_plan.h"

#include <algorithm>
#include <cmath>

#include "framework/error_trap.h"
#include "framework/failure.h"

namespace mx::clientreports {

namespace {

PlannedClient plannedOf(const TakenClient& taken) {
  return {taken.record, taken.roleTimekeeper, ClientChains::Of(taken.client),
          ClientBrief::Of(taken.client)};
}

// A record of the pass file.
struct Deferred {
  int64_t record;
  int64_t timekeeper;
};

}  // namespace

ClientPlan PlanClients(ClientWalk& walk, PassFile& passFile, const data::RecordFile& master,
                       TimekeeperFlags& flags, const ClientReportOptions& options) {
  ClientPlan plan;
  // As many as the master holds, at most (unless a damaged list meets some twice).
  plan.clients.reserve(static_cast<size_t>(std::max<int64_t>(master.recordCount(), 0)));
  flags.ClearAll();
  flags.Set(options.beginTimekeeper);
  auto add = [&](const TakenClient& taken) {
    if (plan.clients.size() >= std::numeric_limits<uint32_t>::max())
      throw Failure(kOutOfMemoryFailure, master.path(), "too many clients for one report");
    plan.clients.push_back(plannedOf(taken));
    return static_cast<uint32_t>(plan.clients.size() - 1);
  };

  // The first pass walks the master; the clients it leaves to later passes are kept as they go
  // to the pass file.
  std::vector<uint32_t> deferred;  // in the order of the pass file
  walk.OnDeferred([&](const TakenClient& taken) { deferred.push_back(add(taken)); });
  PlannedPass first;
  first.timekeeper = options.beginTimekeeper;
  try {
    while (std::optional<TakenClient> taken = walk.Next()) first.clients.push_back(add(*taken));
  } catch (const Failure&) {
    first.failure = std::current_exception();
  }
  bool ended = first.failure || !options.byTimekeeper();
  plan.passes.push_back(std::move(first));
  if (ended) return plan;

  // The later passes take their clients from the pass file, read once; a damaged record ends the
  // first of them there, as it would end the reading of the first later pass.
  std::vector<Deferred> records;
  std::exception_ptr fileFailure;
  try {
    passFile.Rewind();
    Deferred d{};
    while (passFile.Next(d.record, d.timekeeper)) records.push_back(d);
  } catch (const Failure&) {
    fileFailure = std::current_exception();
  }
  for (int64_t t = options.beginTimekeeper + 1; t <= options.endTimekeeper; ++t) {
    if (!flags.IsSet(t)) continue;
    PlannedPass pass;
    pass.timekeeper = t;
    try {
      for (size_t j = 0; j < records.size(); ++j) {
        if (records[j].timekeeper != t) continue;
        // The client as the first pass read it; read again only if the file says otherwise.
        if (j < deferred.size() && plan.clients[deferred[j]].record == records[j].record) {
          pass.clients.push_back(deferred[j]);
        } else {
          int64_t record = records[j].record;
          pass.clients.push_back(
              add({record, master.read<data::ClientRecord>(record), records[j].timekeeper}));
        }
      }
    } catch (const Failure&) {
      pass.failure = std::current_exception();
    }
    if (!pass.failure) pass.failure = fileFailure;
    ended = static_cast<bool>(pass.failure);
    plan.passes.push_back(std::move(pass));
    if (ended) break;
  }
  return plan;
}

std::optional<size_t> PlannedWalk::Next() {
  if (putBack_) {
    std::optional<size_t> client = putBack_;
    putBack_.reset();
    return client;
  }
  if (next_ < pass_->clients.size()) return pass_->clients[next_++];
  if (pass_->failure) std::rethrow_exception(pass_->failure);
  return std::nullopt;
}

double numberGroupOf(double number, int decimals) {
  return std::floor(number / std::pow(10.0, decimals));
}

}  // namespace mx::clientreports
