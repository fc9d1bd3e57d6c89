// The worker threads of the pages formatted ahead: slots come back in the order they were
// started, whatever order their jobs end in, and a job's failure comes back with its slot.
#include "framework/ordered_workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace mx {
namespace {

TEST(OrderedWorkers, SlotsComeBackInTheOrderStartedWithTheirJobsFailures) {
  struct Slot {
    int input = 0;
    int output = 0;
  };
  std::vector<Slot> slots(4);
  OrderedWorkers workers(3, slots.size(), [&](size_t i) {
    // Earlier jobs take longer, so that later ones end first.
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (3 - slots[i].input % 4)));
    if (slots[i].input == 13) throw std::runtime_error("job 13 failed");
    slots[i].output = slots[i].input * 10;
  });
  std::vector<int> taken;
  auto take = [&] {
    try {
      taken.push_back(slots[workers.Take()].output);
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "job 13 failed");
      taken.push_back(-1);
    }
  };
  for (int job = 0; job < 20; ++job) {
    if (workers.full()) take();
    slots[workers.next()].input = job;
    workers.Start();
  }
  while (!workers.empty()) take();
  std::vector<int> expected;
  for (int job = 0; job < 20; ++job) expected.push_back(job == 13 ? -1 : job * 10);
  EXPECT_EQ(taken, expected);
}

}  // namespace
}  // namespace mx
