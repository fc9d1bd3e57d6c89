/*
 * Checks the fee, cost, description, code table and archive records, and the appends that tie them
 * together, against byte images laid out field by field. Reads go from a RecordFile to a typed
 * record, and then through helpers that derive a date key, a class, description lines or an entry
 * converted from the archive. The appends take the counted file plus the index header and often
 * the client record: they write the new record at the count plus one, link it, and update counts
 * and pointers in the objects passed in, which the caller has yet to store. Many tests therefore
 * compare the whole file and those objects after a failure or a repeated call.
 */
#include "datafiles/transactions.h"

#include <gtest/gtest.h>

#include <functional>

#include "datafiles/code_tables.h"
#include "framework/failure.h"
#include "tests/datafiles/fixtures.h"

namespace mx::data {
namespace {

using testing::Bytes;
using testing::RecordBuilder;
using testing::ScratchDir;

// Fee entry from the layout table.
Bytes feeBytes(int64_t client, const std::string& date, char billing, int64_t next,
               int64_t description = 0, char hold = 'P', char deleted = ' ',
               const std::string& code = "101") {
  // The fields below cover all 74 bytes without a gap, so no '?' is left over; a field set at a
  // wrong offset would expose one. Hours and money are in hundredths: 150 is 1.50 hours, which at
  // a rate of 15000 (150.00) gives the amount 22500 (225.00).
  return RecordBuilder(74, '?')
      .dbl(0, client)
      .text(8, "007")
      .text(11, date)
      .text(17, std::string(1, billing))
      .text(18, "2")
      .text(19, code)
      .text(22, "0")
      .dbl(23, 150)
      .dbl(31, 22500)
      .text(39, std::string(1, hold))
      .text(40, "1")
      .dbl(41, 15000)
      .text(49, "012")
      .dbl(52, next)
      .dbl(60, description)
      .sgl(68, 3)
      .text(72, std::string(1, deleted))
      .text(73, "B")
      .bytes();
}

Bytes costBytes(int64_t client, int64_t next) {
  // The last eight bytes, from 57, belong to no field that these tests read. They get distinct
  // values so that a write which loses or shifts them is noticed.
  return RecordBuilder(65, ' ')
      .dbl(0, client)
      .text(8, "063005")
      .text(14, "0")
      .text(15, "0")
      .text(16, "205")
      .text(19, "1")
      .dbl(20, -5000)
      .text(28, "P")
      .text(29, "0")
      .dbl(30, next)
      .dbl(38, 0)
      .sgl(46, 2)
      .text(50, "N")
      .text(51, "0042")
      .text(55, "E")
      .text(56, "T")
      .text(57, "\x01\x02\x03\x04\x05\x06\x07\x08")
      .bytes();
}

Bytes descriptionBytes(const std::string& line, int64_t next) {
  // The text has the first 50 bytes and the pointer to the next line the last eight; 0 ends the
  // chain.
  return RecordBuilder(58).text(0, line).dbl(50, next).bytes();
}

TEST(FeeEntryTest, FieldsFromTheLayout) {
  ScratchDir dir;
  testing::writeBytes(dir.file("qvfee.dta"), feeBytes(123401, "013105", '0', 0, 4));
  RecordFile fee(dir.file("qvfee.dta"), 74, Access::kReadOnly);
  FeeEntry e = readFeeEntry(fee, 1);
  EXPECT_EQ(e.clientNumber(), 123401);
  // Number fields stored as digits come back as values: "007" reads as 7, and "012" below as 12.
  // The rate, tax, hold and source codes stay characters.
  EXPECT_EQ(e.timekeeperNumber(), 7);
  EXPECT_EQ(e.entryDate(), "013105");
  // The date is stored as month, day, year. The key puts the year first, counted from 1900, so
  // that plain comparison orders entries by date: 2005 is 105, and 105 * 10000 + 131 gives
  // 1050131.
  EXPECT_EQ(entryDateKey(e), 1050131);
  EXPECT_EQ(e.billingCode(), 0);
  EXPECT_EQ(e.rateCode(), '2');
  EXPECT_EQ(e.transactionCode(), 101);
  EXPECT_EQ(e.entryType(), '0');
  EXPECT_EQ(e.hours(), 150);
  EXPECT_EQ(e.amount(), 22500);
  EXPECT_EQ(e.holdStatus(), 'P');
  EXPECT_EQ(e.taxCode(), '1');
  EXPECT_EQ(e.hourlyRate(), 15000);
  EXPECT_EQ(e.categoryNumber(), 12);
  EXPECT_EQ(e.nextClientEntry(), 0);
  EXPECT_EQ(e.firstDescriptionLine(), 4);
  EXPECT_EQ(e.clientRecordNumber(), 3);
  EXPECT_EQ(e.deletedFlag(), ' ');
  EXPECT_EQ(e.sourceCode(), 'B');
}

TEST(FeeEntryTest, AmountRewriteKeepsEveryOtherByte) {
  ScratchDir dir;
  Bytes image = testing::concat({feeBytes(1, "010105", '0', 2), feeBytes(1, "010205", '0', 0)});
  testing::writeBytes(dir.file("f"), image);
  {
    // The inner block ends the RecordFile's life before the file is read back by other means.
    RecordFile fee(dir.file("f"), 74, Access::kReadWrite);
    FeeEntry e = readFeeEntry(fee, 2);
    e.setAmount(30000);
    fee.rewrite(2, e);
  }
  Bytes expected = image;
  Bytes amount = testing::mbfDouble(30000);
  // Record 2 starts at byte 74 and its amount at 31 within it. Comparing the complete file then
  // shows that neither the first entry nor another field of the second was touched.
  std::copy(amount.begin(), amount.end(), expected.begin() + 74 + 31);
  EXPECT_EQ(testing::readBytes(dir.file("f")), expected);
}

TEST(CostEntryTest, FieldsAndTheKeptTail) {
  ScratchDir dir;
  Bytes image = costBytes(55, 0);
  testing::writeBytes(dir.file("c"), image);
  RecordFile cost(dir.file("c"), 65, Access::kReadWrite);
  CostEntry e = readCostEntry(cost, 1);
  EXPECT_EQ(e.clientNumber(), 55);
  EXPECT_EQ(entryDateKey(e), 1050630);
  EXPECT_EQ(e.transactionCode(), 205);
  EXPECT_TRUE(isPayment(e));
  EXPECT_EQ(e.amount(), -5000);
  EXPECT_EQ(e.clientRecordNumber(), 2);
  EXPECT_EQ(e.statementNumber(), "0042");
  EXPECT_EQ(e.costKind(), 'E');
  EXPECT_EQ(e.sourceCode(), 'T');
  // The two fields changed here lie at 0 to 7 and 20 to 27. The checks below look at what lies
  // between them, bytes 8 to 19, and at the tail from 57.
  e.setClientNumber(66);
  e.setAmount(-4000);
  cost.write(1, e);  // a whole-record write too keeps the bytes it does not interpret
  Bytes after = testing::readBytes(dir.file("c"));
  EXPECT_EQ(Bytes(after.begin() + 57, after.end()), Bytes(image.begin() + 57, image.end()));
  EXPECT_EQ(Bytes(after.begin() + 8, after.begin() + 20),
            Bytes(image.begin() + 8, image.begin() + 20));
}

TEST(EntryDateKeyTest, SixtyNineIsTwentySixtyNine) {
  FeeEntry a = FeeEntry::blank(), b = FeeEntry::blank();
  a.setEntryDate("123169");
  b.setEntryDate("010199");
  // Read as 1969, the first date would get the key 691231 and sort below 990101, the key of
  // January 1999. As 2069 it gets 1691231. The year 88 further down still means 1988.
  EXPECT_GT(entryDateKey(a), entryDateKey(b));
  a.setEntryDate("013188");
  EXPECT_EQ(entryDateKey(a), 880131);
}

TEST(FormatClientNumberTest, PointBeforeTheDecimals) {
  // The number is kept without its point, scaled by the number of decimals: 123401 with two
  // decimals is 1234.01. The text is right-aligned in twelve characters; a longer one loses
  // characters from the front, as 1234567890.12 with its thirteen does.
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {123401, 2, "     1234.01"},
      {1250, 2, "       12.50"},
      {12, 0, "          12"},
      {123456, 2, "     1234.56"},
      {5, 2, "        0.05"},
      {123456789012.0, 2, "234567890.12"},  // the first character dropped
  };
  for (const Case& c : cases) EXPECT_EQ(formatClientNumber(c.value, c.decimals), c.text);
  // Without decimals the same twelve digits fit exactly and nothing is dropped.
  EXPECT_EQ(formatClientNumber(123456789012.0, 0), "123456789012");
  // A damaged number far beyond any key length still shows its own last digits.
  EXPECT_EQ(formatClientNumber(1e20, 0), "000000000000");
  // The minus sign stands in front of the digits and is cut off with the leading ones. 1e20 is
  // also beyond the range of a 64-bit integer, so a change to the formatting must not convert the
  // value to one.
  EXPECT_EQ(formatClientNumber(-1e20, 0), "000000000000");
  EXPECT_EQ(clientNumberFromText("     1234.01", 2), 123401);
  // A missing last decimal counts as 0: 12.5 with two decimals is 1250, not 125.
  EXPECT_EQ(clientNumberFromText("       12.5", 2), 1250);
  EXPECT_EQ(clientNumberFromText("         123", 0), 123);
}

TEST(ClassifyTest, TheClassTable) {
  // How the rows come about: hold status 'D' is deleted with flag 'Y' and updated without it,
  // while other hold statuses stay work in process even with 'Y', as the second row shows. A
  // transferred entry has 4 added to its billing code, so 5 stands for 1 and 7 for 3. The billable
  // column follows the code proper, true for 0 and 3 and false for 1 and 2.
  struct Case {
    char hold, deleted;
    int64_t billing;
    EntryClass cls;
    bool onHold, transferred, billable;
    int64_t proper;
  } cases[] = {
      {'P', ' ', 0, EntryClass::kWorkInProcess, false, false, true, 0},
      {'H', 'Y', 1, EntryClass::kWorkInProcess, true, false, false, 1},
      {'X', ' ', 3, EntryClass::kWorkInProcess, false, false, true, 3},
      {'D', ' ', 2, EntryClass::kUpdated, false, false, false, 2},
      {'D', 'Y', 0, EntryClass::kDeleted, false, false, true, 0},
      {'P', ' ', 5, EntryClass::kWorkInProcess, false, true, false, 1},  // transferred, code 1
      {'P', ' ', 7, EntryClass::kWorkInProcess, false, true, true, 3},
  };
  for (const Case& c : cases) {
    // A new blank entry for each row keeps the result dependent on the three fields set here.
    FeeEntry e = FeeEntry::blank();
    e.setHoldStatus(c.hold);
    e.setDeletedFlag(c.deleted);
    e.setBillingCode(c.billing);
    EXPECT_EQ(classify(e), c.cls) << c.hold << c.deleted << c.billing;
    EXPECT_EQ(isOnHold(e), c.onHold);
    EXPECT_EQ(isTransferred(e), c.transferred);
    EXPECT_EQ(isBillable(e), c.billable);
    EXPECT_EQ(billingCodeProper(e), c.proper);
  }
}

// Code tables of three codes: 1 with a two-line standard description, 2 with one line, 3 blank.
struct Tables {
  // Members are built in the order of declaration and destroyed in reverse, so the directory
  // exists before the files are written and outlives the three open files. Keep it first.
  ScratchDir dir;
  RecordFile codes, codeDescriptions, descriptions;
  Tables() {
    // A code's number is its record number. The first character is '*' for a code not in use, then
    // come three letters of abbreviation, the description from 4 and the fill-in column at 54. The
    // double at 121 is the record in qvtcdesc.dta where the description continues, or 0.
    testing::writeBytes(
        dir.file("qvtcode.dta"),
        testing::concat(
            {RecordBuilder(131)
                 .text(0, "1CON")
                 .text(4, "CONFERENCE WITH CLIENT ABOUT THE MATTER IN HAND")
                 .text(54, "23")
                 .dbl(121, 1)
                 .bytes(),
             RecordBuilder(131)
                 .text(0, "2LET")
                 .text(4, "LETTER")
                 .text(54, "48")
                 .dbl(121, 0)
                 .bytes(),
             RecordBuilder(131).text(0, "3BLK").dbl(121, 0).bytes(),
             RecordBuilder(131).text(0, "*OLD").text(4, "RETIRED").dbl(121, 0).bytes()}));
    testing::writeBytes(
        dir.file("qvtcdesc.dta"),
        testing::concat(
            {RecordBuilder(60).text(0, "AND ITS CONSEQUENCES").text(50, "05").dbl(52, 0).bytes()}));
    // Record 2 starts a chain that continues in record 1, so the lines come out in pointer order
    // and not in file order. Record 3 points to itself.
    testing::writeBytes(
        dir.file("qvfdesc1.dta"),
        testing::concat({descriptionBytes("SECOND LINE", 0), descriptionBytes("FIRST LINE", 1),
                         descriptionBytes("LOOP", 3)}));
    // The files are opened here and not in an initializer list because a read-only open needs the
    // file to exist already.
    codes = RecordFile(dir.file("qvtcode.dta"), 131, Access::kReadOnly);
    codeDescriptions = RecordFile(dir.file("qvtcdesc.dta"), 60, Access::kReadOnly);
    descriptions = RecordFile(dir.file("qvfdesc1.dta"), 58, Access::kReadOnly);
  }
};

TEST(DescriptionLinesTest, OwnChainOrStandardDescription) {
  Tables t;
  FeeEntry e = FeeEntry::blank();
  e.setFirstDescriptionLine(2);
  EXPECT_EQ(descriptionLines(e, t.descriptions, t.codes, t.codeDescriptions),
            (std::vector<std::string>{"FIRST LINE", "SECOND LINE"}));
  // A first line of 0 means that the entry has no description of its own; the standard description
  // of its transaction code takes its place.
  e.setFirstDescriptionLine(0);
  e.setTransactionCode(1);
  EXPECT_EQ(descriptionLines(e, t.descriptions, t.codes, t.codeDescriptions),
            (std::vector<std::string>{"CONFERENCE WITH CLIENT ABOUT THE MATTER IN HAND",
                                      "AND ITS CONSEQUENCES"}));
  e.setTransactionCode(2);
  // The pointer at 121 is 0 for this code, so its description ends with the line in the code
  // record.
  EXPECT_EQ(descriptionLines(e, t.descriptions, t.codes, t.codeDescriptions).size(), 1u);
  e.setTransactionCode(3);  // blank standard description
  EXPECT_TRUE(descriptionLines(e, t.descriptions, t.codes, t.codeDescriptions).empty());
  e.setTransactionCode(4);  // not in use
  // The retired code still has the text RETIRED on file, so the '*' must be checked before the
  // text is used.
  EXPECT_TRUE(descriptionLines(e, t.descriptions, t.codes, t.codeDescriptions).empty());
  e.setTransactionCode(999);  // beyond the table
  EXPECT_TRUE(descriptionLines(e, t.descriptions, t.codes, t.codeDescriptions).empty());
  e.setFirstDescriptionLine(3);  // points to itself
  // The transaction code is still 999, which alone gives no lines. The entry's own chain is tried
  // ahead of the code, so its loop surfaces as a failure and is not hidden by the fallback.
  try {
    descriptionLines(e, t.descriptions, t.codes, t.codeDescriptions);
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kBadRecordNumber);
    EXPECT_NE(f.detail().find("loops"), std::string::npos);
  }
}

TEST(CodeTablesTest, TransactionCodes) {
  Tables t;
  // The name is the description cut to 30 characters, which here ends after the first letter of
  // THE.
  EXPECT_EQ(transactionCodeName(t.codes, 1), "CONFERENCE WITH CLIENT ABOUT T");
  EXPECT_EQ(transactionCodeName(t.codes, 4), "");
  EXPECT_FALSE(readTransactionCode(t.codes, 4).has_value());
  // Number 0 gives an empty result here, while reading record 0 straight from a RecordFile fails;
  // callers can pass an unset code without a check of their own.
  EXPECT_FALSE(readTransactionCode(t.codes, 0).has_value());
  std::vector<StandardLine> lines = standardDescriptionLines(t.codes, t.codeDescriptions, 1);
  ASSERT_EQ(lines.size(), 2u);
  // The column of the first line comes from the code record, "23" at 54, and that of the second
  // from its own record, "05" at 50.
  EXPECT_EQ(lines[0].fillInColumn, 23);
  EXPECT_EQ(lines[1].fillInColumn, 5);
  EXPECT_EQ(readTransactionCode(t.codes, 2)->codeAbbreviation(), "LET");
}

// Builds a key file of 6-byte records: record 1 is the number of keys in six digits, 5 as 000005,
// and after it come the keys, three letters and a three-digit code. The caller must pass the keys
// in ascending order for the search to work, and a count of at most six digits, as the padding
// length would otherwise wrap around.
Bytes keyFile(const std::vector<std::string>& keys, int64_t count) {
  std::string header = std::to_string(count);
  std::vector<Bytes> records{
      RecordBuilder(6).text(0, std::string(6 - header.size(), '0') + header).bytes()};
  for (const std::string& k : keys) records.push_back(RecordBuilder(6).text(0, k).bytes());
  return testing::concat(records);
}

TEST(FindCodeByAbbreviationTest, BinarySearchOverTheKeyFile) {
  ScratchDir dir;
  testing::writeBytes(dir.file("k"),
                      keyFile({"ADV010", "CON001", "LET002", "MTG020", "TEL003"}, 5));
  RecordFile keys(dir.file("k"), 6, Access::kReadOnly);
  for (auto [abbr, code] : std::vector<std::pair<std::string, int64_t>>{
           {"ADV", 10}, {"CON", 1}, {"LET", 2}, {"MTG", 20}, {"TEL", 3}}) {
    EXPECT_EQ(findCodeByAbbreviation(keys, abbr), code) << abbr;
  }
  // One abbreviation before the first key, one after the last, one that falls between CON and LET,
  // and LE, which is the beginning of LET but must not match it.
  for (const char* missing : {"AAA", "ZZZ", "DOG", "LE"}) {
    EXPECT_FALSE(findCodeByAbbreviation(keys, missing).has_value()) << missing;
  }
  testing::writeBytes(dir.file("one"), keyFile({"CON001"}, 1));
  RecordFile one(dir.file("one"), 6, Access::kReadOnly);
  // With a single key both ends of the search range start on the same record; the two misses check
  // that the range closes from either side without running into the header or past the end.
  EXPECT_EQ(findCodeByAbbreviation(one, "CON"), 1);
  EXPECT_FALSE(findCodeByAbbreviation(one, "AAA").has_value());
  EXPECT_FALSE(findCodeByAbbreviation(one, "ZZZ").has_value());
  // The key CON001 is on file, but the header says 0. The count, not the file size, bounds the
  // search.
  testing::writeBytes(dir.file("none"), keyFile({"CON001"}, 0));
  RecordFile none(dir.file("none"), 6, Access::kReadOnly);
  EXPECT_FALSE(findCodeByAbbreviation(none, "CON").has_value());
}

TEST(CodeTablesTest, TimekeepersCategoriesLevels) {
  ScratchDir dir;
  testing::writeBytes(
      dir.file("e"),
      testing::concat({RecordBuilder(60).text(0, "JONES").text(20, "AJ").text(59, "3").bytes(),
                       RecordBuilder(60).text(0, "*").bytes()}));
  RecordFile timekeepers(dir.file("e"), 60, Access::kReadOnly);
  std::optional<TimekeeperRecord> jones = readTimekeeper(timekeepers, 1);
  ASSERT_TRUE(jones);
  EXPECT_EQ(jones->timekeeperName(), "JONES");
  EXPECT_EQ(jones->timekeeperInitials(), "AJ");
  EXPECT_EQ(jones->timekeeperLevel(), 3);
  EXPECT_TRUE(jones->inUse());
  // Unlike a transaction code, a timekeeper marked '*' is returned, and the caller has to ask
  // inUse(). An empty result means that the number lies beyond the table, as 3 does in this file
  // of two.
  EXPECT_FALSE(readTimekeeper(timekeepers, 2)->inUse());
  EXPECT_FALSE(readTimekeeper(timekeepers, 3).has_value());
  testing::writeBytes(dir.file("c"), RecordBuilder(30).text(0, "LITIGATION").bytes());
  RecordFile categories(dir.file("c"), 30, Access::kReadOnly);
  EXPECT_EQ(readCategory(categories, 1)->categoryName(), "LITIGATION");
  testing::writeBytes(dir.file("l"), RecordBuilder(20).text(0, "PARTNER").bytes());
  RecordFile levels(dir.file("l"), 20, Access::kReadOnly);
  EXPECT_EQ(readLevel(levels, 1)->levelName(), "PARTNER");
}

TEST(ClientChainTest, FollowsNextClientEntry) {
  ScratchDir dir;
  // Client 1 owns records 1, 3 and 4, linked in that order; record 2 belongs to client 2 and is
  // passed over because no pointer leads to it.
  testing::writeBytes(
      dir.file("f"),
      testing::concat({feeBytes(1, "010105", '0', 3), feeBytes(2, "010105", '0', 0),
                       feeBytes(1, "010105", '0', 4), feeBytes(1, "010105", '0', 0)}));
  RecordFile fee(dir.file("f"), 74, Access::kReadOnly);
  EXPECT_EQ(clientChain(fee, 1), (std::vector<int64_t>{1, 3, 4}));
  EXPECT_TRUE(clientChain(fee, 0).empty());
  // The same function serves cost entries, whose next pointer is at 30 instead of 52. Record 1
  // leads to 2, and 2 leads to 7 in a file of two, so the failure names record 2 as the holder of
  // the bad pointer.
  testing::writeBytes(dir.file("c"), testing::concat({costBytes(1, 2), costBytes(1, 7)}));
  RecordFile cost(dir.file("c"), 65, Access::kReadOnly);
  try {
    clientChain(cost, 1);
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kBadRecordNumber);
    EXPECT_EQ(f.subject(), dir.file("c"));
    EXPECT_NE(f.detail().find("record 2 NextClientEntry points to record 7"), std::string::npos)
        << f.detail();
  }
}

// Archive record from the layout table.
Bytes archiveEntry(const std::string& client, const std::string& amount) {
  // The archive keeps its fields as text, mostly right-aligned with a blank in front. Money and
  // hours have a decimal point here while entries hold hundredths, so "    1.50" has to become
  // 150. The two dates at 16 and 23 have one extra character before their six digits.
  return RecordBuilder(77)
      .text(0, client)
      .text(12, "  12")
      .text(16, "X013105")
      .text(23, "X022805")
      .text(30, " 5")
      .text(32, " 1")
      .text(34, " 101")
      .text(38, " 0")
      .text(40, "    1.50")
      .text(48, amount)
      .text(59, " 0")
      .text(61, "  150.00")
      .text(69, " 012")
      .text(73, " R")
      .bytes();
}

Bytes archiveDescription(const std::string& line) {
  // Its other characters look like an entry: it must still be read as a description.
  Bytes b = archiveEntry("     1234.01", "     100.00");
  b[0] = 'D';
  // Padding to 50 and then cutting to 50 makes the copy cover exactly bytes 8 to 57 for a short
  // line as well as a long one, leaving none of the entry's characters in the text.
  std::string padded = (line + std::string(50, ' ')).substr(0, 50);
  std::copy(padded.begin(), padded.end(), b.begin() + 8);
  return b;
}

TEST(ArchiveTest, EntriesWithTheirDescriptions) {
  ScratchDir dir;
  // The header counts the records after itself: 4 means records 2 to 5, descriptions included. The
  // sixth record is on file but past the count.
  testing::writeBytes(
      dir.file("a"),
      testing::concat({RecordBuilder(77).text(0, "       4").bytes(),
                       archiveEntry("     1234.01", "     225.00"), archiveDescription("FIRST"),
                       archiveDescription("SECOND"), archiveEntry("       12.50", "      -0.29"),
                       archiveEntry("       99.00", "       1.00")}));
  RecordFile archive(dir.file("a"), 77, Access::kReadOnly);
  EXPECT_EQ(readArchiveCount(archive), 4);
  EXPECT_TRUE(isArchiveDescription(readArchiveRecord(archive, 3)));
  ArchiveReader reader(archive);
  // Each step stops on an entry and gathers the descriptions that follow it, so the reader goes
  // from record 2 to record 5 with records 3 and 4 as lines of the first. The last entry has none,
  // and the lines of the previous one must not linger.
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.recordNumber(), 2);
  EXPECT_EQ(reader.descriptionLines(), (std::vector<std::string>{"FIRST", "SECOND"}));
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.recordNumber(), 5);
  EXPECT_TRUE(reader.descriptionLines().empty());
  EXPECT_FALSE(reader.next());  // record 6 lies beyond the count

  FeeEntry fee = FeeEntry::blank();
  // The flag picks the date: false takes the one at 16, true the one at 23, as the second
  // conversion below shows. The 2 is the number of decimals in the client number, which turns
  // 1234.01 into 123401.
  archiveToEntry(readArchiveRecord(archive, 2), false, 2, fee);
  EXPECT_EQ(fee.clientNumber(), 123401);
  EXPECT_EQ(fee.entryDate(), "013105");
  // The code is carried over as stored, 5, so the entry still counts as transferred with 1 as its
  // code proper.
  EXPECT_EQ(fee.billingCode(), 5);
  EXPECT_TRUE(isTransferred(fee));
  EXPECT_EQ(fee.rateCode(), '1');
  EXPECT_EQ(fee.transactionCode(), 101);
  EXPECT_EQ(fee.entryType(), '0');
  EXPECT_EQ(fee.amount(), 22500);
  EXPECT_EQ(fee.timekeeperNumber(), 12);
  // The number goes into the entry as three digits with leading zeros, although the archive pads
  // it with blanks.
  EXPECT_EQ(fee.textAt(8, 3), "012");
  EXPECT_EQ(fee.categoryNumber(), 12);
  EXPECT_EQ(fee.hours(), 150);
  EXPECT_EQ(fee.hourlyRate(), 15000);
  // Hold status 'A' comes from the conversion, for fee and cost entries alike, and not from a
  // field of the archive record. The description pointer and the client record number become 0, as
  // the archive record has no counterpart for them.
  EXPECT_EQ(fee.holdStatus(), 'A');
  EXPECT_EQ(fee.firstDescriptionLine(), 0);
  EXPECT_EQ(fee.clientRecordNumber(), 0);
  EXPECT_EQ(fee.sourceCode(), 'R');
  archiveToEntry(readArchiveRecord(archive, 2), true, 2, fee);
  EXPECT_EQ(fee.entryDate(), "022805");
  FeeEntry negative = FeeEntry::blank();
  archiveToEntry(readArchiveRecord(archive, 5), false, 2, negative);
  EXPECT_EQ(negative.clientNumber(), 1250);
  // Text to hundredths must round: in binary floating point 0.29 * 100 comes out just below 29,
  // and cutting off the fraction would give -28.
  EXPECT_EQ(negative.amount(), -29);

  Bytes costRecord = archiveEntry("       12.50", "      10.00");
  std::string tail = "0042  E";  // statement number field (5) at 61, cost kind (2) at 66
  std::copy(tail.begin(), tail.end(), costRecord.begin() + 61);
  // The statement field at 61 now reads " 042 ". The conversion drops the leading character and
  // keeps the other four, "042 ", which fill the entry's statement number. The cost kind at 66 is
  // " E" and gives 'E' in the same way.
  costRecord[61] = ' ';
  testing::writeBytes(dir.file("ca"),
                      testing::concat({RecordBuilder(77).text(0, "       1").bytes(), costRecord}));
  RecordFile costArchive(dir.file("ca"), 77, Access::kReadOnly);
  CostEntry cost = CostEntry::blank();
  archiveToEntry(readArchiveRecord(costArchive, 2), false, 2, cost);
  EXPECT_EQ(cost.amount(), 1000);
  EXPECT_EQ(cost.statementNumber(), "042 ");
  EXPECT_EQ(cost.costKind(), 'E');
  EXPECT_EQ(cost.holdStatus(), 'A');
}

TEST(ArchiveTest, CountZeroHasNoEntries) {
  ScratchDir dir;
  testing::writeBytes(dir.file("a"),
                      testing::concat({RecordBuilder(77).text(0, "       0").bytes(),
                                       archiveEntry("     1234.01", "     225.00")}));
  RecordFile archive(dir.file("a"), 77, Access::kReadOnly);
  // The entry behind the header is well formed, yet a count of 0 hides it: the count decides what
  // belongs to the archive, and the reader ends at once without a failure.
  EXPECT_EQ(readArchiveCount(archive), 0);
  ArchiveReader reader(archive);
  EXPECT_FALSE(reader.next());
}

// Only a count of 0 makes an empty archive; a missing header, a negative count and a count beyond
// the file are damaged data naming the archive, record 1 and the count.
TEST(ArchiveTest, DamagedCountsAreNotAnEmptyArchive) {
  ScratchDir dir;
  std::string path = dir.file("qvfarch.dta");
  Bytes entry = archiveEntry("     1234.01", "     225.00");
  struct Case {
    Bytes file;
    int number;
    std::string detail;
  };
  // An empty file and one of 40 bytes both lack a whole 77-byte header, and the text differs just
  // in the bytes found. A negative count is quoted as stored, with its blanks. In the last case
  // the file holds two records, one of them the header, so a count of 2 asks for one more than
  // there is.
  const Case cases[] = {
      {Bytes{}, kInputPastEnd,
       "input past end: record 1, the header with the archive count, is missing (the file holds "
       "0 bytes)"},
      {Bytes(40, ' '), kInputPastEnd,
       "input past end: record 1, the header with the archive count, is missing (the file holds "
       "40 bytes)"},
      {testing::concat({RecordBuilder(77).text(0, "      -5").bytes(), entry}), kBadRecordNumber,
       "damaged data: record 1 archive count \"      -5\" is negative"},
      {testing::concat({RecordBuilder(77).text(0, "       2").bytes(), entry}), kInputPastEnd,
       "input past end: record 1 archive count 2 counts more records than the 1 after the "
       "header"},
  };
  for (const Case& c : cases) {
    testing::writeBytes(path, c.file);
    RecordFile archive(path, 77, Access::kReadOnly);
    try {
      // Constructing the reader is enough to fail, since the count is checked before the first
      // call to next().
      ArchiveReader reader(archive);
      ADD_FAILURE() << "read: " << c.detail;
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), c.number) << f.what();
      EXPECT_EQ(f.subject(), path);
      EXPECT_EQ(f.detail(), c.detail);
    }
  }
}

TEST(AppendTest, FeeEntryWithDescriptionLines) {
  ScratchDir dir;
  testing::writeBytes(dir.file("f"), testing::concat({feeBytes(1, "010105", '0', 0)}));
  testing::writeBytes(dir.file("d"), testing::concat({descriptionBytes("OLD", 0)}));
  RecordFile fee(dir.file("f"), 74, Access::kReadWrite);
  RecordFile descriptions(dir.file("d"), 58, Access::kReadWrite);
  // The header and the client record exist in memory only in this test. The counts set here must
  // agree with the files: one fee entry and one description line are on disk.
  IndexHeader header = IndexHeader::blank();
  header.setFeeRecordCount(1);
  header.setFeeDescriptionCount(1);
  ClientRecord client = ClientRecord::blank();
  client.setClientNumber(1);  // the client of the entries
  client.setFeeHead(1);
  client.setFeeTail(1);
  client.setFeeEntryCount(1);
  // The lines are written from the last to the first, because each must store the record number of
  // the one after it. From a count of 1, LINE THREE goes to 2 with pointer 0, LINE TWO to 3
  // pointing to 2, and LINE ONE to 4 pointing to 3. The number returned is where reading starts.
  int64_t first =
      appendDescriptionLines(descriptions, header, {"LINE ONE", "LINE TWO", "LINE THREE"});
  // Line 3 first, at record 2; line 1 last, at record 4.
  EXPECT_EQ(first, 4);
  EXPECT_EQ(header.feeDescriptionCount(), 4);
  EXPECT_EQ(descriptionChain(descriptions, first),
            (std::vector<std::string>{"LINE ONE", "LINE TWO", "LINE THREE"}));
  EXPECT_EQ(testing::slice(testing::readBytes(dir.file("d")), 58, 2, 50, 8), testing::mbfDouble(0));
  // An empty list writes nothing and returns 0, the value that marks an entry as having no
  // description of its own.
  EXPECT_EQ(appendDescriptionLines(descriptions, header, {}), 0);
  FeeEntry entry = FeeEntry::blank();
  entry.setFirstDescriptionLine(first);
  // A leftover pointer in the entry passed in: the append has to replace it with 0, as the new
  // entry ends the chain. Left at 9, it would make the chain walk below fail.
  entry.setNextClientEntry(9);
  // The new entry goes to record 2 and the old tail, record 1, gets a pointer to it. The head
  // stays, while the tail and both counts move on.
  EXPECT_EQ(appendFeeEntry(fee, header, client, entry), 2);
  EXPECT_EQ(header.feeRecordCount(), 2);
  EXPECT_EQ(client.feeTail(), 2);
  EXPECT_EQ(client.feeHead(), 1);
  EXPECT_EQ(client.feeEntryCount(), 2);
  EXPECT_EQ(clientChain(fee, 1), (std::vector<int64_t>{1, 2}));
  // A client without entries has no tail to link from, so the new record becomes head and tail at
  // once.
  ClientRecord fresh = ClientRecord::blank();
  FeeEntry another = FeeEntry::blank();
  EXPECT_EQ(appendFeeEntry(fee, header, fresh, another), 3);
  EXPECT_EQ(fresh.feeHead(), 3);
  EXPECT_EQ(fresh.feeTail(), 3);
  // The first entry leaves a right-aligned 1 in the five characters at 648.
  EXPECT_EQ(fresh.textAt(648, 5), "    1");
}

// A negative count is not 0: the append would overwrite record 1.
TEST(AppendTest, ANegativeCountIsRefusedAndNothingWritten) {
  ScratchDir dir;
  Bytes image = testing::concat({feeBytes(1, "010105", '0', 0)});
  testing::writeBytes(dir.file("f"), image);
  RecordFile fee(dir.file("f"), 74, Access::kReadWrite);
  IndexHeader header = IndexHeader::blank();
  // The count is set as raw text at its place in the header, the way damage would appear in the
  // file.
  header.setTextAt(16, 8, "      -5");
  ClientRecord client = ClientRecord::blank();
  FeeEntry entry = FeeEntry::blank();
  try {
    appendFeeEntry(fee, header, client, entry);
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kBadRecordNumber);
    // The failure is laid at the file that holds the count, qvclient.key, though the append was
    // given the fee file. The text of what() is the subject, a colon and the detail.
    EXPECT_EQ(f.what(), std::string("qvclient.key: damaged data: record 1 FeeRecordCount "
                                    "\"      -5\" is negative"));
  }
  EXPECT_EQ(testing::readBytes(dir.file("f")), image);
}

// An hours or money figure of 2^53 or more cannot be whole hundredths: every program that reads
// the entry by its record number (the lists, the adjustments, the write-offs) stops on it with
// the file, the record and the field, instead of computing with it.
TEST(FigureTest, AnEntryReadByItsNumberWithAFigureOutOfRangeIsDamagedData) {
  const Bytes huge = {0x0b, 0xa4, 0x1a, 0xa8, 0xb8, 0xdd, 0x45, 0xff};
  struct Case {
    size_t recordSize;
    size_t offset;
    std::string field;
  };
  // The record size also selects the layout: 74 bytes is a fee entry with three figures to check,
  // 65 a cost entry with one.
  for (const Case& c : {Case{74, 23, "Hours"}, Case{74, 31, "Amount"}, Case{74, 41, "HourlyRate"},
                        Case{65, 20, "Amount"}}) {
    SCOPED_TRACE(c.field + " of a " + std::to_string(c.recordSize) + "-byte entry");
    ScratchDir dir;
    Bytes good = c.recordSize == 74 ? feeBytes(1, "010105", '0', 0) : costBytes(1, 0);
    Bytes bad = good;
    // The eight bytes are copied straight over the field, so that no setter gets the chance to
    // reject or change them.
    std::copy(huge.begin(), huge.end(), bad.begin() + static_cast<long>(c.offset));
    testing::writeBytes(dir.file("qvwip.dta"), testing::concat({good, bad}));
    RecordFile file(dir.file("qvwip.dta"), c.recordSize, Access::kReadOnly);
    // Both branches read through RecordFile's own read, which shows that the range check applies
    // there and not just in helpers such as readFeeEntry.
    auto read = [&](int64_t n) {
      if (c.recordSize == 74) return file.read<FeeEntry>(n).clientNumber();
      return file.read<CostEntry>(n).clientNumber();
    };
    // A sound entry ahead of the damaged one shows that size and layout fit, so the failure of
    // record 2 comes from its figure.
    EXPECT_EQ(read(1), 1);
    try {
      read(2);
      ADD_FAILURE() << "read a figure out of range";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), kBadRecordNumber);
      std::string what = f.what();
      // The comparison stops before " is out of range", which leaves the wording after it free. If
      // that phrase is missing, the whole text is compared and the check fails.
      EXPECT_EQ(what.substr(0, what.find(" is out of range")),
                dir.file("qvwip.dta") + ": damaged data: record 2 " + c.field + " 1.31505e+38");
    }
  }
}

// A count of qvclient.key beyond the end of its file is the count's fault: the failure names the
// count, and nothing is written.
TEST(AppendTest, ACountBeyondItsFileNamesTheCountAndWritesNothing) {
  struct Case {
    std::string field;
    size_t offset;  // of the count in record 1 of qvclient.key
    Bytes image;    // the counted file: one record
    // The appends take different arguments; wrapping them in one signature lets a single loop run
    // the same checks on fee entries, cost entries and description lines.
    std::function<void(RecordFile&, IndexHeader&)> append;
  };
  std::vector<Case> cases = {
      {"FeeRecordCount", 16, feeBytes(1, "010105", '0', 0),
       [](RecordFile& f, IndexHeader& h) {
         ClientRecord client = ClientRecord::blank();
         FeeEntry entry = FeeEntry::blank();
         appendFeeEntry(f, h, client, entry);
       }},
      {"CostRecordCount", 32, costBytes(1, 0),
       [](RecordFile& f, IndexHeader& h) {
         ClientRecord client = ClientRecord::blank();
         CostEntry entry = CostEntry::blank();
         appendCostEntry(f, h, client, entry);
       }},
      {"FeeDescriptionCount", 24, descriptionBytes("OLD", 0),
       [](RecordFile& f, IndexHeader& h) {
         appendDescriptionLines(f, h, {"ONE", "TWO"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ScratchDir dir;
    testing::writeBytes(dir.file("wip"), c.image);
    // Each image is exactly one record, so its size is also the record size, and the file holds
    // one record whichever case runs.
    RecordFile file(dir.file("wip"), c.image.size(), Access::kReadWrite);
    IndexHeader header = IndexHeader::blank();
    // A count of 5 would put the next record at 6 in a file of one. The count is checked first, so
    // the error speaks of the count and not of a refused write.
    header.setTextAt(c.offset, 8, "       5");
    try {
      c.append(file, header);
      ADD_FAILURE() << "appended after a count beyond the file";
    } catch (const Failure& f) {
      // This number differs from that of a negative count: a count past the end is kInputPastEnd,
      // a count that cannot be one is kBadRecordNumber. The text gives the counted file by its
      // last path component, wip.
      EXPECT_EQ(f.number(), kInputPastEnd);
      EXPECT_EQ(f.what(), "qvclient.key: input past end: record 1 " + c.field +
                              " 5 counts more records than the 1 of wip");
    }
    EXPECT_EQ(testing::readBytes(dir.file("wip")), c.image);
  }
}

}  // namespace
}  // namespace mx::data

namespace mx::data {
namespace {

// The appends of counted files write at the count + 1, over a stale record left past the count,
// and a damaged tail fails before anything is written or counted.
TEST(AppendTest, AppendsGoAfterTheCountAndADamagedTailChangesNothing) {
  ScratchDir dir;
  Bytes stale = feeBytes(7, "010105", '0', 0);
  // Two records are on file and the count is 1, so the second is stale. The append takes its
  // place, and the file still has two records afterwards.
  testing::writeBytes(dir.file("f"), testing::concat({feeBytes(1, "010105", '0', 0), stale}));
  RecordFile fee(dir.file("f"), 74, Access::kReadWrite);
  IndexHeader header = IndexHeader::blank();
  header.setFeeRecordCount(1);
  ClientRecord client = ClientRecord::blank();
  client.setClientNumber(1);  // the client of the entries
  client.setFeeHead(1);
  client.setFeeTail(1);
  FeeEntry entry = FeeEntry::blank();
  entry.setClientNumber(100);
  EXPECT_EQ(appendFeeEntry(fee, header, client, entry), 2);
  EXPECT_EQ(fee.recordCount(), 2);
  EXPECT_EQ(testing::slice(testing::readBytes(dir.file("f")), 74, 2, 0, 8),
            testing::mbfDouble(100));

  // The old content is read before the file is written again, because it is an argument of the
  // call. A stale record 3 now follows the count of 2.
  testing::writeBytes(dir.file("f"), testing::concat({testing::readBytes(dir.file("f")), stale}));
  Bytes before = testing::readBytes(dir.file("f"));
  for (int64_t tail : {3, 5}) {  // past the count (a stale record); past the file
    ClientRecord damaged = client;
    damaged.setFeeTail(tail);
    // Clearing the marks left by the setter makes the later changed() report what the append
    // itself did to the client record.
    damaged.clearChanges();
    // Working on a copy of the header gives both passes the same count of 2.
    IndexHeader counted = header;
    FeeEntry another = FeeEntry::blank();
    EXPECT_EQ(testing::failureOf([&] { appendFeeEntry(fee, counted, damaged, another); }),
              kBadRecordNumber);
    EXPECT_EQ(counted.feeRecordCount(), 2);
    EXPECT_FALSE(damaged.changed());
    EXPECT_EQ(testing::readBytes(dir.file("f")), before);
  }
}

}  // namespace
}  // namespace mx::data

namespace mx::data {
namespace {

// The entry an append links after must end the client's own chain: after any other, the append
// would cut the rest of the chain off, join another client's chain, or leave the new entry out of
// the chain. Such a tail is damaged data, refused before anything is written or counted.
TEST(AppendTest, ATailThatDoesNotEndTheClientsOwnChainChangesNothing) {
  // Fee entries: 1 of client 500; 2 and 3 of client 100, its chain 2 -> 3. A stale record 4
  // lies past the count.
  const Bytes fees =
      testing::concat({feeBytes(500, "010105", '0', 0), feeBytes(100, "010105", '0', 3),
                       feeBytes(100, "010205", '0', 0), feeBytes(7, "010105", '0', 0)});
  struct Case {
    std::string what;
    int64_t head;
    int64_t tail;
    std::string detail;  // of the failure
  };
  // Each tail here is a record that exists or 0, so a range check would let it pass; the append
  // has to read the tail's client and next pointer. Taking a tail of 0 for an empty chain would
  // make the new record the head and drop entries 2 and 3 from the chain.
  const Case cases[] = {
      {"inside the chain", 2, 2,
       "client FeeTail points to record 2, whose NextClientEntry 3 goes on: the chain does not "
       "end there"},
      {"another client's entry", 2, 1,
       "client FeeTail points to record 1, a record of another client"},
      {"0 while the chain has entries", 2, 0, "client FeeTail is 0, but its FeeHead is record 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    testing::writeBytes(dir.file("f"), fees);
    RecordFile fee(dir.file("f"), 74, Access::kReadWrite);
    IndexHeader header = IndexHeader::blank();
    header.setFeeRecordCount(3);
    ClientRecord client = ClientRecord::blank();
    client.setClientNumber(100);
    client.setFeeHead(c.head);
    client.setFeeTail(c.tail);
    client.setFeeEntryCount(2);
    // From here a change mark can only come from the append, which must leave none when it
    // refuses.
    client.clearChanges();
    FeeEntry entry = FeeEntry::blank();
    entry.setClientNumber(100);
    try {
      appendFeeEntry(fee, header, client, entry);
      ADD_FAILURE() << "appended after a damaged FeeTail";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), kBadRecordNumber);
      EXPECT_EQ(f.detail(), "damaged data: " + c.detail);
    }
    // The link in the old tail and the new entry are separate writes, so the file is compared
    // whole: a check made after the first of them would show up here.
    EXPECT_EQ(testing::readBytes(dir.file("f")), fees);
    EXPECT_EQ(header.feeRecordCount(), 3);
    EXPECT_FALSE(client.changed());
  }
}

// The cost chain has no tail in the client record: its end is where the walk from CostHead stops,
// and that must be an entry of the client too; one transferred to the client keeps the number of
// the client it left.
TEST(AppendTest, ACostChainEndsInAnEntryOfTheClientOrTransferredToIt) {
  struct Case {
    std::string what;
    char lastBillingCode;  // of entry 2, recorded for client 500
    bool appended;
  };
  // The two cases differ in one character. Billing code 4 is 0 plus the 4 that marks a transfer,
  // which explains why an entry of client 100's chain has the number 500.
  const Case cases[] = {{"another client's entry", '0', false},
                        {"an entry transferred to the client", '4', true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cost entries: 1 of client 100, pointing on to 2, an entry recorded for client 500.
    Bytes last = costBytes(500, 0);
    // Byte 14 is the billing code in the cost layout.
    last[14] = uint8_t(c.lastBillingCode);
    const Bytes costs = testing::concat({costBytes(100, 2), last});
    ScratchDir dir;
    testing::writeBytes(dir.file("c"), costs);
    RecordFile cost(dir.file("c"), 65, Access::kReadWrite);
    IndexHeader header = IndexHeader::blank();
    header.setCostRecordCount(2);
    ClientRecord client = ClientRecord::blank();
    client.setClientNumber(100);
    // The client record gives only the start of the chain. The append has to walk from 1 to 2 to
    // find the entry that it links from, and it then judges that entry.
    client.setCostHead(1);
    CostEntry entry = CostEntry::blank();
    entry.setClientNumber(100);
    if (c.appended) {
      EXPECT_EQ(appendCostEntry(cost, header, client, entry), 3);
      // Record 2 now points to 3, which shows that the link went into the transferred entry and
      // not into record 1.
      EXPECT_EQ(clientChain(cost, client.costHead()), (std::vector<int64_t>{1, 2, 3}));
      continue;
    }
    try {
      appendCostEntry(cost, header, client, entry);
      ADD_FAILURE() << "appended after another client's entry";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), kBadRecordNumber);
      EXPECT_EQ(f.detail(),
                "damaged data: last entry of the client's chain points to record 2, a record of "
                "another client");
    }
    EXPECT_EQ(testing::readBytes(dir.file("c")), costs);
    EXPECT_EQ(header.costRecordCount(), 2);
  }
}

// Tails that do end the client's chain: an append repeated after its link was written finds the
// tail already pointing at the record it writes; an entry transferred to the client keeps the
// number of the client it left.
TEST(AppendTest, AFeeTailThatEndsTheClientsChainIsAppendedAfter) {
  struct Case {
    std::string what;
    Bytes records;
    int64_t count;               // FeeRecordCount
    std::vector<int64_t> chain;  // after the append
  };
  const std::vector<Case> cases = {
      // Client 100's chain 1 -> 2, where 2 is the entry being appended (past the count of 1).
      {"the append repeated",
       testing::concat({feeBytes(100, "010105", '0', 2), feeBytes(100, "010205", '0', 0)}),
       1,
       {1, 2}},
      // Client 100's chain 1 -> 2, where 2 came from client 500.
      {"the last entry transferred to the client",
       testing::concat({feeBytes(100, "010105", '0', 2), feeBytes(500, "010205", '4', 0)}),
       2,
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    testing::writeBytes(dir.file("f"), c.records);
    RecordFile fee(dir.file("f"), 74, Access::kReadWrite);
    IndexHeader header = IndexHeader::blank();
    header.setFeeRecordCount(c.count);
    ClientRecord client = ClientRecord::blank();
    client.setClientNumber(100);
    client.setFeeHead(1);
    // The tail before the append is the last but one entry of the expected chain: 1 for {1, 2} and
    // 2 for {1, 2, 3}. An expected chain therefore needs at least two entries.
    client.setFeeTail(c.chain[c.chain.size() - 2]);
    FeeEntry entry = FeeEntry::blank();
    entry.setClientNumber(100);
    EXPECT_EQ(appendFeeEntry(fee, header, client, entry), c.chain.back());
    EXPECT_EQ(clientChain(fee, client.feeHead()), c.chain);
    EXPECT_EQ(client.feeTail(), c.chain.back());
  }
}

}  // namespace
}  // namespace mx::data

namespace mx::data {
namespace {

// An append whose caller failed after it (the header or the client record not yet written) is
// repeated from the same counts and pointers: it must write the same records again, adding
// nothing twice, though its entry and the link to it are already on file.
TEST(AppendTest, AnAppendRepeatedAfterItsWritesAddsItsRecordsOnce) {
  struct Case {
    std::string what;
    Bytes records;
    size_t recordSize;
    std::function<int64_t(RecordFile&, IndexHeader&, ClientRecord&)> append;
    // The chain the append added to, from the client record or from the record it returned.
    std::function<std::vector<int64_t>(RecordFile&, const ClientRecord&, int64_t)> chain;
    std::vector<int64_t> expected;
  };
  // Entries 1 and 3 are client 100's (its chain 1 -> 3), 2 is another client's; a stale entry
  // lies past the count of 3.
  const std::vector<Case> cases = {
      {"fee entry",
       testing::concat({feeBytes(100, "010105", '0', 3), feeBytes(500, "010105", '0', 0),
                        feeBytes(100, "010205", '0', 0), feeBytes(7, "010105", '0', 0)}),
       74,
       [](RecordFile& f, IndexHeader& h, ClientRecord& c) {
         // On the repeat the tail is record 3 again, and its pointer already leads to 4, the
         // record about to be written, which must not be taken for a chain that goes on.
         FeeEntry e = FeeEntry::blank();
         e.setClientNumber(100);
         return appendFeeEntry(f, h, c, e);
       },
       [](RecordFile& f, const ClientRecord& c, int64_t) { return clientChain(f, c.feeHead()); },
       {1, 3, 4}},
      {"cost entry",
       testing::concat({costBytes(100, 3), costBytes(500, 0), costBytes(100, 0), costBytes(7, 0)}),
       65,
       [](RecordFile& f, IndexHeader& h, ClientRecord& c) {
         CostEntry e = CostEntry::blank();
         e.setClientNumber(100);
         // On the repeat the walk from CostHead would run 1, 3, 4, where 4 is the record to be
         // written again. The link must still come from 3; linking from 4 would make the entry
         // point to itself.
         return appendCostEntry(f, h, c, e);
       },
       [](RecordFile& f, const ClientRecord& c, int64_t) { return clientChain(f, c.costHead()); },
       {1, 3, 4}},
      {"description lines",
       testing::concat({descriptionBytes("ONE", 0), descriptionBytes("TWO", 0),
                        descriptionBytes("THREE", 0), descriptionBytes("STALE", 0)}),
       58,
       [](RecordFile& f, IndexHeader& h, ClientRecord&) {
         // No client or entry refers to these lines yet, so the returned record number is the one
         // way into the chain, and the repeat must return the same.
         return appendDescriptionLines(f, h, {"NEW ONE", "NEW TWO"});
       },
       // Written from the last line back: NEW TWO at 4 over the stale record, NEW ONE at 5.
       [](RecordFile& f, const ClientRecord&, int64_t first) {
         // The offset of the pointer is looked up by field name in the record's layout, so this
         // check follows the layout if it moves.
         return followChain(f, first, DescriptionLine::field("NextLine").offset, "NextLine");
       },
       {5, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    testing::writeBytes(dir.file("f"), c.records);
    RecordFile file(dir.file("f"), c.recordSize, Access::kReadWrite);
    IndexHeader header = IndexHeader::blank();
    // The three counts are set alike, and the client gets both a fee and a cost chain, so one
    // setup suits all the cases; each append uses the count of its own file.
    header.setFeeRecordCount(3);
    header.setCostRecordCount(3);
    header.setFeeDescriptionCount(3);
    ClientRecord client = ClientRecord::blank();
    client.setClientNumber(100);
    client.setFeeHead(1);
    client.setFeeTail(3);
    client.setFeeEntryCount(2);
    client.setCostHead(1);
    // The first append works on copies. The originals keep the old count of 3 and the old
    // pointers, just as if the caller had stopped before storing the results.
    IndexHeader firstHeader = header;
    ClientRecord firstClient = client;
    int64_t first = c.append(file, firstHeader, firstClient);
    const Bytes once = testing::readBytes(dir.file("f"));
    int64_t again = 0;
    // This call sees a file that already has the new records but counts that do not. It must
    // neither fail on the existing link nor go on to the next free record.
    ASSERT_NO_THROW(again = c.append(file, header, client));
    EXPECT_EQ(again, first);
    EXPECT_EQ(testing::readBytes(dir.file("f")), once);
    // Comparing the raw bytes of header and client record catches a count raised twice or a tail
    // that moved too far, even where the file itself is unchanged.
    EXPECT_EQ(header.bytes(), firstHeader.bytes());
    EXPECT_EQ(client.bytes(), firstClient.bytes());
    EXPECT_EQ(c.chain(file, client, again), c.expected);
  }
}

}  // namespace
}  // namespace mx::data
