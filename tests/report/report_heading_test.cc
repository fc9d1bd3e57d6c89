// The page headings of the report output: the styles of the verification lists and of the other
// reports, the report's own heading lines, and reports printed in passes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/report_output.h"
#include "tests/report/report_fixture.h"

namespace mx {
namespace {

using testing::readFileBytes;
using testing::ShellFixture;

// One report line: texts at their columns (from 1), blanks between.
std::string line(const std::vector<std::pair<int, std::string>>& items) {
  std::string out;
  for (const auto& [column, text] : items) {
    out.resize(static_cast<size_t>(column - 1), ' ');
    out += text;
  }
  return out;
}

class ReportHeadingTest : public ShellFixture {
 protected:
  void saveTo(ReportOutput& out, char formFeed) {
    out.options().destination = 'S';
    out.options().reportFileName = "REP.TXT";
    out.options().formFeed = formFeed;
    out.options().display = 'N';
    out.options().pageMode = 'C';
  }
  std::string savedFile() { return readFileBytes((dir / "REP.TXT").string()); }
};

TEST_F(ReportHeadingTest, FirstLinesOfEachStyleThenTheReportsOwn) {
  struct Case {
    const char* name;
    ReportHeading heading;
    int terminalCount;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"write-off verification list",
       ReportHeading::TitleAtLeft("MIRVALEX CLIENT WRITE OFF VERIFICATION LIST: ", "06/15/26", 76),
       2,
       {line({{1, "MIRVALEX CLIENT WRITE OFF VERIFICATION LIST: 06/15/26"}, {70, "PAGE: 1"}}),
        line({{51, "TERMINAL #: 07"}})}},
      {"adjustment verification list, one terminal",
       ReportHeading::TitleAtLeft("MIRVALEX WRITE-UP/WRITE-DOWN VERIFICATION LIST:   ", "06/15/26",
                                  79, 71),
       1,
       {line(
           {{1, "MIRVALEX WRITE-UP/WRITE-DOWN VERIFICATION LIST:   06/15/26"}, {71, "PAGE:  1"}})}},
      {"centred title and the firm",
       ReportHeading::Centred("MIRVALEX CLIENT LEDGER REPORT", "06/15/26", 79),
       2,
       {line({{1, "DATE: 06/15/26"}, {25, "MIRVALEX CLIENT LEDGER REPORT"}, {73, "PAGE: 1"}}),
        line({{33, "SMITH & JONES"}})}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    settings.terminalCount = c.terminalCount;
    Shell shell(settings, "/etc/firm.ini", terminal);
    ReportOutput out(shell, report_profile::kVerificationLists);
    saveTo(out, 'N');
    c.heading.withLines([&out] {
      out.EndLine();
      out.PrintText(3, "DATE");
      out.EndLine();
    });
    out.SetHeading(c.heading);
    out.OpenReportOutput();
    out.NewPage();
    EXPECT_EQ(out.lineCount(), static_cast<int>(c.expected.size()) + 2);
    out.CloseReportOutput();
    std::string expected;
    for (const std::string& l : c.expected) expected += l + "\n";
    expected += "\n  DATE\n";
    EXPECT_EQ(savedFile(), expected);
  }
}

TEST_F(ReportHeadingTest, HeadingsNPrintNoneOfTheLines) {
  Shell shell(settings, "/etc/firm.ini", terminal);
  ReportOutput out(shell, report_profile::kVerificationLists);
  saveTo(out, 'Y');
  out.options().headings = 'N';
  bool further = false;
  out.SetHeading(
      ReportHeading::TitleAtLeft("T: ", "06/15/26", 79).withLines([&] { further = true; }));
  out.OpenReportOutput();
  out.NewPage();
  out.NewPage();
  out.CloseReportOutput();
  EXPECT_EQ(out.pageNumber(), 2);
  EXPECT_FALSE(further);
  EXPECT_EQ(savedFile(), "");
}

// Each pass (one per timekeeper) numbers its pages from 1 and ends with a form feed and the
// normal codes; a pass without a page sends nothing, and the end of the report no second form
// feed.
TEST_F(ReportHeadingTest, APassEndsWithAFormFeedAndTheNormalCodes) {
  settings.printerLeftMargin = 2;
  settings.printerTopMargin = 1;
  Shell shell(settings, "/etc/firm.ini", terminal);
  shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
  ReportOutput out(shell, report_profile::kClientReports);
  saveTo(out, 'Y');
  out.SetHeading("T", "06/15/26", 30);
  out.OpenReportOutput();
  auto entry = [&](const std::string& text) {
    out.PrintText(1, text);
    out.EndLine();
  };
  out.NewPage();
  entry("A");
  out.NewPage();
  entry("B");
  out.EndPass();
  out.NewPage();
  entry("C");
  out.EndPass();
  out.EndPass();  // a pass that found nothing to print
  EXPECT_EQ(out.pageNumber(), 0);
  terminal.press({"x"});  // the final pause of the client reports
  out.FinishReport();

  const std::string normal = "\x1b@";
  auto page = [&](int number, const std::string& text) {
    // The normal codes, the top margin, the two heading lines, one entry: two columns of margin.
    return normal + "\r\n" +
           line({{3, "DATE: 06/15/26"}, {17, "T"}, {26, "PAGE: " + std::to_string(number)}}) +
           "\r\n" + line({{11, "SMITH & JONES"}}) + "\r\n" + line({{3, text}}) + "\r\n";
  };
  EXPECT_EQ(savedFile(),
            page(1, "A") + "\f" + page(2, "B") + "\f" + normal + page(1, "C") + "\f" + normal);
}

}  // namespace
}  // namespace mx
