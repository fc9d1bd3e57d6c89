#include "translist/sort_work.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <queue>

#include "datafiles/coding.h"
#include "framework/failure.h"

namespace mx::translist {

// One run being read: a window of decoded entries refilled from the file.
class SortWorkFile::RunReader {
 public:
  RunReader(SortWorkFile& file, Run run) : file_(file), run_(run) {}
  // The current entry; valid while !done().
  const SortEntry& head() const { return buffer_[position_]; }
  bool done() const { return taken_ >= run_.count; }
  void Start() { Fill(); }
  void Advance() {
    ++taken_;
    ++position_;
    if (!done() && position_ >= buffer_.size()) Fill();
  }

 private:
  void Fill() {
    int64_t left = run_.count - taken_;
    size_t n = static_cast<size_t>(std::min<int64_t>(left, file_.tuning_.bufferEntries));
    file_.ReadAt(run_.first + taken_, n, buffer_);
    position_ = 0;
  }
  SortWorkFile& file_;
  Run run_;
  int64_t taken_ = 0;
  std::vector<SortEntry> buffer_;
  size_t position_ = 0;
};

// A k-way merge of some runs: the smallest head first (keys are unique, since key 2 holds the
// file and record number).
class SortWorkFile::Merger {
 public:
  Merger(SortWorkFile& file, const std::vector<Run>& runs) {
    readers_.reserve(runs.size());
    for (const Run& run : runs) readers_.emplace_back(file, run);
    for (size_t i = 0; i < readers_.size(); ++i) {
      if (readers_[i].done()) continue;
      readers_[i].Start();
      heap_.push(i);
    }
  }
  bool Next(SortEntry& out) {
    if (heap_.empty()) return false;
    size_t i = heap_.top();
    heap_.pop();
    out = readers_[i].head();
    readers_[i].Advance();
    if (!readers_[i].done()) heap_.push(i);
    return true;
  }

 private:
  struct Greater {
    const std::vector<RunReader>* readers;
    bool operator()(size_t a, size_t b) const {
      return (*readers)[b].head() < (*readers)[a].head();
    }
  };
  std::vector<RunReader> readers_;
  std::priority_queue<size_t, std::vector<size_t>, Greater> heap_{Greater{&readers_}};
};

SortWorkFile::SortWorkFile(std::string path, ErrorTrap& trap, Location writeStep,
                           Location readStep, SortTuning tuning)
    : path_(std::move(path)),
      trap_(trap),
      writeStep_(writeStep),
      readStep_(readStep),
      tuning_(tuning) {
  tuning_.batchEntries = std::max<size_t>(tuning_.batchEntries, 1);
  tuning_.fanIn = std::max<size_t>(tuning_.fanIn, 2);
  tuning_.bufferEntries = std::max<size_t>(tuning_.bufferEntries, 1);
  batch_.reserve(std::min<size_t>(tuning_.batchEntries, 1 << 16));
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

void SortWorkFile::Add(const SortEntry& entry) {
  batch_.push_back(entry);
  ++total_;
  if (batch_.size() >= tuning_.batchEntries) WriteBatch();
}

void SortWorkFile::WriteBatch() {
  if (batch_.empty()) return;
  std::sort(batch_.begin(), batch_.end());
  runs_.push_back({records_, static_cast<int64_t>(batch_.size())});
  Append(batch_, batch_.size());
  ++runsWritten_;
  batch_.clear();
}

void SortWorkFile::Append(const std::vector<SortEntry>& entries, size_t count) {
  if (fd_ < 0) Open();
  WriteAt(records_, entries, count);
  records_ += static_cast<int64_t>(count);
}

void SortWorkFile::WriteAt(int64_t firstRecord, const std::vector<SortEntry>& entries,
                           size_t count) {
  io_.resize(count * kSortRecordSize);
  for (size_t i = 0; i < count; ++i) {
    data::encodeMbfDouble(entries[i].key1, &io_[i * kSortRecordSize]);
    data::encodeMbfDouble(entries[i].key2, &io_[i * kSortRecordSize + 8]);
  }
  trap_.run(writeStep_, [&] {
    size_t done = 0;
    off_t offset = static_cast<off_t>(firstRecord) * static_cast<off_t>(kSortRecordSize);
    while (done < io_.size()) {
      ssize_t n = ::pwrite(fd_, io_.data() + done, io_.size() - done,
                           offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw failureFromErrno(n < 0 ? errno : ENOSPC, path_);
      done += static_cast<size_t>(n);
    }
  });
}

void SortWorkFile::ReadAt(int64_t firstRecord, size_t count, std::vector<SortEntry>& out) {
  std::vector<uint8_t> raw(count * kSortRecordSize);
  trap_.run(readStep_, [&] {
    size_t done = 0;
    off_t offset = static_cast<off_t>(firstRecord) * static_cast<off_t>(kSortRecordSize);
    while (done < raw.size()) {
      ssize_t n = ::pread(fd_, raw.data() + done, raw.size() - done,
                          offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw failureFromErrno(errno, path_);
      if (n == 0) throw Failure(kInputPastEnd, path_, "sort work file cut short");
      done += static_cast<size_t>(n);
    }
  });
  out.resize(count);
  for (size_t i = 0; i < count; ++i) {
    out[i].key1 = data::decodeMbfDouble(&raw[i * kSortRecordSize]);
    out[i].key2 = data::decodeMbfDouble(&raw[i * kSortRecordSize + 8]);
  }
}

void SortWorkFile::ReduceRuns() {
  // Merges consecutive groups of fanIn runs into single runs appended to the file, until one
  // merge can take all runs.
  std::vector<SortEntry> out;
  out.reserve(tuning_.bufferEntries);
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
      Run merged{records_, 0};
      Merger merger(*this, group);
      SortEntry e;
      while (merger.Next(e)) {
        out.push_back(e);
        if (out.size() == tuning_.bufferEntries) {
          Append(out, out.size());
          merged.count += static_cast<int64_t>(out.size());
          out.clear();
        }
      }
      if (!out.empty()) {
        Append(out, out.size());
        merged.count += static_cast<int64_t>(out.size());
        out.clear();
      }
      next.push_back(merged);
    }
    runs_ = std::move(next);
  }
}

void SortWorkFile::FinishRuns() {
  WriteBatch();
  std::vector<SortEntry>().swap(batch_);
  ReduceRuns();
  merger_ = std::make_unique<Merger>(*this, runs_);
}

bool SortWorkFile::Next(SortEntry& entry) { return merger_ && merger_->Next(entry); }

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
