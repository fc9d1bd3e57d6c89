// Reports printed to the queues of a real print scheduler, one of the test's own (skipped with the
// reason where it cannot run): the job's bytes as they reach the queue's device, its title and
// format, and what the user sees and gets when the queue or the scheduler is not ready.
#include <cups/cups.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/cups_print_queue.h"
#include "framework/report_output.h"
#include "tests/print_queue/private_scheduler.h"
#include "tests/report/item_report.h"
#include "tests/report/report_fixture.h"

namespace mx {
namespace {

using testing::kSmallPages;
using testing::kTwoItemsPrinted;
using testing::PrivateScheduler;
using testing::SchedulerJob;

// Tests configure queues and settings first, then call startScheduler(), then print. Neither the
// scheduler nor the report output exists as a running thing before the test asks for it, which
// lets a test leave the scheduler down at first.
class SchedulerTest : public testing::ShellFixture {
 protected:
  void SetUp() override {
    std::string reason = PrivateScheduler::unavailableReason();
    // A skip in SetUp() keeps GoogleTest from running the test's body.
    if (!reason.empty()) GTEST_SKIP() << "no print scheduler for this test: " << reason;
    ShellFixture::SetUp();
    settings.printerLeftMargin = 2;
    settings.printerTopMargin = 1;
    settings.printerDevice = "queue:LEDGER";
  }
  void startScheduler() {
    std::string problem = scheduler.start();
    if (!problem.empty()) GTEST_SKIP() << "the print scheduler did not start: " << problem;
  }
  // Built at the first call and reused afterwards, so a test can still change settings such as the
  // printer device before it prints.
  ReportOutput& output() {
    if (!output_) {
      shell().setPrintQueues(systemPrintQueues(5));
      output_ = std::make_unique<ReportOutput>(shell(), kSmallPages);
      ReportOptions& o = output_->options();
      o.destination = 'P';
      o.display = 'N';
      o.pageMode = 'C';
    }
    return *output_;
  }
  // Together with printItem() and FinishReport() this prints in steps what printTwoItems() prints
  // in one go, so that a test can interfere between two items. The restart test compares the
  // result with kTwoItemsPrinted, so heading, columns and numbers must stay the same as in
  // testing::printItems().
  void openReport() {
    output().SetHeading("TEST REPORT", "01/02/24", 50);
    output().OpenReportOutput();
    output().NewPage();
  }
  void printItem(int i) {
    output().PrintText(1, "ITEM " + std::to_string(i));
    // Item 1 passes 1005 and item 2 passes 2005.
    output().PrintNumber(10, i * 1000 + 5, 8.2f);
    output().EndLine();
  }
  void printTwoItems() { testing::printItems(output(), 2); }
  // Asks the scheduler anew at each call, so two calls may see different states unless the queue
  // is idle.
  std::vector<SchedulerJob> jobsIn(int state) {
    std::vector<SchedulerJob> found;
    for (const SchedulerJob& job : scheduler.jobs())
      if (job.state == state) found.push_back(job);
    return found;
  }

  // Declared before output_, so it is destroyed after it: the report output goes away while its
  // scheduler still exists.
  PrivateScheduler scheduler;

 private:
  std::unique_ptr<ReportOutput> output_;
};

TEST_F(SchedulerTest, AReportIsOneRawJobTitledWithItsTitle) {
  scheduler.configureQueue("LEDGER");
  startScheduler();
  printTwoItems();
  // The report's end only hands the job over; the backend writes the file later, so the output is
  // read once the queue is idle.
  ASSERT_TRUE(scheduler.waitUntilIdle());
  EXPECT_EQ(scheduler.readQueueOutput("LEDGER"), kTwoItemsPrinted);
  std::vector<SchedulerJob> jobs = scheduler.jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].queue, "LEDGER");
  EXPECT_EQ(jobs[0].title, "TEST REPORT");
  // The private scheduler has no filter programs, so the job must be raw for its bytes to reach
  // the backend as they were sent.
  EXPECT_EQ(jobs[0].format, CUPS_FORMAT_RAW);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
}

TEST_F(SchedulerTest, QueueAloneIsTheDefaultQueue) {
  // A user's own default would win over the scheduler's.
  ::unsetenv("PRINTER");
  ::unsetenv("LPDEST");
  settings.printerDevice = "queue:";
  // LEDGER is there as a wrong choice: a report sent to it would leave FRONTDESK's output empty.
  scheduler.configureQueue("LEDGER");
  scheduler.configureQueue("FRONTDESK", false, true);
  startScheduler();
  printTwoItems();
  ASSERT_TRUE(scheduler.waitUntilIdle());
  EXPECT_EQ(scheduler.readQueueOutput("FRONTDESK"), kTwoItemsPrinted);
  ASSERT_EQ(jobsIn(IPP_JSTATE_COMPLETED).size(), 1u);
  EXPECT_EQ(jobsIn(IPP_JSTATE_COMPLETED)[0].queue, "FRONTDESK");
}

// The printer is not ready at the start of the report; the user fixes it while the message is
// shown and presses a key.
enum class NotReady { kQueueMissing, kQueueStopped, kSchedulerDown };

// The value names what is wrong when the report starts; the test body both sets up that condition
// and puts it right.
class SchedulerNotReadyTest : public SchedulerTest,
                              public ::testing::WithParamInterface<NotReady> {};

TEST_P(SchedulerNotReadyTest, ShowsPrinterNotReadyAndAKeyPrintsTheReportOnce) {
  NotReady condition = GetParam();
  // With the queue missing, cupsd runs without LEDGER. With the scheduler down, LEDGER is
  // configured idle, but cupsd first starts inside the hook below.
  if (condition != NotReady::kQueueMissing)
    scheduler.configureQueue("LEDGER", condition == NotReady::kQueueStopped);
  if (condition != NotReady::kSchedulerDown) startScheduler();
  // Plays the user who mends the printer while the program waits for a key. Clearing the hook last
  // means that a further wait would not add, resume or start anything a second time.
  terminal.onWait = [&] {
    switch (condition) {
      case NotReady::kQueueMissing:
        scheduler.addQueue("LEDGER");
        break;
      case NotReady::kQueueStopped:
        scheduler.resumeQueue("LEDGER");
        break;
      case NotReady::kSchedulerDown:
        startScheduler();
        break;
    }
    terminal.onWait = nullptr;
  };
  terminal.press({"x"});
  printTwoItems();
  // One wait means that the message came once and that the retry after the key succeeded.
  ASSERT_EQ(terminal.screensAtWait.size(), 1u);
  EXPECT_EQ(terminal.rowAtWait(0, 22).substr(0, 48),
            "PRINTER NOT READY... DEPRESS ANY KEY TO CONTINUE");
  ASSERT_TRUE(scheduler.waitUntilIdle());
  EXPECT_EQ(scheduler.readQueueOutput("LEDGER"), kTwoItemsPrinted);
  // jobs() also lists finished jobs, so a count of 1 shows that the failed attempt left no job of
  // its own behind.
  EXPECT_EQ(scheduler.jobs().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Conditions, SchedulerNotReadyTest,
                         ::testing::Values(NotReady::kQueueMissing, NotReady::kQueueStopped,
                                           NotReady::kSchedulerDown),
                         [](const ::testing::TestParamInfo<NotReady>& info) {
                           // The returned word ends the test's name, as in .../QueueStopped. A new
                           // NotReady value needs a case here: the default would give it the name
                           // SchedulerDown a second time, and GoogleTest refuses duplicate names.
                           switch (info.param) {
                             case NotReady::kQueueMissing:
                               return "QueueMissing";
                             case NotReady::kQueueStopped:
                               return "QueueStopped";
                             default:
                               return "SchedulerDown";
                           }
                         });

TEST_F(SchedulerTest, ASchedulerRestartedDuringTheReportGetsTheWholeReportInANewJob) {
  scheduler.configureQueue("LEDGER");
  startScheduler();
  openReport();
  printItem(1);
  scheduler.stop(true);  // restarted: the job under way is lost with its connection
  // The restart uses the same directory and its kept printers.conf, so LEDGER is known again
  // without being configured anew.
  terminal.onWait = [&] {
    startScheduler();
    terminal.onWait = nullptr;
  };
  terminal.press({"x"});
  printItem(2);
  output().FinishReport();
  ASSERT_EQ(terminal.screensAtWait.size(), 1u);
  EXPECT_EQ(terminal.rowAtWait(0, 22).substr(0, 17), "PRINTER NOT READY");
  ASSERT_TRUE(scheduler.waitUntilIdle());
  // Item 1 was printed before the stop, so finding both items in one output shows that the earlier
  // part was sent again.
  EXPECT_EQ(scheduler.readQueueOutput("LEDGER"), kTwoItemsPrinted);
  EXPECT_EQ(jobsIn(IPP_JSTATE_COMPLETED).size(), 1u);
  // The interrupted job may still be listed, but only as ended: cancelled, aborted or completed
  // are 7, 8 and 9, while anything lower could still print.
  for (const SchedulerJob& job : scheduler.jobs())
    EXPECT_GE(job.state, IPP_JSTATE_CANCELED) << "job " << job.id << " left in the queue";
}

TEST_F(SchedulerTest, AnAbortedReportIsCancelledAndPrintsNothing) {
  scheduler.configureQueue("LEDGER");
  startScheduler();
  openReport();
  printItem(1);
  terminal.typeAhead(keys::kEscape);
  terminal.press(keys::kEscape);
  output().PollInterrupt();
  EXPECT_TRUE(output().FinishReport().aborted);
  ASSERT_TRUE(scheduler.waitUntilIdle());
  std::vector<SchedulerJob> jobs = scheduler.jobs();
  // The job already exists when the report is aborted and stays in the list as cancelled. An
  // output file that is empty and one that was not created both read as "".
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_CANCELED);
  EXPECT_EQ(scheduler.readQueueOutput("LEDGER"), "");
}

// A scheduler that takes the connection but never answers: the printer is not ready (a device
// timeout) once the wait is over, instead of a program that hangs.
TEST(SilentScheduler, IsADeviceTimeout) {
  // Needs neither cupsd nor root, so it also runs where the scheduler tests are skipped. A socket
  // file already at this path would make bind() fail, so it is removed first.
  std::string path = "/tmp/mxsilent" + std::to_string(::getpid()) + ".sock";
  ::unlink(path.c_str());
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);  // connections wait in the backlog, never accepted
  cupsSetServer(path.c_str());
  auto started = std::chrono::steady_clock::now();
  try {
    systemPrintQueues(0.3)->StartJob("LEDGER", "TEST REPORT");
    // Reached only when StartJob() returns normally. It does not end the test, so the socket is
    // still closed and removed below.
    ADD_FAILURE() << "a job on a scheduler that does not answer";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kDeviceTimeout) << f.what();
  }
  // The bound is far above the 0.3 given as the wait, so a slow machine passes while a much longer
  // wait fails.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  ::close(listener);
  ::unlink(path.c_str());
}

}  // namespace
}  // namespace mx
