// The arithmetic of the adjustments: the spread of a new total with its factor cases and its
// remainder holder, the percentage, the entry selections, and the list sort key.
#include "verify/spread.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "verify/adjustment_list.h"
#include "verify/entry_list.h"

namespace mx::verify {
namespace {

// Checks the adjustment arithmetic by calling its functions directly with small values, without
// files or a terminal. Amounts are whole cents held in doubles, so exact comparison is sound. The
// spread and fee selection tests are tables: a loop runs each row and prints the row's name on
// failure, so one bad row doesn't hide the others. The selection tests start from an entry that
// passes and change one thing at a time, which ties each refusal to a single rule. The remaining
// tests fix the text layout of sort keys and list lines by position.
struct SpreadCase {
  const char* name;
  EntryKind kind;
  std::vector<SpreadEntry> entries;  // cents, hundredths of an hour, cents per hour
  // In cents, like the entry amounts; 0 is a valid total and brings every entry to 0.
  double newTotal;
  // Cents in the order of `entries`. Each row's values add up to newTotal exactly, whatever the
  // rounding did.
  std::vector<double> expected;
};

// The rows fix which weights are used: the amounts if they have a total, otherwise hours times
// rate, otherwise the hours, otherwise equal shares. Each share is rounded to a cent and the
// holder absorbs the difference. For 3 x 1000 to 2000, each share is 666.67, rounded to 667; the
// sum 2001 is one too many, so the last entry gets 666.
TEST(SpreadNewTotal, WorkedExamples) {
  const std::vector<SpreadCase> cases = {
      {"factor 1.25 without a remainder",
       EntryKind::kFees,
       {{10000, 100, 10000}, {5000, 50, 10000}, {5000, 50, 10000}},
       25000,
       {12500, 6250, 6250}},
      {"rounding up three times: the last entry takes the remainder",
       EntryKind::kFees,
       {{1000, 0, 0}, {1000, 0, 0}, {1000, 0, 0}},
       2000,
       {667, 667, 666}},
      {"zero amounts: the standard values weigh, the second entry's is 0",
       EntryKind::kFees,
       {{0, 100, 10000}, {0, 300, 0}},
       8000,
       {8000, 0}},
      {"zero amounts and rates: shares of the hours",
       EntryKind::kFees,
       {{0, 100, 0}, {0, 300, 0}},
       8000,
       {2000, 6000}},
      {"cost entries at 0.00: equal shares, the last takes the remainder",
       EntryKind::kCosts,
       {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
       1000,
       {333, 333, 334}},
      {"flat fee 300.00 and 100.00 to 500.00",
       EntryKind::kFees,
       {{30000, 0, 0}, {10000, 0, 0}},
       50000,
       {37500, 12500}},
      {"the holder is the last entry with a positive amount",
       EntryKind::kFees,
       {{1000, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {0, 0, 0}},
       2000,
       {667, 667, 666, 0}},
      {"a write-down to 0", EntryKind::kFees, {{1234, 0, 0}, {4321, 0, 0}}, 0, {0, 0}},
      // 1000 x 1001 / 2000 is 500.5 exactly: both round up, the holder gives the cent back.
      {"a share of exactly half a cent rounds up",
       EntryKind::kFees,
       {{1000, 0, 0}, {1000, 0, 0}},
       1001,
       {501, 500}},
      // Ten entries of 3 cents halved: each rounds up to 2 (20 in all), 5 too many for the
      // holder's 2; the rest comes from the entries before it, so the total stays 15.
      {"a remainder larger than the holder",
       EntryKind::kCosts,
       std::vector<SpreadEntry>(10, {3, 0, 0}),
       15,
       {2, 2, 2, 2, 2, 2, 2, 1, 0, 0}},
  };
  for (const SpreadCase& c : cases) {
    EXPECT_EQ(spreadNewTotal(c.entries, c.kind, c.newTotal), c.expected) << c.name;
  }
}

TEST(SpreadNewTotal, TotalsOfTheSelection) {
  // The second entry has no amount but still counts, and its 300 hundredths of an hour are
  // included: 150 + 300 = 450.
  SelectionTotals t = totalsOf({{1000, 150, 12345}, {0, 300, 5000}}, EntryKind::kFees);
  EXPECT_EQ(t.count, 2);
  EXPECT_EQ(t.total, 1000);
  EXPECT_EQ(t.hours, 450);
  // 150 x 12345 = 1851750, 300 x 5000 = 1500000: each rounded, then summed.
  EXPECT_EQ(t.standardValue, 3351750);
  // The same hours and rate as above, but cost entries have no standard value, so the kind decides
  // and not the figures.
  EXPECT_EQ(totalsOf({{1000, 150, 12345}}, EntryKind::kCosts).standardValue, 0);
}

// The size of the change is rounded first, then added or subtracted. 70 % of 45 is 31.5, which
// becomes 32 and leaves 13; rounding the signed -31.5 up to -31 would leave 14.
TEST(PercentageNewTotal, ChangeRoundedHalfUp) {
  EXPECT_EQ(percentageNewTotal(12340, -10), 11106);  // c = 12.34
  EXPECT_EQ(percentageNewTotal(12345, 10), 13580);   // c = 1234.5 rounds up to 12.35
  EXPECT_EQ(percentageNewTotal(10250, 35), 13838);   // c = 3587.5 rounds up to 35.88
  EXPECT_EQ(percentageNewTotal(45, -70), 13);        // c = 31.5 rounds up to 0.32
  EXPECT_EQ(percentageNewTotal(12345, 0), 12345);
  EXPECT_EQ(percentageNewTotal(20000, 150), 50000);
}

// The baseline must pass both the write-up and the flat fee selection, or the refusals below would
// prove nothing. Its date is June 1, 2026, in month, day, year order, and the cut-off cases are
// set around that day.
data::FeeEntry feeEntry() {
  data::FeeEntry e = data::FeeEntry::blank();
  e.setEntryType('0');
  e.setBillingCode(0);
  e.setAmount(1000);
  e.setHoldStatus('P');
  e.setEntryDate("060126");
  e.setTransactionCode(5);
  e.setTimekeeperNumber(2);
  e.setCategoryNumber(3);
  return e;
}

struct SelectionCase {
  const char* name;
  // Receives both objects by reference, so a row can alter the entry, the selection or both.
  std::function<void(data::FeeEntry&, WriteUpSelection&)> change;
  bool selected;
};

TEST(SelectEntry, FeeEntries) {
  // Only the upper bounds are set. Code 5, timekeeper 2 and category 3 of the baseline lie inside
  // them, and the rows for 11 and 6 go one past the end.
  WriteUpSelection base;
  base.endCode = 10;
  base.endTimekeeper = 5;
  base.endCategory = 5;
  const std::vector<SelectionCase> cases = {
      {"an ordinary billable entry", [](auto&, auto&) {}, true},
      {"type 5", [](auto& e, auto&) { e.setEntryType('5'); }, true},
      {"a description-only entry", [](auto& e, auto&) { e.setEntryType('4'); }, false},
      {"a progress entry", [](auto& e, auto&) { e.setEntryType('6'); }, false},
      {"type 9", [](auto& e, auto&) { e.setEntryType('9'); }, false},
      {"a payment type", [](auto& e, auto&) { e.setEntryType('2'); }, false},
      {"non-billable 1", [](auto& e, auto&) { e.setBillingCode(1); }, false},
      {"non-billable 2", [](auto& e, auto&) { e.setBillingCode(2); }, false},
      {"billable 3", [](auto& e, auto&) { e.setBillingCode(3); }, true},
      {"a transferred code is a character of its own", [](auto& e, auto&) { e.setBillingCode(5); },
       true},
      {"a negative amount", [](auto& e, auto&) { e.setAmount(-1); }, false},
      {"an amount of 0", [](auto& e, auto&) { e.setAmount(0); }, true},
      {"no longer in process", [](auto& e, auto&) { e.setHoldStatus('D'); }, false},
      {"on hold, held entries adjusted", [](auto& e, auto&) { e.setHoldStatus('H'); }, true},
      {"on hold, held entries left",
       [](auto& e, auto& s) {
         e.setHoldStatus('H');
         s.adjustHeld = false;
       },
       false},
      {"on the beginning cut-off date",
       [](auto&, auto& s) {
         // The cut-off day itself is included: June 1 passes a beginning date of June 1, while the
         // next row's June 2 refuses it.
         s.useBeginDate = true;
         s.beginDate = {"06", "01", "26"};
       },
       true},
      {"before the beginning cut-off date",
       [](auto&, auto& s) {
         s.useBeginDate = true;
         s.beginDate = {"06", "02", "26"};
       },
       false},
      {"after the ending cut-off date",
       [](auto&, auto& s) {
         s.useEndDate = true;
         s.endDate = {"05", "31", "26"};
       },
       false},
      {"69 is 2069, after 99",
       [](auto& e, auto& s) {
         // Comparing the two-digit years as they stand would put 69 before 99 and select the
         // entry.
         e.setEntryDate("123169");
         s.useEndDate = true;
         s.endDate = {"12", "31", "99"};
       },
       false},
      {"code above the range", [](auto& e, auto&) { e.setTransactionCode(11); }, false},
      {"timekeeper above the range", [](auto& e, auto&) { e.setTimekeeperNumber(6); }, false},
      {"category below the range", [](auto&, auto& s) { s.beginCategory = 4; }, false},
  };
  for (const SelectionCase& c : cases) {
    // Fresh copies for each row, so no change carries over into the next.
    data::FeeEntry e = feeEntry();
    WriteUpSelection s = base;
    c.change(e, s);
    EXPECT_EQ(selectEntry(e, s), c.selected) << c.name;
  }
}

TEST(SelectEntry, CostEntriesByKind) {
  data::CostEntry e = data::CostEntry::blank();
  e.setEntryType('0');
  e.setBillingCode(0);
  e.setAmount(500);
  e.setHoldStatus('P');
  e.setEntryDate("060126");
  e.setTransactionCode(5);
  e.setCostKind('E');
  WriteUpSelection s;
  s.kind = EntryKind::kCosts;
  EXPECT_TRUE(selectEntry(e, s));  // both kinds
  // The entry is of kind 'E', so asking for 'A' alone must refuse it.
  s.costKind = 'A';
  EXPECT_FALSE(selectEntry(e, s));
  s.costKind = 'E';
  EXPECT_TRUE(selectEntry(e, s));
  // The cost kind still matches here, so the entry type alone causes the refusal.
  e.setEntryType('1');  // a payment
  EXPECT_FALSE(selectEntry(e, s));
}

// flatFeeSelects takes no WriteUpSelection: no date, range or held-entries option can influence
// it, and a held entry is always refused.
TEST(FlatFeeSelects, HeldAndDescriptionOnlyEntriesNever) {
  data::FeeEntry e = feeEntry();
  e.setEntryDate("010170");  // any date
  EXPECT_TRUE(flatFeeSelects(e));
  e.setHoldStatus('H');
  EXPECT_FALSE(flatFeeSelects(e));
  // Starting again from the baseline clears the 'H', which would otherwise explain the next
  // refusal by itself.
  e = feeEntry();
  e.setEntryType('4');
  EXPECT_FALSE(flatFeeSelects(e));
  e = feeEntry();
  e.setBillingCode(2);
  EXPECT_FALSE(flatFeeSelects(e));
  e = feeEntry();
  e.setEntryType('9');  // only the write-up leaves type 9 alone
  EXPECT_TRUE(flatFeeSelects(e));
}

TEST(ListSortKey, LayoutOfBothOptions) {
  // Both keys are 22 characters: the letter, a five-character field, the date turned to year,
  // month, day, the index right-aligned in five, and the last argument. Option 1 puts the index in
  // the first field; option 2 puts 12 there as "012" and two blanks.
  EXPECT_EQ(listSortKey('A', 7, 1, 12, "123125", "00042"), "A    7251231    700042");
  EXPECT_EQ(listSortKey('C', 7, 2, 12, "010299", "12345"), "C012  990102    712345");
  ASSERT_EQ(listSortKey('D', 99999, 2, 3, "010299", "1").size(), 22u);
  // Beyond five digits the index still orders as a number.
  EXPECT_EQ(listIndexText(99999), "99999");
  // As plain digits "100000" would sort before "99999". The pairs cover the step to six digits, a
  // change in the last four digits only, and the carry from 109999 to 110000.
  EXPECT_LT(listIndexText(99999), listIndexText(100000));
  EXPECT_LT(listIndexText(100000), listIndexText(109999));
  EXPECT_LT(listIndexText(109999), listIndexText(110000));
  EXPECT_EQ(listIndexText(123456).size(), 5u);
}

// The name shrinks from 50 to 25 characters, so each amount moves left by 25: from offsets 64, 77
// and 92 to 39, 52 and 67.
TEST(ShortenedClientLine, AmountsMoveUnderTheNarrowHeadings) {
  std::string line = std::string(6, ' ') + "123.01" + " " + std::string(50, 'N') + " " +
                     "    400.00" + "   " + "    500.00" + "     " + "     100.00";
  std::string shortened = shortenedClientLine(line);
  EXPECT_EQ(shortened.substr(13, 25), std::string(25, 'N'));
  EXPECT_EQ(shortened.substr(39, 10), "    400.00");  // columns 40-49
  EXPECT_EQ(shortened.substr(52, 10), "    500.00");  // columns 53-62
  // Without a length, this also checks that nothing follows the last amount: the line ends after
  // 78 characters.
  EXPECT_EQ(shortened.substr(67), "     100.00");     // columns 68-78
}

}  // namespace
}  // namespace mx::verify
