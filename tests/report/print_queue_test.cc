// Reports printed to a print queue, on a printing system of the test's own whose jobs record what
// they got and can fail at chosen points: one raw job per report with the printer-ready bytes,
// a new job with every line once after a failure and a key, nothing printed after an abandon.
#include "framework/print_queue.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/report_output.h"
#include "tests/report/item_report.h"
#include "tests/report/report_fixture.h"

namespace mx {
namespace {

using testing::kSmallPages;
using testing::kTwoItemsPrinted;
using testing::ShellFixture;

struct RecordedJob {
  std::string queue;
  std::string title;
  std::string bytes;
  int writes = 0;
  bool finished = false;
  bool cancelled = false;
};

// Each injected failure happens once, or `count` times.
class FakeQueues : public PrintQueues {
 public:
  std::vector<std::shared_ptr<RecordedJob>> jobs;
  int failingStarts = 0;    // the queue is missing
  int failingWriteAt = 0;   // the n-th write of all jobs (1-based) breaks the connection
  int failingFinishes = 0;  // the scheduler goes away at the end of the document
  int failingCancels = 0;   // the scheduler cannot be reached to cancel
  std::function<void()> afterStart;

  std::unique_ptr<PrintJob> StartJob(const std::string& queue, const std::string& title) override {
    if (failingStarts > 0) {
      --failingStarts;
      throw Failure(kDeviceFault, "print queue " + queue, "not found");
    }
    auto job = std::make_shared<RecordedJob>();
    job->queue = queue;
    job->title = title;
    jobs.push_back(job);
    if (afterStart) afterStart();
    return std::make_unique<Job>(*this, job);
  }

 private:
  class Job : public PrintJob {
   public:
    Job(FakeQueues& queues, std::shared_ptr<RecordedJob> job) : queues_(queues), job_(job) {}
    void Write(std::string_view bytes) override {
      EXPECT_FALSE(job_->finished || job_->cancelled);
      if (++queues_.writes_ == queues_.failingWriteAt)
        throw Failure(kDeviceFault, job_->queue, "connection reset");
      job_->bytes += bytes;
      ++job_->writes;
    }
    void Finish() override {
      if (queues_.failingFinishes > 0) {
        --queues_.failingFinishes;
        throw Failure(kDeviceFault, job_->queue, "connection reset");
      }
      job_->finished = true;
    }
    bool Cancel() noexcept override {
      if (queues_.failingCancels > 0) {
        --queues_.failingCancels;
        return false;
      }
      job_->cancelled = true;
      return true;
    }

   private:
    FakeQueues& queues_;
    std::shared_ptr<RecordedJob> job_;
  };
  int writes_ = 0;
};

class PrintQueueTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    settings.printerLeftMargin = 2;
    settings.printerTopMargin = 1;
    settings.printerDevice = "queue:ACCOUNTS";
    queues = std::make_shared<FakeQueues>();
  }
  ReportOutput& output() {
    if (!output_) {
      shell().setPrintQueues(queues);
      output_ = std::make_unique<ReportOutput>(shell(), kSmallPages);
      ReportOptions& o = output_->options();
      o.destination = 'P';
      o.display = 'N';
      o.formFeed = 'N';
      o.pageMode = 'C';
    }
    return *output_;
  }
  ReportOutput::FinishResult printItems(int items) { return testing::printItems(output(), items); }
  int finishedJobs() const {
    int n = 0;
    for (const auto& job : queues->jobs) n += job->finished;
    return n;
  }

  std::shared_ptr<FakeQueues> queues;

 private:
  std::unique_ptr<ReportOutput> output_;
};

TEST_F(PrintQueueTest, AReportIsOneJobTitledWithItsTitleHoldingThePrinterReadyBytes) {
  printItems(2);
  ASSERT_EQ(queues->jobs.size(), 1u);
  const RecordedJob& job = *queues->jobs[0];
  EXPECT_EQ(job.queue, "ACCOUNTS");
  EXPECT_EQ(job.title, "TEST REPORT");
  EXPECT_EQ(job.bytes, kTwoItemsPrinted);
  EXPECT_TRUE(job.finished);
  EXPECT_FALSE(job.cancelled);
  EXPECT_TRUE(terminal.screensAtWait.empty());
}

// One failure, then a key at "PRINTER NOT READY...": the broken job is cancelled and exactly one
// job, with every line once, prints.
struct InjectedFailure {
  const char* name;
  int failingStarts, failingWriteAt, failingFinishes, failingCancels;
};

class PrintQueueFailureTest : public PrintQueueTest,
                              public ::testing::WithParamInterface<InjectedFailure> {};

TEST_P(PrintQueueFailureTest, IsNotReadyAndAKeyGivesOneJobWithEveryLineOnce) {
  const InjectedFailure& f = GetParam();
  queues->failingStarts = f.failingStarts;
  queues->failingWriteAt = f.failingWriteAt;
  queues->failingFinishes = f.failingFinishes;
  queues->failingCancels = f.failingCancels;
  terminal.press({"x"});
  printItems(2);
  ASSERT_EQ(terminal.screensAtWait.size(), 1u);
  EXPECT_EQ(terminal.rowAtWait(0, 22).substr(0, 48),
            "PRINTER NOT READY... DEPRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(trimmedRow(22), "");
  ASSERT_EQ(finishedJobs(), 1);
  for (const auto& job : queues->jobs) {
    if (job->finished) {
      EXPECT_EQ(job->bytes, kTwoItemsPrinted);
      EXPECT_FALSE(job->cancelled);
    } else {
      EXPECT_TRUE(job->cancelled);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PrintQueueFailureTest,
    ::testing::Values(InjectedFailure{"QueueMissingAtTheStart", 1, 0, 0, 0},
                      InjectedFailure{"ConnectionLostWhileWriting", 0, 1, 0, 0},
                      InjectedFailure{"ConnectionLostAtTheEndOfTheDocument", 0, 0, 1, 0},
                      // The broken job is cancelled once the scheduler answers again.
                      InjectedFailure{"CancelUnreachableAtFirst", 0, 1, 0, 1}),
    [](const ::testing::TestParamInfo<InjectedFailure>& info) { return info.param.name; });

TEST_F(PrintQueueTest, ALongReportStreamsAndAfterAFailureHalfWayANewJobGetsAllOfIt) {
  queues->failingWriteAt = 2;  // the first block has gone out
  terminal.press({"x"});
  ReportOutput& out = output();
  out.options().headings = 'N';
  out.SetHeading("LONG REPORT", "01/02/24", 50);
  out.OpenReportOutput();
  std::string expected;
  for (int i = 1; i <= 150000; ++i) {
    std::string text = "LINE " + std::to_string(i);
    out.PrintText(1, text);
    out.EndLine();
    expected += "  " + text + "\r\n";
  }
  out.FinishReport();
  ASSERT_EQ(queues->jobs.size(), 2u);
  EXPECT_TRUE(queues->jobs[0]->cancelled);
  EXPECT_EQ(queues->jobs[0]->writes, 1);  // the job had its first block before the report ended
  const RecordedJob& job = *queues->jobs[1];
  EXPECT_TRUE(job.finished);
  EXPECT_GE(job.writes, 2);
  EXPECT_TRUE(job.bytes == expected) << job.bytes.size() << " bytes instead of " << expected.size();
}

// Escape at the printer message, two Escapes during the report, a fatal failure: the job is
// cancelled and nothing of the report prints.
TEST_F(PrintQueueTest, AReportLeftHalfWayPrintsNothing) {
  enum class Way { kEscapeAtNotReady, kEscapeDuringTheReport, kFatalFailure };
  for (Way way : {Way::kEscapeAtNotReady, Way::kEscapeDuringTheReport, Way::kFatalFailure}) {
    SCOPED_TRACE(static_cast<int>(way));
    auto fresh = std::make_shared<FakeQueues>();
    queues = fresh;
    ReportOutput out(shell(), kSmallPages);
    shell().setPrintQueues(fresh);
    out.options().destination = 'P';
    out.options().display = 'N';
    out.SetHeading("TEST REPORT", "01/02/24", 50);
    out.OpenReportOutput();
    out.PrintText(1, "ITEM 1");
    out.EndLine();
    switch (way) {
      case Way::kEscapeAtNotReady:
        fresh->failingWriteAt = 1;
        terminal.press(keys::kEscape);
        EXPECT_THROW(out.FinishReport(), ReturnedToMenu);
        break;
      case Way::kEscapeDuringTheReport:
        terminal.typeAhead(keys::kEscape);
        terminal.press(keys::kEscape);
        out.PollInterrupt();
        EXPECT_TRUE(out.FinishReport().aborted);
        break;
      case Way::kFatalFailure:
        terminal.press({"x"});
        EXPECT_THROW(
            shell().trap().run(Location{1300},
                               [] { throw Failure(kBadRecordNumber, "qvfee.dta", "loop"); }),
            ReturnedToMenu);
        break;
    }
    ASSERT_EQ(fresh->jobs.size(), 1u);
    EXPECT_TRUE(fresh->jobs[0]->cancelled);
    EXPECT_FALSE(fresh->jobs[0]->finished);
  }
}

}  // namespace
}  // namespace mx
