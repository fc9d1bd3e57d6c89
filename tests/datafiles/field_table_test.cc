// The field tables of the record layouts, which the accessors, mxdump and mxcheck all read: each
// layout's fields lie inside its record, do not overlap, have unique names, and have the width
// of their encoding. (The accessor tests of each module check the offsets against the layouts.)
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "datafiles/client.h"
#include "datafiles/client_rate.h"
#include "datafiles/code_tables.h"
#include "datafiles/ledger.h"
#include "datafiles/period_log.h"
#include "datafiles/productivity_history.h"
#include "datafiles/transactions.h"
#include "datafiles/verification.h"
#include "datafiles/writeoff_verification.h"

namespace mx::data {
namespace {

// One record shape to check. The spans only point at the field tables, so those must outlive the
// list; the tables named below are static members or constants.
struct Layout {
  const char* name;
  size_t recordSize;
  std::vector<std::span<const Field>> tables;  // one kind of record: these tables together
};

// A new record layout is checked only once it has a row here. Records that share a common part
// list that table together with their own, so a clash between the two is found: both archive
// entries combine kEntryFields with their own fields. RateRecord is measured only up to
// kFirstEntryOffset, because its repeating entries have a row of their own.
const std::vector<Layout>& layouts() {
  using L = LedgerRecord;
  using A = ArchiveRecord;
  static const std::vector<Layout> all = {
      {"ClientRecord", 710, {ClientRecord::kFields}},
      {"IndexHeader", 256, {IndexHeader::kFields}},
      {"IndexBlock entry", IndexBlock::kEntrySize, {IndexBlock::kEntryFields}},
      {"FeeEntry", 74, {FeeEntry::kFields}},
      {"CostEntry", 65, {CostEntry::kFields}},
      {"DescriptionLine", 58, {DescriptionLine::kFields}},
      {"archive header", 77, {A::kHeaderFields}},
      {"archive description", 77, {A::kDescriptionFields}},
      {"archive fee entry", 77, {A::kEntryFields, A::kFeeFields}},
      {"archive cost entry", 77, {A::kEntryFields, A::kCostFields}},
      {"ledger header", 234, {L::kHeaderFields}},
      {"statement", 234, {L::kCommonFields, L::kStatementFields}},
      {"payment or write-off", 234, {L::kCommonFields, L::kEntryFields}},
      {"AllocationRecord", 123, {AllocationRecord::kFields}},
      {"BillToRecord", 183, {BillToRecord::kFields}},
      {"TransactionCodeRecord", 131, {TransactionCodeRecord::kFields}},
      {"code key header", 6, {TransactionCodeKey::kHeaderFields}},
      {"TransactionCodeKey", 6, {TransactionCodeKey::kFields}},
      {"StandardDescriptionLine", 60, {StandardDescriptionLine::kFields}},
      {"TimekeeperRecord", 60, {TimekeeperRecord::kFields}},
      {"CategoryRecord", 30, {CategoryRecord::kFields}},
      {"LevelRecord", 20, {LevelRecord::kFields}},
      {"month block", kMonthBlockSize, {kMonthBlockFields}},
      {"CodeYearToDate", 16, {CodeYearToDate::kFields}},
      {"PeriodRecord", 70, {PeriodRecord::kFields}},
      {"Period parts", 5, {PeriodRecord::kPeriodParts}},
      {"ReportDatesRecord", 70, {ReportDatesRecord::kFields}},
      {"verification header", 14, {VerificationRecord::kHeaderFields}},
      {"VerificationRecord", 14, {VerificationRecord::kFields}},
      {"rate header", 176, {RateRecord::kHeaderFields}},
      {"RateRecord", RateRecord::kFirstEntryOffset, {RateRecord::kFields}},
      {"rate entry", RateRecord::kEntrySize, {RateRecord::kEntryFields}},
      {"write-off verification header", 74, {WriteOffVerificationRecord::kHeaderFields}},
      {"WriteOffVerificationRecord", 74, {WriteOffVerificationRecord::kFields}},
  };
  return all;
}

TEST(FieldTables, FieldsLieInsideTheirRecordWithoutOverlapping) {
  for (const Layout& layout : layouts()) {
    // The messages below name only the field, and names may recur in other layouts, so the trace
    // tells which record failed.
    SCOPED_TRACE(layout.name);
    std::vector<Field> fields;
    for (auto table : layout.tables) fields.insert(fields.end(), table.begin(), table.end());
    // Joined tables need not be in offset order, and the overlap check compares each field only
    // with the one before it.
    std::sort(fields.begin(), fields.end(),
              [](const Field& a, const Field& b) { return a.offset < b.offset; });
    std::set<std::string_view> names;
    // First byte after the previous field. A field at offset 0 with width 8 sets it to 8, so the
    // next may start at 8 or later; gaps are allowed.
    size_t end = 0;
    for (const Field& f : fields) {
      // insert reports false in second when the name is already in the set, which starts empty for
      // each layout.
      EXPECT_TRUE(names.insert(f.name).second) << f.name << " twice";
      EXPECT_GE(f.offset, end) << f.name << " overlaps the field before it";
      // An empty field would slip through the overlap and bounds checks.
      EXPECT_GT(f.width, 0u) << f.name;
      EXPECT_LE(f.offset + f.width, layout.recordSize) << f.name;
      // Only doubles, singles and characters have a fixed width. Any other encoding falls through
      // to the field's own width, so the comparison below holds for it by construction.
      size_t width = f.encoding == Encoding::kDouble      ? 8
                     : f.encoding == Encoding::kSingle    ? 4
                     : f.encoding == Encoding::kCharacter ? 1
                                                          : f.width;
      EXPECT_EQ(f.width, width) << f.name << ": the width of its encoding";
      end = f.offset + f.width;
    }
  }
  // The rate entries fill the record after the client number.
  EXPECT_EQ(RateRecord::entryOffset(kRateEntries) + RateRecord::kEntrySize,
            RateRecord::kRecordSize);
  // The month blocks must fill a history record exactly, with no bytes left over. Changing the
  // block size or the number of blocks without the record size fails here.
  EXPECT_EQ(kMonthBlocks * kMonthBlockSize, static_cast<int>(MonthlyHistory::kRecordSize));
}

}  // namespace
}  // namespace mx::data
