/*
 * Tests the client master file of 710-byte records and its two indexes, by number and by name, on
 * files built byte by byte in a scratch directory. clientBytes and indexBytes lay out the raw
 * records, and Firm joins them into a master with two indexes that agree with it. The tests open
 * such files through ClientIndex and RecordFile, search, browse or renumber, and compare the
 * results or the bytes on disk. Many rest on one rule: an index may lack clients, so a search may
 * have to go on from an entry along the links in the master.
 */
#include "datafiles/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "framework/failure.h"
#include "tests/datafiles/fixtures.h"

namespace mx::data {
namespace {

using testing::Bytes;
using testing::RecordBuilder;
using testing::ScratchDir;

// Links are record numbers counted from 1, and 0 ends the list on either side, so a client given
// just a number and a key is linked to nothing.
struct Client {
  int64_t number;
  std::string nameKey;
  int64_t nextNumber = 0, previousNumber = 0, nextName = 0, previousName = 0;
};

// Client master record from the layout table; unused ranges hold '#', so that a rewrite that
// touches them shows.
Bytes clientBytes(const Client& c) {
  // Each field has a fixed offset and width: the name is blank-padded and cut to 50 bytes, the key
  // to 8, so neither can spill into its neighbour. The 001 at 411 is the primary timekeeper, which
  // also keeps the client live, since timekeeper 0 counts as deleted.
  return RecordBuilder(710, '#')
      .dbl(0, c.number)
      .text(8, ("CLIENT " + std::to_string(c.number) + std::string(50, ' ')).substr(0, 50))
      .text(58, (c.nameKey + "        ").substr(0, 8))
      .text(411, "001")
      .dbl(584, c.nextNumber)
      .dbl(592, c.previousNumber)
      .dbl(600, c.nextName)
      .dbl(608, c.previousName)
      .bytes();
}

// Index file: header with count N (and the other six counts), then the entries 16 a record,
// blanks after the last.
Bytes indexBytes(const std::vector<std::pair<Bytes, int64_t>>& entries, int64_t count = -1) {
  // A negative count stands for the number of entries given; any other is written as it is, which
  // lets a test claim 40 entries in a file that holds none. The '~' fill after byte 56 shows up a
  // header write that reaches beyond the seven counts.
  RecordBuilder header(256, '~');
  int64_t n = count < 0 ? int64_t(entries.size()) : count;
  std::string field = std::to_string(n);
  header.text(0, std::string(8 - field.size(), ' ') + field);
  for (int i = 1; i < 7; ++i) header.text(size_t(i) * 8, "      " + std::to_string(10 + i));
  Bytes file = header.bytes();
  Bytes block(256, ' ');
  for (size_t i = 0; i < entries.size(); ++i) {
    // An entry is 16 bytes, the 8-byte key and then the record number as an MBF double, so 16 of
    // them fill a 256-byte record. The block goes out when its last slot is filled or the entries
    // run out: 17 entries give the header, a full record and one holding a single entry, 768 bytes
    // in all. With no entries the header stands alone.
    size_t slot = i % 16;
    std::copy(entries[i].first.begin(), entries[i].first.end(), block.begin() + long(slot * 16));
    Bytes record = testing::mbfDouble(entries[i].second);
    std::copy(record.begin(), record.end(), block.begin() + long(slot * 16 + 8));
    if (slot == 15 || i + 1 == entries.size()) {
      file.insert(file.end(), block.begin(), block.end());
      block.assign(256, ' ');
    }
  }
  return file;
}

// Clients numbered 100, 200, ... in record order 1..n, linked in number order; names "NAME01" ...
// in the reverse record order.
struct Firm {
  // Has to come before master, keys and names, which are initialised from it in the order of
  // declaration.
  ScratchDir dir;
  std::string master = dir.file("qvclient.dta");
  std::string keys = dir.file("qvclient.key");
  std::string names = dir.file("qvname.key");
  int n;

  // An empty list means that all clients are indexed, not none. A given list must rise in record
  // number, because the entries are written in its order and the binary search needs rising keys.
  // The two-digit names sort correctly up to 99 clients.
  explicit Firm(int count, std::vector<int> indexed = {}) : n(count) {
    std::vector<Bytes> records;
    for (int r = 1; r <= n; ++r) {
      // Record r gets the name number n + 1 - r, so among 20 clients record 14 is NAME07. The
      // leading zero keeps text order equal to numeric order: NAME02 sorts before NAME10, where
      // NAME2 would not.
      Client c{100 * r,
               "NAME" + std::string(n + 1 - r < 10 ? "0" : "") + std::to_string(n + 1 - r)};
      c.nextNumber = r < n ? r + 1 : 0;
      c.previousNumber = r - 1;
      // The name links run against the record numbers: the highest record heads the name list as
      // NAME01, and record 1 ends it with a next link of 0.
      c.nextName = r - 1;
      c.previousName = r < n ? r + 1 : 0;
      records.push_back(clientBytes(c));
    }
    testing::writeBytes(master, testing::concat(records));
    if (indexed.empty()) {
      for (int r = 1; r <= n; ++r) indexed.push_back(r);
    }
    std::vector<std::pair<Bytes, int64_t>> numberEntries, nameEntries;
    for (int r : indexed) numberEntries.push_back({testing::mbfDouble(100 * r), r});
    // Walked from the back so that the name keys rise, since the highest record has the lowest
    // name.
    for (auto it = indexed.rbegin(); it != indexed.rend(); ++it) {
      std::string key =
          "NAME" + std::string(n + 1 - *it < 10 ? "0" : "") + std::to_string(n + 1 - *it) + "  ";
      nameEntries.push_back({Bytes(key.begin(), key.end()), *it});
    }
    testing::writeBytes(keys, indexBytes(numberEntries));
    testing::writeBytes(names, indexBytes(nameEntries));
  }
};

TEST(ClientIndexTest, EntryPositionArithmetic) {
  EXPECT_EQ(indexRecordOfEntry(1), 2);
  EXPECT_EQ(indexSlotOfEntry(1), 1);
  EXPECT_EQ(indexRecordOfEntry(16), 2);
  EXPECT_EQ(indexSlotOfEntry(16), 16);
  EXPECT_EQ(indexRecordOfEntry(17), 3);
  EXPECT_EQ(indexSlotOfEntry(17), 1);
  EXPECT_EQ(indexRecordOfEntry(32), 3);
  EXPECT_EQ(indexSlotOfEntry(32), 16);
  for (int64_t n = 1; n < 100; ++n) {
    // The file's own formula: r = integer part of (n * 0.0625 + 0.9375).
    int64_t r = int64_t(std::floor(double(n) * 0.0625 + 0.9375));
    // For entry 16 the formula gives 1.9375, so r is 1 and the entry lies in file record 2, slot
    // 16. For entry 17 it gives 2.0, so r is 2, which means record 3, slot 1. The added 1 makes
    // room for the header in record 1.
    EXPECT_EQ(indexRecordOfEntry(n), r + 1);
    EXPECT_EQ(indexSlotOfEntry(n), n - 16 * r + 16);
  }
}

TEST(ClientIndexTest, ReadsEntriesAcrossRecordsAndSentinels) {
  Firm firm(17);
  ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadOnly);
  EXPECT_EQ(keys.entryCount(), 17);
  EXPECT_EQ(keys.header().clientRecordCount(), 11);
  EXPECT_EQ(keys.header().feeRecordCount(), 12);
  EXPECT_EQ(keys.header().feeDescriptionCount(), 13);
  EXPECT_EQ(keys.header().costRecordCount(), 14);
  EXPECT_EQ(keys.ReadIndexEntry(16).number, 1600);
  EXPECT_EQ(keys.ReadIndexEntry(16).record, 16);
  EXPECT_EQ(keys.ReadIndexEntry(17).number, 1700);
  // One past the count, the index answers with an end marker instead of failing: record 0 and a
  // key above the real ones. The number is 1e12 rounded to single precision, hence 999999995904,
  // and the name is made of lower-case letters, which sort above the upper-case ones.
  IndexEntry past = keys.ReadIndexEntry(18);
  EXPECT_EQ(past.number, 999999995904.0);
  EXPECT_EQ(past.number, double(float(1e12)));
  EXPECT_EQ(past.record, 0);
  ClientIndex names(firm.names, IndexKind::kName, Access::kReadOnly);
  EXPECT_EQ(names.ReadIndexEntry(1).name, "NAME01  ");
  EXPECT_EQ(names.ReadIndexEntry(18).name, "zzzzzzzz");
  EXPECT_GT(names.ReadIndexEntry(18).name, std::string("ZZZZZZZZ"));
}

TEST(ClientIndexTest, SentinelNeedsNoFileAccess) {
  ScratchDir dir;
  // Header claims 40 entries, the file holds none: entry 41 is the sentinel, entry 3 past the end.
  testing::writeBytes(dir.file("k"), indexBytes({}, 40));
  ClientIndex keys(dir.file("k"), IndexKind::kNumber, Access::kReadOnly);
  // The count decides whether the file is read: 41 is one past the claimed 40 and gives the
  // sentinel, while 3 lies within the claim and has to come from record 2, which this file lacks.
  EXPECT_EQ(keys.ReadIndexEntry(41).number, kKeyIndexSentinel);
  try {
    keys.ReadIndexEntry(3);
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kInputPastEnd);
  }
}

// A damaged header is never read as zero counts: the failure names qvclient.key, record 1 and
// the field, so that a list never comes out empty without a word.
TEST(ClientIndexTest, DamagedCountsNameRecordOneAndTheField) {
  ScratchDir dir;
  std::string keys = dir.file("qvclient.key");
  std::string fee = dir.file("qvfee.dta");
  testing::writeBytes(fee, Bytes(74 * 3, ' '));  // three fee entries
  auto header = [](const std::string& fees, const std::string& costs) {
    return RecordBuilder(256, ' ')
        .text(0, "       0       0")
        .text(16, fees)
        .text(24, "       0")
        .text(32, costs)
        .bytes();
  };
  struct Case {
    Bytes file;
    int number;          // 0: the count is read
    std::string detail;  // or the count it gives
  };
  const Case cases[] = {
      {header("       3", "       0"), 0, "3"},
      {header("       0", "      -5"), 0, "0"},  // a damaged cost count does not stop a fee pass
      {header("      -5", "       0"), kBadRecordNumber,
       "damaged data: record 1 FeeRecordCount \"      -5\" is negative"},
      {header("       4", "       0"), kInputPastEnd,
       "input past end: record 1 FeeRecordCount 4 counts more records than the 3 of qvfee.dta"},
      {Bytes{}, kInputPastEnd,
       "input past end: record 1, the IndexHeader with the record counts, is missing (the file "
       "holds 0 bytes)"},
      {Bytes(100, ' '), kInputPastEnd,
       "input past end: record 1, the IndexHeader with the record counts, is missing (the file "
       "holds 100 bytes)"},
  };
  for (const Case& c : cases) {
    testing::writeBytes(keys, c.file);
    try {
      ClientIndex index(keys, IndexKind::kNumber, Access::kReadOnly);
      RecordFile fees(fee, 74, Access::kReadOnly);
      // The fee file goes along because the count is checked against its size: with 3 records of
      // 74 bytes, a count of 3 passes and 4 fails. The failure still names the index file as its
      // subject, since that is where the bad number stands.
      int64_t count = index.count(IndexCount::kFeeRecordCount, fees);
      EXPECT_EQ(c.number, 0) << c.detail;
      EXPECT_EQ(std::to_string(count), c.detail);
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), c.number) << f.what();
      EXPECT_EQ(f.subject(), keys);
      EXPECT_EQ(f.detail(), c.detail);
    }
  }
  // A negative EntryCount stops a search instead of missing every client.
  testing::writeBytes(keys, RecordBuilder(256, ' ').text(0, "     -12").bytes());
  ClientIndex index(keys, IndexKind::kNumber, Access::kReadOnly);
  EXPECT_EQ(testing::failureOf([&] { index.ReadIndexEntry(1); }), kBadRecordNumber);
}

// An index entry whose record number lies outside the master file is named by its place in the
// index, which holds the bad value.
TEST(ClientIndexTest, AnEntryPointingOutsideTheMasterNamesTheIndexRecord) {
  ScratchDir dir;
  std::string keys = dir.file("qvclient.key");
  testing::writeBytes(dir.file("qvclient.dta"), clientBytes({100, "A"}));
  testing::writeBytes(keys, indexBytes({{testing::mbfDouble(100), 9}}));
  ClientIndex index(keys, IndexKind::kNumber, Access::kReadOnly);
  RecordFile master(dir.file("qvclient.dta"), 710, Access::kReadOnly);
  // 100 matches the entry itself, while 150 comes to it as the nearest one below, from which the
  // search has to go on in the master. Either way record 9 is asked of a file with one record.
  for (double number : {100.0, 150.0}) {  // a hit and a miss
    try {
      SearchClientNumber(index, master, number);
      ADD_FAILURE() << number;
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), kBadRecordNumber);
      EXPECT_EQ(f.subject(), keys);
      EXPECT_EQ(f.detail(),
                "damaged data: record 2 entry 1 (slot 1) record number points to record 9, "
                "outside qvclient.dta (1 record)");
    }
  }
}

TEST(ClientIndexTest, HeaderRewriteKeepsTheOtherBytes) {
  Firm firm(3);
  Bytes before = testing::readBytes(firm.keys);
  {
    ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadWrite);
    keys.header().setFeeRecordCount(1234);
    keys.WriteIndexHeader();
  }
  Bytes after = testing::readBytes(firm.keys);
  Bytes expected = before;
  // FeeRecordCount is the third count, at byte 16, where the fixture wrote 12. Right-aligned in
  // its 8 bytes, 1234 takes four blanks and four digits.
  std::string field = "    1234";
  std::copy(field.begin(), field.end(), expected.begin() + 16);
  EXPECT_EQ(after, expected);
  {
    ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadWrite);
    keys.header().setAllCountsZero();
    keys.WriteIndexHeader();
  }
  after = testing::readBytes(firm.keys);
  std::string zeros;
  for (int i = 0; i < 7; ++i) zeros += "       0";
  EXPECT_EQ(std::string(after.begin(), after.begin() + 56), zeros);
  // Zeroing changes just the 56 bytes of the seven counts; the rest of the header and the entries
  // after it stay as they were.
  EXPECT_EQ(Bytes(after.begin() + 56, after.end()), Bytes(before.begin() + 56, before.end()));
}

TEST(ClientRecordTest, RewriteChangesOnlyTheChangedFields) {
  Firm firm(2);
  Bytes before = testing::readBytes(firm.master);
  {
    RecordFile master(firm.master, 710, Access::kReadWrite);
    ClientRecord c = ReadClient(master, 2);
    EXPECT_EQ(c.clientNumber(), 200);
    EXPECT_EQ(c.clientName(), "CLIENT 200");
    EXPECT_EQ(c.nameKey(), "NAME01  ");
    EXPECT_EQ(c.primaryTimekeeper(), 1);
    EXPECT_FALSE(c.isDeleted());
    EXPECT_EQ(c.previousInNumberOrder(), 1);
    // The three setters cover three encodings: an MBF double at 682, a blank-padded number of 5
    // characters at 648 and a zero-padded one of 3 characters at 411. Timekeeper 0 also makes the
    // client a deleted one, as the last check shows.
    c.setLedgerTail(77);
    c.setFeeEntryCount(12);
    c.setPrimaryTimekeeper(0);
    WriteClient(master, 2, c);
  }
  Bytes after = testing::readBytes(firm.master);
  Bytes expected = before;
  auto put = [&](size_t offset, const Bytes& b) {
    std::copy(b.begin(), b.end(), expected.begin() + long(710 + offset));
  };
  put(682, testing::mbfDouble(77));
  put(648, {' ', ' ', ' ', '1', '2'});
  put(411, {'0', '0', '0'});
  EXPECT_EQ(after, expected);
  RecordFile master(firm.master, 710, Access::kReadOnly);
  EXPECT_TRUE(ReadClient(master, 2).isDeleted());
}

// On a hit predecessor and successor are not compared and the cases leave them 0. On a miss the
// record must be 0, and the two give the neighbours' record numbers, with 0 where there is no
// neighbour.
struct NumberCase {
  int64_t number;
  bool found;
  int64_t record, predecessor, successor;
};

void expectSearches(const Firm& firm, const std::vector<NumberCase>& cases) {
  ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadOnly);
  RecordFile master(firm.master, 710, Access::kReadOnly);
  for (const NumberCase& c : cases) {
    ClientSearchResult r = SearchClientNumber(keys, master, double(c.number));
    EXPECT_EQ(r.found, c.found) << c.number;
    EXPECT_EQ(r.record, c.record) << c.number;
    if (c.found) {
      EXPECT_EQ(r.client.clientNumber(), double(c.number));
    } else {
      EXPECT_EQ(r.predecessor, c.predecessor) << c.number;
      EXPECT_EQ(r.successor, c.successor) << c.number;
    }
  }
}

TEST(SearchClientNumberTest, FullIndexHitsAndMisses) {
  Firm firm(20);
  std::vector<NumberCase> cases;
  for (int r = 1; r <= 20; ++r) cases.push_back({100 * r, true, r, 0, 0});
  cases.push_back({50, false, 0, 0, 1});     // below every client
  cases.push_back({2050, false, 0, 20, 0});  // above every client: the last is the predecessor
  cases.push_back({150, false, 0, 1, 2});
  cases.push_back({1950, false, 0, 19, 20});
  expectSearches(firm, cases);
  ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadOnly);
  RecordFile master(firm.master, 710, Access::kReadOnly);
  ClientSearchResult hit = SearchClientNumber(keys, master, 700);
  EXPECT_TRUE(hit.exactIndexHit);
  EXPECT_EQ(hit.indexPosition, 7);
}

TEST(SearchClientNumberTest, SparseIndexFallsBackOnTheList) {
  Firm firm(20, {1, 20});  // only the first and the last client indexed
  std::vector<NumberCase> cases;
  for (int r = 1; r <= 20; ++r) cases.push_back({100 * r, true, r, 0, 0});
  cases.push_back({50, false, 0, 0, 1});
  cases.push_back({2050, false, 0, 20, 0});
  cases.push_back({1050, false, 0, 10, 11});
  expectSearches(firm, cases);
  ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadOnly);
  RecordFile master(firm.master, 710, Access::kReadOnly);
  // Client 1000 is found at record 10, but along the links from another client's entry, so the hit
  // does not count as an exact one.
  EXPECT_FALSE(SearchClientNumber(keys, master, 1000).exactIndexHit);
}

TEST(SearchClientNumberTest, EmptyIndexMissesAtOnce) {
  Firm firm(3, {});
  // Firm takes an empty list to mean that all clients are indexed, so the empty index has to be
  // written over the full one. Client 200 is in the master, yet the search misses.
  testing::writeBytes(firm.keys, indexBytes({}, 0));
  ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadOnly);
  RecordFile master(firm.master, 710, Access::kReadOnly);
  ClientSearchResult r = SearchClientNumber(keys, master, 200);
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.predecessor, 0);
}

TEST(SearchClientNumberTest, BrowsingStopsAtTheEnds) {
  Firm firm(3);
  ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadOnly);
  RecordFile master(firm.master, 710, Access::kReadOnly);
  // In the browsing modes the last argument is the record to move from; the number 0 passed here
  // belongs to no client of the firm. Moving off either end is reported as a miss, not thrown as a
  // failure.
  ClientSearchResult next = SearchClientNumber(keys, master, 0, SearchMode::kAdvance, 2);
  EXPECT_TRUE(next.found);
  EXPECT_EQ(next.record, 3);
  EXPECT_FALSE(SearchClientNumber(keys, master, 0, SearchMode::kAdvance, 3).found);
  EXPECT_EQ(SearchClientNumber(keys, master, 0, SearchMode::kBackUp, 2).record, 1);
  EXPECT_FALSE(SearchClientNumber(keys, master, 0, SearchMode::kBackUp, 1).found);
  // Record 2 is NAME02, and its next link in name order leads to record 1, NAME03, so going
  // forward lowers the record number.
  EXPECT_EQ(BrowseClient(master, 2, ClientOrder::kName, true).record, 1);  // names run backwards
}

TEST(SearchClientNumberTest, CorruptListsFailClearly) {
  ScratchDir dir;
  // Only client 1 indexed; the number list loops 1 -> 2 -> 3 -> 1.
  testing::writeBytes(dir.file("m"),
                      testing::concat({clientBytes({100, "A", 2, 3}), clientBytes({200, "B", 3, 1}),
                                       clientBytes({300, "C", 1, 2})}));
  testing::writeBytes(dir.file("k"), indexBytes({{testing::mbfDouble(100), 1}}));
  ClientIndex keys(dir.file("k"), IndexKind::kNumber, Access::kReadOnly);
  RecordFile master(dir.file("m"), 710, Access::kReadOnly);
  try {
    // 1000 is above all three clients, so no number on the way can stop the walk: it comes back to
    // record 1 and would go round for good if the loop were not noticed. The failure names the
    // master file, which holds the links.
    SearchClientNumber(keys, master, 1000);
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kBadRecordNumber);
    EXPECT_EQ(f.subject(), dir.file("m"));
    EXPECT_NE(f.detail().find("loops"), std::string::npos) << f.detail();
  }
  // A next pointer past the end of the master file.
  testing::writeBytes(dir.file("m"), testing::concat({clientBytes({100, "A", 9, 0})}));
  // Opened anew after the rewrite, as the file now has one record instead of three. The index
  // still leads to record 1, whose next link of 9 is then out of range.
  RecordFile short_(dir.file("m"), 710, Access::kReadOnly);
  try {
    SearchClientNumber(keys, short_, 1000);
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kBadRecordNumber);
    EXPECT_NE(f.detail().find("record 1 NextInNumberOrder points to record 9"), std::string::npos)
        << f.detail();
  }
}

TEST(SearchClientNameTest, PrefixesHitsMissesAndEnds) {
  Firm firm(20, {1, 5, 10, 20});
  ClientIndex names(firm.names, IndexKind::kName, Access::kReadOnly);
  RecordFile master(firm.master, 710, Access::kReadOnly);
  struct Case {
    std::string prefix;
    bool found;
    int64_t record;
  } cases[] = {
      {"NAME07", true, 14},  // not indexed: reached through the list
      {"NAME16", true, 5},   // indexed
      {"NAME1", true, 11},   // first of NAME10..NAME19
      {"NAME065", true, 14}, {"", true, 20},       {"A", true, 20},
      {"NAME20", true, 1},   {"NAME21", false, 0}, {"Z", false, 0},
  };
  for (const Case& c : cases) {
    // Found means that some client's key lies at or after the prefix, not that it begins with it:
    // NAME065 gives record 14, which is NAME07, and an empty prefix gives the first name. After
    // NAME20 nothing is left, so NAME21 misses with record 0.
    ClientSearchResult r = SearchClientName(names, master, c.prefix);
    EXPECT_EQ(r.found, c.found) << c.prefix;
    EXPECT_EQ(r.record, c.record) << c.prefix;
  }
}

// The binary search itself: a hit in a run of equal keys stops on the first of them; a miss
// reports the entry read last and which side of the key it lies on.
TEST(FindInIndexTest, FirstOfEqualKeysOrTheNearestEntryRead) {
  ScratchDir dir;
  std::vector<std::pair<Bytes, int64_t>> numbers;
  for (int64_t key : {100, 200, 200, 200, 300}) numbers.push_back({testing::mbfDouble(key), 0});
  testing::writeBytes(dir.file("k"), indexBytes(numbers));
  std::vector<std::pair<Bytes, int64_t>> names;
  for (std::string key : {"ABLE    ", "BAKER   ", "BAKERS  ", "CARTER  "})
    names.push_back({Bytes(key.begin(), key.end()), 0});
  testing::writeBytes(dir.file("n"), indexBytes(names));
  ClientIndex keys(dir.file("k"), IndexKind::kNumber, Access::kReadOnly);
  ClientIndex nameIndex(dir.file("n"), IndexKind::kName, Access::kReadOnly);
  struct Case {
    const char* name;
    const ClientIndex& index;
    // Called with an entry, it returns a negative number if the entry's key is below the wanted
    // one, 0 on a match and a positive number if it is above. A prefix order matches each key that
    // begins with the prefix, so BAK fits both BAKER and BAKERS.
    std::function<int(const IndexEntry&)> order;
    bool hit;
    int64_t position;
    int side;  // on a miss: the sign of the entry's key against the wanted one
  };
  const Case cases[] = {
      {"200: the first of three", keys, numberOrder(200), true, 2, 0},
      {"300: the last entry", keys, numberOrder(300), true, 5, 0},
      {"250: read last 300, above", keys, numberOrder(250), false, 5, 1},
      {"50: read last 100, above", keys, numberOrder(50), false, 1, 1},
      {"350: read last 300, below", keys, numberOrder(350), false, 5, -1},
      {"BAK: the first of two", nameIndex, namePrefixOrder("BAK"), true, 2, 0},
      {"BAKERS", nameIndex, namePrefixOrder("BAKERS"), true, 3, 0},
      {"BB: read last CARTER, above", nameIndex, namePrefixOrder("BB"), false, 4, 1},
  };
  for (const Case& c : cases) {
    IndexPosition p = FindInIndex(c.index, c.order);
    EXPECT_EQ(p.hit, c.hit) << c.name;
    EXPECT_EQ(p.position, c.position) << c.name;
    if (!c.hit) {
      EXPECT_EQ((p.order > 0) - (p.order < 0), c.side) << c.name;
    }
  }
}

// A client's number changed in the master file, its list and the key index.
void renumber(const Firm& firm, int64_t record, double newNumber) {
  // Both files are open for this one call and closed on return. The tests open their own
  // afterwards, so what they check is what reached the disk.
  ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadWrite);
  RecordFile master(firm.master, 710, Access::kReadWrite);
  ChangeClientNumber(keys, master, record, newNumber);
}

TEST(IndexUpkeepTest, FirstClientRenumberedAboveTheLast) {
  Firm firm(5);
  renumber(firm, 1, 900);
  ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadOnly);
  // Renumbering overwrites entries and neither adds nor drops any, so the count stays 5. Entry 1
  // takes the next client, 200, which now stands twice, and client 900 takes the last entry from
  // client 500.
  EXPECT_EQ(keys.entryCount(), 5);
  EXPECT_EQ(keys.ReadIndexEntry(1).record, 2);  // the old second client
  EXPECT_EQ(keys.ReadIndexEntry(1).number, 200);
  EXPECT_EQ(keys.ReadIndexEntry(2).record, 2);
  EXPECT_EQ(keys.ReadIndexEntry(5).record, 1);  // the renumbered client
  EXPECT_EQ(keys.ReadIndexEntry(5).number, 900);
  EXPECT_EQ(keys.ReadIndexEntry(4).number, 400);  // client 500 lives only in the list now
  // Client 500 must still be found, along the link from 400. The old number 100 now misses, with
  // record 2 as its successor and no predecessor.
  expectSearches(firm, {{200, true, 2, 0, 0},
                        {300, true, 3, 0, 0},
                        {400, true, 4, 0, 0},
                        {500, true, 5, 0, 0},
                        {900, true, 1, 0, 0},
                        {100, false, 0, 0, 2},
                        {950, false, 0, 1, 0}});
}

TEST(IndexUpkeepTest, RenumberBetweenTwoClientsLeavesTheIndex) {
  Firm firm(5);
  Bytes before = testing::readBytes(firm.keys);
  renumber(firm, 3, 450);  // interior client: no exact-hit removal writes beyond its slot
  ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadOnly);
  EXPECT_EQ(keys.ReadIndexEntry(3).number, 400);  // the hit was overwritten by the next client
  expectSearches(firm, {{450, true, 3, 0, 0}, {400, true, 4, 0, 0}, {300, false, 0, 2, 4}});
  // Renumbering the last client below the first.
  renumber(firm, 5, 50);
  ClientIndex again(firm.keys, IndexKind::kNumber, Access::kReadOnly);
  EXPECT_EQ(again.ReadIndexEntry(1).number, 50);
  EXPECT_EQ(again.ReadIndexEntry(5).number, 450);  // the last client's previous took its place
  EXPECT_EQ(again.ReadIndexEntry(5).record, 3);
  // The list now runs 5, 1, 2, 4, 3 by record, so 500, which is no longer any client's number,
  // misses after record 3 and has no successor.
  expectSearches(firm, {{50, true, 5, 0, 0},
                        {100, true, 1, 0, 0},
                        {200, true, 2, 0, 0},
                        {400, true, 4, 0, 0},
                        {450, true, 3, 0, 0},
                        {500, false, 0, 3, 0}});
}

// The only listed client of a master file that holds others (unlinked, as deleted clients are):
// it is renumbered in place, never linked to itself, both ways of the number.
TEST(IndexUpkeepTest, OnlyListedClientAmongUnlinkedRecords) {
  for (double newNumber : {50.0, 950.0}) {
    ScratchDir dir;
    testing::writeBytes(dir.file("m"), testing::concat({clientBytes({100, "GONE", 0, 0, 0, 0}),
                                                        clientBytes({300, "ONLY", 0, 0, 0, 0}),
                                                        clientBytes({200, "GONE", 0, 0, 0, 0})}));
    testing::writeBytes(dir.file("k"), indexBytes({{testing::mbfDouble(300), 2}}));
    ClientIndex keys(dir.file("k"), IndexKind::kNumber, Access::kReadWrite);
    RecordFile master(dir.file("m"), 710, Access::kReadWrite);
    ChangeClientNumber(keys, master, 2, newNumber);
    ClientRecord x = ReadClient(master, 2);
    EXPECT_EQ(x.clientNumber(), newNumber);
    EXPECT_EQ(x.nextInNumberOrder(), 0);
    EXPECT_EQ(x.previousInNumberOrder(), 0);
    EXPECT_EQ(keys.ReadIndexEntry(1).number, newNumber);
    EXPECT_EQ(keys.ReadIndexEntry(1).record, 2);
    EXPECT_EQ(SearchClientNumber(keys, master, newNumber).record, 2);
  }
}

// Two client records: both are relinked in the new order and both entries written.
TEST(IndexUpkeepTest, TwoClientsSwapPlaces) {
  ScratchDir dir;
  testing::writeBytes(dir.file("m"), testing::concat({clientBytes({100, "A", 2, 0, 0, 0}),
                                                      clientBytes({200, "B", 0, 1, 0, 0})}));
  Bytes keyFile = indexBytes({{testing::mbfDouble(100), 1}, {testing::mbfDouble(200), 2}});
  // indexBytes wrote 11 into this count. Its last two characters are replaced so that the header
  // agrees with the two records of the master file.
  keyFile[8 + 6] = ' ';  // ClientRecordCount "       2"
  keyFile[8 + 7] = '2';
  testing::writeBytes(dir.file("k"), keyFile);
  ClientIndex keys(dir.file("k"), IndexKind::kNumber, Access::kReadWrite);
  RecordFile master(dir.file("m"), 710, Access::kReadWrite);
  // Client 100 at record 1 becomes 300 and so passes 200. The list turns from 1, 2 into 2, 1:
  // record 2 is the new head with next link 1, and record 1 the new tail with previous link 2.
  ChangeClientNumber(keys, master, 1, 300);
  EXPECT_EQ(keys.ReadIndexEntry(1).record, 2);
  EXPECT_EQ(keys.ReadIndexEntry(1).number, 200);
  EXPECT_EQ(keys.ReadIndexEntry(2).record, 1);
  EXPECT_EQ(keys.ReadIndexEntry(2).number, 300);
  ClientRecord a = ReadClient(master, 1), b = ReadClient(master, 2);
  EXPECT_EQ(a.previousInNumberOrder(), 2);
  EXPECT_EQ(a.nextInNumberOrder(), 0);
  EXPECT_EQ(b.previousInNumberOrder(), 0);
  EXPECT_EQ(b.nextInNumberOrder(), 1);
}

// Renumberings one after the other in small firms whose key index lacks some listed clients
// (any of them, the first and the last included) and whose master file holds unlinked records:
// after each, every client is found at its record, and the list has one head and runs in order.
TEST(IndexUpkeepTest, RepeatedRenumberingsWithGapsInTheIndex) {
  // The seed is fixed, so the generator gives the same numbers on each run, and a firm and step
  // named in a failure can be met again.
  std::mt19937 random(18);
  for (int firmNumber = 0; firmNumber < 300; ++firmNumber) {
    ScratchDir dir;
    int listed = 1 + int(random() % 7), unlinked = int(random() % 3);
    std::set<int64_t> distinct;
    while (int(distinct.size()) < listed) distinct.insert(1 + int64_t(random() % 50));
    std::vector<int64_t> numbers(distinct.begin(), distinct.end());  // ascending
    std::vector<int64_t> records(static_cast<size_t>(listed));  // the k-th client in number order
    for (int k = 0; k < listed; ++k) records[size_t(k)] = k + 1;
    // The shuffle parts number order from record order. With records 2, 3, 1 the lowest number
    // sits at record 2, whose next link is 3, and record 1 has the highest number and ends the
    // list.
    std::shuffle(records.begin(), records.end(), random);
    std::vector<Bytes> master(static_cast<size_t>(listed + unlinked));
    for (int k = 0; k < listed; ++k) {
      int64_t next = k + 1 < listed ? records[size_t(k + 1)] : 0;
      int64_t previous = k > 0 ? records[size_t(k - 1)] : 0;
      master[size_t(records[size_t(k)] - 1)] =
          clientBytes({numbers[size_t(k)], "C", next, previous, 0, 0});
    }
    // Numbers from 1000 up lie outside the 1 to 60 that listed clients can have, so a search for a
    // listed client cannot match an unlinked record by its number.
    for (int u = 0; u < unlinked; ++u) master[size_t(listed + u)] = clientBytes({1000 + u, "GONE"});
    testing::writeBytes(dir.file("m"), testing::concat(master));
    std::vector<std::pair<Bytes, int64_t>> entries;
    for (int k = 0; k < listed; ++k) {
      if (random() % 3 != 0)
        entries.push_back({testing::mbfDouble(numbers[size_t(k)]), records[size_t(k)]});
    }
    // At least one entry has to stay, because an empty index makes a search miss at once, whatever
    // the list holds.
    if (entries.empty()) entries.push_back({testing::mbfDouble(numbers[0]), records[0]});
    Bytes keyFile = indexBytes(entries);
    std::string recordCount = std::to_string(listed + unlinked);
    recordCount.insert(0, 8 - recordCount.size(), ' ');
    std::copy(recordCount.begin(), recordCount.end(), keyFile.begin() + 8);  // ClientRecordCount
    testing::writeBytes(dir.file("k"), keyFile);

    std::map<int64_t, double> numberOf;  // record -> number
    for (int k = 0; k < listed; ++k) numberOf[records[size_t(k)]] = double(numbers[size_t(k)]);
    // The files carry over from step to step, so the gaps and doubled entries left by one
    // renumbering are what the next one starts from.
    for (int step = 0; step < 6; ++step) {
      int64_t record = 1 + int64_t(random() % uint32_t(listed));
      double newNumber;
      do {
        newNumber = double(1 + random() % 60);
      } while (std::any_of(numberOf.begin(), numberOf.end(),
                           [&](const auto& c) { return c.second == newNumber; }));
      std::string trace = "firm " + std::to_string(firmNumber) + " step " + std::to_string(step) +
                          ": record " + std::to_string(record) + " to " +
                          std::to_string(int(newNumber));
      ClientIndex keys(dir.file("k"), IndexKind::kNumber, Access::kReadWrite);
      RecordFile file(dir.file("m"), 710, Access::kReadWrite);
      ASSERT_NO_THROW(ChangeClientNumber(keys, file, record, newNumber)) << trace;
      numberOf[record] = newNumber;
      int heads = 0;
      for (const auto& [r, number] : numberOf) {
        ClientSearchResult found = SearchClientNumber(keys, file, number);
        ASSERT_TRUE(found.found && found.record == r) << trace << ": " << number << " lost";
        ClientRecord c = ReadClient(file, r);
        // The strict comparison below also rules out a loop among the listed clients, since
        // numbers cannot keep rising around a circle; the count of heads then shows a list that
        // has come apart.
        if (c.previousInNumberOrder() == 0) ++heads;
        if (c.nextInNumberOrder() != 0) {
          ASSERT_LT(number, ReadClient(file, c.nextInNumberOrder()).clientNumber()) << trace;
        }
      }
      ASSERT_EQ(heads, 1) << trace;
    }
  }
}

TEST(IndexUpkeepTest, OnlyClientKeepsItsEntry) {
  Firm firm(1);
  ClientIndex keys(firm.keys, IndexKind::kNumber, Access::kReadWrite);
  RecordFile master(firm.master, 710, Access::kReadOnly);
  // The sole client has no neighbour to take over its entry, so the entry stays as it is and the
  // call still returns true.
  EXPECT_TRUE(RemoveIndexEntry(keys, master, 1));
  EXPECT_EQ(keys.ReadIndexEntry(1).number, 100);
  EXPECT_EQ(keys.ReadIndexEntry(1).record, 1);
}

TEST(IndexUpkeepTest, DeletionFindsItsOwnEntryAmongEqualNameKeys) {
  ScratchDir dir;
  // Three clients in name order 1, 2, 3; clients 1 and 2 share the name key "SMITH".
  testing::writeBytes(dir.file("m"), testing::concat({clientBytes({100, "SMITH", 0, 0, 2, 0}),
                                                      clientBytes({200, "SMITH", 0, 0, 3, 1}),
                                                      clientBytes({300, "TAYLOR", 0, 0, 0, 2})}));
  auto key = [](std::string k) {
    k.resize(8, ' ');
    return Bytes(k.begin(), k.end());
  };
  testing::writeBytes(dir.file("n"),
                      indexBytes({{key("SMITH"), 1}, {key("SMITH"), 2}, {key("TAYLOR"), 3}}));
  ClientIndex names(dir.file("n"), IndexKind::kName, Access::kReadWrite);
  RecordFile master(dir.file("m"), 710, Access::kReadOnly);
  // A search by key alone would stop at position 1, the first SMITH, which belongs to client 1.
  // The record number in the entry is what tells the two apart.
  EXPECT_TRUE(RemoveIndexEntry(names, master, 2));
  // Client 2's entry (position 2) now holds its next client; client 1's entry is untouched.
  EXPECT_EQ(names.ReadIndexEntry(1).record, 1);
  EXPECT_EQ(names.ReadIndexEntry(2).record, 3);
  EXPECT_EQ(names.ReadIndexEntry(2).name, "TAYLOR  ");
  EXPECT_EQ(names.ReadIndexEntry(3).record, 3);
}

TEST(IndexUpkeepTest, NoEntryGoesOnNamingARemovedClientAmongEqualKeys) {
  ScratchDir dir;
  // Four clients in name order, all with the name key "SMITH"; client 2 left the index before,
  // so client 3's entry stands twice.
  testing::writeBytes(dir.file("m"), testing::concat({clientBytes({100, "SMITH", 0, 0, 3, 0}),
                                                      clientBytes({200, "SMITH", 0, 0, 0, 0}),
                                                      clientBytes({300, "SMITH", 0, 0, 4, 1}),
                                                      clientBytes({400, "SMITH", 0, 0, 0, 3})}));
  Bytes smith{'S', 'M', 'I', 'T', 'H', ' ', ' ', ' '};
  testing::writeBytes(dir.file("n"), indexBytes({{smith, 1}, {smith, 3}, {smith, 3}, {smith, 4}}));
  ClientIndex names(dir.file("n"), IndexKind::kName, Access::kReadWrite);
  RecordFile master(dir.file("m"), 710, Access::kReadOnly);
  // Both entries of client 3 have to pass to its next client, 4. Overwriting just one would leave
  // the other naming record 3.
  EXPECT_TRUE(RemoveIndexEntry(names, master, 3));
  std::vector<int64_t> records;
  for (int i = 1; i <= 4; ++i) records.push_back(names.ReadIndexEntry(i).record);
  EXPECT_EQ(records, (std::vector<int64_t>{1, 4, 4, 4}));
}

// A run keeps the keys sorted after an overwrite: neighbours that would be out of order beside the
// new entry are overwritten too. Going up with 35, the entries 20 and 30 are below it and give
// way, and 40 ends the run. Going back with 5 from position 5, the keys 40 and 35 are all above
// it, so the run ends at the start of the index.
TEST(IndexUpkeepTest, FillRunMovesWhileOutOfOrder) {
  ScratchDir dir;
  std::vector<std::pair<Bytes, int64_t>> entries;
  for (int64_t k : {10, 20, 30, 40, 50}) entries.push_back({testing::mbfDouble(k), k});
  testing::writeBytes(dir.file("k"), indexBytes(entries));
  ClientIndex keys(dir.file("k"), IndexKind::kNumber, Access::kReadWrite);
  WriteIndexRun(keys, 1, IndexEntry{35, "", 99}, true);  // overwrites 10, 20, 30; stops at 40
  std::vector<double> got;
  for (int i = 1; i <= 5; ++i) got.push_back(keys.ReadIndexEntry(i).number);
  EXPECT_EQ(got, (std::vector<double>{35, 35, 35, 40, 50}));
  WriteIndexRun(keys, 5, IndexEntry{5, "", 98}, false);  // runs back to position 1
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(keys.ReadIndexEntry(i).number, 5);
}

}  // namespace
}  // namespace mx::data
