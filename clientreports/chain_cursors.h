// Many chains of one file followed in a single pass over the file in record order. Each chain
// awaits its next record by number; the pass, meeting record n, hands it to every chain that
// awaits it, with the record's place in the chain, and the chain then awaits the record its next
// pointer names. The chains of the files lead forward (records are appended as they are made), so
// one pass meets them whole. A chain whose pointer does not lead forward, or leads beyond the
// records the pass reads, stops there: its owner follows the rest of it record by record (from its
// head, so that a damaged chain fails as it would), leaving out the records it already took.
//
// The awaited records are kept in at most 4,096 buckets of consecutive record numbers, few enough
// that the ends of all buckets stay in the processor's cache: a chain goes into the bucket of its
// next record, and the pass sorts each bucket's chains as it comes to it, telling the caller which
// chains it hands records to a few records ahead, so that their owners' figures can be fetched
// from memory meanwhile. Memory: 16 bytes a chain, and the buckets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mx::clientreports {

class ChainCursors {
 public:
  // Chain i starts at heads[i] (0: an empty chain); the pass reads records 1 to `lastRecord`.
  ChainCursors(const std::vector<int64_t>& heads, int64_t lastRecord);

  // Whether a chain awaits record n; the pass asks for every record in order, and decodes only
  // the records some chain awaits. ahead(chain) is called for the chains a few records ahead.
  template <class Ahead>
  bool awaits(int64_t n, Ahead ahead) {
    if ((n >> shift_) != bucket_) {
      Enter(n >> shift_);
      for (size_t k = 0; k < kAhead && k < due_.size(); ++k)
        ahead(static_cast<size_t>(due_[k].chain));
    }
    return front_ < due_.size() && due_[front_].record == n;
  }
  bool awaits(int64_t n) {
    return awaits(n, [](size_t) {});
  }

  // Hands record n, whose next pointer is `next`, to every chain that awaits it: calls
  // take(chain, position), position 1 for the head; `take` returns false to let the chain go (it
  // failed on this record).
  template <class Take, class Ahead>
  void Hand(int64_t n, int64_t next, Take take, Ahead ahead) {
    while (front_ < due_.size() && due_[front_].record == n) {
      if (front_ + kAhead < due_.size()) ahead(static_cast<size_t>(due_[front_ + kAhead].chain));
      Due due = due_[front_++];
      ++due.taken;
      if (!take(static_cast<size_t>(due.chain), due.taken)) {
        taken_[due.chain] = due.taken;
        continue;
      }
      if (next > n && next <= last_) {
        due.record = next;
        Await(due);
      } else {
        // The chain ends here (next 0), or leads elsewhere.
        taken_[due.chain] = due.taken;
        if (next == 0) complete_[due.chain] = true;
      }
    }
  }

  // After the pass: whether chain i was met to its end, and how many of its records it took.
  bool complete(size_t chain) const { return complete_[chain]; }
  int64_t taken(size_t chain) const { return taken_[chain]; }
  size_t size() const { return complete_.size(); }

  // The most chains one set of cursors follows.
  static constexpr size_t kMaxChains = UINT32_MAX;

 private:
  static constexpr int64_t kMaxBuckets = 4096;
  // How many chains ahead of the record handed over their owners' figures are fetched.
  static constexpr size_t kAhead = 8;
  struct Due {
    int64_t record;  // awaited
    uint32_t chain;
    uint32_t taken;  // records the chain took so far
    bool operator<(const Due& other) const {
      return record != other.record ? record < other.record : chain < other.chain;
    }
  };

  void Await(const Due& due) {
    int64_t bucket = due.record >> shift_;
    if (bucket == bucket_) {
      // Later in the bucket the pass is in: into its sorted rest.
      due_.insert(std::upper_bound(due_.begin() + static_cast<long>(front_), due_.end(), due), due);
      return;
    }
    buckets_[static_cast<size_t>(bucket)].push_back(due);
  }

  void Enter(int64_t bucket) {
    bucket_ = bucket;
    due_ = {};
    front_ = 0;
    if (bucket < 0 || bucket >= static_cast<int64_t>(buckets_.size())) return;
    // The bucket's own memory goes along: the buckets keep none they do not need.
    due_ = std::move(buckets_[static_cast<size_t>(bucket)]);
    buckets_[static_cast<size_t>(bucket)] = {};
    std::sort(due_.begin(), due_.end());
  }

  int64_t last_;
  int shift_ = 0;
  int64_t bucket_ = -1;
  std::vector<std::vector<Due>> buckets_;  // the chains awaiting a record of each bucket
  std::vector<Due> due_;                   // those of the bucket the pass is in, sorted
  size_t front_ = 0;
  std::vector<bool> complete_;
  std::vector<uint32_t> taken_;  // of the chains no longer awaiting
};

inline ChainCursors::ChainCursors(const std::vector<int64_t>& heads, int64_t lastRecord)
    : last_(lastRecord), complete_(heads.size()), taken_(heads.size()) {
  while ((std::max<int64_t>(last_, 0) >> shift_) >= kMaxBuckets) ++shift_;
  buckets_.resize(static_cast<size_t>((std::max<int64_t>(last_, 0) >> shift_) + 1));
  for (size_t i = 0; i < heads.size(); ++i) {
    if (heads[i] == 0) {
      complete_[i] = true;
    } else if (heads[i] > 0 && heads[i] <= last_) {
      Await({heads[i], static_cast<uint32_t>(i), 0});
    }
  }
}

}  // namespace mx::clientreports
