// Whole-program runs of the productivity report by transaction code or category for each
// timekeeper on a small firm.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/productivity/productivity_fixture.h"

namespace mx::productivity::testing {
namespace {

using keys::kEnter;

// A firm in which one timekeeper and one code are out of use, so that the reports have something
// to leave out. Each test fills the year-to-date records, writes the firm's files, queues the keys
// and then runs the program.
class CodeReport : public ProductivityTest {
 protected:
  void SetUp() override {
    ProductivityTest::SetUp();
    // The limits match the lists below: four timekeepers, four codes and two categories.
    settings.maxTimekeeperNumber = 4;
    settings.maxTransactionCode = 4;
    settings.maxCategoryNumber = 2;
    // The star before BAKER marks a timekeeper not in use, as the type '*' does for code 4.
    firm.timekeepers = {
        {.name = "ADAMS"}, {.name = "*BAKER"}, {.name = "CLARK"}, {.name = "DAVIS"}};
    // Code 4 is not in use.
    firm.codes = {{.number = 1, .description = {"RESEARCH"}},
                  {.number = 2, .description = {"TRAVEL"}},
                  {.number = 3, .description = {"COURT APPEARANCE"}},
                  {.number = 4, .type = '*', .description = {"OLD CODE"}}};
    firm.categories = {"LITIGATION", "TAX"};
  }
};

TEST_F(CodeReport, ByTransactionCodeForEachTimekeeper) {
  firm.codeYearToDate = {
      {.timekeeper = 1, .code = 1, .hours = 1000, .amount = 150000},  // ADAMS, research
      {.timekeeper = 1, .code = 2, .hours = 500},  // ADAMS, travel: hours without an amount
      {.timekeeper = 1, .code = 4, .hours = 700, .amount = 70000},  // ADAMS, a code not in use
      {.timekeeper = 2, .code = 1, .hours = 100, .amount = 10000},  // BAKER, not in use
      {.timekeeper = 4, .code = 3, .hours = 250, .amount = 37500},  // DAVIS, court appearance
  };
  // The program reads the firm from its files, so the records must be written before it runs.
  firm.write();
  terminal.press({"s", kEnter, kEnter, kEnter, kEnter, kEnter,  // a file with form feeds
                  kEnter,                                       // report date
                  kEnter, kEnter, kEnter, kEnter,               // attorneys 1-4, codes 1-4
                  "y", kEnter, kEnter});
  runProgram(4);
  // A key left over would mean that the program asked fewer questions than the list answers.
  EXPECT_EQ(terminal.keysLeft(), 0u);
  // The dashes above a total are as long as the total itself: five for 15.00, four for 2.50, seven
  // for 1500.00.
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

// Only the category records are filled, so figures taken from the transaction code records would
// leave the report without DAVIS.
TEST_F(CodeReport, ByCategoryUsesTheCategoryYearToDateFile) {
  firm.categoryYearToDate = {{.timekeeper = 4, .code = 2, .hours = 1234, .amount = 98700}};
  firm.write();
  // The "n" stands where the first test accepts the default with Enter, and gives a file without
  // form feeds.
  terminal.press({"s", kEnter, kEnter, "n", kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
                  kEnter, "y", kEnter, kEnter});
  runProgram(3);
  std::istringstream in(report());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Seven heading lines, the name, one category, the dashes, the total and a blank line. A closing
  // form feed would count as a thirteenth. The comparisons below also expect no carriage return,
  // which getline would leave at a line's end.
  ASSERT_EQ(lines.size(), 12u);
  // Headings are centred on column 38: these 29 characters start at 24, the 31 of the transaction
  // code heading at 23.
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
  // The box corner takes three bytes in UTF-8, hence a substring of 3 for one character.
  EXPECT_EQ(terminal.rowWhenShown("OK? (Y/N):", 1).substr(0, 3), "\u2554");
  std::string title = terminal.rowWhenShown("OK? (Y/N):", 1);
  EXPECT_NE(title.find("< PRODUCTIVITY REPORT BY CATEGORY FOR EACH ATTORNEY >"), std::string::npos);
}

// A share or rate that is exactly half a unit rounds up, as on paper: 0.23 of 0.40 hours is
// 57.5%, printed 58%; 112.86 for 0.80 hours is 141.075 an hour, printed 141.08.
TEST_F(CodeReport, SharesAndRatesOfExactlyHalfAUnitRoundUp) {
  firm.codeYearToDate = {
      {.timekeeper = 1, .code = 1, .hours = 23},
      {.timekeeper = 1, .code = 2, .hours = 17},
      {.timekeeper = 4, .code = 3, .hours = 80, .amount = 11286},
  };
  firm.write();
  terminal.press({"s", kEnter, kEnter, "n", kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
                  kEnter, "y", kEnter, kEnter});
  runProgram(4);
  std::vector<std::string> lines = linesOf(report());
  ASSERT_GE(lines.size(), 15u);
  // ADAMS has no amounts at all, so the amount share would be 0 / 0; it prints as 0%.
  EXPECT_EQ(lines[8], placed({{4, "  1 RESEARCH"},
                              {44, "0.23"},
                              {50, "58%"},
                              {59, "0.00"},
                              {67, "0%"},
                              {74, "0.00"}}));
  // 0.17 of 0.40 hours is 42.5% and goes up to 43%. Shares are rounded one by one, so these two
  // add up to 101%.
  EXPECT_EQ(
      lines[9],
      placed(
          {{4, "  2 TRAVEL"}, {44, "0.17"}, {50, "43%"}, {59, "0.00"}, {67, "0%"}, {74, "0.00"}}));
  // 141.075 has no exact binary form, so a rate computed in floating point could land just below
  // the half and print 141.07.
  EXPECT_EQ(lines[14], placed({{4, "  3 COURT APPEARANCE"},
                               {44, "0.80"},
                               {49, "100%"},
                               {57, "112.86"},
                               {65, "100%"},
                               {72, "141.08"}}));
}

}  // namespace
}  // namespace mx::productivity::testing
