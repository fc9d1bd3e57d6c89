// Printing to a queue of the system's printing system instead of a device (a PrinterDevice of the
// form queue:NAME, settings.h): the interface of the printing system (implemented in the mx_cups
// library, which only the programs' main links), and the channel that streams one report as one
// raw job and starts the job over when it broke on the way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mx {

// One job on a queue, receiving its document as it is written. Failures are mx::Failure: the
// device conditions (a queue that is missing or stopped, a scheduler that does not answer or
// went away) as kDeviceFault or kDeviceTimeout, so that the user can fix them and retry.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual void Write(std::string_view bytes) = 0;  // all of them, or a failure
  virtual void Finish() = 0;                       // the document is complete: the job may print
  // Nothing of the job prints. False when the scheduler could not be told (try again later).
  virtual bool Cancel() noexcept = 0;
};

class PrintQueues {
 public:
  virtual ~PrintQueues() = default;
  // A raw job titled `title` on `queue` ("" for the default queue), ready for its bytes: the
  // bytes reach the printer as written, control strings included.
  virtual std::unique_ptr<PrintJob> StartJob(const std::string& queue,
                                             const std::string& title) = 0;
};

// A report on its way to a queue. The bytes are kept in an unlinked temporary file as they go
// out, so that a job that broke (the scheduler restarted, the connection dropped) is cancelled
// and a new job gets the whole report again: the job that prints has every line once. Every
// operation can be repeated after a failure it raised.
class QueueChannel {
 public:
  QueueChannel(PrintQueues& queues, std::string queue, std::string title);
  ~QueueChannel();  // cancels a job that was not finished
  QueueChannel(const QueueChannel&) = delete;
  QueueChannel& operator=(const QueueChannel&) = delete;

  // Starts the job when none is under way (first cancelling jobs that broke).
  void Start();
  // The report's next bytes, kept for a restart. A failure leaves them not kept.
  void Keep(std::string_view bytes);
  // Sends the job every kept byte it has not had; `latest` are the bytes kept last (still in
  // memory), the rest comes from the kept copy.
  void Deliver(std::string_view latest = {});
  // Completes the job. After it, Cancel does nothing.
  void Finish();
  // Abandons the report: nothing of it prints.
  void Cancel() noexcept;

  const std::string& queue() const { return queue_; }
  uint64_t keptBytes() const { return kept_; }

 private:
  void send(std::string_view bytes);
  void breakJob() noexcept;
  void cancelBrokenJobs() noexcept;
  void openKeptCopy();

  PrintQueues& queues_;
  std::string queue_;
  std::string title_;
  std::unique_ptr<PrintJob> job_;
  std::vector<std::unique_ptr<PrintJob>> broken_;  // cancelled as soon as the scheduler answers
  bool finished_ = false;
  int keptFd_ = -1;
  uint64_t kept_ = 0;  // bytes of the report kept so far
  uint64_t sent_ = 0;  // bytes the current job has had
};

}  // namespace mx
