#include "translist/sort_work.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>

#include "datafiles/coding.h"
#include "framework/failure.h"

namespace mx::translist {

namespace {

// A double's bits made into an unsigned integer that orders as the doubles do (negative values
// reversed below the positive ones); -0 is taken as 0, which it equals and is written as.
uint64_t orderedBits(double value) {
  if (value == 0) value = 0;
  uint64_t bits = std::bit_cast<uint64_t>(value);
  return bits >> 63 ? ~bits : bits | uint64_t{1} << 63;
}

double fromOrderedBits(uint64_t bits) {
  return std::bit_cast<double>(bits >> 63 ? bits & ~(uint64_t{1} << 63) : ~bits);
}

}  // namespace

// One run being read: a window of the file holding at least the current record.
class SortWorkFile::RunReader {
 public:
  RunReader(SortWorkFile& file, Run run) : file_(file), run_(run) {}

  bool done() const { return !current_; }
  const SortEntry& key() const { return key_; }
  std::string_view payload() const { return payload_; }

  // Moves to the next record of the run (the first one on the first call).
  void Advance() {
    if (taken_ >= run_.count) {
      current_ = false;
      return;
    }
    const char* header = Ensure(kSortHeaderBytes);
    key_.key1 = data::decodeMbfDouble(reinterpret_cast<const uint8_t*>(header));
    key_.key2 = data::decodeMbfDouble(reinterpret_cast<const uint8_t*>(header + 8));
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<uint8_t>(header[16 + i]);
    if (kSortHeaderBytes + length > run_.bytes - position_)
      throw Failure(kBadRecordNumber, file_.path_, "damaged data: sort work record length");
    const char* record = Ensure(kSortHeaderBytes + length);
    payload_ = std::string_view(record + kSortHeaderBytes, length);
    position_ += kSortHeaderBytes + length;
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
          std::min<uint64_t>(left, std::max<uint64_t>(file_.tuning_.bufferBytes, n)));
      window_.resize(size);
      file_.ReadAt(at, size, window_.data());
      windowStart_ = at;
    }
    return window_.data() + (at - windowStart_);
  }

  SortWorkFile& file_;
  Run run_;
  uint64_t position_ = 0;  // bytes of the run consumed
  int64_t taken_ = 0;
  bool current_ = false;
  std::vector<char> window_;
  uint64_t windowStart_ = 0;
  SortEntry key_;
  std::string_view payload_;
};

// A k-way merge of some runs, smallest key first (keys are unique: key 2 holds the file and the
// record number). The entry handed out stays valid until the next call, so its run moves on only
// then. A binary heap of the runs' current keys: the run just taken is replaced at the top and
// sifted down once, instead of a pop and a push.
class SortWorkFile::Merger {
 public:
  Merger(SortWorkFile& file, const std::vector<Run>& runs) {
    readers_.reserve(runs.size());
    for (const Run& run : runs) readers_.emplace_back(file, run);
    for (size_t i = 0; i < readers_.size(); ++i) {
      readers_[i].Advance();
      if (!readers_[i].done()) heap_.push_back({readers_[i].key(), i});
    }
    for (size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
  }
  bool Next(SortEntry& key, std::string_view& payload) {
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
    SortEntry key;
    size_t run;
  };
  void SiftDown(size_t i) {
    size_t n = heap_.size();
    Node node = heap_[i];
    while (true) {
      size_t child = 2 * i + 1;
      if (child >= n) break;
      if (child + 1 < n && heap_[child + 1].key < heap_[child].key) ++child;
      if (!(heap_[child].key < node.key)) break;
      heap_[i] = heap_[child];
      i = child;
    }
    heap_[i] = node;
  }
  std::vector<RunReader> readers_;
  std::vector<Node> heap_;
  bool handedOut_ = false;
};

SortWorkFile::SortWorkFile(std::string path, ErrorTrap& trap, Location writeStep, Location readStep,
                           SortTuning tuning)
    : path_(std::move(path)),
      trap_(trap),
      writeStep_(writeStep),
      readStep_(readStep),
      tuning_(tuning) {
  tuning_.batchEntries = std::max<size_t>(tuning_.batchEntries, 1);
  tuning_.fanIn = std::max<size_t>(tuning_.fanIn, 2);
  tuning_.bufferBytes = std::max<size_t>(tuning_.bufferBytes, kSortHeaderBytes);
  tuning_.batchBytes = std::min<size_t>(tuning_.batchBytes, size_t{1} << 31);
}

SortWorkFile::~SortWorkFile() {
  merger_.reset();
  if (fd_ >= 0) ::close(fd_);
}

void SortWorkFile::Open() {
  trap_.run(writeStep_, [&] {
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw failureFromErrno(errno, path_);
    fd_ = fd;
  });
  registration_ = OpenFileRegistration(trap_, [this] {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  });
}

void SortWorkFile::AppendRecord(std::string& out, const SortEntry& key, std::string_view payload) {
  uint8_t header[kSortHeaderBytes];
  data::encodeMbfDouble(key.key1, header);
  data::encodeMbfDouble(key.key2, header + 8);
  uint32_t length = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) header[16 + i] = static_cast<uint8_t>(length >> (8 * i));
  out.append(reinterpret_cast<const char*>(header), kSortHeaderBytes);
  out.append(payload);
}

void SortWorkFile::Add(const SortEntry& key, std::string_view payload) {
  batch_.push_back({orderedBits(key.key1), orderedBits(key.key2),
                    static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(payload.size())});
  arena_.append(payload);
  ++total_;
  if (batch_.size() >= tuning_.batchEntries || arena_.size() >= tuning_.batchBytes) WriteBatch();
}

void SortWorkFile::WriteBatch() {
  if (batch_.empty()) return;
  std::sort(batch_.begin(), batch_.end(), [](const Pending& a, const Pending& b) {
    return a.key1 < b.key1 || (a.key1 == b.key1 && a.key2 < b.key2);
  });
  Run run{fileBytes_, 0, static_cast<int64_t>(batch_.size())};
  out_.clear();
  // The payloads are gathered from all over the arena in key order: each is fetched into the
  // cache a few records ahead, so that the copies do not wait on memory one after another.
  constexpr size_t kAhead = 8;
  const char* arena = arena_.data();
  for (size_t i = 0; i < batch_.size(); ++i) {
    if (i + kAhead < batch_.size()) {
      const Pending& ahead = batch_[i + kAhead];
      for (uint32_t b = 0; b < ahead.length; b += 64) __builtin_prefetch(arena + ahead.offset + b);
    }
    const Pending& p = batch_[i];
    AppendRecord(out_, SortEntry{fromOrderedBits(p.key1), fromOrderedBits(p.key2)},
                 std::string_view(arena + p.offset, p.length));
    if (out_.size() >= tuning_.bufferBytes) {
      run.bytes += out_.size();
      Append(out_);
      out_.clear();
    }
  }
  run.bytes += out_.size();
  Append(out_);
  out_.clear();
  runs_.push_back(run);
  ++runsWritten_;
  batch_.clear();
  arena_.clear();
}

void SortWorkFile::Append(const std::string& bytes) {
  if (bytes.empty()) return;
  if (fd_ < 0) Open();
  trap_.run(writeStep_, [&] {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                           static_cast<off_t>(fileBytes_ + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw failureFromErrno(n < 0 ? errno : ENOSPC, path_);
      done += static_cast<size_t>(n);
    }
  });
  fileBytes_ += bytes.size();
}

void SortWorkFile::ReadAt(uint64_t offset, size_t count, char* out) {
  trap_.run(readStep_, [&] {
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw failureFromErrno(errno, path_);
      if (n == 0) throw Failure(kInputPastEnd, path_, "sort work file cut short");
      done += static_cast<size_t>(n);
    }
  });
}

void SortWorkFile::ReduceRuns() {
  // Merges consecutive groups of fanIn runs into single runs appended to the file, until one
  // merge can take all runs.
  while (runs_.size() > tuning_.fanIn) {
    std::vector<Run> next;
    for (size_t start = 0; start < runs_.size(); start += tuning_.fanIn) {
      size_t end = std::min(runs_.size(), start + tuning_.fanIn);
      if (end - start == 1) {
        next.push_back(runs_[start]);
        continue;
      }
      std::vector<Run> group(runs_.begin() + static_cast<long>(start),
                             runs_.begin() + static_cast<long>(end));
      Run merged{fileBytes_, 0, 0};
      Merger merger(*this, group);
      SortEntry key;
      std::string_view payload;
      out_.clear();
      while (merger.Next(key, payload)) {
        AppendRecord(out_, key, payload);
        ++merged.count;
        if (out_.size() >= tuning_.bufferBytes) {
          merged.bytes += out_.size();
          Append(out_);
          out_.clear();
        }
      }
      merged.bytes += out_.size();
      Append(out_);
      out_.clear();
      next.push_back(merged);
    }
    runs_ = std::move(next);
  }
}

void SortWorkFile::FinishRuns() {
  WriteBatch();
  std::vector<Pending>().swap(batch_);
  std::string().swap(arena_);
  ReduceRuns();
  std::string().swap(out_);
  merger_ = std::make_unique<Merger>(*this, runs_);
}

bool SortWorkFile::Next(SortEntry& key, std::string_view& payload) {
  return merger_ && merger_->Next(key, payload);
}

void SortWorkFile::Remove() {
  merger_.reset();
  bool existed = fd_ >= 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  registration_.reset();
  if (existed) {
    trap_.run(framework_location::kDeleteWorkFile, [&] {
      if (::unlink(path_.c_str()) != 0 && errno != ENOENT) throw failureFromErrno(errno, path_);
    });
  }
}

}  // namespace mx::translist
