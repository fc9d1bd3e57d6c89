// Whole-program runs of the productivity report by transaction code or category for each
// timekeeper on a small firm.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/productivity/productivity_fixture.h"

namespace mx::productivity::testing {
namespace {

using keys::kEnter;

std::string placed(std::initializer_list<std::pair<int, std::string>> items) {
  std::string line;
  for (const auto& [column, text] : items) {
    line.resize(static_cast<size_t>(column - 1), ' ');
    line += text;
  }
  return line;
}

// Year-to-date record: BilledYtdHours, BilledYtdAmount, two MBF doubles.
Bytes yearToDate(int64_t hours, int64_t amount) {
  return RecordBuilder(16, 0).dbl(0, hours).dbl(8, amount).bytes();
}

class CodeReport : public ProductivityTest {
 protected:
  void SetUp() override {
    ProductivityTest::SetUp();
    settings.maxTimekeeperNumber = 4;
    settings.maxTransactionCode = 4;
    settings.maxCategoryNumber = 2;
    writeTimekeepers({{"ADAMS", 1}, {"*BAKER", 1}, {"CLARK", 1}, {"DAVIS", 1}});
    // Transaction codes: CodeType, abbreviation, standard description; code 4 is not in use.
    std::vector<Bytes> codes;
    for (auto [type, name] : std::vector<std::pair<std::string, std::string>>{
             {"1", "RESEARCH"}, {"1", "TRAVEL"}, {"1", "COURT APPEARANCE"}, {"*", "OLD CODE"}})
      codes.push_back(RecordBuilder(131, ' ')
                          .text(0, type + "ABC")
                          .text(4, name)
                          .raw(121, Bytes(8, 0))
                          .bytes());
    write("qvtcode.dta", codes);
    writeNames("qvcat.dta", 30, {"LITIGATION", "TAX"});
  }
};

TEST_F(CodeReport, ByTransactionCodeForEachTimekeeper) {
  // Record (t - 1) x 4 + c of timekeeper t and code c.
  std::vector<Bytes> ytd(16, yearToDate(0, 0));
  ytd[0] = yearToDate(1000, 150000);  // ADAMS, research
  ytd[1] = yearToDate(500, 0);        // ADAMS, travel: hours without an amount
  ytd[3] = yearToDate(700, 70000);    // ADAMS, a code not in use
  ytd[4] = yearToDate(100, 10000);    // BAKER, not in use
  ytd[14] = yearToDate(250, 37500);   // DAVIS, court appearance: record 15
  write("qvtprod.dta", ytd);
  terminal.press({"s", kEnter, kEnter, kEnter, kEnter, kEnter,  // a file with form feeds
                  kEnter,                                       // report date
                  kEnter, kEnter, kEnter, kEnter,               // attorneys 1-4, codes 1-4
                  "y", kEnter, kEnter});
  runProgram(4);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  std::vector<std::string> expected = {
      placed({{1, "\x1b@DATE: 04/15/26"}, {27, "MIRVALEX PRODUCTIVITY REPORT"}, {73, "PAGE: 1"}}),
      placed({{23, "BY TRANS CODE FOR EACH ATTORNEY"}}),
      placed({{32, "SMITH & JONES"}}),
      "",
      placed({{43, "---- BILLED YTD ----"}}),
      placed({{1, "ATTORNEY"}, {43, "HOURS\t        AMOUNT"}, {73, "RATE"}}),
      placed({{1, "--------"}, {43, "-----\t        ------"}, {73, "----"}}),
      "  1 ADAMS",
      placed({{4, "  1 RESEARCH"},
              {43, "10.00"},
              {50, "67%"},
              {56, "1500.00"},
              {65, "100%"},
              {72, "150.00"}}),
      placed(
          {{4, "  2 TRAVEL"}, {44, "5.00"}, {50, "33%"}, {59, "0.00"}, {67, "0%"}, {74, "0.00"}}),
      placed({{43, "-----"}, {56, "-------"}}),
      placed({{4, "TOTAL FOR 1 ADAMS"}, {43, "15.00"}, {56, "1500.00"}, {72, "100.00"}}),
      "",
      "  4 DAVIS",
      placed({{4, "  3 COURT APPEARANCE"},
              {44, "2.50"},
              {49, "100%"},
              {57, "375.00"},
              {65, "100%"},
              {72, "150.00"}}),
      placed({{44, "----"}, {57, "------"}}),
      placed({{4, "TOTAL FOR 4 DAVIS"}, {44, "2.50"}, {57, "375.00"}, {72, "150.00"}}),
      "",
  };
  std::string text;
  for (const std::string& line : expected) text += line + "\r\n";
  // The first line's control string takes no column: the title starts at 25, the page at 71.
  EXPECT_EQ(report(), text + "\f");
}

TEST_F(CodeReport, ByCategoryUsesTheCategoryYearToDateFile) {
  // Record (t - 1) x 2 + c: DAVIS's TAX is record 8.
  std::vector<Bytes> ytd(8, yearToDate(0, 0));
  ytd[7] = yearToDate(1234, 98700);
  write("qvcprod.dta", ytd);
  terminal.press({"s", kEnter, kEnter, "n", kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
                  kEnter, "y", kEnter, kEnter});
  runProgram(3);
  std::istringstream in(report());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[1], placed({{24, "BY CATEGORY FOR EACH ATTORNEY"}}));
  EXPECT_EQ(lines[2], placed({{32, "SMITH & JONES"}}));
  EXPECT_EQ(lines[7], "  4 DAVIS");
  // 98700 / 1234 x 100 = 7998.38 cents an hour.
  EXPECT_EQ(lines[8], placed({{4, "  2 TAX"},
                              {43, "12.34"},
                              {49, "100%"},
                              {57, "987.00"},
                              {65, "100%"},
                              {73, "79.98"}}));
  EXPECT_EQ(terminal.rowWhenShown("OK? (Y/N):", 1).substr(0, 3), "\u2554");
  std::string title = terminal.rowWhenShown("OK? (Y/N):", 1);
  EXPECT_NE(title.find("< PRODUCTIVITY REPORT BY CATEGORY FOR EACH ATTORNEY >"), std::string::npos);
}

}  // namespace
}  // namespace mx::productivity::testing
