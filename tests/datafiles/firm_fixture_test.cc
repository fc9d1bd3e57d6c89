// The shared test firm read back through the data-file layer: two writers built apart from the
// same layout tables must agree on every list, index, chain and table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "datafiles/client.h"
#include "datafiles/client_rate.h"
#include "datafiles/code_tables.h"
#include "datafiles/ledger.h"
#include "datafiles/period_log.h"
#include "datafiles/productivity_history.h"
#include "datafiles/transactions.h"
#include "datafiles/verification.h"
#include "datafiles/writeoff_verification.h"
#include "tests/support/firm.h"

namespace mx::data {
namespace {

using fixture::Firm;

// The record size is looked up by file name, and firm.write() must have put the file on disk
// first. Read-only access keeps a check from altering the image it reads.
RecordFile open(const Firm& firm, const std::string& name) {
  return RecordFile(firm.path(name), Firm::recordSize(name), Access::kReadOnly);
}

// 20 clients (two index blocks) in a record order unlike either list order; one left out of the
// key index, one out of the name index, one out of both lists.
void addClients(Firm& firm) {
  for (int i = 0; i < 20; ++i) {
    // Neither 7 nor 3 shares a factor with 20, so both remainders run through 0 to 19 once each:
    // numbers 100 to 2000 and initials A to T have no duplicates. Client i = 3 gets 21 % 20 + 1 =
    // 2, so number 200, and 9 % 20 = 9, so the name "J CLIENT 3".
    int64_t number = 100 * ((i * 7) % 20 + 1);  // 100, 800, 1500, ... a permutation
    std::string name = std::string(1, char('A' + (i * 3) % 20)) + " CLIENT " + std::to_string(i);
    firm.clients.push_back({.number = number, .name = name});
  }
  // The key index lacks number 900, the name index lacks initial H, and the unlisted client is
  // number 1200, initial T. Neither index gap falls on the first or last listed client, so the
  // test can take entry 1 as the head of a list and entry 18 as its end.
  firm.clients[4].inKeyIndex = false;
  firm.clients[9].inNameIndex = false;
  firm.clients[13].listed = false;
}

// The record numbers of a list, walked from its first client.
std::vector<int64_t> walk(const RecordFile& master, int64_t first, ClientOrder order) {
  std::vector<int64_t> records;
  // Record 0 ends a list. The size limit stops a walk whose pointers loop: it returns 21 records,
  // more than the firm has, and the caller's size check fails instead of the test hanging.
  for (int64_t r = first; r != 0 && records.size() <= 20;
       r = nextClient(ReadClient(master, r), order))
    records.push_back(r);
  return records;
}

TEST(FirmFixture, ClientsFormBothListsAndBothIndexes) {
  Firm firm;
  addClients(firm);
  firm.write();
  RecordFile master = open(firm, "qvclient.dta");
  ClientIndex keys(firm.path("qvclient.key"), IndexKind::kNumber, Access::kReadOnly);
  ClientIndex names(firm.path("qvname.key"), IndexKind::kName, Access::kReadOnly);
  EXPECT_EQ(keys.entryCount(), 18);  // 20 less the unlisted one and the gap
  EXPECT_EQ(names.entryCount(), 18);
  // The header counts master records, not index entries, so the unlisted client is included.
  EXPECT_EQ(keys.header().clientRecordCount(), 20);

  for (auto [index, order] :
       {std::pair{&keys, ClientOrder::kNumber}, {&names, ClientOrder::kName}}) {
    std::vector<int64_t> list = walk(master, index->ReadIndexEntry(1).record, order);
    // Nineteen, not 18: a client missing from an index still stands in the list, and only the
    // unlisted one is gone from both.
    ASSERT_EQ(list.size(), 19u);
    for (size_t k = 1; k < list.size(); ++k) {
      ClientRecord before = ReadClient(master, list[k - 1]), here = ReadClient(master, list[k]);
      // The backward pointers are checked against the forward walk, so a link set in one direction
      // only is caught.
      EXPECT_EQ(previousClient(here, order), list[k - 1]);
      if (order == ClientOrder::kNumber)
        EXPECT_LT(before.clientNumber(), here.clientNumber());
      else
        EXPECT_LT(before.nameKey(), here.nameKey());
    }
    EXPECT_EQ(index->ReadIndexEntry(18).record, list.back());
    // Strictly below zero, so a duplicated entry fails as well as one out of order.
    for (int64_t n = 2; n <= 18; ++n)
      EXPECT_LT(index->compareKeys(index->ReadIndexEntry(n - 1), index->ReadIndexEntry(n)), 0);
  }
  // Every listed client is found by number, the index gap through the list.
  for (size_t i = 0; i < firm.clients.size(); ++i) {
    ClientSearchResult hit = SearchClientNumber(keys, master, double(firm.clients[i].number));
    // Client 13 has a master record but stands in no list, so the search has to miss it. Client 9
    // lacks only its name entry and is found by number in the usual way.
    EXPECT_EQ(hit.found, i != 13) << i;
    if (hit.found) {
      // Records are numbered from 1 in the order of firm.clients, so element i lies in record i +
      // 1.
      EXPECT_EQ(hit.record, int64_t(i) + 1);
    }
  }
  // The start of a name is enough for a hit. Only i = 3 has the initial J, so this leads to record
  // 4.
  ClientSearchResult byName = SearchClientName(names, master, "J CL");
  ASSERT_TRUE(byName.found);
  EXPECT_EQ(byName.client.clientName(), firm.clients[size_t(byName.record - 1)].name);
  EXPECT_EQ(byName.client.nameKey().substr(0, 4), "J CL");
}

TEST(FirmFixture, EntriesLedgerAndAllocationsAreChainedPerClient) {
  Firm firm;
  firm.clients = {{.number = 100, .name = "ABLE & CO"}, {.number = 250, .name = "BAKER LTD"}};
  // The rows become fee records 1 to 5 in this order. Those of the two clients are interleaved, so
  // a chain has to skip records; row 4 is entered for 100 but moved to 250.
  firm.fees = {{.client = 250, .amount = 1000, .description = {"FIRST", "SECOND"}},
               {.client = 100, .amount = 2000},
               {.client = 250, .amount = 3000, .description = {"THIRD"}},
               {.client = 100, .billingCode = 5, .amount = 4000, .transferredTo = 250},
               {.client = 999, .amount = 5000}};
  firm.costs = {{.client = 100, .amount = 700, .description = {"COURIER"}}, {.client = 100}};
  // Record 1 of the ledger is its header, so these rows land in records 2, 3 and 4. The allocation
  // rows start at record 2 too.
  firm.ledger = {
      fixture::Statement{.client = 100, .feesBilled = 5000, .feesDue = 4000, .feeTaxDue = 321},
      fixture::Payment{.client = 250, .kind = 'C', .costKind = 'A', .applyTo = 1, .amount = 900},
      fixture::WriteOff{.client = 100, .category = "FT", .applyTo = 1, .amount = 321}};
  firm.allocations = {{.client = 100, .code = "001", .amountA = 5000, .amountB = 1000},
                      {.client = 250, .code = "CE"},
                      {.client = 100, .code = "PR", .writtenOff3 = 10}};
  firm.write();

  RecordFile master = open(firm, "qvclient.dta"), fee = open(firm, "qvfee.dta");
  RecordFile cost = open(firm, "qvexp.dta"), ledger = open(firm, "qvledger.dta");
  RecordFile allocation = open(firm, "qvpymt.dta"), billTo = open(firm, "qvbillto.dta");
  RecordFile feeLines = open(firm, "qvfdesc1.dta"), costLines = open(firm, "qvedesc1.dta");
  RecordFile codes = open(firm, "qvtcode.dta"), codeLines = open(firm, "qvtcdesc.dta");
  ClientIndex keys(firm.path("qvclient.key"), IndexKind::kNumber, Access::kReadOnly);
  EXPECT_EQ(keys.header().feeRecordCount(), 5);
  // Two lines from fee 1 and one from fee 3; a fee without a description adds none.
  EXPECT_EQ(keys.header().feeDescriptionCount(), 3);
  EXPECT_EQ(keys.header().costRecordCount(), 2);

  ClientRecord able = ReadClient(master, 1), baker = ReadClient(master, 2);
  EXPECT_EQ(clientChain(fee, able.feeHead()), (std::vector<int64_t>{2}));
  // Fee 4 hangs at the end of the receiving client's chain and is absent from the chain of client
  // 100 above.
  EXPECT_EQ(clientChain(fee, baker.feeHead()), (std::vector<int64_t>{1, 3, 4}));
  EXPECT_EQ(baker.feeTail(), 4);
  EXPECT_EQ(baker.feeEntryCount(), 3);
  FeeEntry moved = readFeeEntry(fee, 4);
  EXPECT_TRUE(isTransferred(moved));
  // A transfer moves the entry's chain and its client record number (2, for BAKER) but keeps the
  // client number it was entered under.
  EXPECT_EQ(moved.clientNumber(), 100);
  EXPECT_EQ(moved.clientRecordNumber(), 2);
  EXPECT_EQ(readFeeEntry(fee, 5).clientRecordNumber(), 0);  // no such client
  EXPECT_EQ(descriptionLines(readFeeEntry(fee, 1), feeLines, codes, codeLines),
            (std::vector<std::string>{"FIRST", "SECOND"}));
  EXPECT_EQ(descriptionLines(readFeeEntry(fee, 3), feeLines, codes, codeLines),
            (std::vector<std::string>{"THIRD"}));
  EXPECT_EQ(clientChain(cost, able.costHead()), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(descriptionLines(readCostEntry(cost, 1), costLines, codes, codeLines),
            (std::vector<std::string>{"COURIER"}));

  EXPECT_EQ(readLedgerHeader(ledger).ledgerCount(), 3);
  // Record 3 is the payment of client 250, so this client's links pass over it in both directions.
  EXPECT_EQ(ledgerChain(ledger, able.ledgerHead()), (std::vector<int64_t>{2, 4}));
  EXPECT_EQ(ledgerChainBackward(ledger, able.ledgerTail()), (std::vector<int64_t>{4, 2}));
  LedgerRecord statement = ledger.read<LedgerRecord>(2);
  EXPECT_FALSE(statement.isEntry());
  EXPECT_EQ(statement.due(DueCategory::kFees), 4000);
  EXPECT_EQ(statement.due(DueCategory::kFeeTax), 321);
  LedgerRecord payment = ledger.read<LedgerRecord>(3);
  EXPECT_EQ(payment.entryKind(), 'C');
  EXPECT_EQ(payment.costPaymentKind(), 'A');
  EXPECT_EQ(payment.entryAmount(), 900);
  // The write-off entry is byte for byte the layer's own form, but for its chain pointers.
  LedgerRecord writeOff = ledger.read<LedgerRecord>(4);
  // The write-off row states no date, so "061026" has to equal the date the fixture supplies. Its
  // category "FT" corresponds to kFeeTax.
  LedgerRecord expected = makeWriteOffEntry(100, "061026", DueCategory::kFeeTax, 1, 321);
  // makeWriteOffEntry leaves the chain pointers zero. The entry follows the statement in record 2,
  // and as the client's last one it needs no next pointer.
  expected.setPreviousEntry(2);
  EXPECT_EQ(writeOff.bytes(), expected.bytes());

  // An allocation pointer is one less than the record it leads to, while allocationChain returns
  // real record numbers: a head of 1 gives record 2 here.
  EXPECT_EQ(allocationChain(allocation, able.allocationHead()), (std::vector<int64_t>{2, 4}));
  EXPECT_EQ(allocation.read<AllocationRecord>(2).openAmount(), 4000);
  EXPECT_EQ(allocation.read<AllocationRecord>(4).categoryCode(), "PR");
  EXPECT_EQ(allocationChain(allocation, baker.allocationHead()), (std::vector<int64_t>{3}));
  EXPECT_EQ(billTo.read<BillToRecord>(baker.billToRecord()).clientNumber(), 250);
}

TEST(FirmFixture, CodeTablesHistoriesAndSmallFiles) {
  Firm firm;
  // These maxima set how many records the files get, however few rows are stated: 8 codes, 3
  // timekeepers, 2 categories.
  firm.settings.maxTransactionCode = 8;
  firm.settings.maxTimekeeperNumber = 3;
  firm.settings.maxCategoryNumber = 2;
  firm.clients = {{.number = 100, .name = "ABLE & CO"}};
  // A code's record number is its own number, so the order of the rows does not matter: code 7
  // goes to record 7.
  firm.codes = {{.number = 7,
                 .abbreviation = "CNF",
                 .description = {"CONFERENCE", "RE: STRATEGY"},
                 .fillIns = {11}},
                {.number = 2, .type = '4', .abbreviation = "ABC", .description = {"NOTE"}}};
  firm.timekeepers = {{.name = "ADAMS", .initials = "JQA", .level = 2}};
  firm.categories = {"LITIGATION"};
  firm.levels = {"PARTNER", "ASSOCIATE"};
  firm.timekeeperHistory[3] = {{8, {.billedHours = 150, .billedAmount = 22500, .writeOff = 7}}};
  firm.codeYearToDate = {{.timekeeper = 2, .code = 7, .hours = 40, .amount = 6000}};
  firm.periodLog.period = "03/26";
  firm.rates = {{.client = 100, .entries = {{"A01", 12500}, {"A02", 9000}}}};
  firm.feeVerification = {{.kind = 'C', .reference = 42, .entryRecord = 3}};
  firm.writeOffVerification = {{.client = 100, .feeTax = 55, .statement = 12}};
  firm.write();

  RecordFile codes = open(firm, "qvtcode.dta"), codeLines = open(firm, "qvtcdesc.dta");
  RecordFile keys = open(firm, "qvtcode.key");
  EXPECT_EQ(codes.recordCount(), 8);
  EXPECT_FALSE(readTransactionCode(codes, 1).has_value());  // not listed: not in use
  EXPECT_TRUE(readTransactionCode(codes, 2)->isDescriptionOnly());
  EXPECT_EQ(findCodeByAbbreviation(keys, "CNF"), 7);
  EXPECT_EQ(findCodeByAbbreviation(keys, "ABC"), 2);
  EXPECT_FALSE(findCodeByAbbreviation(keys, "XYZ").has_value());
  std::vector<StandardLine> lines = standardDescriptionLines(codes, codeLines, 7);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "CONFERENCE");
  EXPECT_EQ(lines[0].fillInColumn, 11);
  EXPECT_EQ(lines[1].text, "RE: STRATEGY");
  // The row states a fill-in column for its first line only; the second line reads back as 48.
  EXPECT_EQ(lines[1].fillInColumn, 48);

  RecordFile keepers = open(firm, "qvempl.dta");
  EXPECT_EQ(keepers.recordCount(), 3);
  EXPECT_EQ(readTimekeeper(keepers, 1)->timekeeperInitials(), "JQA");
  EXPECT_EQ(readTimekeeper(keepers, 1)->timekeeperLevel(), 2);
  // A timekeeper without a row still has a record, which reads as present but not in use. An
  // unlisted transaction code, by contrast, reads as no value at all.
  EXPECT_FALSE(readTimekeeper(keepers, 2)->inUse());
  EXPECT_FALSE(readCategory(open(firm, "qvcat.dta"), 2)->inUse());
  EXPECT_EQ(readLevel(open(firm, "qvlevel.dta"), 2)->levelName(), "ASSOCIATE");
  // The level file has nine records though only two levels are named.
  EXPECT_EQ(open(firm, "qvlevel.dta").recordCount(), 9);

  MonthlyHistory history = readHistory(open(firm, "qvemplpr.dta"), 3);
  EXPECT_EQ(history.figure(8, MonthField::kBilledHours), 150);
  EXPECT_EQ(history.figure(8, MonthField::kWriteOffAmount), 7);
  // The last argument must equal maxTransactionCode, because it sets the stride: (2 - 1) * 8 + 7 =
  // record 15.
  EXPECT_EQ(readCodeYearToDate(open(firm, "qvtprod.dta"), 2, 7, 8).billedYtdAmount(), 6000);
  // One record for each pair of timekeeper and category.
  EXPECT_EQ(open(firm, "qvcprod.dta").recordCount(), 3 * 2);

  Period period = readPeriod(open(firm, "qvlog.dta"));
  EXPECT_EQ(period.month, 3);
  EXPECT_EQ(period.year, 26);
  RecordFile rates = open(firm, "qvclrate.dta");
  EXPECT_EQ(ReadRateCount(rates), 1);
  // Record 1 holds the count, so the first client's rates are in record 2. Entries inside it count
  // from 1, and an unused one has a code of three blanks.
  RateRecord rate = ReadRateRecord(rates, 2);
  EXPECT_EQ(rate.entryCode(2), "A02");
  EXPECT_EQ(rate.entryValue(2), 9000);
  EXPECT_EQ(rate.entryCode(3), "   ");
  RecordFile verification = open(firm, "qvfver07.dta");
  EXPECT_EQ(readVerificationCount(verification), 1);
  // The reference 42 is held as text, padded with zeros to five digits. Unlike rate records, the
  // first verification record is asked for as number 1.
  EXPECT_EQ(readVerificationRecord(verification, 1).entryReference(), "00042");
  EXPECT_EQ(readVerificationRecord(verification, 1).entryRecord(), 3);
  RecordFile writeOffs = open(firm, "qvover07.dta");
  EXPECT_EQ(readWriteOffVerificationCount(writeOffs), 1);
  WriteOffVerificationRecord w = readWriteOffVerificationRecord(writeOffs, 1);
  // This is the client's record number in the master file, not the client number 100.
  EXPECT_EQ(w.clientRecord(), 1);
  EXPECT_EQ(w.amount(DueCategory::kFeeTax), 55);
  EXPECT_EQ(w.statementNumber(), 12);
}

// The archive holds the number as text with the point of the key length; the other files hold
// the stored form.
TEST(FirmFixture, ClientNumbersAtAnyKeyLength) {
  struct Case {
    // The digit after the point is the number of decimals in a client number: 6.2 stores 12.5 as
    // 1250, while 4.0 stores 12 as 12.
    float keyLength;
    std::string typed;
    int64_t stored;
    // Right-aligned in 12 characters with the decimals written out, so 12.5 at length 6.2 becomes
    // seven blanks and "12.50".
    std::string archiveText;
  };
  for (const Case& c :
       {Case{6.2f, "12.5", 1250, "       12.50"}, Case{4.0f, "12", 12, "          12"},
        Case{9.3f, "123456.789", 123456789, "  123456.789"},
        Case{6.2f, "0.05", 5, "        0.05"}}) {
    Firm firm;
    firm.settings.clientKeyLength = c.keyLength;
    int64_t stored = firm.stored(c.typed);
    EXPECT_EQ(stored, c.stored) << c.typed;
    firm.clients = {{.number = stored, .name = "ONLY"}};
    firm.feeArchive = {{.client = stored, .amount = "12.34", .description = {"OLD WORK"}}};
    firm.write();
    RecordFile archive = open(firm, "qvfarch.dta");
    // The count covers the entry in record 2 and its description line in record 3.
    EXPECT_EQ(readArchiveCount(archive), 2);
    ArchiveRecord record = readArchiveRecord(archive, 2);
    EXPECT_EQ(record.clientNumberText(), c.archiveText);
    FeeEntry entry;
    // The last argument extracts the decimals: 6.2 * 10 + 0.5 = 62.5, cut to 62, last digit 2. The
    // added half is needed because a float such as 6.2f can lie just under its decimal value, and
    // cutting 61.99 would give 1.
    archiveToEntry(record, false, int(c.keyLength * 10 + 0.5f) % 10, entry);
    EXPECT_EQ(entry.clientNumber(), double(c.stored)) << c.typed;
    EXPECT_EQ(entry.amount(), 1234);
    EXPECT_TRUE(readArchiveRecord(archive, 3).isDescription());
  }
}

// An index as upkeep leaves it (a neighbour twice, a client missing) still leads every search
// through the lists; a file left out is not there.
TEST(FirmFixture, StatedIndexEntriesAndOmittedFiles) {
  Firm firm;
  firm.clients = {{.number = 300, .name = "CARTER"},
                  {.number = 100, .name = "ABLE"},
                  {.number = 200, .name = "BAKER"}};
  firm.keyIndexEntries = std::vector<int64_t>{2, 2, 1};  // 200 written over by its neighbour 100
  firm.omit = {"qvlog.dta"};
  firm.write();
  RecordFile master = open(firm, "qvclient.dta");
  ClientIndex keys(firm.path("qvclient.key"), IndexKind::kNumber, Access::kReadOnly);
  EXPECT_EQ(keys.entryCount(), 3);
  // The stated entries are record numbers, and the key follows from the record: entry 2 names
  // record 2 and so carries 100 again.
  EXPECT_EQ(keys.ReadIndexEntry(2).number, 100);
  // No entry holds 200. The search has to go from a neighbour in the index along the list to reach
  // BAKER in record 3.
  ClientSearchResult hit = SearchClientNumber(keys, master, 200);
  EXPECT_TRUE(hit.found);
  EXPECT_EQ(hit.record, 3);
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvlog.dta")));
}

TEST(FirmFixture, UnusedBytesHoldTheFillAndPatchesLandWhereAsked) {
  Firm firm;
  firm.unusedFill = '#';
  firm.clients = {{.number = 100, .name = "ABLE & CO"}};
  firm.write();
  fixture::Bytes master = firm.record("qvclient.dta", 1);
  ASSERT_EQ(master.size(), 710u);
  // slice takes the record size, a record number from 1, an offset from 0 and a length, so this
  // covers bytes 66 to 240 of the client record.
  EXPECT_EQ(fixture::slice(master, 710, 1, 66, 175), fixture::Bytes(175, '#'));
  // Asking for a record past the end yields no bytes rather than an error.
  EXPECT_TRUE(firm.record("qvclient.dta", 2).empty());
  EXPECT_EQ(fixture::slice(firm.read("qvclient.key"), 256, 1, 56, 200), fixture::Bytes(200, '#'));
  firm.patch("qvclient.dta", 1, 616, fixture::mbfDouble(99));  // a fee head past the end
  ClientRecord client = ReadClient(open(firm, "qvclient.dta"), 1);
  // ReadClient returns the pointer as stored and does not check that fee record 99 exists, which
  // lets a test plant a broken chain.
  EXPECT_EQ(client.feeHead(), 99);
  EXPECT_EQ(client.clientName(), "ABLE & CO");
}

// A row value that does not fit its field stops the test instead of running into the next field.
TEST(FirmFixture, AValueWiderThanItsFieldIsRefused) {
  Firm firm;
  firm.fees = {{.billingCode = '5'}};  // the character's code, 53, for the digit 5
  // The row itself accepts the value; the width is checked when write() lays out the record.
  EXPECT_THROW(firm.write(), std::invalid_argument);
}

}  // namespace
}  // namespace mx::data
