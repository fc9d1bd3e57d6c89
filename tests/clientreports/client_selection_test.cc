// Which clients the reports take and how they are grouped: timekeeper passes, roles, ranges by
// number and by name, the frequency selection, the balance forward of a beginning date, grouping
// and subtotals by client number group.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/clientreports/client_fixture.h"

namespace mx::clientreports::testing {
namespace {

// Lines that start with `prefix`.
std::vector<std::string> linesStarting(const std::vector<std::string>& lines,
                                       const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// The client headings of a report (lines whose number text fills the first 12 columns).
std::vector<std::string> clientHeadings(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.size() > 13 && line[0] == ' ' && line[11] >= '0' && line[11] <= '9' &&
        line.find("(CONTINUED)") == std::string::npos)
      found.push_back(line.substr(0, 13) + "|" + line.substr(14, 10));
  return found;
}

// A client heading of an 80-column ledger report without a second heading line.
std::string headingOf(const std::string& number, const std::string& name) {
  return number + " " + fixture::padded(name, 25) + "  RE:";
}

class Selection : public ClientReportTest {};

TEST_F(Selection, TimekeeperPassesFollowOnlyForTimekeepersWithClients) {
  firm.timekeepers.clear();
  for (const char* name : {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"})
    firm.timekeepers.push_back({.name = name, .initials = "X"});
  firm.clients = {{.number = 10000, .name = "ALPHA", .primary = 7},
                  {.number = 20000, .name = "BRAVO", .primary = 3},
                  {.number = 30000, .name = "CHARLIE", .primary = 0, .deleted = true},
                  {.number = 40000, .name = "DELTA", .primary = 12},
                  {.number = 50000, .name = "ECHO", .primary = 3}};
  for (int64_t c : {10000, 20000, 30000, 40000, 50000})
    firm.ledger.push_back(statement(c, "060126", 1000));
  firm.write();
  settings.printerNormalCodes = "\x1b@";
  runReport({.formFeed = "Y", .wide = "N", .beginTimekeeper = "1", .endTimekeeper = "9"});

  // Pass 1 prints nothing and sends nothing; passes for 3 and 7 follow, each from page 1 and
  // each ended by a form feed and the normal codes, with no second form feed at the end.
  std::string text = readableReport();
  size_t cut = text.find("<FF><NORMAL>");
  ASSERT_NE(cut, std::string::npos) << text;
  std::string pass3 = text.substr(0, cut), pass7 = text.substr(cut + 12);
  ASSERT_GE(pass7.size(), 12u);
  EXPECT_EQ(pass7.substr(pass7.size() - 12), "<FF><NORMAL>");
  pass7.resize(pass7.size() - 12);
  EXPECT_EQ(pass7.find("<FF>"), std::string::npos);
  for (const std::string& pass : {pass3, pass7})
    EXPECT_NE(pass.find("PAGE: 1\n"), std::string::npos);
  EXPECT_NE(pass3.find("\nPRIMARY ATTORNEY: 3 THREE\n"), std::string::npos) << pass3;
  EXPECT_NE(pass7.find("\nPRIMARY ATTORNEY: 7 SEVEN\n"), std::string::npos) << pass7;
  EXPECT_NE(pass3.find("BRAVO"), std::string::npos);
  EXPECT_NE(pass3.find("ECHO"), std::string::npos);
  EXPECT_EQ(pass3.find("ALPHA"), std::string::npos);
  EXPECT_NE(pass7.find("ALPHA"), std::string::npos);
  for (const char* absent : {"CHARLIE", "DELTA"}) EXPECT_EQ(text.find(absent), std::string::npos);
  EXPECT_NE(pass3.find("\nTOTAL  "), std::string::npos);
}

TEST_F(Selection, OnePassForAllTimekeepersNamesTheRangeAndTheSecondaryRole) {
  settings.maxTimekeeperNumber = 999;
  firm.clients = {{.number = 10000, .name = "ALPHA", .primary = 1, .secondary = 3},
                  {.number = 20000, .name = "BRAVO", .primary = 0, .secondary = 3, .deleted = true},
                  {.number = 30000, .name = "CHARLIE", .primary = 2, .secondary = 2}};
  for (int64_t c : {10000, 20000, 30000}) firm.ledger.push_back(statement(c, "060126", 1000));
  firm.write();
  runReport({.timekeeperOrder = "N"});
  EXPECT_EQ(reportLines().at(2), "PRIMARY ATTORNEY:  1 TO 999");
  EXPECT_EQ(clientHeadings(reportLines()),
            (std::vector<std::string>{"      100.00M|ALPHA     ", "      300.00M|CHARLIE   "}));

  // The secondary role: a deleted client is left out whichever role is chosen.
  terminal.screensAtWait.clear();
  runReport({.role = "S", .beginTimekeeper = "3", .endTimekeeper = "3", .timekeeperOrder = "N"});
  EXPECT_EQ(reportLines().at(2), "SECONDARY ATTORNEY:  3 TO 3");
  EXPECT_EQ(clientHeadings(reportLines()), std::vector<std::string>{"      100.00M|ALPHA     "});
}

TEST_F(Selection, TheEndingNameIsPaddedWithZAndTheWalkFollowsTheNameOrder) {
  firm.clients = {{.number = 10000, .name = "SMYTH"},     {.number = 20000, .name = "SMITHSON"},
                  {.number = 30000, .name = "ADAMS"},     {.number = 40000, .name = "SMITH"},
                  {.number = 50000, .name = "SMIT ROSE"}, {.number = 60000, .name = "SMITHERS"}};
  for (int64_t c : {10000, 20000, 30000, 40000, 50000, 60000})
    firm.ledger.push_back(statement(c, "060126", 1000));
  firm.write();
  // SMIT: the ending name follows the changed beginning name, then SMITH is typed over it.
  // In name order the number range is tested too: SMITHERS (600.00) is left out.
  runReport({.clientOrder = "A", .beginName = "SMIT", .endName = "SMITH", .endClient = "500"});
  EXPECT_EQ(clientHeadings(reportLines()),
            (std::vector<std::string>{"      500.00M|SMIT ROSE ", "      400.00M|SMITH     ",
                                      "      200.00M|SMITHSON  "}));
}

TEST_F(Selection, TheClientRangeStartsAtTheSearchedNumberAndTheFrequencySelects) {
  firm.clients = {{.number = 10000, .name = "ALPHA", .frequency = 'M'},
                  {.number = 12000, .name = "BRAVO", .frequency = 'Q'},
                  {.number = 12500, .name = "CHARLIE", .frequency = 'N'},
                  {.number = 13000, .name = "DELTA", .frequency = 'M'},
                  {.number = 20000, .name = "ECHO", .frequency = 'M'}};
  for (int64_t c : {10000, 12000, 12500, 13000, 20000})
    firm.ledger.push_back(statement(c, "060126", 1000));
  firm.keyIndexEntries = std::vector<int64_t>{1, 5};  // the range starts between index entries
  firm.write();
  struct Case {
    std::string frequency;
    std::vector<std::string> headings;
  } cases[] = {
      {"", {"      120.00Q|BRAVO     ", "      125.00 |CHARLIE   ", "      130.00M|DELTA     "}},
      {"1M", {"      130.00M|DELTA     "}},
      {"2M", {"      120.00Q|BRAVO     ", "      125.00 |CHARLIE   "}},
  };
  for (const Case& c : cases) {
    runReport({.beginClient = "110", .endClient = "130", .frequency = c.frequency});
    EXPECT_EQ(clientHeadings(reportLines()), c.headings) << c.frequency;
  }
}

TEST_F(Selection, ABeginningDateGivesTheLedgerReportItsBalanceForward) {
  firm.clients = {{.number = 10000, .name = "FORWARD ONLY"},
                  {.number = 20000, .name = "SETTLED"},
                  {.number = 30000, .name = "BOTH"}};
  firm.ledger = {statement(10000, "050126", 10000), statement(20000, "050126", 10000),
                 Payment{.client = 20000, .date = "051026", .amount = 10000},
                 statement(30000, "050126", 5000), statement(30000, "060526", 2000, 2)};
  // An unposted payment before the beginning date lowers the balance forward too.
  firm.costs = {{.client = 30000, .date = "052026", .type = '1', .amount = 500}};
  firm.write();
  runReport({.formFeed = "Y", .wide = "N", .beginDate = "060126"});
  std::vector<std::string> lines = reportLines();
  for (std::string& line : lines) line = line.substr(0, line.find('\r'));
  std::vector<std::string> body(lines.begin() + 7, lines.end());
  EXPECT_EQ(lines.at(3), "FROM 06/01/26 THRU 06/15/26");
  std::vector<std::string> expected = {
      headingOf("      100.00M", "FORWARD ONLY"),
      placed({{47, "BALANCE FORWARD "}, at(63, 11, "100.00")}),
      "",
      // one entry: no subtotal, only an empty line
      headingOf("      300.00M", "BOTH"),
      placed({{47, "BALANCE FORWARD "}, at(63, 11, "45.00")}),
      placed({{1, "06/05/26"}, at(9, 11, "20.00"), at(63, 11, "65.00"), at(75, 5, "2")}),
      placed({{42, "STMT #: 0002"}}),
      "",
      placed({at(9, 11, "------"), at(63, 11, "-------")}),
      placed({{1, "TOTAL"}, {47, "BALANCE FORWARD"}, at(63, 11, "145.00")}),
      placed({at(9, 11, "20.00"), at(63, 11, "165.00")}),
      "",
      "\f",
  };
  EXPECT_EQ(body, expected);

  // The billing summary never shows a balance forward: only the client with an entry.
  runReport({.beginDate = "060126", .layout = "S"});
  EXPECT_EQ(clientHeadings(reportLines()), std::vector<std::string>{"      300.00M|BOTH      "});
  EXPECT_TRUE(linesStarting(reportLines(), "BALANCE").empty());
  EXPECT_EQ(report().find("BALANCE FORWARD"), std::string::npos);
}

TEST_F(Selection, SubtotalsByClientNumberGroupNeedTwoPrintedClients) {
  firm.clients = {{.number = 12301, .name = "ABLE ONE"},
                  {.number = 12302, .name = "ABLE TWO"},
                  {.number = 12400, .name = "BAKER"}};
  firm.ledger = {statement(12301, "060126", 1000), statement(12301, "060226", 2000, 2),
                 statement(12302, "060326", 4000), statement(12400, "060426", 8000)};
  firm.write();
  runReport({.formFeed = "Y", .wide = "N", .subtotal = "Y"});
  std::vector<std::string> lines = reportLines();
  for (std::string& line : lines) line = line.substr(0, line.find('\r'));
  auto from = std::find(lines.begin(), lines.end(), headingOf("      123.02M", "ABLE TWO"));
  ASSERT_NE(from, lines.end());
  std::vector<std::string> after(from, lines.end());
  std::vector<std::string> expected = {
      headingOf("      123.02M", "ABLE TWO"),
      placed({{1, "06/03/26"}, at(9, 11, "40.00"), at(63, 11, "40.00"), at(75, 5, "1")}),
      placed({{42, "STMT #: 0001"}}),
      "",
      // the group of 123.01 and 123.02: its label on a line of its own, then the totals
      placed({at(9, 11, "------"), at(63, 11, "------")}),
      "CLIENT # 123 TOTAL",
      placed({at(9, 11, "70.00"), at(63, 11, "70.00")}),
      "",
      headingOf("      124.00M", "BAKER"),
      placed({{1, "06/04/26"}, at(9, 11, "80.00"), at(63, 11, "80.00"), at(75, 5, "1")}),
      placed({{42, "STMT #: 0001"}}),
      "",
      // no subtotal for 124 alone: the pass total follows
      placed({at(9, 11, "-------"), at(63, 11, "-------")}),
      placed({{1, "TOTAL"}, at(9, 11, "150.00"), at(63, 11, "150.00")}),
      "",
      "\f",
  };
  EXPECT_EQ(after, expected);
}

TEST_F(Selection, GroupedClientsShareOneHeadingAndOneDateOrder) {
  firm.clients = {{.number = 12301, .name = "ABLE ONE"},
                  {.number = 12302, .name = "ABLE TWO"},
                  {.number = 12400, .name = "BAKER"}};
  firm.ledger = {statement(12301, "060126", 1000), statement(12301, "060326", 2000, 2),
                 statement(12302, "060226", 4000), statement(12400, "060426", 8000)};
  firm.write();
  runReport({.formFeed = "Y", .wide = "N", .group = "Y"});
  std::vector<std::string> lines = reportLines();
  for (std::string& line : lines) line = line.substr(0, line.find('\r'));
  std::vector<std::string> body(lines.begin() + 7, lines.end());
  std::vector<std::string> expected = {
      // the group number: the client number text before its point, without the frequency
      "      123 ABLE ONE",
      placed({{1, "06/01/26"}, at(9, 11, "10.00"), at(63, 11, "10.00"), at(75, 5, "1")}),
      placed({{42, "STMT #: 0001"}}),
      placed({{1, "06/02/26"}, at(9, 11, "40.00"), at(63, 11, "50.00"), at(75, 5, "1")}),
      placed({{42, "STMT #: 0001"}}),
      placed({{1, "06/03/26"}, at(9, 11, "20.00"), at(63, 11, "70.00"), at(75, 5, "2")}),
      placed({{42, "STMT #: 0002"}}),
      placed({at(9, 11, "------")}),
      placed({{1, "SUBTOTAL"}, at(9, 11, "70.00")}),
      "",
      "      124 BAKER",
      placed({{1, "06/04/26"}, at(9, 11, "80.00"), at(63, 11, "80.00"), at(75, 5, "1")}),
      placed({{42, "STMT #: 0001"}}),
      "",
      placed({at(9, 11, "-------"), at(63, 11, "-------")}),
      placed({{1, "TOTAL"}, at(9, 11, "150.00"), at(63, 11, "150.00")}),
      "",
      "\f",
  };
  EXPECT_EQ(body, expected);
}

}  // namespace
}  // namespace mx::clientreports::testing
