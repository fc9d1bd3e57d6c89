#include "datafiles/writeoff_lock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "framework/virtual_terminal.h"
#include "tests/updates/sample_firm.h"

namespace mx::testing {
namespace {

using data::lockBlockName;
using data::lockFileName;
using data::lockMode;
using data::WriteOffLock;

TEST(WriteOffLockTest, SelectorsNameTheFiveLockFilesAndTheModeIsTheRoundedSetting) {
  const std::pair<int, const char*> names[] = {
      {1, "MXLOCK  DTA"}, {2, "QALOCK  DTA"}, {3, "QBLOCK  DTA"}, {4, "QCLOCK  DTA"},
      {5, "QDLOCK  DTA"}, {0, "MXLOCK  DTA"}, {6, "MXLOCK  DTA"}, {-2, "MXLOCK  DTA"}};
  for (auto [selector, block] : names) EXPECT_EQ(lockBlockName(selector), block) << selector;
  EXPECT_EQ(lockFileName(1), "MXLOCK.DTA");
  EXPECT_EQ(lockFileName(3), "QBLOCK.DTA");

  const std::pair<const char*, int> modes[] = {{"0", 0},   {"1", 1},   {"2", 2},  {"1.4", 1},
                                               {"1.5", 2}, {"2.6", 3}, {"-1", -1}};
  for (auto [text, mode] : modes) {
    Settings settings;
    settings.networkSetting = text;
    EXPECT_EQ(lockMode(settings), mode) << text;
  }
}

// The lock file is created when missing in the data directory, which every user of the firm can
// write: never through a link to a missing file (which would create a file elsewhere); a link to
// a file that exists is followed as before.
TEST(WriteOffLockTest, TheLockFileIsNeverCreatedThroughALink) {
  FirmDir firm;
  FirmDir elsewhere;
  const std::string lockFile = firm.file(kProductLockFileName);
  std::filesystem::create_symlink(elsewhere.file("created.txt"), lockFile);
  ExclusiveFileLock lock;
  EXPECT_EQ(data::testing::failureOf([&] { lock.acquire(lockFile, false); }), kFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(elsewhere.file("created.txt")));

  data::testing::writeBytes(elsewhere.file("created.txt"), {});
  EXPECT_TRUE(lock.acquire(lockFile, false));
  lock.release();
  std::filesystem::remove(lockFile);
  EXPECT_TRUE(lock.acquire(lockFile, false));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(lockFile)));
}

// A child process running `body`; its end is awaited by wait().
class Child {
 public:
  explicit Child(const std::function<void(int out)>& body) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      body(fds[1]);
      ::_exit(0);
    }
    ::close(fds[1]);
    in_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    ::close(in_);
  }
  // The next byte the child sends within `ms` milliseconds, 0 when none comes.
  char next(int ms) {
    struct pollfd p {
      in_, POLLIN, 0
    };
    if (::poll(&p, 1, ms) != 1) return 0;
    char c = 0;
    return ::read(in_, &c, 1) == 1 ? c : 0;
  }
  void kill() { ::kill(pid_, SIGKILL); }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
};

void send(int out, char c) { EXPECT_EQ(::write(out, &c, 1), 1); }

TEST(WriteOffLockTest, ASecondProcessWaitsInLockFilesUntilTheFirstReleasesTheLock) {
  FirmDir firm;
  for (int mode : {1, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    WriteOffLock first(firm.dir());
    int selector = 1;
    first.LockFiles(mode, selector);
    EXPECT_EQ(selector, 0);
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(firm.has("MXLOCK.DTA"));

    Child second([&](int out) {
      WriteOffLock lock(firm.dir());
      int s = 1;
      send(out, 'w');
      lock.LockFiles(mode, s);
      send(out, s == 0 ? 'g' : 'x');
      ::pause();
    });
    EXPECT_EQ(second.next(5000), 'w');
    EXPECT_EQ(second.next(300), 0);  // still waiting
    selector = 1;
    first.UnlockFiles(mode, selector);
    EXPECT_EQ(selector, 0);
    EXPECT_FALSE(first.held());
    EXPECT_EQ(second.next(5000), 'g');
  }
}

TEST(WriteOffLockTest, OtherModesTakeNoLockAndUnlockGivesTheLowByteOfTheMode) {
  FirmDir firm;
  Child holder([&](int out) {
    WriteOffLock lock(firm.dir());
    int s = 1;
    lock.LockFiles(1, s);
    send(out, 'g');
    ::pause();
  });
  ASSERT_EQ(holder.next(5000), 'g');
  for (int mode : {0, 3, 259}) {
    WriteOffLock lock(firm.dir());
    int selector = 1;
    lock.LockFiles(mode, selector);  // returns at once although another process holds the lock
    EXPECT_EQ(selector, 0);
    EXPECT_FALSE(lock.held());
    selector = 1;
    lock.UnlockFiles(mode, selector);
    EXPECT_EQ(selector, mode & 0xff);
  }
  ExclusiveFileLock probe;
  EXPECT_FALSE(probe.acquire(firm.file("MXLOCK.DTA"), false));
}

// Stops the process (waiting to be killed) at the k-th write of its commit, telling the parent.
class StoppingIo : public UnitIo {
 public:
  StoppingIo(int at, int out) : at_(at), out_(out) {}
  ssize_t PWrite(int fd, const uint8_t* data, size_t size, off_t offset) override {
    if (++writes_ == at_) {
      send(out_, 's');
      for (;;) ::pause();
    }
    return UnitIo::PWrite(fd, data, size, offset);
  }

 private:
  int at_;
  int out_;
  int writes_ = 0;
};

TEST(WriteOffLockTest, AProcessKilledInsideItsUpdateReleasesTheLockAndTheNextRollsItBack) {
  FirmDir firm;
  firm.write(sampleFirmFiles());
  auto before = firm.read();
  Child writer([&](int out) {
    WriteOffLock lock(firm.dir());
    int s = 1;
    lock.LockFiles(1, s);
    UpdateUnit unit(firm.journal(), nullptr, std::make_shared<StoppingIo>(5, out));
    sampleUnitLogic(firm.dir());
    unit.Commit();
  });
  ASSERT_EQ(writer.next(5000), 's');
  // Its journal is live, not hot, while it runs; the data is half written.
  EXPECT_TRUE(firm.has("qvjrnl07.dta"));
  EXPECT_FALSE(isHotJournal(firm.journal()));
  EXPECT_TRUE(RollBackHotJournals(firm.dir()).empty());
  EXPECT_NE(firm.read(), before);
  ExclusiveFileLock probe;
  EXPECT_FALSE(probe.acquire(firm.file("MXLOCK.DTA"), false));

  writer.kill();
  writer.wait();
  EXPECT_TRUE(isHotJournal(firm.journal()));
  MxcheckResult check = runMxcheck(firm.dir());  // the checker sees the same hot journal
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.output.find("qvjrnl07.dta"), std::string::npos) << check.output;
  VirtualTerminal terminal;
  Settings settings;
  Screen screen(terminal, settings);
  WriteOffLock next(firm.dir(), &screen);
  int selector = 1;
  next.LockFiles(1, selector);
  EXPECT_TRUE(next.held());
  EXPECT_EQ(firm.read(), before);
  EXPECT_FALSE(firm.has("qvjrnl07.dta"));
  EXPECT_EQ(terminal.rowText(23).substr(0, 50),
            "...UNFINISHED UPDATE OF TERMINAL 07 ROLLED BACK...");
}

}  // namespace
}  // namespace mx::testing
