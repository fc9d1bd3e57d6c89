/*
 * Changes the amounts of one client's selected fee or cost entries and records the change in the
 * verification file. Adjust locks the files, reads the client, and has SelectChain gather the
 * matching entries; the request turns their old total into a new one, which is spread over them
 * and written back. The record numbers, entry values and new amounts are parallel lists matched by
 * index, so their order must not change between these steps. The verification writer is opened by
 * the constructor and serves every Adjust call until Close.
 */
#include "verify/adjustment.h"

#include <memory>
#include <type_traits>

#include "datafiles/transactions.h"
#include "framework/report_output.h"
#include "framework/text.h"
#include "framework/update_unit.h"
#include "verify/verify.h"

namespace mx::verify {

namespace {

// Entry must be the record type of the file behind `wip`, and `fees` must agree with it, because
// the totals are computed by `fees` and the values by Entry.
template <class Entry>
void collect(const data::RecordFile& wip, int64_t head,
             const std::function<bool(const Entry&)>& test, bool fees, ChainSelection& out) {
  data::ChainGuard guard(wip, "NextClientEntry");
  int64_t from = 0;
  // Record number 0 ends the chain, so a client with head 0 gets an empty selection.
  for (int64_t next = head; next != 0;) {
    // Checked before the read, so that a damaged pointer is not followed; `from` is the record
    // that held the pointer, 0 for the head.
    guard.visit(next, from);
    Entry entry = wip.read<Entry>(next);
    if (test(entry)) {
      SpreadEntry values;
      values.amount = entry.amount();
      // Cost entries leave hours and rate at their defaults; the fee-only calls are not compiled
      // for them.
      if constexpr (std::is_same_v<Entry, data::FeeEntry>) {
        values.hours = entry.hours();
        values.rate = entry.hourlyRate();
      }
      out.records.push_back(next);
      out.entries.push_back(values);
    }
    from = next;
    // The link is followed whether or not the entry was selected.
    next = entry.nextClientEntry();
  }
  out.totals = totalsOf(out.entries, fees ? EntryKind::kFees : EntryKind::kCosts);
}

template <class Entry>
void writeAmounts(data::RecordFile& wip, const ChainSelection& selection,
                  const std::vector<double>& amounts) {
  for (size_t i = 0; i < amounts.size(); ++i) {
    // An entry whose share comes out exactly as before is not rewritten.
    if (amounts[i] == selection.entries[i].amount) continue;
    // The selection holds only the values needed for spreading, so the whole record is read again
    // to keep its other fields.
    Entry entry = wip.read<Entry>(selection.records[i]);
    entry.setAmount(amounts[i]);
    wip.rewrite(selection.records[i], entry);
  }
}

}  // namespace

// Only the test that matches `kind` is called, so the other may stay empty.
ChainSelection SelectChain(const data::RecordFile& wip, int64_t head, const EntryTest& test) {
  ChainSelection selection;
  if (test.kind == EntryKind::kFees) {
    collect<data::FeeEntry>(wip, head, test.fee, true, selection);
  } else {
    collect<data::CostEntry>(wip, head, test.cost, false, selection);
  }
  return selection;
}

std::vector<std::string> verificationBlock(const data::ClientRecord& client, int keyDecimals,
                                           double oldTotal, double newTotal,
                                           const std::vector<std::string>& selectionLines) {
  std::string line = data::formatClientNumber(client.clientNumber(), keyDecimals);
  // The name fills columns 14 to 63 and a blank follows, which puts the old total at 65.
  // shortenedClientLine cuts the line by these positions, so the widths must change together with
  // it.
  line += ' ' + leftAligned(client.clientName(), 50) + ' ';
  line += formatReportNumber(oldTotal, 10, 2) + "   ";
  line += formatReportNumber(newTotal, 10, 2) + "     ";
  // Negative for a write-down: 500 adjusted to 450 gives -50.
  line += formatReportNumber(newTotal - oldTotal, 11, 2);
  std::vector<std::string> block{line};
  block.push_back(trimRight(std::string(13, ' ') + client.reDescription()));
  block.insert(block.end(), selectionLines.begin(), selectionLines.end());
  block.emplace_back();
  return block;
}

Adjuster::Adjuster(Shell& shell, const std::string& verificationPath, std::shared_ptr<UnitIo> io)
    : shell_(shell), io_(std::move(io)), lockMode_(data::lockMode(shell.settings())), lock_(shell) {
  shell.trap().run(location::kOpenAdjustmentFiles, [&] {
    writer_ = std::make_unique<data::AdjustmentVerificationWriter>(verificationPath);
  });
}

AdjustmentResult Adjuster::Adjust(const AdjustmentRequest& request) {
  ErrorTrap& trap = shell_.trap();
  const DataFileNames& names = shell_.files();
  const bool fees = request.test.kind == EntryKind::kFees;
  int selector = 1;
  trap.run(location::kLock, [&] { lock_.LockFiles(lockMode_, selector); });

  AdjustmentResult result;
  {
    // The files and the update unit live in this inner scope, so they are destroyed before the
    // lock is released.
    data::RecordFile master, wip;
    trap.run(location::kOpenAdjustmentFiles, [&] {
      master = data::RecordFile(names.clientMaster, data::ClientRecord::kRecordSize,
                                data::Access::kReadOnly);
      wip = fees
                ? data::RecordFile(names.fee, data::FeeEntry::kRecordSize, data::Access::kReadWrite)
                : data::RecordFile(names.cost, data::CostEntry::kRecordSize,
                                   data::Access::kReadWrite);
    });
    UpdateUnit unit(shell_, io_);
    RunUpdateUnit(trap, location::kAdjustEntries, location::kCommitAdjustment, unit, [&] {
      // Cleared on entry, so that a repeated run of this body keeps nothing from an earlier one.
      // Each early return below leaves adjusted false, with no amount and no block written.
      result = {};
      data::ClientRecord client = data::ReadClient(master, request.clientRecord);
      // `eligible` is optional, while `newTotal` must be set once any entry is selected.
      if (client.isDeleted() || (request.eligible && !request.eligible(client))) return;
      ChainSelection selection =
          SelectChain(wip, fees ? client.feeHead() : client.costHead(), request.test);
      if (selection.empty()) return;
      double oldTotal = selection.totals.total;
      double newTotal = request.newTotal(oldTotal, client);
      if (newTotal == oldTotal) return;
      std::vector<double> amounts = spreadNewTotal(selection.entries, request.test.kind, newTotal);
      if (fees) {
        writeAmounts<data::FeeEntry>(wip, selection, amounts);
      } else {
        writeAmounts<data::CostEntry>(wip, selection, amounts);
      }
      // The client's block is a part of the same unit: both on the disk, or neither.
      writer_->writeBlock(verificationBlock(client, shell_.constants().clientKeyDecimals, oldTotal,
                                            newTotal, request.selectionLines));
      result = {true, oldTotal, newTotal};
    });
  }
  selector = 1;
  trap.run(location::kUnlock, [&] { lock_.UnlockFiles(lockMode_, selector); });
  return result;
}

void Adjuster::Close() {
  // Closing runs under the trap with its own location, apart from the writes made in Adjust.
  if (writer_) shell_.trap().run(location::kAppendVerificationBlock, [&] { writer_->close(); });
}

}  // namespace mx::verify
