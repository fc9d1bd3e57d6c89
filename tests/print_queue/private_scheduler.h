// A print scheduler of the test's own: cupsd with its own configuration, spool and a socket in a
// private directory, queues that write their jobs to files there. Needs cupsd (cups-daemon) and
// root; start() says why when it cannot run, so that the test is skipped with that message.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mx::testing {

struct SchedulerJob {
  int id = 0;
  std::string queue;
  std::string title;
  std::string format;
  int state = 0;  // ipp_jstate_t: 3 pending ... 7 canceled, 8 aborted, 9 completed
};

class PrivateScheduler {
 public:
  PrivateScheduler();
  ~PrivateScheduler();
  PrivateScheduler(const PrivateScheduler&) = delete;
  PrivateScheduler& operator=(const PrivateScheduler&) = delete;

  // Why the scheduler cannot run on this machine, or "" when it can.
  static std::string unavailableReason();

  // A queue written into the configuration before the start, printing to queueOutput(name);
  // `stopped`: the queue is stopped; `isDefault`: the scheduler's default queue.
  void configureQueue(const std::string& name, bool stopped = false, bool isDefault = false);
  // Starts cupsd and points the client library of this process at it. Returns "" or why not.
  std::string start();
  // Graceful: as the system stops it (saving its state); else killed.
  void stop(bool graceful = false);

  // Requests to the running scheduler.
  void addQueue(const std::string& name);
  void resumeQueue(const std::string& name);
  std::vector<SchedulerJob> jobs();
  // Waits until no job is pending or printing; false after `seconds`.
  bool waitUntilIdle(double seconds = 10);

  std::string queueOutput(const std::string& name) const;
  std::string readQueueOutput(const std::string& name) const;
  const std::string& socketPath() const { return socket_; }

 private:
  std::string errorLogTail() const;

  std::filesystem::path dir_;
  std::string socket_;
  std::string printersConf_;
  pid_t pid_ = -1;
};

}  // namespace mx::testing
