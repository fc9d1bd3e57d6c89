// Whole-program runs of the productivity report by timekeeper or category on small firms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/productivity/productivity_fixture.h"
#include "tests/support/error_screen.h"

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

// The period log after a report of every timekeeper on 04/15/26: the timekeeper flag (offset 57)
// blanked and the date at byte 70, every other byte as it was.
Bytes markedForTimekeepers(Bytes log) {
  log[57] = ' ';
  const std::string date = "04/15/26";
  std::copy(date.begin(), date.end(), log.begin() + 70);
  return log;
}

class ReportByTimekeeper : public ProductivityTest {
 protected:
  // Fiscal year from July; the period log says March 2026, so the fiscal year runs from July
  // 2025 (month 0) to June 2026 (month 11) and March is month 8. Timekeeper 2 is not in use.
  void SetUp() override {
    ProductivityTest::SetUp();
    firm.timekeepers = {{.name = "ADAMS", .initials = "XYZ", .level = 1},
                        {.name = "*BAKER", .initials = "XYZ", .level = 2},
                        {.name = "CLARK", .initials = "XYZ", .level = 3}};
    firm.levels = {"PARTNER", "ASSOCIATE", "PARALEGAL"};
    Block adamsMarch{1000, 150000, 10000, 5000, 20000, 1200, 180000, 300, 0};
    Block adamsJuly{500, 50000};
    Block bakerMarch{99999, 9999900, 0, 0, 0, 99999, 9999900};
    Block clarkMarch{1000, 50000, 0, 0, 0, 1000, 50000};
    firm.timekeeperHistory = {
        {1, {{8, adamsMarch}, {0, adamsJuly}}}, {2, {{8, bakerMarch}}}, {3, {{8, clarkMarch}}}};
    firm.fees = {
        // billable in process, in March: worked time and WIP, 36 days old on 04/15/26
        {.timekeeper = 1, .date = "031026", .hours = 200, .amount = 30000, .rate = 15000},
        // transferred (stored code 5, non-billable proper): billable here, 26 days old
        {.timekeeper = 1,
         .date = "032026",
         .billingCode = 5,
         .hours = 100,
         .amount = 10000,
         .rate = 10000},
        // after the ending month: left out
        {.timekeeper = 1, .date = "040226", .hours = 500, .amount = 70000, .rate = 14000},
        // an earlier fiscal year: the WIP line only, 330 days old
        {.timekeeper = 1, .date = "052025", .hours = 50, .amount = 5000, .rate = 10000},
        // non-billable in March
        {.timekeeper = 1, .date = "030526", .billingCode = 1, .hours = 100, .amount = 0},
        // a timekeeper not in use, an updated entry, a description-only entry, an empty entry
        {.timekeeper = 2, .date = "031026", .hours = 700, .amount = 70000, .rate = 10000},
        {.timekeeper = 3,
         .date = "031026",
         .hours = 900,
         .amount = 90000,
         .hold = 'D',
         .rate = 10000},
        {.timekeeper = 1, .date = "031026", .type = '4', .hours = 800, .amount = 80000},
        {.timekeeper = 3, .date = "031026"},
    };
    firm.write();
  }

  // To the file REPORT07.TXT: form feed, no display, headings.
  void saveToFile(char formFeed = 'Y') {
    terminal.press({"s", kEnter, kEnter, std::string(1, formFeed), kEnter, kEnter, kEnter});
  }
};

TEST_F(ReportByTimekeeper, OneMonthIsSeventySixWideWithoutATotalColumn) {
  saveToFile();
  terminal.press({kEnter,          // report date: today
                  "3", kEnter,     // beginning month March
                  kEnter,          // ending month: the period month
                  kEnter, kEnter,  // attorneys 1 to 3
                  kEnter, kEnter,  // levels 1 to 9
                  kEnter, kEnter,  // combined, not one per page
                  kEnter,          // no comparison
                  "y", kEnter,     // OK
                  kEnter});        // print another: N
  runProgram(1);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(readableReport(), expectedText("one_month.txt"));
  EXPECT_FALSE(std::filesystem::exists(path("qvprod07.tmp")));
}

TEST_F(ReportByTimekeeper, TwelveMonthsAreOneHundredSixtyEightWide) {
  saveToFile();
  terminal.press({kEnter, kEnter,  // date; beginning month: the fiscal year's first, July
                  "6", kEnter,     // ending month June (of 2026, after July 2025)
                  kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, "y", kEnter, kEnter});
  runProgram(1);
  std::string text = readableReport();
  ASSERT_EQ(text.rfind("<COMPRESSED>DATE: 04/15/26", 0), 0u) << text.substr(0, 100);
  std::vector<std::string> lines = linesOf(text.substr(12));
  EXPECT_EQ(lines[0], placed({{1, "DATE: 04/15/26"},
                              {66, "MIRVALEX ATTORNEY PRODUCTIVITY REPORT"},
                              {162, "PAGE: 1"}}));
  EXPECT_EQ(lines[3], placed({{18, "JUL 25"},
                              {29, "AUG 25"},
                              {40, "SEP 25"},
                              {51, "OCT 25"},
                              {62, "NOV 25"},
                              {73, "DEC 25"},
                              {84, "JAN 26"},
                              {95, "FEB 26"},
                              {106, "MAR 26"},
                              {117, "APR 26"},
                              {128, "MAY 26"},
                              {139, "JUN 26"},
                              {152, "TOTAL"},
                              {160, "YTD TOTAL"}}));
  // Months at 13 + 11 m, TOTAL from 145 and YTD TOTAL from 157, each ending at its right edge.
  auto monthRow = [](const std::string& label, std::vector<std::string> v, bool percent) {
    std::string line = label;
    for (size_t m = 0; m < v.size(); ++m) {
      size_t width = m < 12 ? 11 : 12;
      std::string cell = percent ? v[m] + "%" : v[m];
      line.resize(12 + 11 * std::min<size_t>(m, 12) + 12 * (m > 12 ? 1 : 0), ' ');
      line += std::string(width - cell.size(), ' ') + cell;
    }
    return line;
  };
  std::vector<std::string> zeros(12, "0.00");
  std::vector<std::string> adamsBilled = zeros;
  adamsBilled[0] = "5.00";
  adamsBilled[8] = "10.00";
  adamsBilled.insert(adamsBilled.end(), {"15.00", "15.00"});
  EXPECT_EQ(lineStarting(lines, "BILLED HRS"), monthRow("BILLED HRS", adamsBilled, false));
  std::vector<std::string> shares(12, "0.0");
  shares[0] = "100.0";
  shares[8] = "50.0";
  shares.insert(shares.end(), {"60.0", "60.0"});
  EXPECT_EQ(lineStarting(lines, "", "BILLED HRS"), monthRow("", shares, true));
  // The April entry now lies within the chosen months.
  std::vector<std::string> adamsBillable = zeros;
  adamsBillable[8] = "15.00";
  adamsBillable[9] = "5.00";
  adamsBillable.insert(adamsBillable.end(), {"20.00", "20.00"});
  EXPECT_EQ(lineStarting(lines, "BILLABLE HRS"), monthRow("BILLABLE HRS", adamsBillable, false));
  std::string dashes;
  for (int i = 0; i < 39; ++i) dashes += "- ";
  EXPECT_EQ(lineStarting(lines, "- "), dashes + "  WORKED  " + dashes + "- ");
  EXPECT_EQ(lineStarting(lines, "---"), std::string(168, '-'));
  EXPECT_EQ(lineStarting(lines, "==="),
            std::string(77, '=') + " GRAND TOTALS " + std::string(77, '='));
  EXPECT_EQ(text.substr(text.size() - 13), "\n<FF><NORMAL>");
}

TEST_F(ReportByTimekeeper, OneLevelPutsTheLevelNameInTheHeadingAndLeavesTheOthersOut) {
  saveToFile();
  terminal.press({kEnter, "3", kEnter, kEnter, kEnter, kEnter, "3", kEnter, "3",
                  kEnter,  // levels 3 to 3
                  kEnter, kEnter, kEnter, "y", kEnter, kEnter});
  runProgram(1);
  std::vector<std::string> lines = linesOf(readableReport());
  EXPECT_EQ(lines[2], placed({{25, "ATTORNEY LEVEL 3: PARALEGAL"}}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  3 CLARK"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "  1 ADAMS"), lines.end());
  // CLARK alone makes the grand sums: 100 % of the billed hours, no separator after him.
  EXPECT_EQ(lineStarting(lines, "", "BILLED HRS"), placed({{18, "100.0%"}, {30, "100.0%"}}));
  EXPECT_EQ(lineStarting(lines, "BILLED HRS", "==="),
            placed({{1, "BILLED HRS"}, {19, "10.00"}, {31, "10.00"}}));
  EXPECT_EQ(lineStarting(lines, "---"), "(no line ---)");
}

TEST_F(ReportByTimekeeper, FullReportMarksThePeriodLogAndAnEscapedOneDoesNot) {
  Bytes before = read("qvlog.dta");
  // Escape at the first look at the keyboard, confirmed at the pause.
  saveToFile();
  terminal.press({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
                  "y", kEnter});
  terminal.typeAhead(kEscape);
  terminal.press({kEscape, kEnter});
  runProgram(1);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  EXPECT_EQ(read("qvlog.dta"), before);
  EXPECT_EQ(report().find("GRAND TOTALS"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path("qvprod07.tmp")));

  // A report of part of the range leaves the log alone too.
  saveToFile();
  terminal.press({kEnter, kEnter, kEnter, kEnter, "2", kEnter,  // attorneys 1 to 2
                  kEnter, kEnter, kEnter, kEnter, kEnter, "y", kEnter, kEnter});
  runProgram(1);
  EXPECT_NE(report().find("GRAND TOTALS"), std::string::npos);
  EXPECT_EQ(read("qvlog.dta"), before);

  // The whole range: the timekeeper flag (offset 57) is blanked and the date written at offset 0
  // of record 2; every other byte stays.
  saveToFile();
  terminal.press({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
                  "y", kEnter, kEnter});
  runProgram(1);
  EXPECT_EQ(read("qvlog.dta"), markedForTimekeepers(before));
}

TEST_F(ReportByTimekeeper, BilledReportLeavesTheFlagAndSkipsTheWorkFile) {
  Bytes before = read("qvlog.dta");
  saveToFile();
  terminal.press({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, "b", kEnter,
                  kEnter,  // billed; no comparison question for type B
                  "y", kEnter, kEnter});
  runProgram(1);
  std::string text = report();
  EXPECT_EQ(text.find("WORKED"), std::string::npos);
  EXPECT_NE(text.find("EFFECT RATE"), std::string::npos);
  Bytes expected = before;
  std::string date = "04/15/26";
  std::copy(date.begin(), date.end(), expected.begin() + 70);
  EXPECT_EQ(read("qvlog.dta"), expected);  // the date only: the flag stays "Y"
  EXPECT_EQ(terminal.rowWhenShown("OK? (Y/N):", 16).find("COMPARE"), std::string::npos);
}

TEST_F(ReportByTimekeeper, ComparisonWithRecommendedHours) {
  saveToFile();
  terminal.press({kEnter, "3", kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, "w", kEnter,
                  kEnter,         // worked only
                  "y", kEnter,    // compare
                  "100", kEnter,  // 100.00 hours a month
                  "y", kEnter, kEnter});
  runProgram(1);
  std::vector<std::string> lines = linesOf(readableReport());
  EXPECT_EQ(lineStarting(lines, "BILLED"), "(no line BILLED)");
  // ADAMS worked 19.00 hours: 19.0 % of 100.00 in March, 2.1 % of the 900.00 of July to March.
  EXPECT_EQ(lineStarting(lines, "", "TOTAL HRS"), placed({{19, "19.0%"}, {32, "2.1%"}}));
  // The grand block compares with the hours of both numbers printed: 29.00 of 200.00 and 1800.00.
  std::vector<std::string> grand;
  bool inGrand = false;
  for (const std::string& line : lines) {
    if (line.find("GRAND TOTALS") != std::string::npos) inGrand = true;
    if (inGrand) grand.push_back(line);
  }
  EXPECT_EQ(lineStarting(grand, "", "TOTAL HRS"), placed({{19, "14.5%"}, {32, "1.6%"}}));
}

TEST_F(ReportByTimekeeper, WidthAndWideNoteOnTheScreenAndBackingUp) {
  terminal.press({"d",        kEnter, kEnter,  // the screen, continuous pages
                  kEnter,     kEnter,          // date, beginning month July
                  "3",        kEnter,          // ending month March: nine months
                  kBackspace,                  // back from the beginning attorney ...
                  "8",        kEnter,          // ... to the ending month: August
                  "3",        kEnter,          // beginning attorney 3
                  "2",        kEnter,          // ending attorney 2 is below it: the bell
                  "3",        kEnter,          // ending attorney 3
                  kEnter,     kEnter, kEnter, kEnter, kEnter, kEscape});
  runProgram(1);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  // Two months: 35 + 11 + 12 = 58, so 76; the note is not shown.
  std::string row18 = terminal.rowWhenShown("OK? (Y/N):", 18);
  EXPECT_NE(row18.find("REPORT WIDTH: 76"), std::string::npos) << row18;
  EXPECT_EQ(terminal.rowWhenShown("OK? (Y/N):", 20), std::string(80, ' '));
  std::string row10 = terminal.rowWhenShown("OK? (Y/N):", 10);
  EXPECT_NE(row10.find("ENDING ATTORNEY: 003"), std::string::npos) << row10;
  // Nine months were 35 + 88 + 12 = 135 wide, too wide for the screen.
  EXPECT_EQ(terminal.rowWhenShown("REPORT WIDTH: 135", 20),
            "NOTE: Because this report is more than 80 columns wide, it will not be as" +
                std::string(7, ' '));
  EXPECT_EQ(terminal.rowWhenShown("REPORT WIDTH: 135", 21).substr(0, 50),
            "      readable when it is displayed on the screen.");
  // The bell for the ending attorney below the beginning.
  EXPECT_GE(terminal.bellCount(), 1);
}

TEST_F(ReportByTimekeeper, WithoutAPeriodLogTodaysMonthIsUsedAndSaidSo) {
  std::filesystem::remove(path("qvlog.dta"));
  saveToFile();
  terminal.press({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
                  "y", kEnter, kEnter});
  runProgram(1);
  // April 2026: the fiscal year July 2025 to June 2026, reported from July to April.
  EXPECT_NE(terminal.rowWhenShown("OK? (Y/N):", 24).find("TODAY'S DATE"), std::string::npos);
  EXPECT_NE(terminal.rowWhenShown("OK? (Y/N):", 8).find("ENDING REPORTING MONTH: 04"),
            std::string::npos);
  std::vector<std::string> lines = linesOf(readableReport());
  EXPECT_NE(lines[3].find("APR 26       TOTAL   YTD TOTAL"), std::string::npos) << lines[3];
  EXPECT_FALSE(std::filesystem::exists(path("qvlog.dta")));
}

TEST_F(ReportByTimekeeper, OnTheScreenThenAnotherReportWithTheLastAnswers) {
  terminal.press(
      {"d",    kEnter, "c",    kEnter,  // the screen, continuous pages
       kEnter, "3",    kEnter, kEnter, kEnter, kEnter,       kEnter,
       kEnter, "b",    kEnter, kEnter, "y",    kEnter,  // billed; OK
       kEnter,                                          // the pause after the report
       "y",    kEnter,                                  // print another
       "d",    kEnter, kEnter, kEnter, kEnter, kEnter,       kEnter,
       kEnter, kEnter, kEnter, kEnter, kEnter, keys::kEscape});  // every answer kept; Escape at OK
  runProgram(1);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  std::string pause = terminal.rowWhenShown("DEPRESS ANY KEY TO CONTINUE", 25);
  EXPECT_EQ(pause.rfind("DEPRESS ANY KEY TO CONTINUE", 0), 0u) << pause;
  EXPECT_EQ(terminal.rowWhenShown("PRINT ANOTHER", 18, false),
            placed({{1, "PRINT ANOTHER PRODUCTIVITY REPORT? (Y/N): N"}, {80, " "}}));
  EXPECT_NE(terminal.rowWhenShown("OK? (Y/N):", 8).find("BEGINNING REPORTING MONTH: 03"),
            std::string::npos);
  EXPECT_NE(terminal.rowWhenShown("OK? (Y/N):", 12).find("(B/W/C): B"), std::string::npos);
}

TEST_F(ReportByTimekeeper, AnEntryDateWithoutAMonthEndsOnTheErrorScreen) {
  firm.fees = {{.timekeeper = 1, .date = "031026", .hours = 100, .amount = 100, .rate = 100},
               {.timekeeper = 3, .date = "132026", .hours = 100, .amount = 100, .rate = 100}};
  firm.write();
  saveToFile();
  terminal.press({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
                  "y", kEnter, kEnter});  // the last key leaves the error screen
  runProgram(1);
  std::string screen = terminal.screensAtWait.back();
  EXPECT_NE(screen.find("ERROR # 63  encountered in LINE # 230 "), std::string::npos) << screen;
  EXPECT_NE(screen.find("qvfee.dta"), std::string::npos) << screen;
  EXPECT_NE(screen.find("record 2, EntryDate \"132026\""), std::string::npos) << screen;
  // The work file goes with the run instead of staying in the data folder.
  EXPECT_FALSE(std::filesystem::exists(path("qvprod07.tmp")));
}

// A log cut inside record 2 (105 bytes): the date goes into the bytes that exist and the other
// report's date at offset 16 survives; the file is not completed with blanks.
TEST_F(ReportByTimekeeper, APeriodLogCutInsideRecordTwoKeepsItsBytes) {
  Bytes cut = read("qvlog.dta");
  cut.resize(105);
  write("qvlog.dta", cut);
  saveToFile();
  terminal.press({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
                  "y", kEnter, kEnter});
  runProgram(1);
  EXPECT_EQ(read("qvlog.dta"), markedForTimekeepers(cut));
}

// Damaged copies of the firm: each ends on the error screen naming the file, the record and the
// field that hold the bad value, never on a bare arithmetic error or an empty report.
struct Damage {
  const char* what;
  std::function<void(fixture::Firm& firm)> damage;
  std::string error;
  std::string detail;  // "DIR/" stands for the firm's directory
};

class DamagedFirm : public ReportByTimekeeper, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFirm, EndsOnTheErrorScreenNamingFileRecordAndField) {
  const Damage& c = GetParam();
  c.damage(firm);
  saveToFile();
  terminal.press({kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
                  "y", kEnter, kEnter});  // the last key leaves the error screen
  runProgram(1);
  fixture::ErrorScreen screen = fixture::errorScreenOf(terminal.screensAtWait.back());
  std::string detail = c.detail;
  detail.replace(0, 3, dir.string());
  EXPECT_EQ(screen.error, c.error) << terminal.screensAtWait.back();
  EXPECT_EQ(screen.detail, detail);
}

const Bytes kHugeMbf = {0x0b, 0xa4, 0x1a, 0xa8, 0xb8, 0xdd, 0x45, 0xff};  // about 1.3e38

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFirm,
    ::testing::Values(
        Damage{"negative fee count",
               [](fixture::Firm& f) { f.patch("qvclient.key", 1, 16, "      -5"); },
               "ERROR # 63  encountered in LINE # 220",
               "DIR/qvclient.key: damaged data: record 1 FeeRecordCount \"      -5\" is negative"},
        Damage{"empty key index", [](fixture::Firm& f) { f.truncate("qvclient.key", 0); },
               "ERROR # 62  encountered in LINE # 220",
               "DIR/qvclient.key: input past end: record 1, the IndexHeader with the record "
               "counts, is missing (the file holds 0 bytes)"},
        // Hours times the rate once ended in a bare overflow (error 6) writing the work file.
        Damage{"hours beyond range",
               [](fixture::Firm& f) { f.patch("qvfee.dta", 1, 23, kHugeMbf); },
               "ERROR # 63  encountered in LINE # 230",
               "DIR/qvfee.dta: damaged data: record 1 Hours 1.31505e+38 is out of range (bytes "
               "0b a4 1a a8 b8 dd 45 ff)"},
        Damage{"history amount beyond range",
               [](fixture::Firm& f) { f.patch("qvemplpr.dta", 3, 60 * 8 + 4, kHugeMbf); },
               "ERROR # 63  encountered in LINE # 210",
               "DIR/qvemplpr.dta: damaged data: record 3 BilledAmount of month block 8 1.31505e+38 "
               "is out of range (bytes 0b a4 1a a8 b8 dd 45 ff)"}),
    [](const ::testing::TestParamInfo<Damage>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(ReportByTimekeeper, TheProgramRunsOnScriptedKeys) {
  firm.writeSettingsFile("firm.ini");
  std::ofstream(path("keys")) << "s<ENTER><ENTER>n<ENTER><ENTER><ENTER>\n"
                              << "<ENTER>3<ENTER><ENTER><ENTER><ENTER><ENTER><ENTER><ENTER>"
                              << "<ENTER><ENTER>y<ENTER><ENTER>\n";
  std::string command = std::string(MX_BIN_DIR) + "/mxprod --settings " + path("firm.ini") +
                        " --choice 1 --keys " + path("keys") + " > " + path("out") + " 2>&1";
  int status = std::system(command.c_str());
  Bytes out = read("out");
  ASSERT_EQ(status, 0) << std::string(out.begin(), out.end());
  std::vector<std::string> lines = linesOf(report());
  EXPECT_EQ(lines[3], placed({{18, "MAR 26"}, {27, "YTD TOTAL"}}));
  EXPECT_NE(report().find("GRAND TOTALS"), std::string::npos);
}

class ReportByCategory : public ProductivityTest {};

TEST_F(ReportByCategory, CountsEntriesByTheirCategoryAndMarksTheCategoryFlag) {
  firm.categories = {"LITIGATION", "TAX"};
  firm.categoryHistory = {{1, {{8, Block{1000, 100000}}}}, {2, {{8, Block{3000, 300000}}}}};
  firm.fees = {{.timekeeper = 1,
                .date = "031026",
                .hours = 200,
                .amount = 20000,
                .rate = 10000,
                .category = 2}};
  firm.write();
  Bytes before = read("qvlog.dta");
  terminal.press({"s", kEnter, kEnter, "n", kEnter, kEnter, kEnter, kEnter, "3", kEnter, kEnter,
                  kEnter, kEnter,  // no level questions
                  kEnter, kEnter, "y", kEnter, kEnter});
  runProgram(2);
  std::vector<std::string> lines = linesOf(report());
  EXPECT_EQ(lines[0], placed({{1, "DATE: 04/15/26"},
                              {20, "MIRVALEX CATEGORY PRODUCTIVITY REPORT"},
                              {70, "PAGE: 1"}}));
  EXPECT_EQ(lines[2], placed({{18, "MAR 26"}, {27, "YTD TOTAL"}}));
  EXPECT_EQ(lines[3], "  1 LITIGATION");
  EXPECT_EQ(lineStarting(lines, "BILLABLE HRS", "  2 TAX"),
            placed({{1, "BILLABLE HRS"}, {20, "2.00"}, {32, "2.00"}}));
  Bytes expected = before;
  expected[56] = ' ';
  std::string date = "04/15/26";
  std::copy(date.begin(), date.end(), expected.begin() + 70 + 16);
  EXPECT_EQ(read("qvlog.dta"), expected);
}

}  // namespace
}  // namespace mx::productivity::testing
