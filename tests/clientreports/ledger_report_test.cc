// Whole-program runs of the client ledger report and the billing summary on small firms, the
// saved report compared with lines laid out from the reports' column positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/clientreports/client_fixture.h"

namespace mx::clientreports::testing {
namespace {

constexpr int64_t kAble = 10000;  // client 100.00

// Four tests print this one firm, as ledger and as billing summary, each in 80 and in 132 columns.
// An amount changed in SetUp therefore changes the expected text of all four, running balances and
// totals included.
class LedgerReport : public ClientReportTest {
 protected:
  // One client whose ledger holds every kind of line: a statement with non-billable hours and
  // fees, a write-down, fee tax and a finance charge; a payment; a deleted record (numbered, not
  // listed); a cost payment of expenses and a held statement on one date, given in the opposite
  // order, and an unposted payment of the cost file on that date; a write-off.
  void SetUp() override {
    ClientReportTest::SetUp();
    firm.clients = {{.number = kAble, .name = "ABLE & CO", .re = "GENERAL MATTERS"}};
    // Amounts are whole cents and hours are hundredths, so 100000 prints as 1000.00 and 250 as
    // 2.50. The position in this list becomes the REF # column: the deleted payment uses up 3, so
    // the cost payment is 4, the held statement 5 and the write-off 6. Moving an entry changes
    // these numbers even where the dates keep the printed order the same.
    firm.ledger = {
        Statement{.client = kAble,
                  .date = "050126",
                  .number = 1,
                  .billableHours = 250,
                  .nonBillableHours = 50,
                  .feesBilled = 100000,
                  .nonBillableFees = 3000,
                  .feeWriteDown = 1000,
                  .expensesBilled = 2550,
                  .feeTaxBilled = 7000,
                  .financeBilled = 150},
        Payment{.client = kAble, .date = "051526", .number = 2, .applyTo = 1, .amount = 50000},
        Payment{.client = kAble, .status = 'D', .date = "052026", .amount = 99999},
        Payment{.client = kAble,
                .date = "060126",
                .kind = 'C',
                .costKind = 'E',
                .number = 2,
                .applyTo = 1,
                .amount = 2550},
        Statement{
            .client = kAble, .status = 'H', .date = "060126", .number = 2, .feesBilled = 20000},
        WriteOff{.client = kAble, .date = "061026", .category = "F ", .applyTo = 1, .amount = 5000},
    };
    // Only the first of these records reaches the reports. It carries no ledger reference, so its
    // REF # column shows WIP, and its 10.00 counts as a payment: 500.00 + 25.50 + 10.00 = 535.50.
    // The odd amounts 7.77 and 8.88 would show at once in the totals if either of the other two
    // were taken.
    firm.costs = {
        {.client = kAble, .date = "060126", .type = '1', .amount = 1000, .statement = "0002"},
        // on hold, and an expense: neither is an unposted payment
        {.client = kAble, .date = "060126", .type = '1', .amount = 777, .hold = 'H'},
        {.client = kAble, .date = "060126", .amount = 888}};
    firm.write();
  }

  // Builds the five page lines above the column headings for the 80-column layouts, the last of
  // them blank. Only the title and its column differ between the two reports. The two column
  // heading lines follow from each test, which makes seven lines before the first client.
  std::string heading(const std::string& title, int titleColumn) const {
    return joined({placed({{1, "DATE: 06/15/26"}, {titleColumn, title}, {73, "PAGE: 1"}}),
                   placed({{32, "SMALL TEST FIRM"}}), "PRIMARY ATTORNEY: 1 ADAMS", "THRU 06/15/26",
                   ""});
  }
  // In 80 columns the client name fills a field of 25, followed by two spaces and RE:. The wide
  // layouts give the name 50 places, so they build their own client line.
  const std::string client_ = "      100.00M ABLE & CO                  RE: GENERAL MATTERS";
};

// The balance adds what a statement bills and takes off payments and write-offs. The first
// statement gives 1000.00 + 25.50 + 70.00 + 1.50 = 1097.00; its 30.00 of non-billable fees and
// 10.00 write-down leave the balance alone. Then come 597.00 after the payment, 797.00 after the
// held statement, 771.50 and 761.50 after the next two payments and 711.50 after the write-off.
TEST_F(LedgerReport, EightyColumnsListEveryKindOfEntryInDateOrderWithTheRunningBalance) {
  runReport({.formFeed = "Y", .wide = "N"});
  // This width has no column for the fee tax, so the tax goes on a second line with the statement
  // number. The balance then stands on that second line, since it includes the tax. A statement
  // without tax shows its balance on the first line and only the statement number below. The
  // totals follow the same pattern, with the write-offs sharing the tax line.
  std::string expected =
      heading("MIRVALEX CLIENT LEDGER REPORT", 25) +
      joined({
          placed(
              {{3,
                "DATE         FEES   EXPENSES  ADVANCES  FIN CHG   PAYMENTS     BAL. DUE REF #"}}),
          placed(
              {{3,
                "----         ----   --------  --------  -------   --------     -------- -----"}}),
          client_,
          placed({{1, "05/01/26"},
                  at(9, 11, "1000.00"),
                  at(21, 10, "25.50"),
                  at(41, 9, "1.50"),
                  at(75, 5, "1")}),
          placed({{5, "TAX:"}, at(9, 11, "70.00"), {42, "STMT #: 0001"}, at(63, 11, "1097.00")}),
          placed({{1, "05/15/26"},
                  {11, "STMT #: 0002"},
                  {28, "APPLY TO STMT #: 0001"},
                  at(50, 11, "500.00"),
                  {61, "R"},
                  at(63, 11, "597.00"),
                  at(75, 5, "2")}),
          // one date: the statement, then the ledger's payment, then the unposted payment
          placed({{1, "06/01/26"}, at(9, 11, "200.00"), at(63, 11, "797.00"), at(75, 5, "5")}),
          placed({{42, "STMT #: 0002"}, {55, "(HOLD)"}}),
          placed({{1, "06/01/26"},
                  {11, "STMT #: 0002"},
                  {28, "APPLY TO STMT #: 0001"},
                  at(50, 11, "25.50"),
                  {61, "E"},
                  at(63, 11, "771.50"),
                  at(75, 5, "4")}),
          placed({{1, "06/01/26"},
                  {28, "APPLY TO STMT #: 0002"},
                  at(50, 11, "10.00"),
                  {61, "R"},
                  at(63, 11, "761.50"),
                  {75, "  WIP"}}),
          placed({{1, "06/10/26"},
                  {11, "WRITE OFF"},
                  {28, "APPLY TO STMT #: 0001"},
                  at(50, 11, "50.00"),
                  {61, "F "},
                  at(63, 11, "711.50"),
                  at(75, 5, "6")}),
          placed({at(9, 11, "--------"), at(21, 10, "------"), at(41, 9, "-----"),
                  at(50, 11, "-------")}),
          placed({{1, "SUBTOTAL"},
                  at(9, 11, "1200.00"),
                  at(21, 10, "25.50"),
                  at(41, 9, "1.50"),
                  at(50, 11, "535.50")}),
          placed({{5, "TAX:"}, at(9, 11, "70.00"), {42, "WRT OFF:"}, at(50, 11, "50.00")}),
          "",
          // the pass total also shows the balance, with its dash run
          placed({at(9, 11, "--------"), at(21, 10, "------"), at(41, 9, "-----"),
                  at(50, 11, "-------"), at(63, 11, "-------")}),
          placed({{1, "TOTAL"},
                  at(9, 11, "1200.00"),
                  at(21, 10, "25.50"),
                  at(41, 9, "1.50"),
                  at(50, 11, "535.50")}),
          placed({{5, "TAX:"},
                  at(9, 11, "70.00"),
                  {42, "WRT OFF:"},
                  at(50, 11, "50.00"),
                  at(63, 11, "711.50")}),
          "",
      }) +
      "<FF>";
  EXPECT_EQ(readableReport(), expected);
  // Neither work file may be left in the firm's folder after a run that ends normally, whether or
  // not so small a firm made the run need them.
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvsort07.dta")));
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvord07.key")));
}

TEST_F(LedgerReport, TheBillingSummaryShowsTheStatementsInDetailWithoutBalances) {
  // Layout S selects the summary. The firm is the same as for the ledger, so the fees of 1200.00,
  // payments of 535.50 and write-offs of 50.00 must agree with the ledger report's totals.
  runReport({.formFeed = "Y", .wide = "N", .layout = "S"});
  // The client's subtotal and the pass total are alike but for their labels.
  auto subtotal = [](const std::string& label) {
    // One client in one pass makes both blocks hold the same sums. The label must fit in columns 1
    // to 8, because the hours field starts at column 9. Fields of different widths still line up
    // on the right: at(29, 9) here and at(30, 8) on the statement line both end in column 37.
    return joined({
        placed(
            {at(9, 9, "-----"), at(18, 11, "--------"), at(29, 9, "------"), at(38, 10, "------")}),
        placed({{1, label},
                at(9, 9, "2.50"),
                at(18, 11, "1200.00"),
                at(29, 9, "70.00"),
                at(38, 10, "25.50")}),
        placed({{1, "NON-BILL:"}, at(10, 8, "0.50"), at(18, 11, "30.00")}),
        placed({{1, "WRITE-DN:"}, at(18, 11, "10.00")}),
        placed({{1, "FIN CHG.:"}, at(18, 11, "1.50")}),
        placed({{24, "TOTAL PAYMENTS:"},
                at(39, 11, "535.50"),
                {51, "WRITE OFFS:"},
                at(62, 11, "50.00")}),
        "",
    });
  };
  // Extra lines appear only for amounts a statement has. The first statement gets three of them,
  // for non-billable time, write-down and finance charge, while the held one has none of these and
  // gets a line just for its number, with H for the hold. Payments and write-offs have separate
  // columns here and are totalled separately.
  std::string expected =
      heading("MIRVALEX CLIENT BILLING SUMMARY REPORT", 21) +
      joined({
          placed(
              {{3,
                "DATE      HOURS       FEES  FEE TAX  EXPENSES EXP TAX  ADVANCES ADV TAX REF #"}}),
          placed(
              {{3,
                "----      -----       ----  -------  -------- -------  -------- ------- -----"}}),
          client_,
          placed({{1, "05/01/26"},
                  at(9, 9, "2.50"),
                  at(18, 11, "1000.00"),
                  at(30, 8, "70.00"),
                  at(38, 10, "25.50"),
                  at(75, 5, "1")}),
          // the statement text once, on the first additional line
          placed({{1, "NON-BILL:"}, at(10, 8, "0.50"), at(18, 11, "30.00"), {67, "STMT #: 0001"}}),
          placed({{1, "WRITE-DN:"}, at(18, 11, "10.00")}),
          placed({{1, "FIN CHG.:"}, at(18, 11, "1.50")}),
          placed({{1, "05/15/26"},
                  {10, "APPLY TO STMT: 0001"},
                  {31, "PAYMENT:"},
                  at(39, 11, "500.00"),
                  {50, "R"},
                  {52, "STMT #: 0002"},
                  at(75, 5, "2")}),
          placed({{1, "06/01/26"}, at(18, 11, "200.00"), at(75, 5, "5")}),
          placed({{67, "STMT #: 0002H"}}),
          placed({{1, "06/01/26"},
                  {10, "APPLY TO STMT: 0001"},
                  {31, "PAYMENT:"},
                  at(39, 11, "25.50"),
                  {50, "E"},
                  {52, "STMT #: 0002"},
                  at(75, 5, "4")}),
          placed({{1, "06/01/26"},
                  {10, "APPLY TO STMT: 0002"},
                  {31, "PAYMENT:"},
                  at(39, 11, "10.00"),
                  {50, "R"},
                  {75, "  WIP"}}),
          placed({{1, "06/10/26"},
                  {10, "APPLY TO STMT: 0001"},
                  {52, "WRITE OFF:"},
                  at(62, 11, "50.00"),
                  {73, "F "},
                  at(75, 5, "6")}),
      }) +
      subtotal("SUBTOTAL") + subtotal("TOTAL") + "<FF>";
  EXPECT_EQ(readableReport(), expected);
}

TEST_F(LedgerReport, OneHundredThirtyTwoColumnsAddTheTaxesAndTheStatementNumbers) {
  // The codes have to be set before the run, since they go into the saved report, where the
  // readable form shows them as <NORMAL> and <COMPRESSED>. A hex escape in C++ takes in every hex
  // digit that follows it; @ and M are not hex digits, so each string is the escape byte and one
  // character.
  settings.printerNormalCodes = "\x1b@";
  settings.printerCompressedCodes = "\x1bM";
  runReport({.formFeed = "Y", .wide = "Y"});
  // The nine characters of the name and 41 spaces fill the wide layout's name field of 50; the two
  // spaces before RE: come on top of that.
  std::string wideClient =
      "      100.00M ABLE & CO" + std::string(41, ' ') + "  RE: GENERAL MATTERS";
  // The fee tax and the statement number have columns of their own in this width, so each entry
  // takes a single line and the balance moves from column 63 to column 94. In the totals the
  // write-offs still take a second line, and the pass total shows its balance of 711.50 there. The
  // compressed code comes once before the page and the normal code once after the last form feed.
  std::string expected =
      "<COMPRESSED>" +
      joined({
          placed({{1, "DATE: 06/15/26"}, {44, "MIRVALEX CLIENT LEDGER REPORT"}, {111, "PAGE: 1"}}),
          placed({{51, "SMALL TEST FIRM"}}),
          "PRIMARY ATTORNEY: 1 ADAMS",
          "THRU 06/15/26",
          "",
          placed({{3,
                   "DATE         FEES   EXPENSES  ADVANCES  FIN CHG   PAYMENTS      FEE TAX   "
                   "EXP TAX   ADV TAX   BAL. DUE REF # STMT #"}}),
          placed({{3,
                   "----         ----   --------  --------  -------   --------      -------   "
                   "-------   -------   -------- ----- ------"}}),
          wideClient,
          placed({{1, "05/01/26"},
                  at(9, 11, "1000.00"),
                  at(21, 10, "25.50"),
                  at(41, 9, "1.50"),
                  at(63, 11, "70.00"),
                  at(94, 11, "1097.00"),
                  at(106, 5, "1"),
                  {114, "0001"}}),
          placed({{1, "05/15/26"},
                  {28, "APPLY TO STMT #: 0001"},
                  at(50, 11, "500.00"),
                  {61, "R"},
                  at(94, 11, "597.00"),
                  at(106, 5, "2"),
                  {114, "0002"}}),
          placed({{1, "06/01/26"},
                  at(9, 11, "200.00"),
                  at(94, 11, "797.00"),
                  at(106, 5, "5"),
                  {114, "0002"},
                  {119, "(HOLD)"}}),
          placed({{1, "06/01/26"},
                  {28, "APPLY TO STMT #: 0001"},
                  at(50, 11, "25.50"),
                  {61, "E"},
                  at(94, 11, "771.50"),
                  at(106, 5, "4"),
                  {114, "0002"}}),
          placed({{1, "06/01/26"},
                  {28, "APPLY TO STMT #: 0002"},
                  at(50, 11, "10.00"),
                  {61, "R"},
                  at(94, 11, "761.50"),
                  {106, "  WIP"}}),
          placed({{1, "06/10/26"},
                  {11, "WRITE OFF"},
                  {28, "APPLY TO STMT #: 0001"},
                  at(50, 11, "50.00"),
                  {61, "F "},
                  at(94, 11, "711.50"),
                  at(106, 5, "6")}),
          placed({at(9, 11, "--------"), at(21, 10, "------"), at(41, 9, "-----"),
                  at(50, 11, "-------"), at(63, 11, "------")}),
          placed({{1, "SUBTOTAL"},
                  at(9, 11, "1200.00"),
                  at(21, 10, "25.50"),
                  at(41, 9, "1.50"),
                  at(50, 11, "535.50"),
                  at(63, 11, "70.00")}),
          placed({{40, "WRITE OFF:"}, at(50, 11, "50.00")}),
          "",
          placed({at(9, 11, "--------"), at(21, 10, "------"), at(41, 9, "-----"),
                  at(50, 11, "-------"), at(63, 11, "------"), at(94, 11, "-------")}),
          placed({{1, "TOTAL"},
                  at(9, 11, "1200.00"),
                  at(21, 10, "25.50"),
                  at(41, 9, "1.50"),
                  at(50, 11, "535.50"),
                  at(63, 11, "70.00")}),
          placed({{40, "WRITE OFF:"}, at(50, 11, "50.00"), at(94, 11, "711.50")}),
          "",
      }) +
      "<FF><NORMAL>";
  EXPECT_EQ(readableReport(), expected);
}

TEST_F(LedgerReport, TheWideBillingSummaryPutsTheNonBillableAmountsOnTheFirstLine) {
  runReport({.formFeed = "Y", .wide = "Y", .layout = "S"});
  std::string wideClient =
      "      100.00M ABLE & CO" + std::string(41, ' ') + "  RE: GENERAL MATTERS";
  // The elements are not in print order: the dash line is totals[3] and is printed first, then the
  // amounts, the write-down and the payments with the write-offs. Finance charge, non-billable
  // hours and non-billable fees sit on the amounts line in this width, which leaves the write-down
  // as the only extra line of its kind.
  std::string totals[] = {
      placed({at(9, 9, "2.50"), at(18, 11, "1200.00"), at(29, 9, "70.00"), at(38, 10, "25.50"),
              at(74, 11, "1.50"), at(85, 9, "0.50"), at(94, 11, "30.00")}),
      placed({{1, "WRITE-DN:"}, at(18, 11, "10.00")}),
      placed({{24, "TOTAL PAYMENTS:"},
              at(39, 11, "535.50"),
              {51, "WRITE OFFS:"},
              at(62, 11, "50.00")}),
      placed({at(9, 9, "-----"), at(18, 11, "--------"), at(29, 9, "------"), at(38, 10, "------"),
              at(74, 11, "-----"), at(85, 9, "----"), at(94, 11, "------")})};
  // The amounts line starts with eight blanks, since its first field begins at column 9. The label
  // replaces as many characters as it has: substr(8) after SUBTOTAL and substr(5) after TOTAL, so
  // the amounts keep their columns. A label of another length needs its own cut. No printer codes
  // are set in this test, so the text has no code marks around the page.
  std::string expected =
      joined({
          placed({{1, "DATE: 06/15/26"},
                  {46, "MIRVALEX CLIENT BILLING SUMMARY REPORT"},
                  {124, "PAGE: 1"}}),
          placed({{58, "SMALL TEST FIRM"}}),
          "PRIMARY ATTORNEY: 1 ADAMS",
          "THRU 06/15/26",
          "",
          placed({{13,
                   "--------------------------- B I L L A B L E ----------------------------    "
                   "----------- NON-BILLABLE -----------"}}),
          placed({{3,
                   "DATE      HOURS       FEES  FEE TAX  EXPENSES EXP TAX  ADVANCES ADV TAX FIN "
                   "CHARGE    HOURS       FEES  EXPENSES  ADVANCES REF #"}}),
          placed({{3,
                   "----      -----       ----  -------  -------- -------  -------- ------- ----"
                   "------    -----       ----  --------  -------- -----"}}),
          wideClient,
          placed({{1, "05/01/26"},
                  at(9, 9, "2.50"),
                  at(18, 11, "1000.00"),
                  at(30, 8, "70.00"),
                  at(38, 10, "25.50"),
                  at(74, 11, "1.50"),
                  at(85, 9, "0.50"),
                  at(94, 11, "30.00"),
                  at(126, 5, "1")}),
          placed({{1, "WRITE-DN:"}, at(18, 11, "10.00"), {118, "STMT #: 0001"}}),
          placed({{1, "05/15/26"},
                  {10, "APPLY TO STMT: 0001"},
                  {31, "PAYMENT:"},
                  at(39, 11, "500.00"),
                  {50, "R"},
                  {52, "STMT #: 0002"},
                  at(126, 5, "2")}),
          placed({{1, "06/01/26"}, at(18, 11, "200.00"), at(126, 5, "5")}),
          placed({{118, "STMT #: 0002H"}}),
          placed({{1, "06/01/26"},
                  {10, "APPLY TO STMT: 0001"},
                  {31, "PAYMENT:"},
                  at(39, 11, "25.50"),
                  {50, "E"},
                  {52, "STMT #: 0002"},
                  at(126, 5, "4")}),
          placed({{1, "06/01/26"},
                  {10, "APPLY TO STMT: 0002"},
                  {31, "PAYMENT:"},
                  at(39, 11, "10.00"),
                  {50, "R"},
                  {126, "  WIP"}}),
          placed({{1, "06/10/26"},
                  {10, "APPLY TO STMT: 0001"},
                  {52, "WRITE OFF:"},
                  at(62, 11, "50.00"),
                  {73, "F "},
                  at(126, 5, "6")}),
          totals[3],
          "SUBTOTAL" + totals[0].substr(8),
          totals[1],
          totals[2],
          "",
          totals[3],
          "TOTAL" + totals[0].substr(5),
          totals[1],
          totals[2],
          "",
      }) +
      "<FF>";
  EXPECT_EQ(readableReport(), expected);
}

// The i-th day of a calendar of 28-day months from 01/01/20, as MMDDYY.
std::string dayDate(int i) {
  // Months of 28 days keep each date valid, February included, and 12 * 28 = 336 days make a year,
  // so a larger i gives a later date. For example, 0 gives 010120, 29 gives 020220 and 336 gives
  // 010121. The tests here stay below 541, within the years 20 and 21.
  return fixture::zeroDigits(1 + (i / 28) % 12, 2) + fixture::zeroDigits(1 + i % 28, 2) +
         fixture::zeroDigits(20 + i / 336, 2);
}

// Holds no firm of its own: a test either calls WriteClient or fills the clients and the ledger
// itself and then writes the firm, which must happen before the report runs.
class LongLedger : public ClientReportTest {
 protected:
  // One client with `count` statements of 1.00 each, given in descending date order.
  void WriteClient(int count) {
    firm.clients = {{.number = kAble, .name = "ABLE & CO"}};
    // One test calls this twice with different counts; without the clearing, the entries of the
    // first call would stay in the second firm.
    firm.ledger.clear();
    // Statement k is dated count - k days after the start, so the first record has the latest date
    // and the last record has 01/01/20. A report in date order must therefore show the references
    // from count down to 1, and one that kept the file order would show them rising.
    for (int k = 1; k <= count; ++k)
      firm.ledger.push_back(
          Statement{.client = kAble, .date = dayDate(count - k), .number = k, .feesBilled = 100});
    firm.write();
  }
  // The references of the entry lines (lines that start with a date), in report order.
  std::vector<int> references() const {
    std::vector<int> refs;
    // Columns 75 to 79 hold the reference in the 80-column ledger, hence the minimum length of 79
    // and the offset 74. The two slashes pass over headings, client lines and the second lines of
    // entries. An unposted payment's WIP would make stoi throw, so this fits only firms without
    // such payments.
    for (const std::string& line : reportLines())
      if (line.size() >= 79 && line[2] == '/' && line[5] == '/')
        refs.push_back(std::stoi(line.substr(74, 5)));
    return refs;
  }
};

TEST_F(LongLedger, EntriesBeyondOneRunAreMergedInDateOrder) {
  // The sort works in runs of 180 entries. 181 is the smallest count that needs a second run, and
  // 541 = 3 * 180 + 1 needs a fourth. With only two runs allowed per merge, four runs become two
  // and then one, so merged output has to be merged again.
  struct Case {
    int entries;
    size_t runsPerMerge;
  } cases[] = {{181, 180}, {541, 2}};  // two runs (180 and 1); four runs merged in stages
  for (const Case& c : cases) {
    WriteClient(c.entries);
    Tuning tuning;
    tuning.runsPerMerge = c.runsPerMerge;
    // Reading by files sorts the entries in another way, with tuning values of its own, so leaving
    // the choice to the run could bypass the sort tested here.
    tuning.data = DataSource::kChains;  // the per-client sort
    runReport({}, tuning);
    std::vector<int> expected;
    for (int k = c.entries; k >= 1; --k) expected.push_back(k);
    EXPECT_EQ(references(), expected) << c.entries;
    // Each statement bills 1.00 and nothing is paid, so fees and balance both equal the number of
    // entries, 541.00 in the second case. An entry lost or doubled in a merge would change them.
    std::string total = placed({{1, "TOTAL"},
                                at(9, 11, std::to_string(c.entries) + ".00"),
                                at(63, 11, std::to_string(c.entries) + ".00")});
    // The line break in front of the text keeps TOTAL from matching the end of a SUBTOTAL line.
    EXPECT_NE(report().find("\n" + total + "\n"), std::string::npos) << c.entries;
    EXPECT_FALSE(std::filesystem::exists(firm.path("qvsort07.dta")));
  }
}

TEST_F(LongLedger, APageBreakInsideAClientRepeatsItsNumberAndNameAsContinued) {
  settings.printerNormalCodes = "\x1b@";
  // Thirty entries of two lines need 60 lines, more than a page holds, so the break has to fall
  // inside this single client.
  WriteClient(30);
  runReport({.formFeed = "Y", .wide = "N"});
  std::string text = readableReport();
  // rfind with position 0 can match only at the very start, so this checks that the normal code
  // precedes the first page. The search below expects the code again after the form feed, because
  // each page sends it anew.
  ASSERT_TRUE(text.rfind("<NORMAL>DATE: 06/15/26", 0) == 0) << text.substr(0, 40);
  size_t page2 = text.find("<FF><NORMAL>DATE: 06/15/26");
  ASSERT_NE(page2, std::string::npos);
  std::vector<std::string> lines = linesOf(text.substr(page2));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_NE(lines[0].find("PAGE: 2"), std::string::npos) << lines[0];
  // Index 7 is the line after the seven heading lines. The continued line pads the name to 50 and
  // leaves out the RE: part, unlike the client's first line, which in this width has a name field
  // of 25.
  EXPECT_EQ(lines[7], "      100.00M " + fixture::padded("ABLE & CO", 50) + " (CONTINUED)");
  // 56 lines a page: the heading, the client and 24 entries of two lines fill the first one.
  EXPECT_EQ(lines[8].substr(0, 8), "01/25/20");
  // The count is 7 heading lines + 1 client line + 24 * 2 entry lines = 56. The second page
  // therefore opens with the 25th entry, dayDate(24), which is 01/25/20.
  EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<long>(page2), '\n'), 56);
}

TEST_F(LongLedger, WithoutHeadingsOnlyTheClientsAndTheirEntriesArePrinted) {
  firm.clients = {{.number = 10000, .name = "ABLE"}, {.number = 20000, .name = "BAKER"}};
  firm.ledger = {Statement{.client = 10000, .date = "060126", .feesBilled = 100},
                 Statement{.client = 10000, .date = "060226", .number = 2, .feesBilled = 200},
                 Statement{.client = 20000, .date = "060326", .feesBilled = 400}};
  firm.write();
  // Although form feeds are switched on, the expected text has none: without headings there are no
  // page lines, no column headings and no totals either.
  runReport({.formFeed = "Y", .headings = "N", .wide = "N"});
  // Balance and reference both start afresh with each client: ABLE runs 1.00 and then 3.00 with
  // references 1 and 2, and BAKER begins at 4.00 with reference 1. A client without a matter text
  // still gets RE:, with nothing after it.
  std::string expected = joined({
      "      100.00M " + fixture::padded("ABLE", 25) + "  RE:",
      placed({{1, "06/01/26"}, at(9, 11, "1.00"), at(63, 11, "1.00"), at(75, 5, "1")}),
      placed({{42, "STMT #: 0001"}}),
      placed({{1, "06/02/26"}, at(9, 11, "2.00"), at(63, 11, "3.00"), at(75, 5, "2")}),
      placed({{42, "STMT #: 0002"}}),
      "      200.00M " + fixture::padded("BAKER", 25) + "  RE:",
      placed({{1, "06/03/26"}, at(9, 11, "4.00"), at(63, 11, "4.00"), at(75, 5, "1")}),
      placed({{42, "STMT #: 0001"}}),
  });
  EXPECT_EQ(readableReport(), expected);
}

TEST_F(LongLedger, EachClientOnANewPage) {
  firm.clients = {{.number = 10000, .name = "ABLE"}, {.number = 20000, .name = "BAKER"}};
  firm.ledger = {Statement{.client = 10000, .date = "060126", .feesBilled = 100},
                 Statement{.client = 20000, .date = "060326", .feesBilled = 400}};
  firm.write();
  runReport({.newPage = "Y"});
  std::vector<std::string> lines = reportLines();
  // Stops the test before the fixed indices below, up to 18, could reach past the end of a shorter
  // report.
  ASSERT_GE(lines.size(), 20u);
  EXPECT_NE(lines[0].find("PAGE: 1"), std::string::npos);
  EXPECT_EQ(lines[7].substr(0, 19), "      100.00M ABLE ");
  // The second page starts at index 11, and its client follows the seven heading lines at 11 + 7 =
  // 18, just as the first client stands at 0 + 7. BAKER would fit on the first page, so only the
  // new-page answer can cause this break.
  EXPECT_NE(lines[11].find("PAGE: 2"), std::string::npos) << lines[11];
  EXPECT_EQ(lines[18].substr(0, 19), "      200.00M BAKER");
}

}  // namespace
}  // namespace mx::clientreports::testing
