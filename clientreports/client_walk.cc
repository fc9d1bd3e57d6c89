/*
 * Follows the links of the client master from a first record, tests the clients against the report
 * options and returns the selected ones one at a time. With a pass per timekeeper, selected
 * clients of timekeepers other than the beginning one are appended to a buffered file instead, and
 * a flag is set for the role timekeeper of each selected client. PassFile is written first and
 * read after a Rewind, which gives the clients back in the order of the walk.
 */
#include "clientreports/client_walk.h"

#include <algorithm>
#include <cstring>

#include "datafiles/coding.h"
#include "framework/prompts.h"
#include "framework/text.h"

namespace mx::clientreports {

namespace {

constexpr size_t kPassFileBlock = 64 * 1024;

}  // namespace

ClientBrief ClientBrief::Of(const data::ClientRecord& client) {
  ClientBrief b;
  b.number = client.clientNumber();
  b.frequency = client.billingFrequency();
  b.progressBilling = client.progressBillingFlag();
  b.marker = client.markerCode()[0];
  auto fill = [](std::array<char, 50>& to, const std::string& text) {
    // Blanks go in first so that a short text leaves its tail blank: a 12-character name is
    // followed by 38 blanks, and one over 50 characters is cut.
    to.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), to.size()), to.begin());
  };
  fill(b.name, client.clientName());
  fill(b.re, client.reDescription());
  return b;
}

// ---- Pass file ----

void PassFile::Append(int64_t clientRecord, int64_t timekeeper) {
  uint8_t number[data::kMbfDoubleSize];
  data::encodeMbfDouble(static_cast<double>(clientRecord), number);
  pending_.append(reinterpret_cast<const char*>(number), sizeof number);
  std::string digits = std::to_string(timekeeper);
  // The field is brought to exactly three characters so that the record keeps its 11 bytes:
  // timekeeper 7 is stored as 7 and two blanks.
  digits.resize(3, ' ');
  pending_.append(digits, 0, 3);
  if (pending_.size() >= kPassFileBlock) Flush();
}

void PassFile::Flush() {
  file_.Append(pending_);
  pending_.clear();
}

void PassFile::Rewind() {
  // Next finds the end by the size of the file, so records still in memory must be written out
  // before reading starts.
  Flush();
  readAt_ = 0;
  window_.clear();
  windowStart_ = 0;
}

bool PassFile::Next(int64_t& clientRecord, int64_t& timekeeper) {
  if (readAt_ + kRecordSize > file_.size()) return false;
  if (readAt_ < windowStart_ || readAt_ + kRecordSize > windowStart_ + window_.size()) {
    // A window starts at a record and holds whole records: 65536 / 11 gives 5957 of them, 65527
    // bytes, or what is left of the file if that is less.
    size_t records = kPassFileBlock / kRecordSize;
    uint64_t left = file_.size() - readAt_;
    window_.resize(static_cast<size_t>(std::min<uint64_t>(left, records * kRecordSize)));
    file_.ReadAt(readAt_, window_.size(), window_.data());
    windowStart_ = readAt_;
  }
  const char* p = window_.data() + (readAt_ - windowStart_);
  clientRecord =
      data::recordNumberFromDouble(data::decodeMbfDouble(reinterpret_cast<const uint8_t*>(p)));
  timekeeper = parseLeadingDigits(std::string_view(p + data::kMbfDoubleSize, 3));
  if (clientRecord < 1)
    throw corruptData(path(), "record " + std::to_string(readAt_ / kRecordSize + 1) +
                                  ": the client's record number is not a record number");
  readAt_ += kRecordSize;
  return true;
}

void PassFile::Remove() {
  pending_.clear();
  window_.clear();
  file_.Remove();
}

// ---- Walk ----

ClientWalk::ClientWalk(const data::ClientIndex& index, const data::RecordFile& master,
                       const ClientReportOptions& options, TimekeeperFlags& flags,
                       PassFile& passFile)
    : index_(index),
      master_(master),
      o_(options),
      flags_(flags),
      passFile_(passFile),
      endName_(paddedEndingName(options.endName)),
      order_(options.alphabetical() ? data::ClientOrder::kName : data::ClientOrder::kNumber) {}

std::optional<TakenClient> ClientWalk::Next() {
  while (!ended_) {
    int64_t record;
    if (!started_) {
      started_ = true;
      record = index_.entryCount() < 1 ? 0 : FirstRecord();
      guard_.emplace(
          master_, order_ == data::ClientOrder::kNumber ? "NextInNumberOrder" : "NextInNameOrder");
      current_ = 0;
    } else {
      record = next_;
    }
    if (record == 0) break;
    guard_->visit(record, current_);
    current_ = record;
    data::ClientRecord client = master_.read<data::ClientRecord>(record);
    // The link is taken before the tests, because a test may skip the client with a continue, and
    // the record itself is moved out further down.
    next_ = data::nextClient(client, order_);

    if (order_ == data::ClientOrder::kNumber) {
      if (client.clientNumber() < o_.beginClient) continue;
      if (client.clientNumber() > o_.endClient) break;
    } else {
      std::string key = client.nameKey();
      if (key < o_.beginName) continue;
      if (key > endName_) break;
      // In name order the numbers are not sorted, so a number outside the range skips this client
      // and does not end the walk.
      if (!InRange(client)) continue;
    }
    if (client.isDeleted()) continue;
    int64_t role = roleTimekeeper(client);
    if (role < o_.beginTimekeeper || role > o_.endTimekeeper) continue;
    if (!frequencySelects(o_.frequency, std::string(1, client.billingFrequency()))) continue;
    // Set for deferred clients too, as their timekeepers are the ones with a later pass to make.
    flags_.Set(role);
    if (o_.byTimekeeper() && role != o_.beginTimekeeper) {
      passFile_.Append(record, role);
      if (deferred_) deferred_(TakenClient{record, std::move(client), role});
      continue;
    }
    return TakenClient{record, std::move(client), role};
  }
  ended_ = true;
  return std::nullopt;
}

int64_t ClientWalk::roleTimekeeper(const data::ClientRecord& client) const {
  switch (o_.role) {
    case 'S':
      return client.secondaryTimekeeper();
    case 'O':
      return client.originatingTimekeeper();
    default:
      return client.primaryTimekeeper();
  }
}

bool ClientWalk::InRange(const data::ClientRecord& client) const {
  double number = client.clientNumber();
  return number >= o_.beginClient && number <= o_.endClient;
}

// The first client of the walk: a beginning at its default starts at the first index entry; any
// other is searched in the index and its list.
int64_t ClientWalk::FirstRecord() const {
  if (order_ == data::ClientOrder::kNumber) {
    if (o_.beginClient <= 0) return index_.ReadIndexEntry(1).record;
    data::ClientSearchResult found = data::SearchClientNumber(index_, master_, o_.beginClient);
    // When the number itself is missing, the walk starts at its successor. A name that is not
    // found gives 0 below, which ends the walk before its first client.
    return found.found ? found.record : found.successor;
  }
  std::string prefix = trimRight(o_.beginName);
  if (prefix.empty()) return index_.ReadIndexEntry(1).record;
  data::ClientSearchResult found = data::SearchClientName(index_, master_, prefix);
  return found.found ? found.record : 0;
}

}  // namespace mx::clientreports
