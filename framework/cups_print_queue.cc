#include "framework/cups_print_queue.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "framework/failure.h"

namespace mx {

namespace {

// One write request carries at most this much of the document.
constexpr size_t kWritePiece = 1024 * 1024;
// Cancelling is a short request on a fresh connection; a scheduler that does not answer it in
// this time is asked again later.
constexpr double kCancelTimeoutSeconds = 5;

// A connection to the scheduler whose timeouts end the wait instead of retrying for ever.
struct Connection {
  http_t* http = nullptr;
  bool timedOut = false;
  ~Connection() {
    if (http) httpClose(http);
  }
};

int giveUpOnTimeout(http_t*, void* user) {
  static_cast<Connection*>(user)->timedOut = true;
  return 0;
}

std::unique_ptr<Connection> connectToScheduler(double timeoutSeconds) {
  auto connection = std::make_unique<Connection>();
  connection->http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                  static_cast<int>(timeoutSeconds * 1000), nullptr);
  if (!connection->http) {
    int err = errno;
    throw Failure(err == ETIMEDOUT ? kDeviceTimeout : kDeviceFault,
                  std::string("print scheduler ") + cupsServer(),
                  std::string("does not answer: ") + std::strerror(err != 0 ? err : ECONNREFUSED));
  }
  httpSetTimeout(connection->http, timeoutSeconds, giveUpOnTimeout, connection.get());
  return connection;
}

std::string queueSubject(const std::string& queue) { return "print queue " + queue; }

bool succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// The failure for the scheduler's last answer. Refusals that no retry mends (a request it will
// not take, rights the user lacks) are fatal; a missing queue, a scheduler that went away or is
// busy are conditions the user can fix.
Failure lastError(const Connection& connection, const std::string& subject) {
  ipp_status_t status = cupsLastError();
  const char* text = cupsLastErrorString();
  std::string detail = text && *text ? text : ippErrorString(status);
  int number = kDeviceFault;
  if (connection.timedOut) {
    number = kDeviceTimeout;
    detail = "the print scheduler does not answer";
  } else if (status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
             status == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
             status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED) {
    number = kPermissionDenied;
  } else if (status >= IPP_STATUS_ERROR_BAD_REQUEST && status < IPP_STATUS_ERROR_INTERNAL &&
             status != IPP_STATUS_ERROR_NOT_FOUND && status != IPP_STATUS_ERROR_NOT_POSSIBLE &&
             status != IPP_STATUS_ERROR_TIMEOUT && status != IPP_STATUS_ERROR_GONE) {
    number = kDeviceIoError;
  }
  return Failure(number, subject, detail);
}

[[noreturn]] void raiseLastError(const Connection& connection, const std::string& subject) {
  throw lastError(connection, subject);
}

// The queue must exist, accept jobs and not be stopped: a job on a stopped queue would wait
// unseen until someone restarts it.
void checkQueueReady(const Connection& connection, const std::string& queue) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-state", "printer-is-accepting-jobs",
                                        "printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                kWanted);
  ipp_t* response = cupsDoRequest(connection.http, request, "/");
  if (!response || !succeeded(cupsLastError())) {
    ippDelete(response);
    raiseLastError(connection, queueSubject(queue));
  }
  ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* accepting =
      ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  ipp_attribute_t* message = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
  std::string why;
  if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
    why = "the queue is stopped";
  } else if (accepting && !ippGetBoolean(accepting, 0)) {
    why = "the queue does not accept jobs";
  }
  if (!why.empty() && message) {
    const char* text = ippGetString(message, 0, nullptr);
    if (text && *text) why += std::string(": ") + text;
  }
  ippDelete(response);
  if (!why.empty()) throw Failure(kDeviceFault, queueSubject(queue), why);
}

class CupsJob : public PrintJob {
 public:
  CupsJob(std::unique_ptr<Connection> connection, std::string queue, int id, double timeout)
      : connection_(std::move(connection)), queue_(std::move(queue)), id_(id), timeout_(timeout) {}
  ~CupsJob() override = default;

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      size_t piece = std::min(bytes.size(), kWritePiece);
      if (cupsWriteRequestData(connection_->http, bytes.data(), piece) != HTTP_STATUS_CONTINUE)
        raiseLastError(*connection_, queueSubject(queue_));
      bytes.remove_prefix(piece);
    }
  }

  void Finish() override {
    cupsFinishDocument(connection_->http, queue_.c_str());
    if (!succeeded(cupsLastError())) raiseLastError(*connection_, queueSubject(queue_));
    connection_.reset();
  }

  bool Cancel() noexcept override {
    // The job's own connection is in the middle of its document: the request goes on another.
    connection_.reset();
    try {
      std::unique_ptr<Connection> other =
          connectToScheduler(std::min(timeout_, kCancelTimeoutSeconds));
      ipp_status_t status = cupsCancelJob2(other->http, queue_.c_str(), id_, 0);
      // Not possible: the job has ended already (it was aborted when its connection dropped).
      return succeeded(status) || status == IPP_STATUS_ERROR_NOT_POSSIBLE ||
             status == IPP_STATUS_ERROR_NOT_FOUND;
    } catch (const Failure&) {
      return false;
    }
  }

 private:
  std::unique_ptr<Connection> connection_;
  std::string queue_;
  int id_;
  double timeout_;
};

class CupsPrintQueues : public PrintQueues {
 public:
  explicit CupsPrintQueues(double timeoutSeconds) : timeout_(timeoutSeconds) {
    // Never a password prompt on the program's screen: a refusal is an error of its own.
    cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*,
                          void*) -> const char* { return nullptr; },
                       nullptr);
  }

  std::unique_ptr<PrintJob> StartJob(const std::string& queue, const std::string& title) override {
    std::unique_ptr<Connection> connection = connectToScheduler(timeout_);
    std::string name = queue;
    if (name.empty()) {
      const char* fallback = cupsGetDefault2(connection->http);
      if (!fallback) {
        if (connection->timedOut) raiseLastError(*connection, "the default print queue");
        throw Failure(kDeviceFault, "the default print queue", "no default queue is set");
      }
      name = fallback;
    }
    checkQueueReady(*connection, name);
    int id = cupsCreateJob(connection->http, name.c_str(), title.c_str(), 0, nullptr);
    if (id <= 0) raiseLastError(*connection, queueSubject(name));
    http_status_t started =
        cupsStartDocument(connection->http, name.c_str(), id, title.c_str(), CUPS_FORMAT_RAW, 1);
    std::optional<Failure> failure;
    if (started != HTTP_STATUS_CONTINUE) failure = lastError(*connection, queueSubject(name));
    auto job = std::make_unique<CupsJob>(std::move(connection), name, id, timeout_);
    if (failure) {
      job->Cancel();
      throw *failure;
    }
    return job;
  }

 private:
  double timeout_;
};

}  // namespace

std::shared_ptr<PrintQueues> systemPrintQueues(double timeoutSeconds) {
  return std::make_shared<CupsPrintQueues>(timeoutSeconds);
}

}  // namespace mx
