#include "tools/data_dump.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "datafiles/client.h"
#include "datafiles/client_rate.h"
#include "datafiles/code_tables.h"
#include "datafiles/coding.h"
#include "datafiles/ledger.h"
#include "datafiles/period_log.h"
#include "datafiles/productivity_history.h"
#include "datafiles/transactions.h"
#include "datafiles/verification.h"
#include "datafiles/writeoff_verification.h"
#include "datafiles/record_file.h"
#include "framework/failure.h"

namespace mx::demo {

namespace {

enum class Kind { kDouble, kSingle, kText, kCount };

struct Field {
  const char* name;
  size_t offset;
  size_t width;
  Kind kind;
};

// A layout as the inspector shows it: the fields the suite interprets; every other byte is shown
// in hex.
struct Layout {
  const char* title;
  std::vector<Field> fields;
};

constexpr Kind D = Kind::kDouble, S = Kind::kSingle, T = Kind::kText, C = Kind::kCount;

const Layout kClient{"client",
                     {{"ClientNumber", 0, 8, D},
                      {"ClientName", 8, 50, T},
                      {"NameKey", 58, 8, T},
                      {"ReDescription", 241, 50, T},
                      {"BillingMethod", 402, 1, T},
                      {"FlatFeeAmount", 403, 8, D},
                      {"PrimaryTimekeeper", 411, 3, T},
                      {"SecondaryTimekeeper", 414, 3, T},
                      {"OriginatingTimekeeper", 417, 3, T},
                      {"ClientCategory", 429, 3, T},
                      {"ProgressBillingFlag", 521, 1, T},
                      {"BillingFrequency", 523, 1, T},
                      {"MarkerCode", 526, 3, T},
                      {"FlatFeeOption", 540, 1, T},
                      {"NextInNumberOrder", 584, 8, D},
                      {"PreviousInNumberOrder", 592, 8, D},
                      {"NextInNameOrder", 600, 8, D},
                      {"PreviousInNameOrder", 608, 8, D},
                      {"FeeHead", 616, 8, D},
                      {"FeeTail", 624, 8, D},
                      {"CostHead", 632, 8, D},
                      {"FeeEntryCount", 648, 5, C},
                      {"AllocationHead", 658, 8, D},
                      {"LedgerHead", 674, 8, D},
                      {"LedgerTail", 682, 8, D},
                      {"BillToRecord", 702, 8, D}}};
const Layout kIndexHeader{"index header",
                          {{"EntryCount", 0, 8, C},
                           {"ClientRecordCount", 8, 8, C},
                           {"FeeRecordCount", 16, 8, C},
                           {"FeeDescriptionCount", 24, 8, C},
                           {"CostRecordCount", 32, 8, C}}};
const Layout kFee{"fee entry",
                  {{"ClientNumber", 0, 8, D},
                   {"TimekeeperNumber", 8, 3, T},
                   {"EntryDate", 11, 6, T},
                   {"BillingCode", 17, 1, T},
                   {"RateCode", 18, 1, T},
                   {"TransactionCode", 19, 3, T},
                   {"EntryType", 22, 1, T},
                   {"Hours", 23, 8, D},
                   {"Amount", 31, 8, D},
                   {"HoldStatus", 39, 1, T},
                   {"TaxCode", 40, 1, T},
                   {"HourlyRate", 41, 8, D},
                   {"CategoryNumber", 49, 3, T},
                   {"NextClientEntry", 52, 8, D},
                   {"FirstDescriptionLine", 60, 8, D},
                   {"ClientRecordNumber", 68, 4, S},
                   {"DeletedFlag", 72, 1, T},
                   {"SourceCode", 73, 1, T}}};
const Layout kCost{"cost entry",
                   {{"ClientNumber", 0, 8, D},
                    {"EntryDate", 8, 6, T},
                    {"BillingCode", 14, 1, T},
                    {"RateCode", 15, 1, T},
                    {"TransactionCode", 16, 3, T},
                    {"EntryType", 19, 1, T},
                    {"Amount", 20, 8, D},
                    {"HoldStatus", 28, 1, T},
                    {"TaxCode", 29, 1, T},
                    {"NextClientEntry", 30, 8, D},
                    {"FirstDescriptionLine", 38, 8, D},
                    {"ClientRecordNumber", 46, 4, S},
                    {"DeletedFlag", 50, 1, T},
                    {"StatementNumber", 51, 4, T},
                    {"CostKind", 55, 1, T},
                    {"SourceCode", 56, 1, T}}};
const Layout kDescription{"description line", {{"Line", 0, 50, T}, {"NextLine", 50, 8, D}}};
const Layout kArchiveHeader{"archive header", {{"ArchiveCount", 0, 8, C}}};
const Layout kArchiveDescription{"archive description", {{"Kind", 0, 1, T}, {"Line", 8, 50, T}}};
const Layout kArchiveFee{"archive fee entry",
                         {{"ClientNumber", 0, 12, T},
                          {"TimekeeperNumber", 12, 4, T},
                          {"TransactionDate", 16, 7, T},
                          {"StatementDate", 23, 7, T},
                          {"BillingCode", 30, 2, T},
                          {"RateCode", 32, 2, T},
                          {"TransactionCode", 34, 4, T},
                          {"EntryType", 38, 2, T},
                          {"Hours", 40, 8, T},
                          {"Amount", 48, 11, T},
                          {"TaxCode", 59, 2, T},
                          {"Rate", 61, 8, T},
                          {"Category", 69, 4, T},
                          {"SourceCode", 73, 2, T}}};
const Layout kArchiveCost{"archive cost entry",
                          {{"ClientNumber", 0, 12, T},
                           {"TransactionDate", 16, 7, T},
                           {"StatementDate", 23, 7, T},
                           {"BillingCode", 30, 2, T},
                           {"RateCode", 32, 2, T},
                           {"TransactionCode", 34, 4, T},
                           {"EntryType", 38, 2, T},
                           {"Amount", 48, 11, T},
                           {"TaxCode", 59, 2, T},
                           {"StatementNumber", 61, 5, T},
                           {"CostKind", 66, 2, T},
                           {"SourceCode", 73, 2, T}}};
const Layout kLedgerHeader{"ledger header", {{"LedgerCount", 0, 8, C}}};
const Layout kStatement{"statement",
                        {{"ClientNumber", 0, 8, D},
                         {"EntryStatus", 8, 1, T},
                         {"Date", 9, 6, T},
                         {"StatementNumber", 15, 4, T},
                         {"BillableHours", 33, 8, D},
                         {"NonBillableHours", 41, 8, D},
                         {"FeesBilled", 49, 8, D},
                         {"FeesDue", 57, 8, D},
                         {"NonBillableFees", 65, 8, D},
                         {"FeeWriteUp", 73, 8, D},
                         {"FeeWriteDown", 81, 8, D},
                         {"ExpensesBilled", 89, 8, D},
                         {"ExpensesDue", 97, 8, D},
                         {"NonBillableExpenses", 105, 8, D},
                         {"ExpenseWriteUp", 113, 8, D},
                         {"ExpenseWriteDown", 121, 8, D},
                         {"AdvancesBilled", 129, 8, D},
                         {"AdvancesDue", 137, 8, D},
                         {"NonBillableAdvances", 145, 8, D},
                         {"AdvanceWriteUp", 153, 8, D},
                         {"AdvanceWriteDown", 161, 8, D},
                         {"FeeTaxBilled", 169, 4, S},
                         {"FeeTaxDue", 173, 4, S},
                         {"ExpenseTaxBilled", 177, 4, S},
                         {"ExpenseTaxDue", 181, 4, S},
                         {"AdvanceTaxBilled", 185, 4, S},
                         {"AdvanceTaxDue", 189, 4, S},
                         {"FinanceChargeBilled", 193, 8, D},
                         {"FinanceChargeDue", 201, 8, D},
                         {"ProgressFlag", 209, 1, T},
                         {"NextEntry", 210, 8, D},
                         {"PreviousEntry", 218, 8, D}}};
const Layout kLedgerEntry{"payment or write-off entry",
                          {{"ClientNumber", 0, 8, D},
                           {"EntryStatus", 8, 1, T},
                           {"Date", 9, 6, T},
                           {"StatementNumber", 15, 4, T},
                           {"EntryKind", 33, 1, T},
                           {"KindDetail", 34, 2, T},
                           {"ApplyToStatement", 41, 4, T},
                           {"Amount", 89, 8, D},
                           {"Unapplied", 97, 8, D},
                           {"ProgressFlag", 209, 1, T},
                           {"NextEntry", 210, 8, D},
                           {"PreviousEntry", 218, 8, D}}};
const Layout kAllocation{"receipt allocation",
                         {{"ClientNumber", 0, 8, D},
                          {"AllocationCode", 8, 3, T},
                          {"AmountA", 67, 8, D},
                          {"AmountB", 75, 8, D},
                          {"NextPointer", 91, 8, D},
                          {"WrittenOff1", 99, 8, D},
                          {"WrittenOff2", 107, 8, D},
                          {"WrittenOff3", 115, 8, D}}};
const Layout kBillTo{"bill-to", {{"ClientNumber", 0, 8, D}, {"DeleteMark", 8, 6, T}}};
const Layout kCode{"transaction code",
                   {{"CodeType", 0, 1, T},
                    {"CodeAbbreviation", 1, 3, T},
                    {"StandardDescription", 4, 50, T},
                    {"FillInColumn", 54, 2, T},
                    {"AmountTotalA", 72, 8, D},
                    {"AmountTotalB", 80, 8, D},
                    {"NextDescriptionLine", 121, 8, D}}};
const Layout kCodeKeyHeader{"code key header", {{"KeyCount", 0, 6, T}}};
const Layout kCodeKey{"code key", {{"Abbreviation", 0, 3, T}, {"CodeNumber", 3, 3, T}}};
const Layout kStandardLine{
    "standard description line",
    {{"Line", 0, 50, T}, {"FillInColumn", 50, 2, T}, {"NextLine", 52, 8, D}}};
const Layout kTimekeeper{"timekeeper",
                         {{"TimekeeperName", 0, 20, T},
                          {"TimekeeperInitials", 20, 3, T},
                          {"TimekeeperLevel", 59, 1, T}}};
const Layout kCategory{"category", {{"CategoryName", 0, 30, T}}};
const Layout kLevel{"level", {{"LevelName", 0, 20, T}}};
const Layout kYearToDate{"year to date",
                         {{"BilledYtdHours", 0, 8, D}, {"BilledYtdAmount", 8, 8, D}}};
const Layout kPeriod{
    "period",
    {{"Period", 0, 5, T}, {"CategoryReportFlag", 56, 1, T}, {"TimekeeperReportFlag", 57, 1, T}}};
const Layout kReportDates{"report dates",
                          {{"TimekeeperReportDate", 0, 8, T}, {"CategoryReportDate", 16, 8, T}}};
const Layout kVerificationHeader{"verification header", {{"VerificationCount", 0, 7, C}}};
const Layout kVerification{
    "verification",
    {{"ChangeKind", 0, 1, T}, {"EntryReference", 1, 5, T}, {"EntryRecord", 6, 8, D}}};
const Layout kRateHeader{"rate header", {{"RateCount", 0, 8, C}}};
const Layout kWriteOffHeader{"write-off verification header", {{"Count", 0, 8, C}}};
const Layout kWriteOff{"write-off verification",
                       {{"ClientRecord", 0, 8, D},
                        {"Date", 8, 6, T},
                        {"Fees", 14, 8, D},
                        {"Expenses", 22, 8, D},
                        {"Advances", 30, 8, D},
                        {"FinanceCharge", 38, 8, D},
                        {"FeeTax", 46, 8, D},
                        {"ExpenseTax", 54, 8, D},
                        {"AdvanceTax", 62, 8, D},
                        {"StatementNumber", 70, 4, T}}};

Layout historyLayout() {
  static const char* const names[] = {
      "BilledHours",          "BilledAmount",           "WriteUpAmount",
      "WriteDownAmount",      "WriteOffAmount",         "WorkedBillableHours",
      "WorkedBillableAmount", "WorkedNonBillableHours", "WorkedNonBillableAmount"};
  static const size_t offsets[] = {0, 4, 12, 20, 28, 36, 40, 48, 52};
  static std::vector<std::string> labels;
  Layout l{"monthly history", {}};
  if (labels.empty())
    for (int m = 0; m < 12; ++m)
      for (const char* n : names) labels.push_back("Month" + std::to_string(m) + "." + n);
  for (int m = 0; m < 12; ++m)
    for (int f = 0; f < 9; ++f) {
      bool single = offsets[f] == 0 || offsets[f] == 36 || offsets[f] == 48;
      l.fields.push_back({labels[m * 9 + f].c_str(), 60 * static_cast<size_t>(m) + offsets[f],
                          single ? size_t{4} : size_t{8}, single ? S : D});
    }
  return l;
}

Layout rateLayout() {
  static std::vector<std::string> labels;
  Layout l{"client rate", {{"ClientNumber", 0, 8, D}}};
  if (labels.empty())
    for (int k = 1; k <= 24; ++k) {
      labels.push_back("Entry" + std::to_string(k) + ".Code");
      labels.push_back("Entry" + std::to_string(k) + ".Value");
    }
  for (size_t k = 0; k < 24; ++k) {
    l.fields.push_back({labels[2 * k].c_str(), 8 + 7 * k, 3, T});
    l.fields.push_back({labels[2 * k + 1].c_str(), 8 + 7 * k + 3, 4, S});
  }
  return l;
}

struct FileKind {
  const char* name;  // file name, or prefix for per-terminal files
  bool prefix;
  size_t recordSize;
  // The layout of record n with its bytes.
  const Layout& (*layout)(int64_t n, const uint8_t* bytes);
  bool index;  // 16-byte index entries after the header
};

// The layout of every record of a file that has one kind of record.
template <const Layout& kLayout>
const Layout& always(int64_t, const uint8_t*) {
  return kLayout;
}

const std::vector<FileKind>& fileKinds() {
  using namespace mx::data;
  static const Layout history = historyLayout();
  static const Layout rate = rateLayout();
  static const std::vector<FileKind> kinds = {
      {"qvclient.dta", false, ClientRecord::kRecordSize, always<kClient>, false},
      {"qvclient.key", false, IndexHeader::kRecordSize, always<kIndexHeader>, true},
      {"qvname.key", false, IndexHeader::kRecordSize, always<kIndexHeader>, true},
      {"qvfee.dta", false, FeeEntry::kRecordSize, always<kFee>, false},
      {"qvexp.dta", false, CostEntry::kRecordSize, always<kCost>, false},
      {"qvfdesc1.dta", false, DescriptionLine::kRecordSize, always<kDescription>, false},
      {"qvedesc1.dta", false, DescriptionLine::kRecordSize, always<kDescription>, false},
      {"qvfarch.dta", false, ArchiveRecord::kRecordSize,
       [](int64_t n, const uint8_t* b) -> const Layout& {
         return n == 1 ? kArchiveHeader : b[0] == 'D' ? kArchiveDescription : kArchiveFee;
       },
       false},
      {"qvcarch.dta", false, ArchiveRecord::kRecordSize,
       [](int64_t n, const uint8_t* b) -> const Layout& {
         return n == 1 ? kArchiveHeader : b[0] == 'D' ? kArchiveDescription : kArchiveCost;
       },
       false},
      {"qvledger.dta", false, LedgerRecord::kRecordSize,
       [](int64_t n, const uint8_t* b) -> const Layout& {
         char k = static_cast<char>(b[33]);
         return n == 1                                         ? kLedgerHeader
                : k == 'R' || k == 'F' || k == 'C' || k == 'W' ? kLedgerEntry
                                                               : kStatement;
       },
       false},
      {"qvpymt.dta", false, AllocationRecord::kRecordSize, always<kAllocation>, false},
      {"qvbillto.dta", false, BillToRecord::kRecordSize, always<kBillTo>, false},
      {"qvtcode.dta", false, TransactionCodeRecord::kRecordSize, always<kCode>, false},
      {"qvtcode.key", false, TransactionCodeKey::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& {
         return n == 1 ? kCodeKeyHeader : kCodeKey;
       },
       false},
      {"qvtcdesc.dta", false, StandardDescriptionLine::kRecordSize, always<kStandardLine>, false},
      {"qvempl.dta", false, TimekeeperRecord::kRecordSize, always<kTimekeeper>, false},
      {"qvcat.dta", false, CategoryRecord::kRecordSize, always<kCategory>, false},
      {"qvlevel.dta", false, LevelRecord::kRecordSize, always<kLevel>, false},
      {"qvemplpr.dta", false, MonthlyHistory::kRecordSize,
       [](int64_t, const uint8_t*) -> const Layout& { return history; }, false},
      {"qvcatpr.dta", false, MonthlyHistory::kRecordSize,
       [](int64_t, const uint8_t*) -> const Layout& { return history; }, false},
      {"qvtprod.dta", false, CodeYearToDate::kRecordSize, always<kYearToDate>, false},
      {"qvcprod.dta", false, CodeYearToDate::kRecordSize, always<kYearToDate>, false},
      {"qvlog.dta", false, PeriodRecord::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& { return n == 1 ? kPeriod : kReportDates; },
       false},
      {"qvclrate", true, RateRecord::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& { return n == 1 ? kRateHeader : rate; },
       false},
      {"qvfver", true, VerificationRecord::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& {
         return n == 1 ? kVerificationHeader : kVerification;
       },
       false},
      {"qvever", true, VerificationRecord::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& {
         return n == 1 ? kVerificationHeader : kVerification;
       },
       false},
      {"qvover", true, WriteOffVerificationRecord::kRecordSize,
       [](int64_t n, const uint8_t*) -> const Layout& {
         return n == 1 ? kWriteOffHeader : kWriteOff;
       },
       false},
  };
  return kinds;
}

std::string number(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::string hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

std::string quoted(const uint8_t* p, size_t n) {
  std::string s = "\"";
  for (size_t i = 0; i < n; ++i) {
    char c = static_cast<char>(p[i]);
    s += p[i] >= 32 && p[i] < 127 ? std::string(1, c) : "\\x" + hex(p + i, 1);
  }
  return s + "\"";
}

std::string value(const Field& f, const uint8_t* p) {
  switch (f.kind) {
    case Kind::kDouble:
      return number(data::decodeMbfDouble(p + f.offset));
    case Kind::kSingle:
      return number(data::decodeMbfSingleExact(p + f.offset));
    case Kind::kCount:
      return std::to_string(data::getCount(p + f.offset, f.width)) + "  " +
             quoted(p + f.offset, f.width);
    case Kind::kText:
      break;
  }
  return quoted(p + f.offset, f.width);
}

void printUninterpreted(const uint8_t* p, size_t from, size_t to, std::ostream& out) {
  if (std::all_of(p + from, p + to, [p, from](uint8_t b) { return b == p[from]; }) &&
      to - from > 1) {
    out << "  [" << from << "-" << to - 1 << "]: " << to - from << " x " << hex(p + from, 1)
        << "\n";
    return;
  }
  for (size_t at = from; at < to; at += 24) {
    size_t n = std::min<size_t>(24, to - at);
    out << "  [" << at << "-" << at + n - 1 << "]: " << hex(p + at, n) << "\n";
  }
}

void printRecord(const FileKind& kind, int64_t n, const uint8_t* p, std::ostream& out) {
  const Layout& layout = kind.layout(n, p);
  out << kind.name << " record " << n << " (" << layout.title << ", " << kind.recordSize
      << " bytes)\n";
  if (kind.index && n > 1) {  // sixteen entries of key and record number
    for (int slot = 0; slot < 16; ++slot) {
      const uint8_t* e = p + 16 * slot;
      int64_t entry = (n - 2) * 16 + slot + 1;
      std::string key = std::string_view(kind.name) == "qvname.key"
                            ? quoted(e, 8)
                            : number(data::decodeMbfDouble(e));
      out << "  Entry" << entry << ": key " << key << " record "
          << number(data::decodeMbfDouble(e + 8)) << "\n";
    }
    return;
  }
  size_t covered = 0;
  std::vector<Field> fields = layout.fields;
  std::sort(fields.begin(), fields.end(),
            [](const Field& a, const Field& b) { return a.offset < b.offset; });
  for (const Field& f : fields) {
    if (f.offset > covered) printUninterpreted(p, covered, f.offset, out);
    out << "  " << f.name << ": " << value(f, p) << "\n";
    covered = std::max(covered, f.offset + f.width);
  }
  if (covered < kind.recordSize) printUninterpreted(p, covered, kind.recordSize, out);
}

const FileKind& findKind(const std::string& file) {
  std::string lower;
  for (char c : file) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const FileKind& k : fileKinds()) {
    if (k.prefix ? lower.rfind(k.name, 0) == 0 && lower.size() > 4 &&
                       lower.substr(lower.size() - 4) == ".dta"
                 : lower == k.name)
      return k;
  }
  throw std::invalid_argument("unknown data file " + file);
}

}  // namespace

std::vector<std::string> dumpableFiles() {
  std::vector<std::string> names;
  for (const FileKind& k : fileKinds())
    names.push_back(k.prefix ? std::string(k.name) + "NN.dta" : std::string(k.name));
  return names;
}

void dumpRecords(const std::string& directory, const std::string& file,
                 const std::vector<int64_t>& records, std::ostream& out) {
  const FileKind& kind = findKind(file);
  std::string path =
      directory.empty() || directory.back() == '/' ? directory + file : directory + "/" + file;
  data::RecordFile f(path, kind.recordSize, data::Access::kReadOnly);
  const int64_t count = f.recordCount();
  std::vector<uint8_t> bytes(kind.recordSize);
  auto show = [&](int64_t n) {
    if (n < 1 || n > count)
      throw Failure(kInputPastEnd, path,
                    "record " + std::to_string(n) + " is past the end of the file (" +
                        std::to_string(count) + " records of " + std::to_string(kind.recordSize) +
                        " bytes)");
    f.readInto(n, bytes.data());
    printRecord(kind, n, bytes.data(), out);
  };
  if (records.empty()) {
    for (int64_t n = 1; n <= count; ++n) show(n);
  } else {
    for (int64_t n : records) show(n);
  }
}

}  // namespace mx::demo
