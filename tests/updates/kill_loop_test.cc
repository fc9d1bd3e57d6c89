// Real processes killed (SIGKILL) at random points of a loop of commits under the write-off lock:
// after the next program rolls back what the dead one left, the files are byte for byte the state
// after some whole number of units.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "datafiles/writeoff_lock.h"
#include "tests/updates/sample_firm.h"

namespace mx::testing {
namespace {

constexpr int kUnits = 12;

void runUnit(const FirmDir& firm) {
  data::WriteOffLock lock(firm.dir());
  int selector = 1;
  lock.LockFiles(1, selector);
  UpdateUnit unit(firm.journal());
  sampleUnitLogic(firm.dir());
  unit.Commit();
  selector = 1;
  lock.UnlockFiles(1, selector);
}

// Runs the loop in a process of its own; returns its pid.
pid_t startLoop(const FirmDir& firm) {
  pid_t child = ::fork();
  if (child == 0) {
    for (int i = 0; i < kUnits; ++i) runUnit(firm);
    ::_exit(0);
  }
  return child;
}

TEST(KillLoopTest, AProcessKilledAnywhereInALoopOfCommitsLeavesAWholeNumberOfUnits) {
  // The states after 0, 1, ... kUnits units.
  FirmDir firm;
  firm.write(sampleFirmFiles());
  std::vector<std::map<std::string, Bytes>> states{firm.read()};
  for (int i = 0; i < kUnits; ++i) {
    runUnit(firm);
    states.push_back(firm.read());
  }
  // How long the loop takes in a forked process, as the killed ones run it: a process of its
  // own, under sanitizers or on a loaded machine, may run it much faster or slower than this one
  // ran it first.
  firm.write(states[0]);
  auto start = std::chrono::steady_clock::now();
  pid_t timed = startLoop(firm);
  int status = 0;
  ASSERT_EQ(::waitpid(timed, &status, 0), timed);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto loop = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
  ASSERT_EQ(firm.read(), states.back());

  // The kills fall at random points; rounds go on until they fell at different points, some of
  // them inside a commit (a journal left hot), however the timing of this machine spreads them.
  std::mt19937 random(12);
  int rolledBack = 0;
  std::set<size_t> reached;
  int round = 0;
  for (; round < 16 || ((reached.size() <= 3 || rolledBack == 0) && round < 400); ++round) {
    firm.write(states[0]);
    pid_t child = startLoop(firm);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (loop + 1)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    rolledBack += isHotJournal(firm.journal());
    data::WriteOffLock next(firm.dir());
    int selector = 1;
    next.LockFiles(1, selector);
    auto now = firm.read();
    auto match = std::find(states.begin(), states.end(), now);
    ASSERT_NE(match, states.end()) << "round " << round << ": a unit was left half done";
    size_t units = size_t(match - states.begin());
    // Every state after a unit is consistent (the first has the stale fee record the first unit
    // overwrites).
    if (units > 0 && reached.insert(units).second) {
      MxcheckResult check = runMxcheck(firm.dir());
      EXPECT_EQ(check.exitCode, 0) << check.output;
    }
    reached.insert(units);
    EXPECT_FALSE(firm.has("qvjrnl07.dta"));
    next.UnlockFiles(1, selector);
  }
  EXPECT_GT(reached.size(), 3u) << round << " rounds";
  EXPECT_GT(rolledBack, 0) << round << " rounds";
}

}  // namespace
}  // namespace mx::testing
