/*
 * Streams a report to a print job while a temporary file keeps a copy for starting over. Bytes are
 * first kept, then delivered; two counters, bytes kept and bytes sent to the current job, tell
 * what is still due. When a write or the completion fails, the job is dropped and the sent counter
 * returns to 0, so the next delivery opens a new job and replays the copy from its beginning.
 */
#include "framework/print_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "framework/failure.h"

namespace mx {

namespace {

// Replays of the kept copy go out in pieces of this size.
constexpr size_t kReplayPiece = 256 * 1024;

std::string temporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

}  // namespace

QueueChannel::QueueChannel(PrintQueues& queues, std::string queue, std::string title)
    : queues_(queues), queue_(std::move(queue)), title_(std::move(title)) {}

QueueChannel::~QueueChannel() {
  Cancel();
  if (keptFd_ >= 0) ::close(keptFd_);
}

void QueueChannel::Start() {
  // Done even when a job is under way or the report is finished, so each call is another chance to
  // cancel jobs the scheduler could not be told about.
  cancelBrokenJobs();
  if (job_ || finished_) return;
  job_ = queues_.StartJob(queue_, title_);
  sent_ = 0;
}

void QueueChannel::openKeptCopy() {
  std::string dir = temporaryDirectory();
  // Unlinked from the start: it disappears with the program, however the program ends.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These errors can mean that the file system or kernel has no O_TMPFILE; a named file, unlinked
  // at once, then does the same. Other errors are reported.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == ENOENT)) {
    std::string path = dir + "/mxqueueXXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(path.c_str());
  }
  if (fd < 0) throw failureFromErrno(errno, dir);
  keptFd_ = fd;
}

void QueueChannel::Keep(std::string_view bytes) {
  if (bytes.empty()) return;
  if (keptFd_ < 0) openKeptCopy();
  size_t done = 0;
  while (done < bytes.size()) {
    // Writes at explicit offsets, and kept_ grows only after the loop. A failure halfway leaves
    // kept_ as it was, and a repeated call writes over the same place.
    ssize_t n = ::pwrite(keptFd_, bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(kept_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw failureFromErrno(n < 0 ? errno : EIO, temporaryDirectory());
    done += static_cast<size_t>(n);
  }
  kept_ += bytes.size();
}

void QueueChannel::Deliver(std::string_view latest) {
  Start();
  if (finished_) return;
  // With 1000 bytes kept and a latest piece of 200, latestStart is 800. A new job gets bytes 0 to
  // 799 from the file and then the piece; a job that has had 900 gets the piece from its offset
  // 100. The latest bytes must already be kept, or the subtraction wraps around.
  uint64_t latestStart = kept_ - latest.size();
  std::string piece;
  while (sent_ < latestStart) {
    piece.resize(static_cast<size_t>(std::min<uint64_t>(kReplayPiece, latestStart - sent_)));
    ssize_t n = ::pread(keptFd_, piece.data(), piece.size(), static_cast<off_t>(sent_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw failureFromErrno(n < 0 ? errno : EIO, temporaryDirectory());
    piece.resize(static_cast<size_t>(n));
    send(piece);
  }
  if (sent_ < kept_) send(latest.substr(static_cast<size_t>(sent_ - latestStart)));
}

void QueueChannel::send(std::string_view bytes) {
  try {
    job_->Write(bytes);
  } catch (...) {
    breakJob();
    throw;
  }
  sent_ += bytes.size();
}

void QueueChannel::Finish() {
  // Sends what is still due first, starting a job if there is none, so even an empty report has a
  // job to complete.
  Deliver();
  if (finished_) return;
  try {
    job_->Finish();
  } catch (...) {
    // Whether the scheduler has the whole document is unknown: a new job gets all of it.
    breakJob();
    throw;
  }
  job_.reset();
  finished_ = true;
}

void QueueChannel::breakJob() noexcept {
  if (!job_) return;
  // A job that could not be cancelled moves to broken_ for another try, since destroying it here
  // would lose the means to cancel it.
  if (!job_->Cancel()) broken_.push_back(std::move(job_));
  job_.reset();
  sent_ = 0;
}

void QueueChannel::cancelBrokenJobs() noexcept {
  // The predicate does the work: jobs whose Cancel succeeds are erased, the others stay for the
  // next call.
  std::erase_if(broken_, [](const std::unique_ptr<PrintJob>& job) { return job->Cancel(); });
}

void QueueChannel::Cancel() noexcept {
  breakJob();
  cancelBrokenJobs();
  broken_.clear();
}

}  // namespace mx
