// The demo firm generator and the data inspector: a generated firm is walked through the data-file
// layer (every list, index and chain, every count), two runs of one seed give the same bytes, and
// mxdump shows the fields of a known record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "datafiles/client.h"
#include "datafiles/client_rate.h"
#include "datafiles/code_tables.h"
#include "datafiles/ledger.h"
#include "datafiles/period_log.h"
#include "datafiles/transactions.h"
#include "datafiles/verification.h"
#include "framework/settings.h"
#include "tools/data_dump.h"
#include "tools/demo_generator.h"

namespace mx::demo {
namespace {

namespace fs = std::filesystem;
using data::Access;
using data::RecordFile;

// Must be called from a running test, since the path is built from that test's suite and name.
// Slashes in that name would otherwise act as subdirectories. Whatever stood at the path is
// removed, so the generator starts from nothing; a test that needs several firms keeps them apart
// with `tag`.
std::string testDirectory(const std::string& tag = "") {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name() + tag;
  for (char& c : name)
    if (c == '/') c = '_';
  // The process id too: the same test may run from several checkouts at once.
  fs::path dir =
      fs::temp_directory_path() / ("mxdemo_test_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(dir);
  return dir.string();
}

// Reads in binary so the bytes compare exactly. A file that cannot be opened gives an empty string
// rather than an error, so a missing counterpart shows up as a content mismatch.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A generated firm as a program would find it: the settings are read back from the ini file on
// disk, and the file names are derived from those settings.
struct Firm {
  std::string dir;
  Settings settings;
  DataFileNames names;
  // Replaced in generate() by the split of the loaded key length; archiveToEntry() needs it to
  // convert archived entries.
  int decimals = 2;
};

// Generates a firm, then loads its settings from the written mirvalex.ini instead of reusing the
// options. The file names and decimals follow from the loaded settings, so the load has to come
// before both.
Firm generate(const std::string& dir, uint64_t seed = 7, float keyLength = 6.2f) {
  DemoOptions o;
  o.directory = dir;
  o.seed = seed;
  o.keyLength = keyLength;
  GenerationResult r = generateFirm(o);
  Firm f;
  f.dir = dir;
  f.settings = loadSettings(dir + "/mirvalex.ini", "010101").settings;
  f.names = buildDataFileNames(f.settings, terminalSuffix(f.settings.terminalNumber));
  f.decimals = splitClientKeyLength(f.settings.clientKeyLength).decimals;
  return f;
}

// `size` is the record length in bytes. Access is read-only, so a check cannot alter the firm it
// is checking.
RecordFile open(const std::string& path, size_t size) {
  return RecordFile(path, size, Access::kReadOnly);
}

// Every record of a chain family is reached exactly once over all its chains.
void expectEachOnce(const std::vector<int>& visits, int64_t first, const char* what) {
  // Records count from 1, so slot 0 is never looked at; the ledger and allocation files pass 2
  // because their record 1 is a header. A count of 0 means no chain reaches the record, 2 means it
  // was reached twice. The ASSERT leaves only this helper, and the caller goes on with the next
  // family.
  for (size_t r = static_cast<size_t>(first); r < visits.size(); ++r)
    ASSERT_EQ(visits[r], 1) << what << " record " << r;
}

// Walks the whole firm through the data layer and compares every count.
void checkConsistency(const Firm& f) {
  // This function runs once for each key length; the trace puts the directory, which carries the
  // length, into every failure message.
  SCOPED_TRACE(f.dir);
  RecordFile master = open(f.names.clientMaster, 710);
  data::ClientIndex keys(f.names.clientKey, data::IndexKind::kNumber, Access::kReadOnly);
  data::ClientIndex names(f.names.nameKey, data::IndexKind::kName, Access::kReadOnly);
  RecordFile fee = open(f.names.fee, 74), cost = open(f.names.cost, 65);
  RecordFile feeText = open(f.names.feeDescription, 58),
             costText = open(f.names.costDescription, 58);
  RecordFile ledger = open(f.names.ledger, 234), allocation = open(f.names.allocation, 123);
  RecordFile billTo = open(f.names.billTo, 183);

  const data::IndexHeader& h = keys.header();
  const int64_t clients = master.recordCount();
  // The client master has no header record: its length must be exactly 710 bytes per client, with
  // no partial record at the end.
  ASSERT_EQ(master.byteLength(), static_cast<uint64_t>(clients) * 710);
  // The header of the client key file carries the record counts of other files too, so each of
  // these files must agree with it.
  EXPECT_EQ(h.clientRecordCount(), clients);
  EXPECT_EQ(h.feeRecordCount(), fee.recordCount());
  EXPECT_EQ(h.costRecordCount(), cost.recordCount());
  EXPECT_EQ(h.feeDescriptionCount(), feeText.recordCount());

  // Both lists, both indexes: every client that is not deleted, once, in order.
  std::vector<data::ClientRecord> client(clients + 1);
  int64_t active = 0;
  for (int64_t r = 1; r <= clients; ++r) {
    client[r] = data::ReadClient(master, r);
    if (!client[r].isDeleted()) ++active;
  }
  ASSERT_GT(active, 0);
  // Strictly less: without a deleted client the isDeleted() branches further down would never be
  // exercised.
  ASSERT_LT(active, clients) << "the firm has a deleted client";
  // The number index and the name index get the same walk; only the ordering check inside depends
  // on which one it is.
  for (auto* index : {&keys, &names}) {
    const int64_t n = index->entryCount();
    EXPECT_EQ(n, active);
    // Sixteen entries go into an index record, rounded up, and one header record comes first. For
    // 16 entries this gives 31 / 16 + 1 = 2 records, for 17 it gives 32 / 16 + 1 = 3.
    EXPECT_EQ(index->file().recordCount(), (n + 15) / 16 + 1);
    data::ClientOrder order = index->order();
    std::set<int64_t> seen;
    // The walk starts at the record named by index entry 1 and then follows the links in the
    // client records, while `position` counts along in the index. The earlier check that some
    // client is active makes sure there is a first entry. A link of 0 ends the list.
    int64_t r = index->ReadIndexEntry(1).record, previous = 0, position = 0;
    while (r != 0) {
      // A record met a second time means the links form a circle; stopping here keeps the loop
      // from running forever.
      ASSERT_TRUE(seen.insert(r).second) << "list loops at " << r;
      ASSERT_FALSE(client[r].isDeleted());
      // The backward link must name the record just left. For the first client that is 0.
      ASSERT_EQ(data::previousClient(client[r], order), previous);
      data::IndexEntry e = index->ReadIndexEntry(++position);
      // List and index must agree place by place: the third client in the list has to be index
      // entry 3.
      ASSERT_EQ(e.record, r) << "index entry " << position;
      if (order == data::ClientOrder::kNumber) {
        ASSERT_EQ(e.number, client[r].clientNumber());
        if (previous) {
          // Client numbers are unique, so they rise strictly. Names further down may be equal,
          // since two clients can share one.
          ASSERT_LT(client[previous].clientNumber(), client[r].clientNumber());
        }
      } else {
        ASSERT_EQ(e.name, client[r].nameKey());
        if (previous) {
          ASSERT_LE(client[previous].nameKey(), client[r].nameKey());
        }
      }
      previous = r;
      r = data::nextClient(client[r], order);
    }
    // A list that breaks off early would leave `position` below the number of index entries.
    EXPECT_EQ(position, n);
  }

  // Each client's fee and cost chain reaches exactly its own entries.
  std::vector<int> feeVisits(fee.recordCount() + 1), costVisits(cost.recordCount() + 1);
  std::vector<int> feeTextVisits(feeText.recordCount() + 1),
      costTextVisits(costText.recordCount() + 1);
  std::vector<int> ledgerVisits(ledger.recordCount() + 1),
      allocationVisits(allocation.recordCount() + 1);
  int transferred = 0;
  for (int64_t c = 1; c <= clients; ++c) {
    const data::ClientRecord& cl = client[c];
    std::vector<int64_t> fees = data::clientChain(fee, cl.feeHead());
    EXPECT_EQ(static_cast<int64_t>(fees.size()), cl.feeEntryCount()) << "client " << c;
    // The tail stored in the client record must be the last record reached from the head, or 0
    // when the chain is empty.
    EXPECT_EQ(fees.empty() ? 0 : fees.back(), cl.feeTail());
    for (int64_t r : fees) {
      ++feeVisits[r];
      data::FeeEntry e = data::readFeeEntry(fee, r);
      ASSERT_EQ(e.clientRecordNumber(), c);
      // A transferred entry hangs in the chain of the client record it points to, but its client
      // number may be a different one, so the number is compared only for the others. The counter
      // later proves that this case occurred.
      if (data::isTransferred(e)) {
        ++transferred;
      } else {
        ASSERT_EQ(e.clientNumber(), cl.clientNumber()) << "fee " << r;
      }
      if (cl.isDeleted()) {
        // Entries of a deleted client stay in its chain and are marked instead of being unlinked.
        ASSERT_EQ(e.holdStatus(), 'D');
      }
      // Description lines belong to one entry alone. If two entries led to the same line, its
      // counter would reach 2 and fail the check at the end.
      for (int64_t d : data::followChain(feeText, e.firstDescriptionLine(), 50, "NextLine"))
        ++feeTextVisits[d];
    }
    for (int64_t r : data::clientChain(cost, cl.costHead())) {
      ++costVisits[r];
      data::CostEntry e = data::readCostEntry(cost, r);
      ASSERT_EQ(e.clientRecordNumber(), c);
      if (!data::isTransferred(e)) {
        ASSERT_EQ(e.clientNumber(), cl.clientNumber()) << "cost " << r;
      }
      for (int64_t d : data::followChain(costText, e.firstDescriptionLine(), 50, "NextLine"))
        ++costTextVisits[d];
    }
    std::vector<int64_t> chain = data::ledgerChain(ledger, cl.ledgerHead());
    EXPECT_EQ(chain.empty() ? 0 : chain.back(), cl.ledgerTail());
    int64_t previous = 0;
    for (int64_t r : chain) {
      ++ledgerVisits[r];
      data::LedgerRecord l = ledger.read<data::LedgerRecord>(r);
      ASSERT_EQ(l.clientNumber(), cl.clientNumber());
      // The ledger chain is linked both ways, so the backward link is checked at each step; the
      // first record must hold 0.
      ASSERT_EQ(l.previousEntry(), previous);
      if (cl.isDeleted()) {
        ASSERT_TRUE(l.isDeleted());
      }
      previous = r;
    }
    for (int64_t r : data::allocationChain(allocation, cl.allocationHead())) {
      ++allocationVisits[r];
      data::AllocationRecord a = allocation.read<data::AllocationRecord>(r);
      ASSERT_EQ(a.clientNumber(), cl.clientNumber());
      if (cl.isDeleted()) {
        ASSERT_TRUE(a.isDeleted());
      }
    }
    // A client need not have a bill-to record, unless it is deleted: then one must exist and carry
    // the deletion mark too.
    if (cl.billToRecord() > 0) {
      data::BillToRecord b = billTo.read<data::BillToRecord>(cl.billToRecord());
      EXPECT_EQ(b.clientNumber(), cl.clientNumber());
      EXPECT_EQ(b.isDeleted(), cl.isDeleted());
    } else {
      EXPECT_FALSE(cl.isDeleted()) << "a deleted client's bill-to record is marked";
    }
  }
  EXPECT_GT(transferred, 0);
  expectEachOnce(feeVisits, 1, "fee");
  expectEachOnce(costVisits, 1, "cost");
  expectEachOnce(feeTextVisits, 1, "fee description");
  expectEachOnce(costTextVisits, 1, "cost description");
  // The header's count leaves out the header itself, hence one less than the file's records; the
  // visit check starts at record 2 for the same reason.
  EXPECT_EQ(data::readLedgerHeader(ledger).ledgerCount(), ledger.recordCount() - 1);
  expectEachOnce(ledgerVisits, 2, "ledger");
  expectEachOnce(allocationVisits, 2, "allocation");

  // Code tables: every abbreviation finds its code; standard descriptions follow their chains.
  data::CodeTables tables = data::openCodeTables(f.names);
  EXPECT_EQ(tables.transactionCode.recordCount(), f.settings.maxTransactionCode);
  EXPECT_EQ(tables.timekeeper.recordCount(), f.settings.maxTimekeeperNumber);
  EXPECT_EQ(tables.category.recordCount(), f.settings.maxCategoryNumber);
  EXPECT_EQ(tables.level.recordCount(), 9);
  int descriptionOnly = 0, multiLine = 0, inUse = 0;
  for (int64_t c = 1; c <= f.settings.maxTransactionCode; ++c) {
    auto code = data::readTransactionCode(tables.transactionCode, c);
    // Not every number up to the maximum is in use; the gaps have a record in the file but give no
    // code here.
    if (!code) continue;
    ++inUse;
    // The lookup gives one number per abbreviation, so this also fails if two codes share an
    // abbreviation: one of them would find the other's number.
    EXPECT_EQ(data::findCodeByAbbreviation(tables.transactionCodeKey, code->codeAbbreviation()), c);
    if (code->isDescriptionOnly()) ++descriptionOnly;
    auto lines = data::standardDescriptionLines(tables.transactionCode,
                                                tables.transactionCodeDescription, c);
    if (lines.size() > 1) ++multiLine;
  }
  // The key file holds a record for each code in use and one more, so gaps in the numbering take
  // no space in it.
  EXPECT_EQ(tables.transactionCodeKey.recordCount(), inUse + 1);
  EXPECT_GT(descriptionOnly, 0);
  EXPECT_GT(multiLine, 0);

  // Files with a count in record 1.
  for (const std::string& path : {f.names.feeArchive, f.names.costArchive}) {
    RecordFile archive = open(path, 77);
    // Record 1 holds the count and does not count itself.
    EXPECT_EQ(data::readArchiveCount(archive), archive.recordCount() - 1);
    data::ArchiveReader reader(archive);
    int entries = 0;
    while (reader.next()) {
      ++entries;
      data::FeeEntry e;
      // Both archives go through the same conversion into a fee entry, as only the client number
      // is looked at. The number is converted with the firm's own decimals, which is why
      // `generate` keeps them.
      data::archiveToEntry(reader.entry(), false, f.decimals, e);
      ASSERT_GT(e.clientNumber(), 0);
    }
    EXPECT_GT(entries, 0);
  }
  for (const std::string& path : {f.names.feeVerification, f.names.costVerification}) {
    RecordFile v = open(path, 14);
    EXPECT_EQ(data::readVerificationCount(v), v.recordCount() - 1);
  }
  RecordFile rates = open(f.names.clientRate, 176);
  EXPECT_EQ(data::ReadRateCount(rates), rates.recordCount() - 1);
  // The first rate is in record 2, so the first pair compared is 2 and 3. Strictly rising numbers
  // also mean that no client has two rate records.
  for (int64_t r = 3; r <= rates.recordCount(); ++r)
    EXPECT_LT(data::ReadRateRecord(rates, r - 1).clientNumber(),
              data::ReadRateRecord(rates, r).clientNumber());
  EXPECT_EQ(open(f.names.timekeeperHistory, 720).recordCount(), f.settings.maxTimekeeperNumber);
  EXPECT_EQ(open(f.names.categoryHistory, 720).recordCount(), f.settings.maxCategoryNumber);
  // One record for each pair of timekeeper and code, whether used or not: 5 timekeepers and 40
  // codes would need 200 records. The next file does the same with timekeepers and categories.
  EXPECT_EQ(open(f.names.codeHistory, 16).recordCount(),
            f.settings.maxTimekeeperNumber * f.settings.maxTransactionCode);
  EXPECT_EQ(open(f.names.categoryCodeHistory, 16).recordCount(),
            f.settings.maxTimekeeperNumber * f.settings.maxCategoryNumber);
  data::Period period = data::readPeriod(open(f.names.periodLog, 70));
  EXPECT_EQ(period.month, 11);
}

// The key length changes how client numbers are stored, and with it their ordering and the links
// between files, so the whole check is repeated for each length. A fatal failure ends only
// checkConsistency(), so the directory is still removed and the next length still runs.
TEST(DemoFirm, SmallFirmIsConsistentAtEveryKeyLength) {
  for (float keyLength : {6.2f, 4.0f, 9.3f}) {
    std::string dir = testDirectory("_" + std::to_string(static_cast<int>(keyLength * 10)));
    Firm f = generate(dir, 7, keyLength);
    EXPECT_FLOAT_EQ(f.settings.clientKeyLength, keyLength);
    checkConsistency(f);
    fs::remove_all(dir);
  }
}

TEST(DemoFirm, SettingsAndCustomisationFile) {
  std::string dir = testDirectory();
  Firm f = generate(dir);
  // The ini file must hold full paths, whatever form the directory was given in, so the expected
  // value is made absolute and normalised before comparing.
  std::string absolute = fs::absolute(dir).lexically_normal().string();
  EXPECT_EQ(f.settings.dataDirectory, absolute + "/");
  EXPECT_EQ(f.settings.archiveDirectory, absolute + "/");
  EXPECT_EQ(f.settings.printerDevice, absolute + "/printer.out");
  // generate() passes "010101" to loadSettings(), so this date cannot have come from that
  // argument.
  EXPECT_EQ(f.settings.todayDate, "122226");
  std::ifstream in(dir + "/mxcustom.dta");
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(line.empty());
    // Lines end in CR LF. getline() takes off the LF only; the CR is checked and then dropped, or
    // it would stick to the last item.
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    std::vector<std::string> items;
    std::stringstream s(line);
    for (std::string item; std::getline(s, item, ',');) items.push_back(item);
    lines.push_back(items);
  }
  ASSERT_EQ(lines.size(), 6u);
  // Items expected on each of the six lines; they add up to the 69 checked below. Splitting at
  // commas yields no item after a trailing comma, so a line ending in one counts one less.
  const size_t expected[] = {1, 14, 9, 5, 17, 23};
  size_t total = 0;
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(lines[i].size(), expected[i]) << "line " << i + 1;
    total += lines[i].size();
  }
  EXPECT_EQ(total, 69u);
  EXPECT_EQ(lines[1][2], "62");
  fs::remove_all(dir);
}

// The classes of entries the reports tell apart all occur in the small firm.
TEST(DemoFirm, SmallFirmHoldsEveryClassOfEntry) {
  std::string dir = testDirectory();
  Firm f = generate(dir);
  RecordFile fee = open(f.names.fee, 74), cost = open(f.names.cost, 65);
  std::multiset<std::string> seen;
  // Dates are compared through their keys because the text starts with the month: "122225" sorts
  // after "010126" although it is the earlier day.
  const int64_t windowStart = data::dateKey("062225"), today = data::dateKey("122226");
  for (int64_t r = 1; r <= fee.recordCount(); ++r) {
    data::FeeEntry e = data::readFeeEntry(fee, r);
    data::EntryClass c = data::classify(e);
    // Hold is told apart only for work in process. An entry that is neither in process nor updated
    // is tagged as deleted.
    seen.insert(c == data::EntryClass::kWorkInProcess ? (data::isOnHold(e) ? "fee hold" : "fee wip")
                : c == data::EntryClass::kUpdated     ? "fee updated"
                                                      : "fee deleted");
    if (data::isTransferred(e)) seen.insert("fee transferred");
    seen.insert(std::string("fee type ") + e.entryType());
    seen.insert(std::string("fee source ") + e.sourceCode());
    seen.insert(data::isBillable(e) ? "fee billable" : "fee non-billable");
    if (e.firstDescriptionLine() > 0) seen.insert("fee own description");
    if (e.amount() < 0) seen.insert("fee credit");
    // Entries with this one date are exempt from the window; all others must lie between its two
    // ends, both included.
    if (e.entryDate() != "010170") {
      EXPECT_GE(data::entryDateKey(e), windowStart) << r;
      EXPECT_LE(data::entryDateKey(e), today) << r;
    }
  }
  for (int64_t r = 1; r <= cost.recordCount(); ++r) {
    data::CostEntry e = data::readCostEntry(cost, r);
    // Payments and costs share a file. A payment is told apart by its entry type, a cost by its
    // kind, so they get different tags.
    if (data::isPayment(e))
      seen.insert(std::string("payment type ") + e.entryType());
    else
      seen.insert(std::string("cost kind ") + e.costKind());
    seen.insert(std::string("cost source ") + e.sourceCode());
    if (data::isPayment(e) && data::classify(e) == data::EntryClass::kWorkInProcess)
      seen.insert("unposted payment");
    if (!data::isBillable(e)) seen.insert("cost non-billable");
  }
  RecordFile ledger = open(f.names.ledger, 234);
  for (int64_t r = 2; r <= ledger.recordCount(); ++r) {
    data::LedgerRecord l = ledger.read<data::LedgerRecord>(r);
    // After the header the ledger mixes entries with statements. An entry stops at `continue`, as
    // the fields read below it are those of statements.
    if (l.isEntry()) {
      seen.insert(std::string("ledger kind ") + l.entryKind());
      if (l.entryKind() == 'W') seen.insert("write-off " + l.writeOffCategory());
      if (l.unappliedAmount() > 0) seen.insert("unapplied payment");
      continue;
    }
    if (l.progressFlag() == 'P') seen.insert("progress statement");
    if (l.entryStatus() == 'H') seen.insert("statement on hold");
    if (l.billed(data::DueCategory::kFeeTax) > 0) seen.insert("statement tax");
    if (l.billed(data::DueCategory::kFinanceCharge) > 0) seen.insert("finance charge");
    for (data::DueCategory k : data::kDueCategories)
      if (l.due(k) < 0) seen.insert("negative due");
  }
  // The blank in "write-off F " belongs to the category text as the record returns it; without it
  // the tag would not match.
  for (const char* wanted :
       {"fee wip",           "fee hold",           "fee updated",       "fee deleted",
        "fee transferred",   "fee type 0",         "fee type 4",        "fee type 5",
        "fee type 6",        "fee source B",       "fee source R",      "fee source D",
        "fee source C",      "fee billable",       "fee non-billable",  "fee own description",
        "fee credit",        "payment type 1",     "payment type 2",    "payment type 3",
        "cost kind E",       "cost kind A",        "cost source B",     "cost source T",
        "cost source A",     "unposted payment",   "cost non-billable", "ledger kind R",
        "ledger kind F",     "ledger kind C",      "ledger kind W",     "write-off F ",
        "unapplied payment", "progress statement", "statement on hold", "statement tax",
        "finance charge",    "negative due"})
    EXPECT_TRUE(seen.count(wanted)) << wanted;
  fs::remove_all(dir);
}

// An archived fee's first description line is its code's standard first line, with a subject
// after it only where the code leaves room for one: the same text the work in process shows.
TEST(DemoFirm, ArchivedFeesAreDescribedLikeTheirCodes) {
  std::string dir = testDirectory();
  Firm f = generate(dir);
  data::CodeTables tables = data::openCodeTables(f.names);
  RecordFile archive = open(f.names.feeArchive, 77);
  data::ArchiveReader reader(archive);
  int described = 0;
  while (reader.next()) {
    if (reader.descriptionLines().empty()) continue;
    ++described;
    data::FeeEntry e;
    data::archiveToEntry(reader.entry(), false, f.decimals, e);
    auto standard = data::standardDescriptionLines(
        tables.transactionCode, tables.transactionCodeDescription, e.transactionCode());
    ASSERT_FALSE(standard.empty()) << "archive record " << reader.recordNumber();
    std::string line = reader.descriptionLines().front();
    // Strips the padding. For a line of blanks only, the search gives npos, and npos + 1 wraps to
    // 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    const data::StandardLine& own = standard.front();
    // From column 48 on there is no room for a subject, so the line must equal the standard text.
    // Otherwise it must begin with that text and a blank; as trailing blanks are already gone, the
    // blank proves that something follows. For a text "REVIEW", "REVIEW LEASE" passes and "REVIEW"
    // alone fails.
    if (own.fillInColumn >= 48) {
      EXPECT_EQ(line, own.text) << "archive record " << reader.recordNumber();
    } else {
      EXPECT_EQ(line.rfind(own.text + " ", 0), 0u)
          << "archive record " << reader.recordNumber() << ": " << line;
    }
  }
  // Archived entries without description lines are skipped, so this makes sure that the loop
  // compared something.
  EXPECT_GT(described, 0);
  fs::remove_all(dir);
}

// Two firms share seed 42 and must match file by file; the third, with seed 43, shows that the
// seed really has an effect.
TEST(DemoFirm, OneSeedGivesIdenticalBytes) {
  std::string a = testDirectory("_a"), b = testDirectory("_b"), c = testDirectory("_c");
  generate(a, 42);
  generate(b, 42);
  generate(c, 43);
  int files = 0, differing = 0;
  for (const auto& entry : fs::directory_iterator(a)) {
    std::string name = entry.path().filename().string();
    std::string bytes = slurp(entry.path());
    if (name == "mirvalex.ini") continue;  // names its own directory
    ++files;
    EXPECT_EQ(bytes, slurp(fs::path(b) / name)) << name;
    // Only files whose names begin with "qv" count as differing. Not all of them have to, since
    // some may hold the same contents under any seed, so the check below asks for a minimum.
    if (name.rfind("qv", 0) == 0 && bytes != slurp(fs::path(c) / name)) ++differing;
  }
  EXPECT_GE(files, 27);
  EXPECT_GE(differing, 10) << "another seed gives another firm";
  for (const auto& d : {a, b, c}) fs::remove_all(d);
}

// 3.2 is refused while 3.0 is accepted further down: decimals use up part of the length and leave
// fewer digits for numbering clients.
TEST(DemoFirm, RefusesKeyLengthsThatCannotNumberTheFirm) {
  std::string dir = testDirectory();
  for (float keyLength : {3.2f, 2.0f, 13.0f}) {
    DemoOptions o;
    o.directory = dir;
    o.keyLength = keyLength;
    EXPECT_THROW(generateFirm(o), std::invalid_argument) << keyLength;
  }
  DemoOptions o;  // 3.0 numbers 999 clients at most: enough for the small firm
  o.directory = dir;
  o.keyLength = 3.0f;
  EXPECT_NO_THROW(generateFirm(o));
  fs::remove_all(dir);
}

// Runs a command and returns its standard output; the exit status goes to `status`.
std::string run(const std::string& command, int& status) {
  // Standard error is merged into the result, so the tests can look for error messages as well.
  // `status` is what pclose() returns, not the bare exit code: on Linux an exit code of 1 arrives
  // as 256. Compare it with 0 only.
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  status = pclose(p);
  return out;
}

TEST(DataDump, PrintsFieldsOfAKnownRecord) {
  std::string dir = testDirectory();
  Firm f = generate(dir);
  RecordFile fee = open(f.names.fee, 74);
  // The expected values are read through the data layer, so the test does not depend on what the
  // seed put into record 5.
  data::FeeEntry e = data::readFeeEntry(fee, 5);
  int status = 0;
  std::string out = run(std::string(MX_BIN_DIR) + "/mxdump " + dir + " qvfee.dta 5", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("qvfee.dta record 5 (fee entry, 74 bytes)"), std::string::npos) << out;
  // Numbers stored as text are shown with their leading zeros: timekeeper 7 must appear as "007".
  // The closing quote and line break in the pattern rule out a longer value.
  EXPECT_NE(out.find("  TimekeeperNumber: \"" + data::zeroPadded(e.timekeeperNumber(), 3) + "\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  EntryDate: \"" + e.entryDate() + "\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  ClientRecordNumber: " + std::to_string(e.clientRecordNumber()) + "\n"),
            std::string::npos)
      << out;

  // Bytes the suite does not interpret come out in hex: the amount as entered, in a cost entry.
  std::ostringstream costDump;
  // Called directly rather than through the program, with the output caught in a stream. Only the
  // label of the byte range is matched, not the bytes.
  dumpRecords(dir, "qvexp.dta", {1}, costDump);
  EXPECT_NE(costDump.str().find("  [57-64]: "), std::string::npos) << costDump.str();

  // The index header of the client key file and its count fields.
  std::ostringstream header;
  dumpRecords(dir, "qvclient.key", {1}, header);
  // The count is shown twice, as a number and as the stored text, which is padded with blanks on
  // the left to eight characters.
  EXPECT_NE(header.str().find("  FeeRecordCount: 2000  \"    2000\"\n"), std::string::npos)
      << header.str();

  // The small firm has 2000 fee entries, so 2001 is the first record number that must be refused.
  out = run(std::string(MX_BIN_DIR) + "/mxdump " + dir + " qvfee.dta 2001", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("record 2001 is past the end of the file (2000 records of 74 bytes)"),
            std::string::npos)
      << out;
  // An unknown file name must be reported as such and end with a failing status, even when no
  // record number is given.
  out = run(std::string(MX_BIN_DIR) + "/mxdump " + dir + " nosuch.dta", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("unknown data file nosuch.dta"), std::string::npos) << out;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mx::demo
