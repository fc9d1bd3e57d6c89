// Whole-program runs of the productivity report by timekeeper or category on small firms.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/productivity/productivity_fixture.h"

namespace mx::productivity::testing {
namespace {

using keys::kBackspace;
using keys::kEnter;
using keys::kEscape;

std::string expectedText(const std::string& name) {
  std::ifstream in(std::string(MX_SOURCE_DIR) + "/tests/productivity/expected/" + name);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Printer-ready text made readable: line ends "\n", form feeds and control strings named.
std::string readable(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += '\n';
      ++i;
    } else if (text[i] == '\f') {
      out += "<FF>";
    } else if (text.compare(i, 2, "\x1b@") == 0) {
      out += "<NORMAL>";
      ++i;
    } else if (text.compare(i, 2, "\x1bM") == 0) {
      out += "<COMPRESSED>";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

class ReportByTimekeeper : public ProductivityTest {
 protected:
  // Fiscal year from July; the period log says March 2026, so the fiscal year runs from July
  // 2025 (month 0) to June 2026 (month 11) and March is month 8. Timekeeper 2 is not in use.
  void SetUp() override {
    ProductivityTest::SetUp();
    writePeriodLog("03/26");
    writeTimekeepers({{"ADAMS", 1}, {"*BAKER", 2}, {"CLARK", 3}});
    writeNames("qvlevel.dta", 20, {"PARTNER", "ASSOCIATE", "PARALEGAL", "", "", "", "", "", ""});
    Block adamsMarch{1000, 150000, 10000, 5000, 20000, 1200, 180000, 300, 0};
    Block adamsJuly{500, 50000};
    Block bakerMarch{99999, 9999900, 0, 0, 0, 99999, 9999900};
    Block clarkMarch{1000, 50000, 0, 0, 0, 1000, 50000};
    writeHistories("qvemplpr.dta",
                   {{{8, adamsMarch}, {0, adamsJuly}}, {{8, bakerMarch}}, {{8, clarkMarch}}});
    writeFees({
        // billable in process, in March: worked time and WIP, 36 days old on 04/15/26
        {.timekeeper = 1, .date = "031026", .hours = 200, .amount = 30000, .rate = 15000},
        // transferred (stored code 5, non-billable proper): billable here, 26 days old
        {.timekeeper = 1, .date = "032026", .billingCode = '5', .hours = 100, .amount = 10000,
         .rate = 10000},
        // after the ending month: left out
        {.timekeeper = 1, .date = "040226", .hours = 500, .amount = 70000, .rate = 14000},
        // an earlier fiscal year: the WIP line only, 330 days old
        {.timekeeper = 1, .date = "052025", .hours = 50, .amount = 5000, .rate = 10000},
        // non-billable in March
        {.timekeeper = 1, .date = "030526", .billingCode = '1', .hours = 100, .amount = 0},
        // a timekeeper not in use, an updated entry, a description-only entry, an empty entry
        {.timekeeper = 2, .date = "031026", .hours = 700, .amount = 70000, .rate = 10000},
        {.timekeeper = 3, .date = "031026", .hours = 900, .amount = 90000, .rate = 10000,
         .hold = 'D'},
        {.timekeeper = 1, .date = "031026", .entryType = '4', .hours = 800, .amount = 80000},
        {.timekeeper = 3, .date = "031026"},
    });
  }

  // To the file REPORT07.TXT: form feed, no display, headings.
  void saveToFile(char formFeed = 'Y') {
    terminal.press({"s", kEnter, kEnter, std::string(1, formFeed), kEnter, kEnter, kEnter});
  }
};

TEST_F(ReportByTimekeeper, OneMonthIsSeventySixWideWithoutATotalColumn) {
  saveToFile();
  terminal.press({kEnter,             // report date: today
                  "3", kEnter,        // beginning month March
                  kEnter,             // ending month: the period month
                  kEnter, kEnter,     // attorneys 1 to 3
                  kEnter, kEnter,     // levels 1 to 9
                  kEnter, kEnter,     // combined, not one per page
                  kEnter,             // no comparison
                  "y", kEnter,        // OK
                  kEnter});           // print another: N
  runProgram(1);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(readable(report()), expectedText("one_month.txt"));
  EXPECT_FALSE(std::filesystem::exists(path("qvprod07.tmp")));
}

}  // namespace
}  // namespace mx::productivity::testing
