// A few worker threads and a ring of slots: the caller fills the next slot's input, starts its
// job, and takes the slots back in the order it started them, each once its job has run. The
// slots' data belong to the job from Start to Take, so buffers in them are reused from job to
// job. An exception of a job is thrown by the Take of its slot.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mx {

class OrderedWorkers {
 public:
  // `job(slot)` runs on a worker thread for every slot started.
  OrderedWorkers(int threads, size_t slots, std::function<void(size_t)> job);
  // Jobs not yet begun are dropped; those running are waited for.
  ~OrderedWorkers();
  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  // Every slot started and not yet taken: Take before the next Start.
  bool full() const { return started_.size() == slots_; }
  bool empty() const { return started_.empty(); }
  // The slot that Start starts.
  size_t next() const { return (first_ + started_.size()) % slots_; }
  void Start();
  // Waits for the job of the oldest slot started and returns that slot.
  size_t Take();

 private:
  void Work();

  size_t slots_;
  std::function<void(size_t)> job_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<size_t> waiting_;  // started, not yet begun by a worker
  std::vector<char> done_;
  std::vector<std::exception_ptr> failures_;
  bool stop_ = false;
  // The caller's side: slots started and not yet taken, oldest first.
  std::deque<size_t> started_;
  size_t first_ = 0;
};

}  // namespace mx
