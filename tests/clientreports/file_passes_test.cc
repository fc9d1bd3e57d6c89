// A report that reads the ledger, cost and fee files once each before printing is the report that
// follows each client's chains, byte for byte: the same entries in the same order (ties of one
// date included), the same totals, the same clients; chains that lead backwards are followed
// record by record, damaged ones end at the same error screen after the same report lines, and
// amounts that are not whole hundredths make the run follow the chains.
#include <gtest/gtest.h>

#include "tests/clientreports/client_fixture.h"

namespace mx::clientreports::testing {
namespace {

constexpr int64_t kOne = 12301, kTwo = 12302, kBaker = 12400, kCross = 20000;

class FilePasses : public ClientReportTest {
 protected:
  void SetUp() override {
    ClientReportTest::SetUp();
    firm.clients = {
        {.number = kOne, .name = "ABLE ONE", .re = "TRUST"},
        {.number = kTwo, .name = "ABLE TWO", .primary = 2},
        {.number = kBaker, .name = "BAKER", .re = "ESTATE", .progressBilling = 'Y'},
        {.number = kCross, .name = "CROSS", .primary = 3, .marker = "X"},
        {.number = 30000, .name = "DOVER", .primary = 2},
        {.number = 40000, .name = "ECHO"},
    };
    // Ledger records 2 onward, in this order.
    firm.ledger = {
        Statement{.client = kOne,
                  .date = "050126",
                  .billableHours = 250,
                  .nonBillableHours = 50,
                  .feesBilled = 100000,
                  .nonBillableFees = 3000,
                  .feeWriteDown = 1000,
                  .expensesBilled = 2550,
                  .feeTaxBilled = 7000,
                  .financeBilled = 150},
        Payment{.client = kOne, .date = "051526", .number = 2, .applyTo = 1, .amount = 50000},
        Statement{.client = kTwo, .status = 'H', .date = "060126", .feesBilled = 20000},
        Payment{.client = kTwo, .date = "060126", .kind = 'C', .amount = 2550},
        WriteOff{.client = kOne, .date = "061026", .category = "F ", .applyTo = 1, .amount = 5000},
        statement(kBaker, "040126", 40000),
        Statement{.client = kCross,  // record 8
                  .date = "060526",
                  .number = 2,
                  .billableHours = 200,
                  .feesBilled = 30000},
        Statement{.client = kBaker,
                  .date = "060326",
                  .number = 2,
                  .feesBilled = 12345,
                  .feeWriteUp = 200,
                  .advancesBilled = 5000,
                  .advanceWriteDown = 100,
                  .advanceTaxBilled = 300,
                  .progress = 'P'},
        statement(kCross, "050526", 10000),  // record 10
        Payment{.client = 30000, .date = "060526", .amount = 5000},
        statement(40000, "030126", 9900),
        Payment{.client = kOne, .status = 'D', .date = "052026", .amount = 99999},
    };
    firm.costs = {
        // Unposted payments of one date: ABLE TWO's first in the file, ABLE ONE's two after it
        // (one group, listed after ONE's); ONE's before the beginning date and on hold.
        {.client = kTwo, .date = "060126", .type = '3', .amount = 400, .kind = 'A'},
        {.client = kOne, .date = "060126", .type = '1', .amount = 1000, .statement = "0002"},
        {.client = kOne, .date = "060126", .type = '2', .amount = 700},
        {.client = kOne, .date = "040126", .type = '1', .amount = 300},
        {.client = kOne, .date = "060126", .type = '1', .amount = 777, .hold = 'H'},
        {.client = kBaker, .date = "051626", .amount = 2500, .kind = 'E'},
        {.client = kCross, .date = "052026", .amount = 1200, .kind = 'A'},
    };
    firm.fees = {
        {.client = kOne, .date = "060526", .amount = 10000},
        {.client = kCross, .date = "051626", .amount = 10000},  // record 2
        {.client = kCross, .date = "060126", .amount = 5000, .hold = 'H'},
        {.client = kBaker, .date = "062026", .amount = 9999},
        {.client = kCross, .date = "060226", .type = '6', .amount = 999},  // record 5
    };
    firm.write();
    // CROSS's chains lead backwards: ledger 10 -> 8, fees 5 -> 2 -> 3.
    firm.patch("qvclient.dta", 4, 674, fixture::mbfDouble(10));
    firm.patch("qvledger.dta", 10, 210, fixture::mbfDouble(8));
    firm.patch("qvledger.dta", 8, 210, fixture::mbfDouble(0));
    firm.patch("qvclient.dta", 4, 616, fixture::mbfDouble(5));
    firm.patch("qvfee.dta", 5, 52, fixture::mbfDouble(2));
    firm.patch("qvfee.dta", 3, 52, fixture::mbfDouble(0));
  }

  // The report with the figures from `source`, and the source the run took.
  std::string reportFrom(const Answers& a, DataSource source, DataSource& taken) {
    Tuning tuning;
    tuning.data = source;
    tuning.taken = &taken;
    // Runs of two entries merged two at a time: the sort of the file passes in stages.
    tuning.fileData.listingRunLength = 2;
    tuning.fileData.listingFanIn = 2;
    terminal.screensAtWait.clear();
    runReport(a, tuning);
    return readableReport();
  }

  void ExpectSameReport(const Answers& a, const std::string& what) {
    DataSource taken = DataSource::kAuto;
    std::string chains = reportFrom(a, DataSource::kChains, taken);
    EXPECT_EQ(taken, DataSource::kChains) << what;
    std::string files = reportFrom(a, DataSource::kFiles, taken);
    EXPECT_EQ(taken, DataSource::kFiles) << what;
    EXPECT_EQ(files, chains) << what;
    EXPECT_GT(chains.size(), 400u) << what << chains;
  }
};

TEST_F(FilePasses, EveryLayoutAndSelectionGivesTheReportOfTheChains) {
  struct Case {
    std::string what;
    Answers answers;
  } cases[] = {
      {"ledger 80", {.formFeed = "Y", .wide = "N"}},
      {"ledger 132", {.formFeed = "Y", .wide = "Y"}},
      {"summary 80", {.formFeed = "Y", .wide = "N", .layout = "S"}},
      {"summary 132", {.formFeed = "Y", .wide = "Y", .layout = "S"}},
      {"ledger, beginning date", {.formFeed = "Y", .wide = "N", .beginDate = "050126"}},
      {"summary, beginning date", {.beginDate = "050126", .layout = "S"}},
      // one pass, so that ABLE ONE and ABLE TWO (of two timekeepers) follow one another
      {"grouped", {.formFeed = "Y", .wide = "N", .timekeeperOrder = "N", .group = "Y"}},
      {"subtotals", {.formFeed = "Y", .wide = "N", .timekeeperOrder = "N", .subtotal = "Y"}},
      {"one pass", {.timekeeperOrder = "N"}},
      {"name order", {.clientOrder = "A"}},
      {"productivity", {.ledger = false, .formFeed = "Y"}},
      {"productivity, beginning date, one pass",
       {.ledger = false, .beginDate = "050126", .timekeeperOrder = "N"}},
  };
  for (const Case& c : cases) ExpectSameReport(c.answers, c.what);
}

TEST_F(FilePasses, DamagedChainsEndAtTheSameErrorScreenAfterTheSameLines) {
  struct Case {
    std::string file;
    int64_t record;
    size_t offset;
    fixture::Bytes bytes;
    std::vector<bool> modes;  // the reports that read it: ledger mode, productivity mode
  } cases[] = {
      {"qvledger.dta", 9, 210, fixture::mbfDouble(7), {true, false}},  // BAKER's ledger loops
      {"qvledger.dta", 9, 56, {0xff}, {true, false}},  // its fees out of range (exponent byte)
      {"qvexp.dta", 2, 30, fixture::mbfDouble(2), {true, false}},      // ABLE ONE's costs loop
      {"qvclient.dta", 3, 584, fixture::mbfDouble(1), {true, false}},  // the number list loops
      {"qvfee.dta", 2, 52, fixture::mbfDouble(99), {false}},  // CROSS's fees lead past the end
  };
  for (const Case& c : cases) {
    std::string what = c.file + " " + std::to_string(c.record);
    SetUp();
    firm.patch(c.file, c.record, c.offset, c.bytes);
    for (bool ledger : c.modes) {
      std::string report[2], screen[2];
      for (int k = 0; k < 2; ++k) {
        Tuning tuning;
        tuning.data = k == 0 ? DataSource::kChains : DataSource::kFiles;
        terminal.screensAtWait.clear();
        answerDialog(terminal, {.ledger = ledger, .formFeed = "Y", .wide = "N"});
        terminal.press(keys::kEnter);  // leaves the error screen
        runProgram(ledger, tuning);
        EXPECT_EQ(terminal.keysLeft(), 0u) << what;
        report[k] = readableReport();
        screen[k] = terminal.screensAtWait.back();
      }
      EXPECT_NE(screen[0].find("ERROR #"), std::string::npos) << what << screen[0];
      EXPECT_EQ(screen[1], screen[0]) << what << ledger;
      EXPECT_EQ(report[1], report[0]) << what << ledger;
    }
  }
}

TEST_F(FilePasses, AmountsThatAreNotWholeHundredthsMakeTheRunFollowTheChains) {
  // ABLE ONE's fees of 100000.5 cents (the MBF double of 200001 halved: its exponent byte one
  // less), printed rounded to 1000.01.
  fixture::Bytes fees = fixture::mbfDouble(200001);
  fees[7] -= 1;
  firm.patch("qvledger.dta", 2, 49, fees);
  Answers a{.formFeed = "Y", .wide = "N"};
  DataSource taken = DataSource::kAuto;
  std::string chains = reportFrom(a, DataSource::kChains, taken);
  std::string automatic = reportFrom(a, DataSource::kAuto, taken);
  EXPECT_EQ(taken, DataSource::kChains);
  EXPECT_EQ(automatic, chains);
  EXPECT_NE(chains.find("1000.01"), std::string::npos) << chains;
}

}  // namespace
}  // namespace mx::clientreports::testing
