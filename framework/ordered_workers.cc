/*
 * Runs jobs on worker threads while the caller gets the slots back in start order, whatever order
 * the jobs end in. One mutex guards the waiting queue, the done flags, the failures and the stop
 * flag. The list of started slots and the ring position are used without it, so Start and Take
 * belong to a single calling thread.
 */
#include "framework/ordered_workers.h"

#include <utility>

namespace mx {

OrderedWorkers::OrderedWorkers(int threads, size_t slots, std::function<void(size_t)> job)
    : slots_(slots), job_(std::move(job)), done_(slots, 0), failures_(slots) {
  // Threads start in the body because Work uses the mutex, condition and stop flag, which are
  // declared after threads_ and so constructed later.
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

OrderedWorkers::~OrderedWorkers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    waiting_.clear();
  }
  changed_.notify_all();
  // Joined with the mutex released, since a worker needs it to record its job and see stop_.
  for (std::thread& t : threads_) t.join();
}

void OrderedWorkers::Start() {
  // Read before the push, which changes the result: with 4 slots, first_ 3 and 2 started, the slot
  // is (3 + 2) % 4 = 1.
  size_t slot = next();
  started_.push_back(slot);
  {
    std::lock_guard lock(mutex_);
    done_[slot] = 0;
    failures_[slot] = nullptr;
    waiting_.push_back(slot);
  }
  changed_.notify_all();
}

size_t OrderedWorkers::Take() {
  size_t slot = started_.front();
  started_.pop_front();
  // The slot leaves the ring before the wait, so it is free again even when its job's exception is
  // rethrown below.
  first_ = (slot + 1) % slots_;
  std::exception_ptr failure;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_[slot] != 0; });
    failure = std::exchange(failures_[slot], nullptr);
  }
  if (failure) std::rethrow_exception(failure);
  return slot;
}

void OrderedWorkers::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
    if (stop_) return;
    size_t slot = waiting_.front();
    waiting_.pop_front();
    // Jobs run without the lock, so several can run at once and the caller can go on starting
    // others.
    lock.unlock();
    std::exception_ptr failure;
    try {
      job_(slot);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    failures_[slot] = failure;
    done_[slot] = 1;
    // Idle workers and Take wait on the same condition; waking just one thread could pick a worker
    // and leave Take asleep.
    changed_.notify_all();
  }
}

}  // namespace mx
