// The external sort of every program: records are collected in memory up to a run length; each
// full batch is sorted on its key (stably) and appended to the per-terminal sort work file
// (qvsortNN.dta) as one run; the runs are then merged, smallest key first, records of equal keys
// in the order they were added (within a run by the stable sort, across runs the lowest-numbered
// run first).
//
// What a caller does:
//  - names its key with a codec (the SortKeyCodec concept below; TextKey<N> for text keys,
//    data::MbfDoubleKey for a number) and its records with a SortShape: the run length, the
//    payload bytes each record carries after its key (a fixed count, or kVariablePayload), and
//    optionally the runs one merge takes;
//  - calls Add for every record, FinishRuns once, then Next until it returns false;
//  - for the next group (the next client of a report): Restart, then Add again; the work file
//    starts again at its first record;
//  - calls Remove when the report ends (and on the way out of an escaped one). A file left
//    behind by a crash is emptied when the first run is written, and Remove deletes it.
// Disk failures go through the error trap as the caller's write and read steps.
//
// Work file: the runs one after the other, each holding its records in key order. A record is
// the key (Codec::kBytes), then, for variable payloads only, the payload's length (4 bytes, low
// byte first), then the payload. With fixed records and runs of L records, run r occupies
// records L(r-1)+1 to Lr. When there are more runs than one merge takes, consecutive groups of
// runs are first merged into longer runs appended after them, so that no number of records is
// too many. A group that fits in one run is sorted in memory and never written.
//
// Memory: one batch while collecting (runLength records, and for variable payloads at most
// runPayloadBytes of payload), one read-ahead buffer per run while merging.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/error_trap.h"
#include "framework/failure.h"

namespace mx {

// A key as the sort keeps it in memory (Key, ordered by operator<) and writes it in the work file
// (kBytes bytes).
template <class C>
concept SortKeyCodec = requires(const typename C::Key& key, char* out, const char* in) {
  { C::kBytes } -> std::convertible_to<size_t>;
  {C::Write(key, out)};
  { C::Read(in) } -> std::same_as<typename C::Key>;
  { key < key } -> std::convertible_to<bool>;
};

// A text key of N characters, ordered byte by byte as unsigned values (the order of the
// characters' codes, so that code page 437 letters above 127 sort after the ASCII ones).
template <size_t N>
struct TextKey {
  struct Key {
    std::array<char, N> text;
    friend bool operator<(const Key& a, const Key& b) {
      return std::memcmp(a.text.data(), b.text.data(), N) < 0;
    }
  };
  static constexpr size_t kBytes = N;
  static void Write(const Key& key, char* out) { std::memcpy(out, key.text.data(), N); }
  static Key Read(const char* in) {
    Key key;
    std::memcpy(key.text.data(), in, N);
    return key;
  }
  // `text` cut or blank-padded to N characters.
  static Key Of(std::string_view text) {
    Key key;
    key.text.fill(' ');
    std::memcpy(key.text.data(), text.data(), std::min(text.size(), N));
    return key;
  }
};

// A double as an unsigned integer that orders as the doubles do (for keys compared often); -0 is
// taken as 0, which it equals.
inline uint64_t orderedBits(double value) {
  if (value == 0) value = 0;
  uint64_t bits = std::bit_cast<uint64_t>(value);
  return bits >> 63 ? ~bits : bits | uint64_t{1} << 63;
}
inline double fromOrderedBits(uint64_t bits) {
  return std::bit_cast<double>(bits >> 63 ? bits & ~(uint64_t{1} << 63) : ~bits);
}

inline constexpr size_t kVariablePayload = SIZE_MAX;
// Bytes of the length written before a variable payload.
inline constexpr size_t kSortLengthBytes = 4;

struct SortShape {
  size_t runLength = 1000;  // records per run: the records held in memory while collecting
  size_t payloadBytes = 0;  // bytes after the key in every record, or kVariablePayload
  size_t runPayloadBytes = size_t{16} << 20;  // variable payloads: payload bytes per run at most
  size_t fanIn = 128;                         // runs merged at once
  size_t bufferBytes = size_t{64} << 10;      // read-ahead of one run, and the write block
};

// The work file itself: appends, reads at an offset, and the start again for the next group.
class SortWorkFile {
 public:
  SortWorkFile(std::string path, ErrorTrap& trap, Location writeStep, Location readStep);
  ~SortWorkFile();
  SortWorkFile(const SortWorkFile&) = delete;
  SortWorkFile& operator=(const SortWorkFile&) = delete;

  // Appends after the bytes written since the last Rewind; the first append creates the file
  // (or empties the one a crash left behind).
  void Append(std::string_view bytes);
  void ReadAt(uint64_t offset, size_t count, char* out);
  uint64_t size() const { return size_; }
  // Writing starts again at the first byte.
  void Rewind() { size_ = 0; }
  // Closes and deletes the file, whether this run created it or a crash left it behind. A run
  // that a failure ends, or that leaves for the menu program through the error trap, deletes it
  // as well.
  void Remove();
  const std::string& path() const { return path_; }

 private:
  void Open();
  // Closes the file and deletes it when this object made it (a failure ended the run).
  void Discard() noexcept;

  std::string path_;
  ErrorTrap& trap_;
  Location writeStep_;
  Location readStep_;
  int fd_ = -1;
  bool onDisk_ = false;  // created by Open and not yet removed
  uint64_t size_ = 0;
  OpenFileRegistration registration_;
};

template <SortKeyCodec Codec>
class ExternalSort {
 public:
  using Key = typename Codec::Key;

  ExternalSort(std::string path, ErrorTrap& trap, Location writeStep, Location readStep,
               SortShape shape)
      : file_(std::move(path), trap, writeStep, readStep), shape_(Checked(shape)) {}

  // Collecting. A fixed-size payload must have exactly payloadBytes bytes.
  void Add(const Key& key, std::string_view payload = {}) {
    if (!variable() && payload.size() != shape_.payloadBytes)
      throw std::invalid_argument("sort record payload of the wrong size");
    if (batch_.size() >= shape_.runLength ||
        (variable() && !batch_.empty() && arena_.size() + payload.size() > shape_.runPayloadBytes))
      WriteRun();
    batch_.push_back(
        {key, static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(payload.size())});
    arena_.append(payload);
    ++count_;
  }

  // Ends the collecting of a group and prepares its merge.
  void FinishRuns() {
    if (runs_.empty()) {
      // Everything fits in one run: served from memory.
      SortBatch();
      inMemory_ = true;
      nextInMemory_ = 0;
      return;
    }
    WriteRun();
    std::vector<Pending>().swap(batch_);
    std::string().swap(arena_);
    ReduceRuns();
    std::string().swap(out_);
    merger_ = std::make_unique<Merger>(*this, runs_);
  }

  // The next record in key order; its payload stays valid until the next call. False after the
  // last.
  bool Next(Key& key, std::string_view& payload) {
    if (inMemory_) {
      if (nextInMemory_ >= batch_.size()) return false;
      const Pending& p = batch_[nextInMemory_++];
      key = p.key;
      payload = std::string_view(arena_.data() + p.offset, p.length);
      return true;
    }
    return merger_ && merger_->Next(key, payload);
  }
  bool Next(Key& key) {
    std::string_view ignored;
    return Next(key, ignored);
  }

  // Forgets the group and starts the next one at the first record of the work file.
  void Restart() {
    merger_.reset();
    batch_.clear();
    arena_.clear();
    runs_.clear();
    file_.Rewind();
    inMemory_ = false;
    count_ = 0;
    runsWritten_ = 0;
  }

  // Closes and deletes the work file.
  void Remove() {
    Restart();
    file_.Remove();
  }

  // Records added to the group, and the runs written for it before any merge in stages.
  int64_t count() const { return count_; }
  size_t runsWritten() const { return runsWritten_; }
  const std::string& path() const { return file_.path(); }

 private:
  struct Run {
    uint64_t offset;  // of its first record in the work file
    uint64_t bytes;
    int64_t count;
  };
  struct Pending {
    Key key;
    uint32_t offset;  // of the payload in the arena (runPayloadBytes is kept under 2^31)
    uint32_t length;
  };
  class RunReader;
  class Merger;

  static SortShape Checked(SortShape shape) {
    shape.runLength = std::max<size_t>(shape.runLength, 1);
    shape.fanIn = std::max<size_t>(shape.fanIn, 2);
    shape.runPayloadBytes = std::min<size_t>(shape.runPayloadBytes, size_t{1} << 31);
    shape.bufferBytes = std::max<size_t>(shape.bufferBytes, 64);
    return shape;
  }
  bool variable() const { return shape_.payloadBytes == kVariablePayload; }
  size_t HeadBytes() const { return Codec::kBytes + (variable() ? kSortLengthBytes : 0); }

  void SortBatch() {
    std::stable_sort(batch_.begin(), batch_.end(),
                     [](const Pending& a, const Pending& b) { return a.key < b.key; });
  }

  void AppendRecord(const Key& key, std::string_view payload) {
    char head[Codec::kBytes + kSortLengthBytes];
    Codec::Write(key, head);
    size_t used = Codec::kBytes;
    if (variable()) {
      uint32_t length = static_cast<uint32_t>(payload.size());
      for (size_t i = 0; i < kSortLengthBytes; ++i)
        head[used++] = static_cast<char>(length >> (8 * i));
    }
    out_.append(head, used);
    out_.append(payload);
  }

  // Writes out_ when it holds a block, or always when `all`; counts the bytes into `run`.
  void Drain(Run& run, bool all) {
    if (out_.empty() || (!all && out_.size() < shape_.bufferBytes)) return;
    run.bytes += out_.size();
    file_.Append(out_);
    out_.clear();
  }

  void WriteRun() {
    if (batch_.empty()) return;
    SortBatch();
    Run run{file_.size(), 0, static_cast<int64_t>(batch_.size())};
    out_.clear();
    // The payloads are gathered from all over the arena in key order: each is fetched into the
    // cache a few records ahead, so that the copies do not wait on memory one after another.
    constexpr size_t kAhead = 8;
    const char* arena = arena_.data();
    for (size_t i = 0; i < batch_.size(); ++i) {
      if (i + kAhead < batch_.size()) {
        const Pending& ahead = batch_[i + kAhead];
        for (uint32_t b = 0; b < ahead.length; b += 64)
          __builtin_prefetch(arena + ahead.offset + b);
      }
      const Pending& p = batch_[i];
      AppendRecord(p.key, std::string_view(arena + p.offset, p.length));
      Drain(run, false);
    }
    Drain(run, true);
    runs_.push_back(run);
    ++runsWritten_;
    batch_.clear();
    arena_.clear();
  }

  // Merges consecutive groups of fanIn runs into single runs appended to the file, until one
  // merge takes all runs. Groups keep the runs' order, so equal keys keep theirs.
  void ReduceRuns() {
    while (runs_.size() > shape_.fanIn) {
      std::vector<Run> next;
      for (size_t start = 0; start < runs_.size(); start += shape_.fanIn) {
        size_t end = std::min(runs_.size(), start + shape_.fanIn);
        if (end - start == 1) {
          next.push_back(runs_[start]);
          continue;
        }
        std::vector<Run> group(runs_.begin() + static_cast<long>(start),
                               runs_.begin() + static_cast<long>(end));
        Run merged{file_.size(), 0, 0};
        Merger merger(*this, group);
        Key key;
        std::string_view payload;
        out_.clear();
        while (merger.Next(key, payload)) {
          AppendRecord(key, payload);
          ++merged.count;
          Drain(merged, false);
        }
        Drain(merged, true);
        next.push_back(merged);
      }
      runs_ = std::move(next);
    }
  }

  SortWorkFile file_;
  SortShape shape_;
  std::vector<Pending> batch_;
  std::string arena_;
  std::string out_;
  std::vector<char> heads_;               // the heads of a run of variable payloads
  std::vector<std::string_view> pieces_;  // its heads and payloads in order
  std::vector<Run> runs_;
  std::unique_ptr<Merger> merger_;
  bool inMemory_ = false;
  size_t nextInMemory_ = 0;
  int64_t count_ = 0;
  size_t runsWritten_ = 0;
};

// One run being read: a window of the file holding at least the current record.
template <SortKeyCodec Codec>
class ExternalSort<Codec>::RunReader {
 public:
  RunReader(ExternalSort& sort, Run run) : sort_(sort), run_(run) {}

  bool done() const { return !current_; }
  const Key& key() const { return key_; }
  std::string_view payload() const { return payload_; }

  // Moves to the next record of the run (the first one on the first call).
  void Advance() {
    if (taken_ >= run_.count) {
      current_ = false;
      return;
    }
    size_t head = sort_.HeadBytes();
    size_t length = sort_.shape_.payloadBytes;
    if (sort_.variable()) {
      const char* p = Ensure(head) + Codec::kBytes;
      uint32_t stored = 0;
      for (size_t i = kSortLengthBytes; i-- > 0;) stored = stored << 8 | static_cast<uint8_t>(p[i]);
      length = stored;
    }
    if (head + length > run_.bytes - position_)
      throw corruptData(sort_.path(), "sort work record " + std::to_string(taken_ + 1) +
                                          " of a run: its length runs past the run");
    const char* record = Ensure(head + length);
    key_ = Codec::Read(record);
    payload_ = std::string_view(record + head, length);
    position_ += head + length;
    ++taken_;
    current_ = true;
  }

 private:
  // The next `n` bytes of the run from position_, reading a new window when needed.
  const char* Ensure(size_t n) {
    uint64_t at = run_.offset + position_;
    if (at < windowStart_ || at + n > windowStart_ + window_.size()) {
      uint64_t left = run_.bytes - position_;
      size_t size = static_cast<size_t>(
          std::min<uint64_t>(left, std::max<uint64_t>(sort_.shape_.bufferBytes, n)));
      window_.resize(size);
      sort_.file_.ReadAt(at, size, window_.data());
      windowStart_ = at;
    }
    return window_.data() + (at - windowStart_);
  }

  ExternalSort& sort_;
  Run run_;
  uint64_t position_ = 0;  // bytes of the run consumed
  int64_t taken_ = 0;
  bool current_ = false;
  std::vector<char> window_;
  uint64_t windowStart_ = 0;
  Key key_{};
  std::string_view payload_;
};

// A k-way merge of some runs: a binary heap of the runs' current keys, equal keys taken from the
// lowest-numbered run first. The record handed out stays valid until the next call, so its run
// moves on only then: the run just taken is replaced at the top and sifted down once.
template <SortKeyCodec Codec>
class ExternalSort<Codec>::Merger {
 public:
  Merger(ExternalSort& sort, const std::vector<Run>& runs) {
    readers_.reserve(runs.size());
    for (const Run& run : runs) readers_.emplace_back(sort, run);
    for (size_t i = 0; i < readers_.size(); ++i) {
      readers_[i].Advance();
      if (!readers_[i].done()) heap_.push_back({readers_[i].key(), i});
    }
    for (size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
  }

  bool Next(Key& key, std::string_view& payload) {
    if (handedOut_) {
      RunReader& reader = readers_[heap_.front().run];
      reader.Advance();
      if (!reader.done()) {
        heap_.front().key = reader.key();
      } else {
        heap_.front() = heap_.back();
        heap_.pop_back();
      }
      if (!heap_.empty()) SiftDown(0);
      handedOut_ = false;
    }
    if (heap_.empty()) return false;
    key = heap_.front().key;
    payload = readers_[heap_.front().run].payload();
    handedOut_ = true;
    return true;
  }

 private:
  struct Node {
    Key key;
    size_t run;
    bool operator<(const Node& other) const {
      if (key < other.key) return true;
      if (other.key < key) return false;
      return run < other.run;
    }
  };
  void SiftDown(size_t i) {
    size_t n = heap_.size();
    Node node = heap_[i];
    while (true) {
      size_t child = 2 * i + 1;
      if (child >= n) break;
      if (child + 1 < n && heap_[child + 1] < heap_[child]) ++child;
      if (!(heap_[child] < node)) break;
      heap_[i] = heap_[child];
      i = child;
    }
    heap_[i] = node;
  }

  std::vector<RunReader> readers_;
  std::vector<Node> heap_;
  bool handedOut_ = false;
};

}  // namespace mx
