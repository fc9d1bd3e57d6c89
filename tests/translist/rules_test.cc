// The rules of MXTLIST on their own: entry selection, sort keys and the external sort through the
// work file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "firm_fixture.h"
#include "framework/error_trap.h"
#include "framework/virtual_terminal.h"
#include "translist/list_options.h"

namespace mx::translist::testing {
namespace {

ListOptions allFees() {
  Settings s;
  s.maxTransactionCode = 999;
  s.maxTimekeeperNumber = 999;
  s.maxCategoryNumber = 999;
  s.todayDate = "061526";
  ListOptions o = initialListOptions(s, 6, 2);
  o.listFile = 'F';
  return o;
}

ListEntry entry(char hold, char deleted, int billingCode) {
  ListEntry e;
  e.clientNumber = 100;
  e.timekeeper = 1;
  e.category = 1;
  e.transactionCode = 1;
  e.dateKey = 1260601;
  e.holdStatus = hold;
  e.deletedFlag = deleted;
  e.billingCode = billingCode;
  e.sourceCode = 'B';
  return e;
}

TEST(Selection, LifeCycleClassHoldAndTransfer) {
  struct Case {
    int includeClass;
    char transferred;
    char holdFilter;
    char hold;
    char deleted;
    int billingCode;
    bool selected;
  } cases[] = {
      {1, 'N', 'B', 'P', 'N', 0, true},   // work in process
      {1, 'N', 'B', 'D', 'N', 0, false},  // updated is not WIP
      {1, 'N', 'B', 'P', 'N', 4, false},  // transferred entries only in a transferred list
      {1, 'Y', 'B', 'D', 'Y', 5, true},   // a transferred list keeps them whatever the status
      {1, 'Y', 'B', 'P', 'N', 3, false},  // ... and only them
      {1, 'N', 'H', 'H', 'N', 0, true},
      {1, 'N', 'H', 'P', 'N', 0, false},
      {1, 'N', 'P', 'H', 'N', 0, false},
      {1, 'N', 'P', 'X', 'N', 0, true},  // any status but H counts as print
      {2, 'N', 'B', 'D', 'N', 0, true},
      {2, 'N', 'B', 'D', 'Y', 0, false},
      {2, 'N', 'H', 'D', 'N', 0, true},  // the hold filter applies to classes 1, 4, 5 only
      {4, 'N', 'B', 'P', 'N', 0, true},
      {4, 'N', 'B', 'D', 'N', 0, true},
      {4, 'N', 'B', 'D', 'Y', 0, false},
      {5, 'N', 'B', 'D', 'N', 0, false},
      {6, 'N', 'B', 'D', 'Y', 0, true},
      {6, 'N', 'B', 'P', 'Y', 0, false},
  };
  for (const Case& c : cases) {
    ListOptions o = allFees();
    o.includeClass = c.includeClass;
    o.transferredOnly = c.transferred;
    o.holdFilter = c.holdFilter;
    EXPECT_EQ(selectsWipEntry(entry(c.hold, c.deleted, c.billingCode), o), c.selected)
        << "class " << c.includeClass << " transferred " << c.transferred << " hold filter "
        << c.holdFilter << " status " << c.hold << c.deleted << c.billingCode;
  }
}

TEST(Selection, RangesBillableAndSource) {
  ListOptions o = allFees();
  ListEntry e = entry('P', 'N', 0);
  EXPECT_TRUE(selectsWipEntry(e, o));

  o.billableFilter = 'N';
  EXPECT_FALSE(selectsWipEntry(e, o));
  e.billingCode = 2;
  EXPECT_TRUE(selectsWipEntry(e, o));
  o.billableFilter = 'B';
  EXPECT_FALSE(selectsWipEntry(e, o));
  e.billingCode = 3;
  EXPECT_TRUE(selectsWipEntry(e, o));

  o = allFees();
  o.useBeginDate = 'Y';
  o.beginDate = {"06", "02", "26"};
  EXPECT_FALSE(selectsWipEntry(e, o));  // 06/01/26 is before the beginning
  e.dateKey = 1260202;
  o.useEndDate = 'Y';
  o.endDate = {"06", "30", "26"};
  EXPECT_FALSE(selectsWipEntry(e, o));  // 02/02/26
  e.dateKey = 1260630;
  EXPECT_TRUE(selectsWipEntry(e, o));
  e.dateKey = 991231;  // 12/31/99 is before 2026
  EXPECT_FALSE(selectsWipEntry(e, o));

  o = allFees();
  e = entry('P', 'N', 0);
  o.beginClient = 101;
  EXPECT_FALSE(selectsWipEntry(e, o));
  o.beginClient = 100;
  o.endClient = 100;
  EXPECT_TRUE(selectsWipEntry(e, o));
  o.beginTimekeeper = 2;
  EXPECT_FALSE(selectsWipEntry(e, o));
  o = allFees();
  o.endCategory = 0;
  EXPECT_FALSE(selectsWipEntry(e, o));

  o = allFees();
  o.sourceFilter = 2;  // B
  EXPECT_TRUE(selectsWipEntry(e, o));
  o.sourceFilter = 5;  // C (fee list)
  EXPECT_FALSE(selectsWipEntry(e, o));
  e.sourceCode = 'C';
  EXPECT_TRUE(selectsWipEntry(e, o));
  o.listFile = 'C';  // cost list: 5 is T, 6 is A
  EXPECT_FALSE(selectsWipEntry(e, o));
  e.sourceCode = 'A';
  o.sourceFilter = 6;
  EXPECT_TRUE(selectsWipEntry(e, o));

  o = allFees();
  o.listFile = 'C';
  o.costKindFilter = 'A';
  e = entry('P', 'N', 0);
  e.costKind = 'E';
  EXPECT_FALSE(selectsWipEntry(e, o));
  e.costKind = 'A';
  EXPECT_TRUE(selectsWipEntry(e, o));
}

TEST(Selection, ArchiveEntriesTakeTheirBillingCodeAsStored) {
  ListOptions o = allFees();
  o.billableFilter = 'N';
  ListEntry e = entry('A', ' ', 5);
  e.archived = true;
  EXPECT_FALSE(selectsArchiveEntry(e, o));  // 5 is neither billable nor non-billable here
  e.archived = false;
  EXPECT_TRUE(passesCommonTests(e, o));  // a WIP 5 is a transferred 1
}

TEST(Headings, DateRangeLineWithEitherLimit) {
  struct Case {
    char useBegin, useEnd;
    const char* line;
  } cases[] = {{'N', 'N', ""},
               {'Y', 'N', "FROM 06/01/26"},
               {'N', 'Y', " THRU 06/15/26"},
               {'Y', 'Y', "FROM 06/01/26 THRU 06/15/26"}};
  for (const Case& c : cases) {
    ListOptions o = allFees();
    o.useBeginDate = c.useBegin;
    o.useEndDate = c.useEnd;
    EXPECT_EQ(dateRangeLine(o), c.line) << c.useBegin << c.useEnd;
  }
}

TEST(SortKeys, KeyTwoHoldsSecondaryFileAndRecord) {
  ListOptions o = allFees();
  ListEntry e = entry('P', 'N', 0);
  e.transactionCode = 17;
  e.timekeeper = 3;
  e.category = 9;
  o.primaryOrder = 4;
  o.secondaryOrder = 2;
  SortEntry s = sortEntryOf(e, o, kArchiveFile, 1234567);
  EXPECT_EQ(s.key1, 3);
  EXPECT_EQ(s.key2, 17.0 * 1e8 + 7e7 + 1234567);
  SortKey2Parts parts = splitSortKey2(s.key2);
  EXPECT_EQ(parts.secondary, 17);
  EXPECT_EQ(parts.file, 7);
  EXPECT_EQ(parts.record, 1234567);
  o.secondaryOrder = 0;  // none still orders by date
  EXPECT_EQ(splitSortKey2(sortEntryOf(e, o, kWipFile, 5).key2).secondary, 1260601);
  EXPECT_THROW(sortEntryOf(e, o, kWipFile, 10000000), Failure);
}

TEST(ListSortKeys, NegativeZeroAndFractionalKeysKeepTheirOrderAndValues) {
  // Client numbers with decimals, negative keys and a negative zero (the same key as zero): the
  // order of the doubles, and the same doubles back from the work file's MBF bytes.
  std::vector<SortEntry> in = {{12.5, 3},   {-0.0, 9},  {-7.25, 2},  {0.0, 4},
                               {1e15, 1},   {-1e15, 8}, {0.001, 5},  {12.5, -1},
                               {-7.25, -3}, {3, 0.5},   {-0.001, 6}, {12.49, 7}};
  std::vector<ListSortKeys::Key> keys;
  for (const SortEntry& e : in) {
    char bytes[ListSortKeys::kBytes];
    ListSortKeys::Write(ListSortKeys::Of(e), bytes);
    keys.push_back(ListSortKeys::Read(bytes));
  }
  // In the work file: both keys as MBF doubles.
  char bytes[ListSortKeys::kBytes];
  ListSortKeys::Write(ListSortKeys::Of({123401, 100000017}), bytes);
  Bytes expectedBytes = mbfDouble(123401);
  Bytes key2 = mbfDouble(100000017);
  expectedBytes.insert(expectedBytes.end(), key2.begin(), key2.end());
  EXPECT_EQ(Bytes(bytes, bytes + 16), expectedBytes);

  std::vector<size_t> order(in.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<SortEntry> expected = in;
  std::sort(expected.begin(), expected.end());
  for (size_t i = 0; i < order.size(); ++i) {
    SortEntry back = ListSortKeys::EntryOf(keys[order[i]]);
    EXPECT_EQ(back.key1, expected[i].key1) << i;
    EXPECT_EQ(back.key2, expected[i].key2) << i;
  }
}

}  // namespace
}  // namespace mx::translist::testing
