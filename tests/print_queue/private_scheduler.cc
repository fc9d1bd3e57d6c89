/*
 * Runs a cupsd as a child process for a test, with its files and socket in one directory under
 * /tmp. The constructor lays out that directory and points the client library at the socket;
 * configureQueue() then gathers queue text, which the first start() writes out before it spawns
 * cupsd and polls the socket until it answers. Requests and job lists go over new connections to
 * that socket, while printed bytes are read back from the files the backend writes. pid_ ties
 * start() and stop() together: it is -1 when there is no child to signal or wait for.
 */
#include "tests/print_queue/private_scheduler.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace mx::testing {

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";

// A file that is missing or cannot be opened reads as "", so a queue that has printed nothing
// gives an empty output instead of an error.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Connects and closes again without sending a request: success means that a process listens on the
// socket. A socket file left by a killed scheduler refuses the connection, so it does not pass for
// a running one.
bool socketAnswers(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte less than the array is copied, so the zeroed structure keeps its closing NUL.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// A request to the scheduler at `socket`; the response's status.
ipp_status_t request(const std::string& socket, ipp_op_t op, const std::string& queue,
                     const std::string& deviceUri = "") {
  // A server name that starts with a slash is taken as a local socket path. The 5000 ms limit the
  // connection attempt.
  http_t* http = httpConnect2(socket.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER,
                              1, 5000, nullptr);
  if (!http) return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  ipp_t* req = ippNewRequest(op);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  // Only addQueue() passes a device URI. A queue created by this request would otherwise start
  // stopped and refusing jobs, hence the accepting flag and the idle state.
  if (!deviceUri.empty()) {
    ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, deviceUri.c_str());
    ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(req, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  }
  // cupsDoRequest() frees the request itself, so the response is what remains to delete.
  ippDelete(cupsDoRequest(http, req, "/admin/"));
  ipp_status_t status = cupsLastError();
  httpClose(http);
  return status;
}

}  // namespace

// The process number keeps parallel test programs apart, the counter the schedulers within one
// program: the second in process 4711 uses /tmp/mxq4711_2.
PrivateScheduler::PrivateScheduler() {
  static int count = 0;
  // Short: the socket path must fit sockaddr_un.
  dir_ = std::filesystem::path("/tmp") /
         ("mxq" + std::to_string(::getpid()) + "_" + std::to_string(++count));
  // A directory left by an earlier process with the same number would bring its old printers.conf
  // and jobs along.
  std::filesystem::remove_all(dir_);
  for (const char* sub :
       {"spool", "tmp", "cache", "state", "ssl", "out", "bin/backend", "bin/daemon"})
    std::filesystem::create_directories(dir_ / sub);
  // The scheduler's programs are its own but for the printer: a backend that writes each job's
  // bytes to the file its device URI names (the built-in file device copies nothing of a raw job
  // without the filter packages).
  std::filesystem::create_symlink("/usr/lib/cups/daemon/cups-exec", dir_ / "bin/daemon/cups-exec");
  // Called without arguments, the script lists its device for discovery. For a job, the sixth
  // argument is the file to print, or standard input when absent, and the URI mxfile:/tmp/x.prn
  // gives the path /tmp/x.prn. The redirection truncates, so the file holds the latest job and not
  // a sum of jobs.
  std::ofstream(dir_ / "bin/backend/mxfile")
      << "#!/bin/sh\n"
      << "[ $# -eq 0 ] && { echo 'direct mxfile \"Unknown\" \"Test printer file\"'; exit 0; }\n"
      << "exec cat \"${6:-/dev/stdin}\" > \"${DEVICE_URI#mxfile:}\"\n";
  // The stream creates the script without execute rights, and the scheduler has to run it as a
  // program.
  std::filesystem::permissions(dir_ / "bin/backend/mxfile", std::filesystem::perms(0755));
  // The jobs are written by the scheduler's own user.
  std::filesystem::permissions(dir_ / "out", std::filesystem::perms::all);
  socket_ = (dir_ / "cups.sock").string();
  // The client library of this process talks to this scheduler, running or not.
  cupsSetServer(socket_.c_str());
}

// The child goes first, since it could still write into the directory being removed. The error
// code keeps a failed removal from throwing out of the destructor.
PrivateScheduler::~PrivateScheduler() {
  stop();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string PrivateScheduler::unavailableReason() {
  if (::access(kCupsd, X_OK) != 0)
    return std::string(kCupsd) + " is not installed (scripts/install-deps.sh installs cups-daemon)";
  if (::geteuid() != 0) return "the private print scheduler needs root";
  return "";
}

std::string PrivateScheduler::queueOutput(const std::string& name) const {
  return (dir_ / "out" / (name + ".prn")).string();
}

std::string PrivateScheduler::readQueueOutput(const std::string& name) const {
  return readAll(queueOutput(name));
}

// Only adds text to printersConf_; it takes effect if called before the first start(), which
// writes that text to printers.conf.
void PrivateScheduler::configureQueue(const std::string& name, bool stopped, bool isDefault) {
  const char* tag = isDefault ? "DefaultPrinter" : "Printer";
  printersConf_ += std::string("<") + tag + " " + name + ">\n" +
                   "DeviceURI mxfile:" + queueOutput(name) + "\n" + "State " +
                   (stopped ? "Stopped" : "Idle") + "\n" + "Accepting Yes\nShared No\n</" + tag +
                   ">\n";
}

std::string PrivateScheduler::start() {
  std::ofstream(dir_ / "cupsd.conf") << "LogLevel warn\n"
                                     << "Listen " << socket_ << "\n"
                                     << "Browsing Off\nBrowseLocalProtocols none\n"
                                     << "DefaultAuthType None\nWebInterface No\n"
                                     << "<Location />\n  Order allow,deny\n  Allow all\n"
                                     << "</Location>\n"
                                     << "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                     << "  </Limit>\n</Policy>\n";
  std::string d = dir_.string();
  std::ofstream(dir_ / "cups-files.conf")
      << "ServerRoot " << d << "\nRequestRoot " << d << "/spool\nTempDir " << d << "/tmp\n"
      << "CacheDir " << d << "/cache\nStateDir " << d << "/state\nServerKeychain " << d
      << "/ssl\nServerBin " << d << "/bin\nDataDir /usr/share/cups\n"
      << "AccessLog " << d << "/access_log\nErrorLog " << d << "/error_log\n"
      << "PageLog " << d << "/page_log\nPrintcap " << d << "/printcap\n";
  // On a restart the file exists and is kept, because cupsd saves its queues there, including
  // those added or changed while it ran.
  if (!std::filesystem::exists(dir_ / "printers.conf"))
    std::ofstream(dir_ / "printers.conf") << printersConf_;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string out = (dir_ / "cupsd.out").string();
  // Standard output is opened before it is duplicated to standard error, so both reach cupsd.out.
  // Appending keeps the output of an earlier start.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string conf = (dir_ / "cupsd.conf").string();
  std::string files = (dir_ / "cups-files.conf").string();
  // With -f cupsd stays in the foreground, so pid_ remains the process to wait for and signal; a
  // daemon would fork away from it.
  const char* argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
  int rc = ::posix_spawn(&pid_, kCupsd, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn() returns the error number instead of setting errno, and pid_ may then hold
  // anything.
  if (rc != 0) {
    pid_ = -1;
    return std::string("cannot start cupsd: ") + std::strerror(rc);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!socketAnswers(socket_)) {
    int status = 0;
    // This call has reaped the child, so its number may be reused and must not reach stop().
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return "cupsd stopped at its start: " + errorLogTail();
    }
    if (std::chrono::steady_clock::now() > deadline) {
      stop();
      return "cupsd did not answer within 10 s: " + errorLogTail();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

void PrivateScheduler::stop(bool graceful) {
  // kill() with -1 would signal every process the caller may signal, and this one runs as root.
  if (pid_ <= 0) return;
  // A graceful stop may wait up to a second for the scheduler's main loop to see the signal.
  ::kill(pid_, graceful ? SIGTERM : SIGKILL);
  // Waiting until the process is gone lets a following start() reuse the same socket path and
  // files.
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

// The server's own output comes last and is kept first: with 550 bytes of error_log and 100 of
// cupsd.out, the oldest 50 bytes of the log drop out.
std::string PrivateScheduler::errorLogTail() const {
  std::string log = readAll(dir_ / "error_log") + readAll(dir_ / "cupsd.out");
  return log.size() > 600 ? log.substr(log.size() - 600) : log;
}

void PrivateScheduler::addQueue(const std::string& name) {
  request(socket_, IPP_OP_CUPS_ADD_MODIFY_PRINTER, name, "mxfile:" + queueOutput(name));
}

void PrivateScheduler::resumeQueue(const std::string& name) {
  request(socket_, IPP_OP_RESUME_PRINTER, name);
}

// Lists finished jobs as well as waiting ones, for all users and queues. No connection gives an
// empty list, which waitUntilIdle() takes as idle.
std::vector<SchedulerJob> PrivateScheduler::jobs() {
  std::vector<SchedulerJob> result;
  http_t* http = httpConnect2(socket_.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER,
                              1, 5000, nullptr);
  if (!http) return result;
  cups_job_t* list = nullptr;
  // An error gives -1, so the loop below does not run.
  int n = cupsGetJobs2(http, &list, nullptr, 0, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < n; ++i) {
    const cups_job_t& j = list[i];
    result.push_back({j.id, j.dest ? j.dest : "", j.title ? j.title : "", j.format ? j.format : "",
                      static_cast<int>(j.state)});
  }
  cupsFreeJobs(n, list);
  httpClose(http);
  return result;
}

// Pending, held and processing jobs (states 3 to 5) count as busy; stopped and finished ones do
// not. The deadline is checked after a look at the jobs, so even 0 seconds allows one look.
bool PrivateScheduler::waitUntilIdle(double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    bool busy = false;
    for (const SchedulerJob& job : jobs())
      if (job.state <= IPP_JSTATE_PROCESSING) busy = true;
    if (!busy) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace mx::testing
