// The system calls of update units with a failure or a crash injected at a chosen write, for the
// tests of every program that commits update units.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "framework/failure.h"
#include "framework/update_unit.h"

namespace mx::testing {

// Thrown by FaultyIo once it has "crashed": the process is taken to be dead from then on.
struct SimulatedCrash {};

// Real system calls that fail or crash at the k-th changing call (write, sync, truncate, rename,
// delete; counting from 1). A crash leaves what was written and refuses every later call but
// close; a torn crash writes half of the bytes of its write first; a power cut also loses, at
// random, writes, truncations, renames and deletions that no sync made durable yet.
class FaultyIo : public UnitIo {
 public:
  // kDeadDisk: every changing call from the k-th on fails (EIO).
  enum class Fault {
    kNone,
    kCrash,
    kTornCrash,
    kPowerCut,
    kFailure,
    kMediaError,
    kDiskFull,
    kDeadDisk
  };
  FaultyIo(Fault fault = Fault::kNone, int at = 0) : fault_(fault), at_(at), random_(at) {}
  ~FaultyIo() override {
    for (const Unsynced& u : unsynced_) ::close(u.fd);
    for (const Renamed& r : renamed_) {
      if (!r.backup.empty()) ::unlink(r.backup.c_str());
    }
  }

  int changes() const { return changes_; }

  int Open(const std::string& path, int flags, int mode) override {
    alive();
    return UnitIo::Open(path, flags, mode);
  }
  ssize_t PRead(int fd, uint8_t* data, size_t size, off_t offset) override {
    alive();
    return UnitIo::PRead(fd, data, size, offset);
  }
  ssize_t PWrite(int fd, const uint8_t* data, size_t size, off_t offset) override {
    bool now = change();
    if (now && fault_ == Fault::kTornCrash && size > 1) UnitIo::PWrite(fd, data, size / 2, offset);
    if (faultNow()) return -1;
    remember(fd, offset, size);
    return UnitIo::PWrite(fd, data, size, offset);
  }
  int FSync(int fd) override {
    change();
    if (faultNow()) return -1;
    synced(fd);
    return UnitIo::FSync(fd);
  }
  int FTruncate(int fd, off_t length) override {
    change();
    if (faultNow()) return -1;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > length) {
      remember(fd, length, size_t(st.st_size - length));
    }
    return UnitIo::FTruncate(fd, length);
  }
  int Rename(const std::string& from, const std::string& to) override {
    change();
    if (faultNow()) return -1;
    renamed_.push_back({from, to, keep(to)});
    return UnitIo::Rename(from, to);
  }
  int Unlink(const std::string& path) override {
    change();
    if (faultNow()) return -1;
    renamed_.push_back({path, "", keep(path)});
    return UnitIo::Unlink(path);
  }
  int Close(int fd) override { return UnitIo::Close(fd); }  // a dead process's files close too

 private:
  struct Unsynced {  // bytes [offset, offset + old.size()) of a file before a write
    int fd;          // a descriptor of its own
    uint64_t inode;
    off_t offset;
    std::vector<uint8_t> old;
    off_t oldSize;
  };
  struct Renamed {  // a rename (or, with `to` empty, a deletion) not yet made durable
    std::string from, to, backup;
  };

  void alive() const {
    if (crashed_) throw SimulatedCrash{};
  }
  // Counts a changing call; true when it is the one to fault.
  bool change() {
    alive();
    return ++changes_ == at_;
  }
  // Raises the fault of this call, or returns true for an errno failure.
  bool faultNow() {
    if (fault_ == Fault::kDeadDisk && changes_ >= at_) {
      errno = EIO;
      return true;
    }
    if (changes_ != at_ || faulted_) return false;
    faulted_ = true;
    switch (fault_) {
      case Fault::kNone:
        return false;
      case Fault::kPowerCut:
        loseUnsynced();
        [[fallthrough]];
      case Fault::kCrash:
      case Fault::kTornCrash:
        crashed_ = true;
        throw SimulatedCrash{};
      case Fault::kFailure:
        throw Failure(kOutOfPaper, "injected", "out of paper");
      case Fault::kMediaError:
        errno = EIO;
        return true;
      case Fault::kDiskFull:
      case Fault::kDeadDisk:
        errno = ENOSPC;
        return true;
    }
    return false;
  }

  void remember(int fd, off_t offset, size_t size) {
    if (fault_ != Fault::kPowerCut) return;
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    Unsynced u{::dup(fd), uint64_t(st.st_ino), offset, {}, st.st_size};
    if (offset < st.st_size) {
      u.old.resize(std::min<size_t>(size, size_t(st.st_size - offset)));
      EXPECT_EQ(::pread(fd, u.old.data(), u.old.size(), offset), ssize_t(u.old.size()));
    }
    unsynced_.push_back(std::move(u));
  }
  void synced(int fd) {
    struct stat st;
    if (fault_ != Fault::kPowerCut || ::fstat(fd, &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      for (const Renamed& r : renamed_) {
        if (!r.backup.empty()) ::unlink(r.backup.c_str());
      }
      renamed_.clear();
      return;
    }
    std::erase_if(unsynced_, [&](const Unsynced& u) {
      if (u.inode != uint64_t(st.st_ino)) return false;
      ::close(u.fd);
      return true;
    });
  }
  // A hard link that keeps the file a rename replaces or a deletion removes.
  std::string keep(const std::string& path) {
    if (fault_ != Fault::kPowerCut) return "";
    std::string backup = path + ".kept" + std::to_string(renamed_.size());
    return ::link(path.c_str(), backup.c_str()) == 0 ? backup : "";
  }
  void loseUnsynced() {
    for (auto r = renamed_.rbegin(); r != renamed_.rend(); ++r) {
      if (random_() % 2) continue;
      if (!r->to.empty()) ::rename(r->to.c_str(), r->from.c_str());
      if (!r->backup.empty()) ::link(r->backup.c_str(), (r->to.empty() ? r->from : r->to).c_str());
    }
    for (auto u = unsynced_.rbegin(); u != unsynced_.rend(); ++u) {
      if (random_() % 2) continue;
      if (!u->old.empty()) {
        EXPECT_EQ(::pwrite(u->fd, u->old.data(), u->old.size(), u->offset), ssize_t(u->old.size()));
      }
      struct stat st;
      if (::fstat(u->fd, &st) == 0 && st.st_size > u->oldSize) {
        EXPECT_EQ(::ftruncate(u->fd, u->oldSize), 0);
      }
    }
  }

  Fault fault_;
  int at_;
  int changes_ = 0;
  bool faulted_ = false;
  bool crashed_ = false;
  std::mt19937 random_;
  std::vector<Unsynced> unsynced_;
  std::vector<Renamed> renamed_;
};

}  // namespace mx::testing
