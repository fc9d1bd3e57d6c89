// Whole runs of the fee and cost/payment entry verification lists on the virtual terminal,
// checking the saved list and the verification file.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>
#include <vector>

#include "tests/verify/verify_fixture.h"

namespace mx::verify::testing {
namespace {

// Money and hours are whole hundredths: hours 150 prints as 1.50, amount 15000 as 150.00 and the
// fixed rate 10000 as 100.00. Dates are MMDDYY. The amount is passed in, not worked out from hours
// and rate, so a test may give one that does not match them and see that the stored figure is
// printed.
Fee fee(int64_t client, int timekeeper, const std::string& date, int64_t hours, int64_t amount) {
  Fee f;
  f.client = client;
  f.timekeeper = timekeeper;
  f.date = date;
  f.hours = hours;
  f.amount = amount;
  f.rate = 10000;
  return f;
}

// The heading of a cost/payment list page saved without form feeds (79 columns).
std::string costHeading(int page) {
  // Columns given to placed count from 1. "H T B R" stands right above "P X C C", so each of these
  // one-letter columns has a heading two lines deep: the hold letter prints at 41, the billing
  // code at 45. Moving one of the two lines without the other breaks the pairs.
  return joined({
      placed({{1, "MIRVALEX COST/PAYMENT ENTRY VERIFICATION LIST: 06/15/26"},
              {73, "PAGE: " + std::to_string(page)}}),
      "",
      placed({{41, "H T B R"}}),
      placed({{1, "REF#"},
              {12, "CLIENT"},
              {20, "EXP/ADV"},
              {30, "DATE   SRC P X C C TCODE"},
              {56, "STMT #"},
              {74, "AMOUNT"}}),
      placed({{1, "----"},
              {12, "------"},
              {20, "-------"},
              {30, "----   --- - - - - -----"},
              {56, "------"},
              {74, "------"}}),
  });
}

// The heading of a fee list page saved without form feeds (79 columns).
std::string feeHeading(int page) {
  // Differs from the cost heading in its title, in ATTY and CAT instead of EXP/ADV, and in RATE
  // and HOURS instead of STMT #. ATTY holds for the default timekeeper noun; the wide list test
  // sets another noun and so spells out its own heading.
  return joined({
      placed({{1, "MIRVALEX FEE ENTRY VERIFICATION LIST: 06/15/26"},
              {73, "PAGE: " + std::to_string(page)}}),
      "",
      placed({{41, "H T B R"}}),
      placed({{1, "REF#"},
              {12, "CLIENT"},
              {19, "ATTY"},
              {24, "CAT"},
              {30, "DATE   SRC P X C C TCODE"},
              {57, "RATE   HOURS"},
              {74, "AMOUNT"}}),
      placed({{1, "----"},
              {12, "------"},
              {19, "----"},
              {24, "---"},
              {30, "----   --- - - - - -----"},
              {57, "----   -----"},
              {74, "------"}}),
  });
}

// Each test fills `firm`, writes its files, queues every key the program will ask for, and then
// runs a menu choice: 1 for the fee list, 2 for the cost list, 5 for both. Keys are queued before
// the run, so their order must match the order of the prompts exactly.
class EntryList : public VerifyTest {
 protected:
  // Client numbers carry two decimals: 12301 prints as 123.01 and 4500 as 45.00. The client
  // checksum adds the raw numbers, so one entry for each client gives 12301 + 4500 = 16801.
  void SetUp() override {
    firm.clients = {{.number = 12301, .name = "ABLE & CO"}, {.number = 4500, .name = "BAKER LTD"}};
  }
  // Saved to REPORT07.TXT without form feeds; OK; the print option; the final pause; the delete
  // question.
  void listToFile(const std::string& option, const std::string& deleteAnswer = "N") {
    // The third answer is the form feed question and the fifth the headings. Answering Y to form
    // feeds brings one more question, the width, which is why the wide list test sends eight
    // answers instead of these seven.
    answer(terminal, {"S", "", "N", "N", "", "", option});
    terminal.press(keys::kEnter);  // DEPRESS ANY KEY TO CONTINUE
    answer(terminal, {deleteAnswer});
  }
};

// Added entries are grouped by timekeeper with a subtotal for each; changed and deleted ones
// follow in sections of their own, without subtotals. Entry 13 belongs to timekeeper 2 but must
// not appear in, or add to, that timekeeper's group.
TEST_F(EntryList, SortedByTimekeeperWithSectionsSubtotalsGrandTotalAndChecksum) {
  Fee f1 = fee(12301, 2, "060226", 150, 15000);
  f1.category = 3;
  f1.code = 7;
  f1.description = {"DRAFTED MOTION"};
  // Timekeeper 1 has the higher reference number, 12, so the expected order 12, 11 can come only
  // from the sort and not from the order in the file.
  Fee f2 = fee(4500, 1, "060126", 100, 12500);
  f2.rate = 12500;
  // Billing code 1 moves the 125.00 to the non-billable totals. The grand total still includes it:
  // 150.00 + 125.00 = 275.00, and 1.50 + 1.00 = 2.50 hours.
  f2.billingCode = 1;
  f2.code = 5;
  Fee f3 = fee(4500, 2, "060426", 50, 5000);  // changed
  f3.code = 5;
  Fee f4 = fee(12301, 1, "060526", 20, 2000);  // deleted
  f4.hold = 'D';
  f4.deleted = 'Y';
  firm.fees = {f1, f2, f3, f4};
  // Each item holds the action (A added, C changed, D deleted), the reference number printed under
  // REF#, and the record number in the fee file, counted from 1. Reference 15 has record 0: it
  // gets no line and no share in the totals, yet it is part of the transaction count of 5.
  firm.feeVerification = {{'A', 11, 1}, {'A', 12, 2}, {'C', 13, 3}, {'D', 14, 4}, {'A', 15, 0}};
  firm.write();
  listToFile("2");
  run(1);

  // The checksum is 12301 + 4500 = 16801 from the two added entries alone. Had the changed and
  // deleted entries been summed as well, it would be twice that, 33602.
  std::string expected =
      feeHeading(1) +
      joined({
          placed({{1, "  12"},
                  {6, "       45.00"},
                  {20, "001 001"},
                  {28, "06/01/26"},
                  {38, "B  P   1  "},
                  {50, "005"},
                  {53, "  125.00    1.00     125.00"}}),
          placed({{61, "--------"}, {71, "---------"}}),
          placed({{46, "NON-BILLABLE"}, {58, "       1.00     125.00"}}),
          "",
          placed({{1, "  11"},
                  {6, "      123.01"},
                  {20, "002 003"},
                  {28, "06/02/26"},
                  {38, "B  P      "},
                  {50, "007"},
                  {53, "  100.00    1.50     150.00"}}),
          placed({{8, "DRAFTED MOTION"}}),
          placed({{61, "--------"}, {71, "---------"}}),
          placed({{50, "BILLABLE"}, {58, "       1.50     150.00"}}),
          "",
          placed({{61, "========"}, {71, "========="}}),
          placed({{50, "BILLABLE"}, {58, "       1.50     150.00"}}),
          placed({{46, "NON-BILLABLE"}, {58, "       1.00     125.00"}}),
          placed({{47, "GRAND TOTAL"}, {58, "       2.50     275.00"}}),
          "",
          "CLIENT CHECKSUM = 16801",
          "",
          "",
      }) +
      // The changed section does not fit in the 20 lines: its title heads the next page.
      feeHeading(2) +
      joined({
          "",
          "CHANGED ENTRIES",
          placed({{1, "  13"},
                  {6, "       45.00"},
                  {20, "002 001"},
                  {28, "06/04/26"},
                  {38, "B  P      "},
                  {50, "005"},
                  {53, "  100.00    0.50      50.00"}}),
          "",
          "DELETED ENTRIES",
          placed({{1, "  14"},
                  {6, "      123.01"},
                  {20, "001 001"},
                  {28, "06/05/26"},
                  {38, "B  D      "},
                  {50, "001"},
                  {53, "  100.00    0.20      20.00"}}),
          "TOTAL TRANSACTION COUNT = 5",
      });
  EXPECT_EQ(report(), expected);
  // The empty text at column 81 pads the expected row to the full 80 columns, so the comparison
  // also fails when anything else is left on that row.
  EXPECT_EQ(terminal.rowWhenShown("There are", 10),
            placed({{1, "There are 5 records in the VERIFICATION FILE."}, {81, ""}}));
  // N keeps the list.
  EXPECT_EQ(firm.read("qvfver07.dta").size(), 6u * 14);
  // The file is one header record and five entries of 14 bytes each. The header begins with the
  // number of entries, right-aligned in seven characters.
  EXPECT_EQ(firm.readText("qvfver07.dta").substr(0, 7), "      5");
}

// Covers what depends on the settings: the noun in the heading, the terminal line, and the printer
// codes around the list. In entry order the list has no subtotals by timekeeper, just the grand
// total.
TEST_F(EntryList, WideEntryOrderWithNamesExcludedEntryAndTerminal) {
  // The column heading takes the first four letters of the noun, so PARTNER gives PART.
  firm.settings.timekeeperNoun = "PARTNER";
  // With more than one terminal configured, the heading gets an extra line naming the terminal
  // that printed the list.
  firm.settings.terminalCount = 2;
  firm.settings.printerCompressedCodes = "\x1bM";
  firm.settings.printerNormalCodes = "\x1b@";
  Fee f1 = fee(12301, 1, "060226", 150, 15000);
  // The first description line shares the entry's line at column 81, the second goes below it, and
  // the client name follows on a line of its own at column 83. Entry 2 has no description, so
  // there the name moves up to the entry's own line.
  f1.description = {"DRAFTED MOTION", "AND BRIEF"};
  // The section follows the action in the verification file, A, and not the state of the fee
  // record, so this entry stays among the added ones. The totals remain 1.50 hours and 150.00,
  // without its 1.00 and 100.00.
  Fee f2 = fee(4500, 3, "060126", 100, 10000);  // added, then deleted: listed, not totalled
  f2.hold = 'D';
  f2.deleted = 'Y';
  Fee f3 = fee(4500, 2, "060426", 50, 5000);
  firm.fees = {f1, f2, f3};
  firm.feeVerification = {{'A', 1, 1}, {'A', 2, 2}, {'C', 3, 3}};
  firm.write();
  // A file laid out for the printer; 132 columns (offered as Y: compressed codes are set).
  answer(terminal, {"S", "", "Y", "N", "", "", "", "1"});
  terminal.press(keys::kEnter);
  answer(terminal, {"N"});
  run(1);

  // A list laid out for the printer ends its lines with carriage return and line feed. It opens
  // with the compressed codes and closes with a form feed followed by the normal codes, in that
  // order.
  const std::string crlf = "\r\n";
  std::string expected =
      "\x1bM" +
      joined(
          {
              placed({{1, "MIRVALEX FEE ENTRY VERIFICATION LIST: 06/15/26"}, {126, "PAGE: 1"}}),
              placed({{51, "TERMINAL #: 07"}}),
              "",
              placed({{41, "H T B R"}}),
              placed({{1, "REF#"},
                      {12, "CLIENT"},
                      {19, "PART"},
                      {24, "CAT"},
                      {30, "DATE   SRC P X C C TCODE"},
                      {57, "RATE   HOURS"},
                      {74, "AMOUNT"}}),
              placed({{1, "----"},
                      {12, "------"},
                      {19, "----"},
                      {24, "---"},
                      {30, "----   --- - - - - -----"},
                      {57, "----   -----"},
                      {74, "------"}}),
              placed({{1, "   1"},
                      {6, "      123.01"},
                      {20, "001 001"},
                      {28, "06/02/26"},
                      {38, "B  P      "},
                      {50, "001"},
                      {53, "  100.00    1.50     150.00"},
                      {81, "DRAFTED MOTION"}}),
              placed({{81, "AND BRIEF"}}),
              placed({{83, "ABLE & CO"}}),
              placed({{1, "   2"},
                      {6, "       45.00"},
                      {20, "003 001"},
                      {28, "06/01/26"},
                      {38, "B  D      "},
                      {50, "001"},
                      {53, "  100.00    1.00     100.00"},
                      {83, "BAKER LTD"}}),
              placed({{61, "========"}, {71, "========="}}),
              placed({{50, "BILLABLE"}, {58, "       1.50     150.00"}}),
              placed({{46, "NON-BILLABLE"}, {58, "       0.00       0.00"}}),
              placed({{47, "GRAND TOTAL"}, {58, "       1.50     150.00"}}),
              placed({{15, "(TOTALS DO NOT INCLUDE DELETED TRANSACTIONS)"}}),
              "",
              "CLIENT CHECKSUM = 16801",  // the deleted entry counts
              "",
              "",
              "",
              "CHANGED ENTRIES",
              placed({{1, "   3"},
                      {6, "       45.00"},
                      {20, "002 001"},
                      {28, "06/04/26"},
                      {38, "B  P      "},
                      {50, "001"},
                      {53, "  100.00    0.50      50.00"},
                      {83, "BAKER LTD"}}),
              "TOTAL TRANSACTION COUNT = 3",
          },
          crlf) +
      "\f\x1b@";
  EXPECT_EQ(report(), expected);
}

// Sorting by transaction code puts entry 23 (code 2) ahead of 22 and 21 (both code 3). Within code
// 3 the payment of 06/01 precedes the expense of 06/03, though its reference number is higher.
TEST_F(EntryList, CostListByCodeWithPaymentsThenEmptied) {
  Cost c1;
  c1.client = 12301;
  c1.code = 3;
  c1.date = "060326";
  c1.amount = 2500;
  c1.statement = "0012";  // an expense never shows its statement
  c1.description = {"COURIER"};
  Cost c2;
  c2.client = 4500;
  c2.code = 3;
  c2.date = "060126";
  // Type 1 makes this a payment: its 100.00 goes to the PAYMENTS line and stays out of the
  // billable subtotal, which is 25.00, and out of the grand total, 25.00 + 15.00 = 40.00. Its
  // client still counts in the checksum: 12301 + 4500 + 4500 = 21301.
  c2.type = '1';
  c2.statement = "0012";
  c2.amount = 10000;
  Cost c3;
  c3.client = 4500;
  c3.code = 2;
  c3.date = "060526";
  // Billing code 2 is non-billable just as code 1 is in the fee list, and the code itself is
  // printed on the line.
  c3.billingCode = 2;
  c3.kind = 'A';
  c3.amount = 1500;
  firm.costs = {c1, c2, c3};
  firm.costVerification = {{'A', 21, 1}, {'A', 22, 2}, {'A', 23, 3}};
  firm.write();
  listToFile("2", "Y");
  run(2);
  EXPECT_NE(
      terminal.rowWhenShown("SELECT OPTION", 6).find("2) PRINT LIST SORTED BY TRANSACTION CODE"),
      std::string::npos);

  std::string expected = costHeading(1) +
                         joined({
                             placed({{1, "  23"},
                                     {6, "       45.00"},
                                     {23, "A"},
                                     {28, "06/05/26"},
                                     {38, "B  P   2  "},
                                     {50, "002"},
                                     {69, "      15.00"}}),
                             placed({{71, "---------"}}),
                             placed({{57, "NON-BILLABLE"}, {69, "      15.00"}}),
                             "",
                             placed({{1, "  22"},
                                     {6, "       45.00"},
                                     {23, "E"},
                                     {28, "06/01/26"},
                                     {38, "B  P      "},
                                     {50, "003"},
                                     {57, "0012"},
                                     {69, "     100.00"}}),
                             placed({{1, "  21"},
                                     {6, "      123.01"},
                                     {23, "E"},
                                     {28, "06/03/26"},
                                     {38, "B  P      "},
                                     {50, "003"},
                                     {69, "      25.00"}}),
                             placed({{8, "COURIER"}}),
                             placed({{71, "---------"}}),
                             placed({{61, "BILLABLE"}, {69, "      25.00"}}),
                             "",
                             placed({{61, "PAYMENTS"}, {69, "     100.00"}}),
                             "",
                             "",
                         }) +
                         // The grand total's 6 lines do not fit after line 18 of 20.
                         costHeading(2) +
                         joined({
                             placed({{71, "========="}}),
                             placed({{61, "BILLABLE"}, {69, "      25.00"}}),
                             placed({{57, "NON-BILLABLE"}, {69, "      15.00"}}),
                             placed({{58, "GRAND TOTAL"}, {69, "      40.00"}}),
                             "",
                             placed({{61, "PAYMENTS"}, {69, "     100.00"}}),
                             "",
                             "CLIENT CHECKSUM = 21301",
                             "",
                             "",
                             "TOTAL TRANSACTION COUNT = 3",
                         });
  EXPECT_EQ(report(), expected);
  // Emptied: the header reads 0, the records stay.
  std::string file = firm.readText("qvever07.dta");
  EXPECT_EQ(file.substr(0, 7), "      0");
  // Three entries and the header at 14 bytes each: the size is unchanged by the emptying, so
  // whether the file is empty must be read from the count in its header.
  EXPECT_EQ(file.size(), 4u * 14);

  // The next run: the file is empty, nothing is listed; the question still comes.
  size_t before = terminal.screensAtWait.size();
  answer(terminal, {"N"});
  run(2);
  // The prompt is 52 characters long and 28 blanks fill the row to 80, so the answer field must be
  // empty at this first wait.
  EXPECT_EQ(terminal.rowAtWait(before, 4),
            "DO YOU WANT TO DELETE THE VERIFICATION LIST? (Y/N): " + std::string(28, ' '));
  // Just two waits in the whole run prove that neither the print dialog nor the final pause came
  // up.
  EXPECT_EQ(terminal.screensAtWait.size(), before + 2);
}

// The file holds the deleted entry first, but the list shows changed before deleted. With no added
// entries there is neither a grand total nor a checksum, and the transaction count still closes
// the list.
TEST_F(EntryList, OnlyChangedAndDeletedEntriesHaveNoGrandTotal) {
  // The second fee is 200.00 for one hour at 100.00, which shows that the printed amount is the
  // stored one and not hours times rate.
  firm.fees = {fee(12301, 1, "060226", 100, 10000), fee(4500, 1, "060326", 100, 20000)};
  firm.feeVerification = {{'D', 5, 2}, {'C', 6, 1}};
  firm.write();
  answer(terminal, {"S", "", "N", "N", "N", "", "1"});  // headings N: only the entries
  terminal.press(keys::kEnter);
  answer(terminal, {"N"});
  run(1);
  EXPECT_EQ(report(), joined({
                          placed({{1, "   6"},
                                  {6, "      123.01"},
                                  {20, "001 001"},
                                  {28, "06/02/26"},
                                  {38, "B  P      "},
                                  {50, "001"},
                                  {53, "  100.00    1.00     100.00"}}),
                          placed({{1, "   5"},
                                  {6, "       45.00"},
                                  {20, "001 001"},
                                  {28, "06/03/26"},
                                  {38, "B  P      "},
                                  {50, "001"},
                                  {53, "  100.00    1.00     200.00"}}),
                          "TOTAL TRANSACTION COUNT = 2",
                      }));
}

TEST_F(EntryList, MoreEntriesThanOneRunAreMergedInOrder) {
  // 250 entries of three timekeepers with dates out of order: three runs of the sort work file.
  for (int i = 0; i < 250; ++i) {
    // The day runs from 10 to 28, always two digits: i = 1 gives 17, i = 3 gives 10 + 21 % 19 =
    // 12. Timekeeper and day both repeat every 57 entries, so entries 0 and 57 tie on the two keys
    // and land in different places of the input.
    firm.fees.push_back(
        fee(12301, 1 + i % 3, "06" + std::to_string(10 + (i * 7) % 19) + "26", 100, 1000));
    firm.feeVerification.push_back({'A', 1000 + i, i + 1});
  }
  firm.write();
  answer(terminal, {"S", "", "N", "N", "N", "", "2"});
  terminal.press(keys::kEnter);
  answer(terminal, {"N"});
  run(1);

  std::vector<std::tuple<int, std::string, int>> expected;  // timekeeper, YYMMDD, index
  for (int i = 0; i < 250; ++i) {
    const std::string& d = firm.fees[i].date;
    // MMDDYY is turned into YYMMDD so that comparing text compares dates: 061226 becomes 260612.
    // The record index comes last in the tuple, so tied entries are expected in the order in which
    // they were entered.
    expected.emplace_back(1 + i % 3, d.substr(4, 2) + d.substr(0, 4), i + 1);
  }
  std::sort(expected.begin(), expected.end());
  std::istringstream lines(report());
  std::string line;
  for (const auto& [timekeeper, date, index] : expected) {
    // ASSERT, not EXPECT: after a missing line, `line` would no longer hold the entry under test
    // and every later comparison would be meaningless.
    ASSERT_TRUE(std::getline(lines, line));
    // Reference numbers start at 1000 while the index starts at 1, hence 999 + index; the largest,
    // 1249, still fills exactly the four columns.
    EXPECT_EQ(line.substr(0, 4), std::to_string(999 + index)) << "timekeeper " << timekeeper;
    EXPECT_EQ(line.substr(19, 3), "00" + std::to_string(timekeeper));
  }
  // The count comes directly after the last entry, since the headings were answered with N and
  // subtotals and the grand total are left out with them.
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "TOTAL TRANSACTION COUNT = 250");
  EXPECT_FALSE(exists("qvsort07.dta"));
}

// A keyboard that holds Escape at the `at`-th look (0-based) while "...PREPARING LIST..." shows:
// a key typed during the scan of the verification file.
class EscapeWhilePreparing : public RecordingTerminal {
 public:
  explicit EscapeWhilePreparing(int at) : at_(at) {}

 protected:
  // The message is tested first, so looks at any other screen do not advance the counter. The
  // counter passes `at_` once, so Escape is given once; every other look goes to the queued keys,
  // which the injected Escape does not use up.
  bool pollKey(Key& key) override {
    if (screenText().find("...PREPARING LIST...") != std::string::npos && looks_++ == at_) {
      key = keys::kEscape;
      return true;
    }
    return RecordingTerminal::pollKey(key);
  }

 private:
  int at_;
  int looks_ = 0;
};

// Escape typed while the list is being prepared is seen at the next entry: a second Escape at the
// pause leaves before anything of the list is written, any other key goes on with the whole list.
TEST_F(EntryList, EscapeWhileTheListIsPreparedIsSeenAtTheNextEntry) {
  for (int i = 0; i < 40; ++i) {
    firm.fees.push_back(fee(12301, 1, "060226", 100, 1000));
    firm.feeVerification.push_back({'A', 1000 + i, i + 1});
  }
  firm.write();
  // Leaving is tried first, while no list has been saved yet, so the report must still be empty.
  // Both passes answer N to the delete question, which keeps the 40 entries for the second one.
  for (bool leave : {true, false}) {
    SCOPED_TRACE(leave ? "left" : "went on");
    // A new keyboard for each pass starts the count of looks at zero again. The value 2 means the
    // third look, well inside the scan of 40 entries.
    EscapeWhilePreparing keyboard(2);
    answer(keyboard, {"S", "", "N", "N", "N", "", "1"});
    keyboard.press(leave ? keys::kEscape : keys::kEnter);  // at the pause
    if (!leave) keyboard.press(keys::kEnter);              // DEPRESS ANY KEY TO CONTINUE
    // The question comes in both passes: leaving at the pause ends the list but does not skip it.
    answer(keyboard, {"N"});                               // the delete question
    InDirectory here(firm.dir());
    firm.settings.menuChoice = 1;
    // Started here directly, with the steps spelled out, because the program has to read from
    // `keyboard` and not from the fixture's own terminal.
    fixture::RunToMenu(firm.settings, keyboard, verify::run, firm.path("mirvalex.ini"));
    // A key left over would mean that an expected prompt, such as the pause after Escape, never
    // appeared.
    EXPECT_EQ(keyboard.keysLeft(), 0u) << keyboard.screenText();
    if (leave) {
      EXPECT_EQ(report(), "");
    } else {
      EXPECT_NE(report().find("TOTAL TRANSACTION COUNT = 40"), std::string::npos);
    }
    // The sort work file must be gone whether the list was finished or abandoned.
    EXPECT_FALSE(exists("qvsort07.dta"));
  }
}

struct QuestionCase {
  const char* name;
  std::string option;  // VerificationListOption
  bool escapeInDialog;
  // Whether the delete question is expected. In the four cases it follows the option alone;
  // leaving the dialog with Escape makes no difference.
  bool asked;
};

TEST_F(EntryList, DeleteQuestionFollowsTheVerificationListOption) {
  firm.fees = {fee(12301, 1, "060226", 100, 10000)};
  firm.feeVerification = {{'A', 1, 1}};
  firm.write();
  const std::vector<QuestionCase> cases = {
      {"saved to a file, option Y", "Y", false, true},
      {"saved to a file, option N", "N", false, false},
      {"escape, option Y", "Y", true, true},
      {"escape, option N", "N", true, false},
  };
  for (const QuestionCase& c : cases) {
    firm.settings.verificationListOption = c.option;
    if (c.escapeInDialog) {
      terminal.press(keys::kEscape);
    } else {
      answer(terminal, {"S", "", "N", "N", "", "", "1"});
      terminal.press(keys::kEnter);
    }
    // N is queued just when the question is expected. Queued without need, it would stay behind
    // and be taken as the first answer of the next case.
    if (c.asked) answer(terminal, {"N"});
    size_t before = terminal.screensAtWait.size();
    run(1);
    bool shown = false;
    // Screens from earlier cases are still in the list, and some of them show the question, so the
    // search starts at this run's first wait.
    for (size_t w = before; w < terminal.screensAtWait.size(); ++w)
      shown = shown || terminal.screensAtWait[w].find("DO YOU WANT TO DELETE") != std::string::npos;
    EXPECT_EQ(shown, c.asked) << c.name;
  }
}

// The fee list is saved to a file. The cost list then takes each default and must reach the
// printer, which shows that the choices made for the first list are not carried over to the
// second.
TEST_F(EntryList, BothListsOneAfterTheOtherWithOptionsBackAtTheirStart) {
  firm.fees = {fee(12301, 1, "060226", 100, 10000)};
  firm.feeVerification = {{'A', 1, 1}};
  Cost c;
  c.client = 4500;
  c.amount = 700;
  firm.costs = {c};
  firm.costVerification = {{'A', 2, 1}};
  firm.write();
  answer(terminal, {"S", "", "N", "N", "", "", "1"});
  terminal.press(keys::kEnter);
  answer(terminal, {"N"});
  // The cost list starts from the printer again: continuous pages, 80 columns, OK.
  answer(terminal, {"", "", "", "", "1"});
  terminal.press(keys::kEnter);
  answer(terminal, {"N"});
  run(5);
  EXPECT_NE(report().find("MIRVALEX FEE ENTRY VERIFICATION LIST"), std::string::npos);
  std::string printed = firm.readText("printer");
  EXPECT_EQ(printed.substr(0, 47), "MIRVALEX COST/PAYMENT ENTRY VERIFICATION LIST: ");
  EXPECT_NE(printed.find("TOTAL TRANSACTION COUNT = 1\r\n\f"), std::string::npos);
}

// Damaged data met while the list is printed ends on the error screen naming the file and the
// record: an entry past the end of the fee file, an entry's own description chain that loops.
TEST_F(EntryList, DamagedDataEndsOnTheErrorScreenNamingFileAndRecord) {
  struct Case {
    std::string what;
    // The second entry points to fee record 9 while the fee file has one record. The error names
    // the verification file, where the wrong number stands, and record 3, because the header takes
    // record 1 and the entries follow it.
    std::vector<Verification> verification;
    bool loopingDescription;
    std::vector<std::string> named;  // on the error screen
  };
  const std::vector<Case> cases = {
      {"an entry past the end of the fee file",
       {{'A', 1, 1}, {'A', 2, 9}},
       false,
       {"qvfver07.dta", "record 3 EntryRecord"}},
      {"a looping description chain", {{'A', 1, 1}}, true, {"qvfdesc1.dta", "loops at record 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fee f = fee(12301, 1, "060226", 100, 10000);
    f.description = {"MOTION"};
    firm.fees = {f};
    firm.feeVerification = c.verification;
    firm.write();
    // The description has a single record, whose link at offset 50 is set to 1, the record itself.
    // Following the chain would never end, so the program has to notice the repeat. The patch must
    // come after write(), which creates the file.
    if (c.loopingDescription) firm.patch("qvfdesc1.dta", 1, 50, fixture::mbfDouble(1));
    // rowWhenShown looks through the recorded screens, so the first case's error screen would
    // otherwise be found again in the second.
    terminal.screensAtWait.clear();
    answer(terminal, {"S", "", "N", "N", "", "", "1"});
    terminal.press(keys::kEnter);  // the error screen's pause
    run(1);
    // The message may run over from row 6 to row 7; joining the two rows finds a text that is
    // broken at the edge of the screen.
    std::string screen = terminal.rowWhenShown("ERROR #", 6) + terminal.rowWhenShown("ERROR #", 7);
    for (const std::string& text : c.named) {
      EXPECT_NE(screen.find(text), std::string::npos) << terminal.screensAtWait.back();
    }
  }
}

}  // namespace
}  // namespace mx::verify::testing
