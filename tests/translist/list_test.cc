// Whole runs of the transaction file list on the virtual terminal, checking the saved report.
#include <gtest/gtest.h>

#include <filesystem>

#include "firm_fixture.h"

namespace mx::translist::testing {
namespace {

Fee fee(int64_t client, const std::string& date, int code, int64_t hours, int64_t amount) {
  Fee f;
  f.client = client;
  f.date = date;
  f.code = code;
  f.hours = hours;
  f.amount = amount;
  f.rate = 10000;
  return f;
}

class TransactionList : public ::testing::Test {
 protected:
  void SetUp() override {
    firm.clients = {{100, "ABLE & CO"}, {250, "BAKER LTD"}, {300, "CARTER LLP"}};
    firm.codes = {{.number = 7, .description = {"CONFERENCE WITH CLIENT", "RE STRATEGY"}}};
  }
  // A fee list with every question answered: detail/summary, primary and secondary order,
  // include class; the other answers keep their defaults.
  void feeList(const std::string& style, const std::string& primary, const std::string& secondary,
               const std::string& include = "1") {
    answer(terminal, {style, "N", "F", "N", "N", "", "", "", ""});
    if (style == "D") answer(terminal, {"Y"});
    answer(terminal, {"", "", "", "", primary, secondary, "1", include});
    if (include == "3" && (primary == "2" || secondary == "1")) answer(terminal, {"T"});
    answer(terminal, {"A"});
    if (include == "1" || include == "4" || include == "5") answer(terminal, {"B"});
    answer(terminal, {"Y"});
  }
  void another(const std::string& letter = "N") { answer(terminal, {letter}); }

  FirmFixture firm;
  VirtualTerminal terminal;
};

TEST_F(TransactionList, DetailListWithSubtotalsTotalsPagesAndDescriptions) {
  Fee f1 = fee(250, "060226", 5, 150, 15000);
  f1.timekeeper = 2;
  f1.category = 3;
  f1.description = {"DRAFTED MOTION"};
  Fee f2 = fee(100, "060326", 7, 100, 12500);  // standard description of code 7
  f2.rate = 12500;
  f2.billingCode = 1;
  Fee f3 = fee(100, "060126", 5, 50, 5000);
  f3.source = 'R';
  f3.hold = 'H';
  f3.tax = '1';
  f3.rateCode = '2';
  Fee f4 = fee(100, "060326", 9, 200, 20000);
  Fee f5 = f1;  // deleted: not work in process
  f5.hold = 'D';
  f5.deleted = 'Y';
  firm.fees = {f1, f2, f3, f4, f5};
  firm.write();
  saveToFile(terminal);
  feeList("D", "1", "1");
  another();
  firm.run(terminal);
  firm.expectReport(text(R"(
DATE: 06/15/26         DETAIL FEE TRANSACTION FILE LIST                 PAGE: 1
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
        1.00 06/01/26  001   1  R  H 1   2    5  100.00        0.50       50.00
                                                               ----       -----
          SUBTOTAL FOR 06/01/26              BILLABLE          0.50       50.00
                                                TOTAL          0.50       50.00


        1.00 06/03/26  001   1     P   1      7  125.00        1.00      125.00
  CONFERENCE WITH CLIENT
  RE STRATEGY
        1.00 06/03/26  001   1     P          9  100.00        2.00      200.00
                                                               ----      ------
DATE: 06/15/26         DETAIL FEE TRANSACTION FILE LIST                 PAGE: 2
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
          SUBTOTAL FOR 06/03/26              BILLABLE          2.00      200.00
                                         NON-BILLABLE          1.00      125.00
                                                TOTAL          3.00      325.00


                                                               ====      ======
     TOTAL FOR CLIENT #         1.00         BILLABLE          2.50      250.00
                                         NON-BILLABLE          1.00      125.00
                                                TOTAL          3.50      375.00


        2.50 06/02/26  002   3     P          5  100.00        1.50      150.00
  DRAFTED MOTION
                                                               ----      ------
DATE: 06/15/26         DETAIL FEE TRANSACTION FILE LIST                 PAGE: 3
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
          SUBTOTAL FOR 06/02/26              BILLABLE          1.50      150.00
                                                TOTAL          1.50      150.00


                                                               ====      ======
     TOTAL FOR CLIENT #         2.50         BILLABLE          1.50      150.00
                                                TOTAL          1.50      150.00


                                                               ====      ======
     GRAND TOTALS                            BILLABLE          4.00      400.00
                                         NON-BILLABLE          1.00      125.00
                                                TOTAL          5.00      525.00


)"));
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvsort07.dta")));
}

TEST_F(TransactionList, WithoutSecondaryKeyOrEqualKeysNoSubtotalsArePrinted) {
  Fee a = fee(100, "060326", 5, 100, 10000);
  Fee b = fee(100, "060126", 9, 50, 5000);
  Fee c = fee(250, "060226", 5, 25, 2500);
  c.billingCode = 2;
  firm.fees = {a, b, c};
  firm.write();
  // Primary client, secondary none: by date within each client, totals only.
  saveToFile(terminal);
  feeList("D", "1", "0");
  another();
  firm.run(terminal);
  firm.expectReport(text(R"(
DATE: 06/15/26         DETAIL FEE TRANSACTION FILE LIST                 PAGE: 1
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
        1.00 06/01/26  001   1     P          9  100.00        0.50       50.00
        1.00 06/03/26  001   1     P          5  100.00        1.00      100.00
                                                               ====      ======
     TOTAL FOR CLIENT #         1.00         BILLABLE          1.50      150.00
                                                TOTAL          1.50      150.00


        2.50 06/02/26  001   1     P   2      5  100.00        0.25       25.00
                                                               ====       =====
     TOTAL FOR CLIENT #         2.50         BILLABLE          0.00        0.00
                                         NON-BILLABLE          0.25       25.00


                                                               ====      ======
DATE: 06/15/26         DETAIL FEE TRANSACTION FILE LIST                 PAGE: 2
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
     GRAND TOTALS                            BILLABLE          1.50      150.00
                                         NON-BILLABLE          0.25       25.00
                                                TOTAL          1.75      175.00


)"));
}

TEST_F(TransactionList, SummaryByCodeWithTheSameSecondaryKey) {
  Fee a = fee(100, "060326", 5, 100, 10000);
  Fee b = fee(100, "060126", 9, 50, 5000);
  Fee c = fee(250, "060226", 5, 25, 2500);
  c.billingCode = 2;
  Fee d = fee(250, "060226", 5, 10, 1000);
  d.type = '6';  // progress
  firm.fees = {a, b, c, d};
  firm.write();
  saveToFile(terminal);
  feeList("S", "3", "2");
  another();
  firm.run(terminal);
  firm.expectReport(text(R"(
DATE: 06/15/26        SUMMARY FEE TRANSACTION FILE LIST                 PAGE: 1
                               SMALL TEST FIRM

     TOTAL FOR TCODE #   5                   BILLABLE          1.00      100.00
                                         NON-BILLABLE          0.25       25.00
                                                TOTAL          1.25      125.00
                                    PROGRESS BILLABLE          0.10       10.00


     TOTAL FOR TCODE #   9                   BILLABLE          0.50       50.00
                                                TOTAL          0.50       50.00


                                                               ====      ======
     GRAND TOTALS                            BILLABLE          1.50      150.00
                                         NON-BILLABLE          0.25       25.00
                                                TOTAL          1.75      175.00
                                    PROGRESS BILLABLE          0.10       10.00


)"));
}

TEST_F(TransactionList, WipEntriesComeBeforeArchivedOnEqualKeys) {
  Fee a = fee(100, "060126", 5, 100, 10000);
  Fee b = fee(100, "060126", 5, 200, 20000);
  firm.fees = {a, b};
  ArchiveEntry old;
  old.client = 100;
  old.date = "060126";
  old.code = 5;
  old.hours = "1.25";
  old.amount = "125.00";
  old.rate = "100.00";
  old.description = {"ARCHIVED WORK", "SECOND LINE"};
  ArchiveEntry other = old;
  other.client = 50;
  other.description = {};
  firm.feeArchive = {old, other};
  firm.write();
  saveToFile(terminal);
  feeList("D", "1", "1", "5");
  another();
  firm.run(terminal);
  firm.expectReport(text(R"(
DATE: 06/15/26         DETAIL FEE TRANSACTION FILE LIST                 PAGE: 1
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
        0.50 06/01/26  001   1     A          5  100.00        1.25      125.00
                                                               ----      ------
          SUBTOTAL FOR 06/01/26              BILLABLE          1.25      125.00
                                                TOTAL          1.25      125.00


                                                               ====      ======
     TOTAL FOR CLIENT #         0.50         BILLABLE          1.25      125.00
                                                TOTAL          1.25      125.00


        1.00 06/01/26  001   1     P          5  100.00        1.00      100.00
        1.00 06/01/26  001   1     P          5  100.00        2.00      200.00
        1.00 06/01/26  001   1     A          5  100.00        1.25      125.00
  ARCHIVED WORK
  SECOND LINE
                                                               ----      ------
DATE: 06/15/26         DETAIL FEE TRANSACTION FILE LIST                 PAGE: 2
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
          SUBTOTAL FOR 06/01/26              BILLABLE          4.25      425.00
                                                TOTAL          4.25      425.00


                                                               ====      ======
     TOTAL FOR CLIENT #         1.00         BILLABLE          4.25      425.00
                                                TOTAL          4.25      425.00


                                                               ====      ======
     GRAND TOTALS                            BILLABLE          5.50      550.00
                                                TOTAL          5.50      550.00


)"));
}

TEST_F(TransactionList, ArchiveByStatementDate) {
  ArchiveEntry a;
  a.client = 100;
  a.date = "060526";
  a.statementDate = "063026";
  a.code = 5;
  a.hours = "1";
  a.amount = "100.00";
  a.rate = "100.00";
  ArchiveEntry b = a;
  b.date = "061026";
  b.statementDate = "053126";
  b.amount = "50.00";
  firm.feeArchive = {a, b};
  firm.write();
  saveToFile(terminal);
  answer(terminal, {"D", "N", "F", "N", "N", "",  "",  "",  "",  "N", "",
                    "",  "",  "",  "2", "0", "1", "3", "S", "A", "Y"});
  another();
  firm.run(terminal);
  firm.expectReport(text(R"(
DATE: 06/15/26         DETAIL FEE TRANSACTION FILE LIST                 PAGE: 1
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
        1.00 06/10/26  001   1     A          5  100.00        1.00       50.00
                                                               ====       =====
     TOTAL FOR 05/31/26 STMT DATE            BILLABLE          1.00       50.00
                                                TOTAL          1.00       50.00


        1.00 06/05/26  001   1     A          5  100.00        1.00      100.00
                                                               ====      ======
     TOTAL FOR 06/30/26 STMT DATE            BILLABLE          1.00      100.00
                                                TOTAL          1.00      100.00


                                                               ====      ======
DATE: 06/15/26         DETAIL FEE TRANSACTION FILE LIST                 PAGE: 2
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
     GRAND TOTALS                            BILLABLE          2.00      150.00
                                                TOTAL          2.00      150.00


)"));
}

TEST_F(TransactionList, ThousandAndOneEntriesMergeFromTwoRuns) {
  for (int i = 0; i < 1001; ++i) firm.fees.push_back(fee(50 * (1001 - i), "060126", 5, 10, 100));
  firm.write();
  saveToFile(terminal, "N");
  feeList("D", "1", "1");
  another();
  Tuning tuning;
  tuning.sort.runLength = 1000;
  firm.run(terminal, tuning);
  std::string report = firm.report();
  std::vector<std::string> lines;
  for (size_t at = 0; at < report.size();) {
    size_t end = report.find('\n', at);
    lines.push_back(report.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[0],
            "        0.50 06/01/26  001   1     P          5  100.00        0.10        1.00");
  EXPECT_EQ(lines[1000].substr(0, 12), "      500.50");
  for (size_t i = 1; i < lines.size(); ++i)
    ASSERT_LT(std::stod(lines[i - 1].substr(0, 12)), std::stod(lines[i].substr(0, 12))) << i;
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvsort07.dta")));
}

// Two entries of one client moved to two others: in client order each stands under the client it
// now belongs to, whose number its line shows, and each total holds that client's entries only.
TEST_F(TransactionList, TransferredEntriesShowTheNewClientAndTheOldOne) {
  Fee moved = fee(100, "060126", 5, 100, 10000);
  moved.billingCode = 4;
  moved.hold = 'D';  // kept although no longer in process
  moved.transferredTo = 300;
  moved.description = {"MOVED WORK"};
  Fee movedNonBillable = fee(100, "060226", 7, 50, 5000);
  movedNonBillable.billingCode = 5;
  movedNonBillable.transferredTo = 250;
  Fee stays = fee(100, "060126", 5, 100, 10000);
  firm.fees = {moved, movedNonBillable, stays};
  firm.write();
  saveToFile(terminal);
  // Transferred only: the include, billable and hold questions are not asked.
  answer(terminal,
         {"D", "Y", "F", "N", "N", "", "", "", "", "Y", "", "", "", "", "1", "0", "1", "Y"});
  another();
  firm.run(terminal);
  firm.expectReport(text(R"(
DATE: 06/15/26   TRANSFERRED DETAIL FEE TRANSACTION FILE LIST           PAGE: 1
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
        2.50 06/02/26  001   1     P   1      7  100.00        0.50       50.00
        1.00 OLD
  CONFERENCE WITH CLIENT
  RE STRATEGY
                                                               ====       =====
     TOTAL FOR CLIENT #         2.50         BILLABLE          0.00        0.00
                                         NON-BILLABLE          0.50       50.00


        3.00 06/01/26  001   1     D          5  100.00        1.00      100.00
        1.00 OLD
  MOVED WORK
                                                               ====      ======
DATE: 06/15/26   TRANSFERRED DETAIL FEE TRANSACTION FILE LIST           PAGE: 2
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
     TOTAL FOR CLIENT #         3.00         BILLABLE          1.00      100.00
                                                TOTAL          1.00      100.00


                                                               ====      ======
     GRAND TOTALS                            BILLABLE          1.00      100.00
                                         NON-BILLABLE          0.50       50.00
                                                TOTAL          1.50      150.00


)"));
}

TEST_F(TransactionList, TransferredSummaryLabelsTotalsWithTheNewClient) {
  Fee moved = fee(100, "060126", 5, 100, 10000);
  moved.billingCode = 4;
  moved.transferredTo = 300;
  firm.fees = {moved};
  firm.write();
  saveToFile(terminal);
  answer(terminal, {"S", "Y", "F", "N", "N", "", "", "", "", "", "", "", "", "1", "0", "1", "Y"});
  another();
  firm.run(terminal);
  firm.expectReport(text(R"(
DATE: 06/15/26  TRANSFERRED SUMMARY FEE TRANSACTION FILE LIST           PAGE: 1
                               SMALL TEST FIRM

     TOTAL FOR CLIENT #         3.00         BILLABLE          1.00      100.00
                                                TOTAL          1.00      100.00


                                                               ====      ======
     GRAND TOTALS                            BILLABLE          1.00      100.00
                                                TOTAL          1.00      100.00


)"));
}

TEST_F(TransactionList, WideListSharesLinesWithDescriptionsNamesAndOldNumbers) {
  Fee moved = fee(100, "060126", 5, 100, 10000);
  moved.billingCode = 4;
  moved.transferredTo = 300;
  moved.description = {"FIRST LINE", "SECOND LINE", "THIRD LINE"};
  Fee plain = fee(100, "060226", 5, 100, 10000);
  plain.billingCode = 4;
  plain.transferredTo = 250;
  plain.code = 9;  // no description at all
  firm.fees = {moved, plain};
  firm.write();
  saveToFile(terminal, "Y", "Y");  // a file with form feeds: 132 columns can be asked
  answer(terminal, {"D", "Y", "F", "N", "N", "", "",  "",  "",  "Y",
                    "Y", "Y", "",  "",  "",  "", "1", "0", "1", "Y"});
  another();
  firm.run(terminal);
  firm.expectReport(crlf(text(R"(
DATE: 06/15/26                             TRANSFERRED DETAIL FEE TRANSACTION FILE LIST                                      PAGE: 1
                                                          SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE   ATTY CAT SRC P X C C TCODE   RATE       HOURS      AMOUNT
      ------   ----   ---- --- --- - - - - -----   ----       -----      ------
        2.50 06/02/26  001   1     P          9  100.00        1.00      100.00   BAKER LTD
        1.00 OLD
                                                               ====      ======
     TOTAL FOR CLIENT #         2.50         BILLABLE          1.00      100.00
                                                TOTAL          1.00      100.00


        3.00 06/01/26  001   1     P          5  100.00        1.00      100.00 FIRST LINE
        1.00 OLD                                                                SECOND LINE
                                                                                THIRD LINE
                                                                                  CARTER LLP
                                                               ====      ======
     TOTAL FOR CLIENT #         3.00         BILLABLE          1.00      100.00
                                                TOTAL          1.00      100.00


                                                               ====      ======
     GRAND TOTALS                            BILLABLE          2.00      200.00
                                                TOTAL          2.00      200.00


)")));
}

TEST_F(TransactionList, SummaryWithHeadingsOffPrintsOnlySubtotalBlocks) {
  Fee a = fee(100, "060126", 5, 100, 10000);
  Fee b = fee(100, "060226", 5, 50, 5000);
  b.billingCode = 1;
  Fee c = fee(250, "060226", 5, 25, 2500);
  firm.fees = {a, b, c};
  firm.write();
  saveToFile(terminal, "N");
  feeList("S", "1", "1");
  another();
  firm.run(terminal);
  firm.expectReport(text(R"(
          SUBTOTAL FOR 06/01/26              BILLABLE          1.00      100.00

          SUBTOTAL FOR 06/02/26              BILLABLE          0.00        0.00
                                         NON-BILLABLE          0.50       50.00

          SUBTOTAL FOR 06/02/26              BILLABLE          0.25       25.00

)"));
}

TEST_F(TransactionList, DetailHeadingsOffPrintsOnlyEntryLines) {
  Fee a = fee(100, "060126", 5, 100, 10000);
  Fee b = fee(250, "060226", 7, 50, 5000);
  firm.fees = {a, b};
  firm.write();
  saveToFile(terminal, "N");
  feeList("D", "1", "1");
  another();
  firm.run(terminal);
  firm.expectReport(text(R"(
        1.00 06/01/26  001   1     P          5  100.00        1.00      100.00
        2.50 06/02/26  001   1     P          7  100.00        0.50       50.00
  CONFERENCE WITH CLIENT
  RE STRATEGY
)"));
}

TEST_F(TransactionList, CostListWithPaymentsAndTheSameAnswersTwice) {
  Cost expense;
  expense.client = 100;
  expense.date = "060126";
  expense.code = 20;
  expense.amount = 4550;
  expense.statement = "1234";
  expense.description = {"COURIER"};
  Cost advance = expense;
  advance.kind = 'A';
  advance.amount = 10000;
  advance.billingCode = 2;
  advance.description = {};
  advance.source = 'T';
  Cost payment = expense;
  payment.type = '1';
  payment.amount = -20000;
  payment.description = {};
  payment.statement = "  17";
  firm.costs = {expense, advance, payment};
  firm.write();
  saveToFile(terminal);
  answer(terminal,
         {"D", "N", "C", "B", "N", "N", "", "", "", "", "Y", "1", "1", "1", "1", "A", "B", "Y"});
  another("Y");
  // The second list keeps every answer of the first.
  for (int i = 0; i < 22; ++i) answer(terminal, {""});  // 5 for the destination, 17 questions
  answer(terminal, {"Y"});
  another();
  firm.run(terminal);
  firm.expectReport(text(R"(
DATE: 06/15/26        DETAIL COST TRANSACTION FILE LIST                 PAGE: 1
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE    EXP/ADV SRC P X C C TCODE STMT #                  AMOUNT
      ------   ----    ------- --- - - - - ----- ------                  ------
        1.00 06/01/26     E        P         20   1234                    45.50
  COURIER
        1.00 06/01/26     A     T  P   2     20   1234                   100.00
        1.00 06/01/26     E        P         20     17                  -200.00
                                                                         ------
          SUBTOTAL FOR 06/01/26              BILLABLE                     45.50
                                         NON-BILLABLE                    100.00
                                                TOTAL                    145.50
                                             PAYMENTS                   -200.00


                                                                         ======
DATE: 06/15/26        DETAIL COST TRANSACTION FILE LIST                 PAGE: 2
                               SMALL TEST FIRM

                                   H T B R
      CLIENT   DATE    EXP/ADV SRC P X C C TCODE STMT #                  AMOUNT
      ------   ----    ------- --- - - - - ----- ------                  ------
     TOTAL FOR CLIENT #         1.00         BILLABLE                     45.50
                                         NON-BILLABLE                    100.00
                                                TOTAL                    145.50
                                             PAYMENTS                   -200.00


                                                                         ======
     GRAND TOTALS                            BILLABLE                     45.50
                                         NON-BILLABLE                    100.00
                                                TOTAL                    145.50
                                             PAYMENTS                   -200.00


)"));
}

TEST_F(TransactionList, NothingSelectedPrintsNothing) {
  firm.fees = {fee(100, "060126", 5, 100, 10000)};
  firm.write();
  std::ofstream(firm.path("REPORT07.TXT")) << "old";
  saveToFile(terminal, "Y", "Y");
  answer(terminal, {"D", "N", "F", "N", "N", "200", "",  "",  "",  "Y", "N",
                    "",  "",  "",  "",  "1", "1",   "1", "1", "A", "B", "Y"});
  another();
  firm.run(terminal);
  EXPECT_EQ(firm.report(), "");
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvsort07.dta")));
}

TEST_F(TransactionList, EscapeDuringSelectionPrintsNothing) {
  firm.fees = {fee(100, "060126", 5, 100, 10000)};
  firm.write();
  saveToFile(terminal);
  feeList("D", "1", "1");
  terminal.typeAhead(keys::kEscape);
  terminal.press(keys::kEscape);  // the second Escape, at the pause, ends the list
  another();
  firm.run(terminal);
  EXPECT_EQ(firm.report(), "");
}

TEST_F(TransactionList, EscapeDuringPrintingLeavesOutTheTotals) {
  firm.settings.printerDevice = firm.path("printer.out");
  firm.fees = {fee(100, "060126", 5, 100, 10000), fee(100, "060226", 5, 100, 10000),
               fee(250, "060126", 5, 100, 10000)};
  firm.write();
  answer(terminal, {"P", "S"});  // the printer, single pages: a stop before page 1
  answer(terminal, {"D", "N", "F", "N", "N", "",  "",  "",  "",  "Y", "N",
                    "",  "",  "",  "",  "1", "0", "1", "1", "A", "B", "Y"});
  terminal.press(keys::kEnter);  // paper in
  terminal.typeAhead(keys::kEscape);
  terminal.press(keys::kEscape);
  another();
  firm.run(terminal);
  std::string printed = firm.readText("printer.out");
  // The poll at the first subtotal block sees the Escape: the list stops after the first line.
  EXPECT_NE(printed.find("        1.00 06/01/26"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("06/02/26"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("TOTAL"), std::string::npos) << printed;
}

TEST_F(TransactionList, DateRangeSelectsAndHeadsTheList) {
  firm.fees = {fee(100, "043026", 5, 100, 10000), fee(100, "050126", 5, 50, 5000),
               fee(100, "063026", 5, 25, 2500), fee(100, "070126", 5, 10, 1000)};
  firm.write();
  saveToFile(terminal);
  // An ending date before the beginning date is refused with the bell and asked again.
  answer(terminal, {"S", "N", "F", "Y", "050126", "Y", "043026", "063026", "",  "",  "", "",
                    "",  "",  "",  "",  "1",      "0", "1",      "1",      "A", "B", "Y"});
  another();
  firm.run(terminal);
  EXPECT_EQ(terminal.bellCount(), 1);
  firm.expectReport(text(R"(
DATE: 06/15/26        SUMMARY FEE TRANSACTION FILE LIST                 PAGE: 1
                               SMALL TEST FIRM
                         FROM 05/01/26 THRU 06/30/26

     TOTAL FOR CLIENT #         1.00         BILLABLE          0.75       75.00
                                                TOTAL          0.75       75.00


                                                               ====       =====
     GRAND TOTALS                            BILLABLE          0.75       75.00
                                                TOTAL          0.75       75.00


)"));
}

// Runs the dialog until the script ends and returns the screen.
std::string dialogScreen(FirmFixture& firm, VirtualTerminal& terminal) {
  Shell shell(firm.settings, firm.path("mirvalex.ini"), terminal);
  shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
  EXPECT_THROW(StartProgram(shell, [](Shell& s) { translist::run(s); }), ScriptExhausted);
  return terminal.screenText();
}

TEST_F(TransactionList, BackingUpReturnsToTheQuestionAskedBeforeAndSkippedRowsAreBlanked) {
  firm.write();
  saveToFile(terminal);
  // A fee detail list up to the ending category, then back up fourteen questions to the first one
  // and answer a summary cost list instead: the rows of the fee and detail questions go blank.
  answer(terminal, {"D", "N", "F", "N", "N", "", "", "", "", "Y", "", "", "", ""});
  for (int i = 0; i < 14; ++i) terminal.press(keys::kBackspace);
  answer(terminal, {"S", "N", "C", "A", "N", "N", "", "", "", "", "2", "0", "6", "3"});
  std::string screen = dialogScreen(firm, terminal);  // waiting at the statement-date question
  std::string expected =
      "╔════════════════════════ < TRANSACTION FILE LIST > ═════════════════════════╗  \n"
      "╚════════════════════════════════════════════════════════════════════════════╝  \n"
      "                                                                                \n"
      "PATH & FILENAME: REPORT07.TXT                             HEADINGS? (Y/N): Y    \n"
      "                                                                                \n"
      "DETAIL OR SUMMARY? (D/S): S          TRANSFERRED TRANSACTIONS ONLY? (Y/N): N    \n"
      "FEE OR COST LIST? (F/C): C           EXPENSES, ADVANCES OR BOTH? (E/A/B): A     \n"
      "BEGINNING DATE? (Y/N): N             ENDING DATE? (Y/N): N                      \n"
      "BEGINNING CLIENT:   0.00             ENDING CLIENT: 999.99                      \n"
      "BEGINNING TRANS CODE:   1            ENDING TRANS CODE:  50                     \n"
      "                                                                                \n"
      "                                                                                \n"
      "                                                                                \n"
      "PRIMARY ORDER? (1-CLIENT,2-DATE,3-TCODE): 2                                     \n"
      "SECONDARY ORDER? (0-NONE,1-DATE,2-TCODE): 0                                     \n"
      "SOURCE (1-All,2-Billing,3-Remote,4-Import Data,5-Trust,6-Accounts Payable): 6   \n"
      "INCLUDE? (1-WIP,2-UPDATED,3-ARCHIVE,4-WIP+UPDATED,5-WIP+ARCHIVE,6-DELETED): 3   \n"
      "SUBTOTAL BY STATEMENT DATE OR TRANSACTION DATE? (S/T): T                        \n"
      "                                                                                \n"
      "                                                                                \n"
      "                                                                                \n"
      "                                                                                \n"
      "                                                                                \n"
      "                                                                                \n"
      "                                                                                \n";
  EXPECT_EQ(screen, expected);
}

TEST_F(TransactionList, TransferredOnlySkipsTheClassQuestionsAndBackUpPassesThem) {
  firm.write();
  saveToFile(terminal);
  answer(terminal, {"D", "Y", "F", "N", "N", "", "", "", "", "N", "", "", "", "", "1", "1", "1"});
  // At the confirmation: back up lands on the source question, the rows below stay blank.
  terminal.press(keys::kBackspace);
  std::string screen = dialogScreen(firm, terminal);
  EXPECT_EQ(terminal.rowText(16).substr(0, 62),
            "SOURCE (1-All,2-Billing,3-Remote,4-Import Data,5-Case Mgmt): 1");
  for (int row : {17, 18, 19, 20}) EXPECT_EQ(terminal.rowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(terminal.row(), 16);
  EXPECT_EQ(terminal.column(), 62);  // the cursor in the source answer again
}

TEST_F(TransactionList, ADescriptionChainThatLoopsEndsOnTheErrorScreen) {
  Fee f = fee(100, "060126", 5, 100, 10000);
  f.description = {"FIRST", "SECOND"};
  firm.fees = {f};
  firm.write();
  // The second line's next pointer (offset 50 of record 2) sent back to record 1.
  firm.patch("qvfdesc1.dta", 2, 50, mbfDouble(1));
  saveToFile(terminal);
  feeList("D", "1", "1");
  std::string screen = dialogScreen(firm, terminal);
  EXPECT_NE(screen.find("ERROR # 63  encountered in LINE # 420"), std::string::npos) << screen;
  EXPECT_NE(screen.find("loops"), std::string::npos) << screen;
}

TEST_F(TransactionList, ADescriptionPointerOutsideItsFileEndsOnTheErrorScreen) {
  Fee f = fee(100, "060126", 5, 100, 10000);
  f.description = {"ONLY LINE"};
  firm.fees = {f};
  firm.write();
  firm.patch("qvfee.dta", 1, 60, mbfDouble(9));  // the description file holds one line
  saveToFile(terminal);
  feeList("D", "1", "1");
  std::string screen = dialogScreen(firm, terminal);
  EXPECT_NE(screen.find("ERROR # 63  encountered in LINE # 420"), std::string::npos) << screen;
  // The entry that holds the pointer is named, and the file it points into.
  std::string detail;
  std::istringstream rows(screen);
  for (std::string row; std::getline(rows, row);) detail += row;
  EXPECT_NE(detail.find("/qvfee.dta: damaged data: record 1 FirstDescriptionLine points to "
                        "record 9, outside qvfdesc1.dta (1 record)"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("DEPRESS ANY KEY TO CONTINUE"), std::string::npos) << screen;
}

TEST_F(TransactionList, AListOnTheScreenEndsWithThePause) {
  firm.fees = {fee(100, "060126", 5, 100, 10000), fee(250, "060226", 5, 50, 5000)};
  firm.write();
  answer(terminal, {"D", "C"});  // the screen, continuous pages
  feeList("S", "1", "0");
  std::string screen = dialogScreen(firm, terminal);  // the script ends at the final pause
  // The page heading follows the line end that starts every page on the screen.
  EXPECT_EQ(terminal.rowText(2).substr(0, 55),
            "DATE: 06/15/26        SUMMARY FEE TRANSACTION FILE LIST");
  EXPECT_NE(screen.find(
                "     GRAND TOTALS                            BILLABLE          1.50      150.00"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("\nDEPRESS ANY KEY TO CONTINUE"), std::string::npos) << screen;
}

// A list saved to a file has its pages formatted ahead on worker threads, in chunks of the
// merged stream. Chunks down to one entry, whose blocks lie in one chunk, span chunks, or start
// inside an open block, give the bytes of the list printed as it goes.
TEST_F(TransactionList, PagesFormattedAheadGiveTheBytesOfTheListPrintedAsItGoes) {
  firm.codes.push_back({.number = 5, .description = {"RESEARCH"}});
  for (int i = 0; i < 90; ++i) {
    Fee f = fee(100 + 150 * (i % 3),
                "06" + std::string(i % 7 < 5 ? "0" : "1") + std::to_string(1 + i % 5) + "26",
                i % 4 == 0 ? 7 : 5, 10 + i, 1000 * (i % 9) + 25 * i);
    f.timekeeper = 1 + i % 4;
    f.category = 1 + (i * 7) % 5;
    f.billingCode = i % 5 == 0 ? 1 : 0;
    f.type = i % 11 == 0 ? '6' : '0';
    if (i % 6 == 0) f.description = {"LINE ONE OF " + std::to_string(i), "LINE TWO"};
    firm.fees.push_back(f);
  }
  for (int i = 0; i < 12; ++i) {
    ArchiveEntry a;
    a.client = 100 + 150 * (i % 2);
    a.date = "0" + std::to_string(1 + i % 6) + "1526";
    a.statementDate = "0" + std::to_string(1 + i % 3) + "3026";
    a.code = 5;
    a.hours = std::to_string(i) + ".5";
    a.amount = std::to_string(40 * i) + ".25";
    if (i % 4 == 0) a.description = {"ARCHIVED " + std::to_string(i)};
    firm.feeArchive.push_back(a);
  }
  firm.write();
  struct Case {
    std::vector<std::string> answers;  // from DETAIL OR SUMMARY to OK
    std::string headings, formFeed;
  } cases[] = {
      // Detail, client then date, WIP and archive, short pages.
      {{"D", "N", "F", "N", "N", "",  "",  "",  "",  "Y", "",
        "",  "",  "",  "1", "1", "1", "5", "A", "B", "Y"},
       "Y",
       "N"},
      // Detail, 132 columns on printer-ready pages, timekeeper then category.
      {{"D", "N", "F", "N", "N", "",  "",  "",  "",  "Y", "Y", "N",
        "",  "",  "",  "",  "4", "4", "1", "1", "A", "B", "Y"},
       "Y",
       "Y"},
      // Summary by transaction code and timekeeper: few primary groups, long blocks.
      {{"S", "N", "F", "N", "N", "", "", "", "", "", "", "", "", "3", "3", "1", "4", "A", "B", "Y"},
       "Y",
       "N"},
      // Archive by statement date, one primary group per date.
      {{"D", "N", "F", "N", "N", "",  "",  "",  "",  "Y", "",
        "",  "",  "",  "2", "0", "1", "3", "S", "A", "Y"},
       "Y",
       "N"},
      // Headings off.
      {{"D", "N", "F", "N", "N", "",  "",  "",  "",  "N", "",
        "",  "",  "",  "5", "1", "1", "1", "A", "B", "Y"},
       "N",
       "N"},
  };
  auto listWith = [&](const Case& c, int threads, size_t chunk) {
    VirtualTerminal t;
    saveToFile(t, c.headings, c.formFeed);
    for (const std::string& a : c.answers) answer(t, {a});
    answer(t, {"N"});
    Tuning tuning;
    tuning.printThreads = threads;
    tuning.printChunkEntries = chunk;
    firm.run(t, tuning);
    return firm.report();
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    std::string asItGoes = listWith(cases[n], 0, 4096);
    ASSERT_GT(asItGoes.size(), 500u) << n;
    for (size_t chunk : {1, 2, 5, 4096})
      EXPECT_EQ(listWith(cases[n], 2, chunk), asItGoes) << "case " << n << ", chunks of " << chunk;
  }
}

}  // namespace
}  // namespace mx::translist::testing
