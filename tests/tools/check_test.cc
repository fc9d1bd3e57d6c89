// The consistency checker on demo firms (clean at every key length) and on damaged copies of the
// small firm: each damage is found and named with file, record and field, nothing crashes, and
// the exit code tells clean (0), problems (1) and unreadable (2). Damage is written as raw bytes at
// the offsets of the record layouts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "datafiles/client.h"
#include "datafiles/ledger.h"
#include "datafiles/transactions.h"
#include "tests/datafiles/fixtures.h"
#include "tests/support/firm.h"
#include "tests/support/mxcheck.h"
#include "tools/demo_generator.h"

namespace mx::demo {
namespace {

namespace fs = std::filesystem;
using data::Access;
using data::RecordFile;
using data::testing::Bytes;
using data::testing::mbfDouble;
using data::testing::mbfSingle;
using mx::testing::runMxcheck;

// The process number in the name keeps test programs that run at once apart. Within one process a
// tag always gives the same path, and whatever stands there is deleted first, so two directories
// in use together need different tags. The directory itself is not made here; copyOfFirm, for one,
// relies on fs::copy to create it.
fs::path scratch(const std::string& tag) {
  fs::path dir =
      fs::temp_directory_path() / ("mxcheck_test_" + tag + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

void generate(const fs::path& dir, FirmSize size, float keyLength) {
  DemoOptions o;
  o.directory = dir.string();
  o.size = size;
  o.keyLength = keyLength;
  generateFirm(o);
}

// The result goes into the shell command as it stands, since runMxcheck quotes only the program
// and the data directory. The path must therefore hold no blanks or other characters that mean
// something to the shell.
std::string settingsOf(const fs::path& dir) {
  return "--settings " + (dir / "mirvalex.ini").string();
}

TEST(Mxcheck, DemoFirmsAreCleanAtEveryKeyLength) {
  for (FirmSize size : {FirmSize::kSmall, FirmSize::kMedium}) {
    for (float keyLength : {6.2f, 4.0f, 9.3f}) {
      // Two sizes at three key lengths make six firms under one tag; scratch clears the place
      // before each, so nothing of a firm written at another key length stays behind after a
      // failed run.
      fs::path dir = scratch("clean");
      generate(dir, size, keyLength);
      auto check = runMxcheck(dir.string(), settingsOf(dir));
      EXPECT_EQ(check.exitCode, 0) << keyLength << "\n" << check.output;
      // The number of files is part of the expected text, so a checker that silently passes over a
      // file fails here although it finds nothing wrong. It has to change when the set of checked
      // files does.
      EXPECT_NE(check.output.find("mxcheck: no problems found in 26 files"), std::string::npos)
          << check.output;
      fs::remove_all(dir);
    }
  }
}

// A firm that the shared fixture writes from the layout tables (not through the data-file layer)
// is clean; the fixture's ways of leaving a client or an entry out of its lists are found.
TEST(Mxcheck, FixtureFirmIsCleanAndWhatItLeavesOutIsFound) {
  // Both blocks below build the same firm, so the second differs from the clean one only in the
  // two switches it sets. Clients stand in record order, not number order: number 250 is record 2
  // and number 175 is record 3. Records 2 and 4 are each missing from one index and record 4 has
  // no bill-to record, which the first block shows to be acceptable.
  auto build = [](fixture::Firm& firm) {
    firm.clients = {
        {.number = 100, .name = "ABLE & CO"},
        {.number = 250, .name = "BAKER LTD", .inKeyIndex = false},
        {.number = 175, .name = "CARTER", .deleted = true, .listed = false, .billToDeleted = true},
        {.number = 300, .name = "ABLE TRUST", .inNameIndex = false, .billTo = false},
    };
    // Position gives the record number here too: the entry of client 250 is fee record 2, the one
    // the second block takes out of its chain. The rows of deleted client 175 carry D, in the fees
    // and costs as hold status, in the ledger as status and in the allocations as code.
    firm.fees = {
        {.client = 100, .amount = 15000, .description = {"MOTION", "HEARING"}},
        {.client = 250, .amount = 500},
        {.client = 175, .hold = 'D'},
        {.client = 100, .billingCode = 4, .amount = 700, .transferredTo = 250},
        {.client = 100, .amount = 900, .description = {"CALL"}},
    };
    firm.costs = {{.client = 300, .amount = 2500, .description = {"FILING FEE"}},
                  {.client = 175, .hold = 'D'}};
    firm.ledger = {fixture::Statement{.client = 100, .feesBilled = 5000, .feesDue = 5000},
                   fixture::Payment{.client = 100, .applyTo = 1, .amount = 2000},
                   fixture::Statement{.client = 175, .status = 'D'},
                   fixture::WriteOff{.client = 100, .applyTo = 1, .amount = 3000}};
    firm.allocations = {{.client = 100, .code = "001"},
                        {.client = 100, .code = "CE"},
                        {.client = 175, .code = "D"}};
    firm.feeArchive = {{.client = 250, .description = {"ARCHIVED WORK"}}};
    firm.costArchive = {{.client = 300}};
    firm.codes = {{.number = 1, .abbreviation = "CON", .description = {"CONFERENCE", "CALL"}},
                  {.number = 2, .abbreviation = "ADV", .description = {"ADVICE"}}};
    firm.rates = {{.client = 100, .entries = {{"R01", 15000}}},
                  {.client = 300, .entries = {{"R01", 9000}}}};
    firm.feeVerification = {{.entryRecord = 2}};
    firm.writeOffVerification = {{.client = 100, .fees = 3000, .statement = 1}};
  };
  {
    fixture::Firm firm;
    build(firm);
    firm.write();
    auto check = runMxcheck(firm.dir());
    EXPECT_EQ(check.exitCode, 0) << check.output;
  }
  {
    fixture::Firm firm;
    build(firm);
    // Index 1 is record 2 in both vectors. Unlisting the client breaks both order lists at once,
    // so one switch yields two of the expected lines; the unchained fee entry yields the third.
    firm.clients[1].listed = false;
    firm.fees[1].chained = false;
    firm.write();
    auto check = runMxcheck(firm.dir());
    EXPECT_EQ(check.exitCode, 1) << check.output;
    for (const char* expected :
         {"qvclient.dta record 2 PreviousInNumberOrder: the client is not in the number-order list",
          "qvclient.dta record 2 PreviousInNameOrder: the client is not in the name-order list",
          "qvfee.dta record 2: the entry is in no client's fee chain"})
      EXPECT_NE(check.output.find(expected), std::string::npos) << expected << "\n" << check.output;
  }
}

// ---- Damaged copies of the small firm ----

// Writes `bytes` at `offset` of record `record` (1-based) of a file of `recordSize`-byte records.
void patch(const fs::path& file, size_t recordSize, int64_t record, size_t offset,
           const Bytes& bytes) {
  // Opening for both input and output keeps the contents; output alone would empty the file. It
  // also fails when the file does not exist, which the assertion reports. The assertion leaves
  // only this function, not the calling test.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f) << file;
  // Record 3 of a 74-byte file at offset 52 gives 2 * 74 + 52 = byte 200. Nothing holds the write
  // inside the record or the file, so offset and length must fit the field meant.
  f.seekp(static_cast<std::streamoff>((record - 1) * static_cast<int64_t>(recordSize) + offset));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// The last rate record that the count of record 1 covers (the demo firm's last one has rates).
int64_t lastRateRecord(const fs::path& dir) {
  // Record 1 is the header and begins with the count in 8 characters, so n rate records occupy
  // records 2 to n + 1: a count of 3 makes record 4 the last. std::stoll skips the blanks on the
  // left.
  std::ifstream in(dir / "qvclrate.dta", std::ios::binary);
  std::string count(8, ' ');
  in.read(count.data(), 8);
  return std::stoll(count) + 1;
}
Bytes textBytes(const std::string& t) { return Bytes(t.begin(), t.end()); }
// A count field: the digits right-aligned in `width`, blanks on the left.
Bytes countBytes(int64_t n, size_t width) {
  // countBytes(99, 5) gives three blanks and "99". The number must not have more digits than
  // `width`: the subtraction is unsigned and would wrap round to a huge length.
  std::string digits = std::to_string(n);
  return textBytes(std::string(width - digits.size(), ' ') + digits);
}
std::string s(int64_t n) { return std::to_string(n); }

// What the damage cases need to know of the pristine firm, read through the data-file layer.
struct FirmMap {
  // Slot 0 stays a default record that stands for no client, so loops start at 1 and the number of
  // clients is size() - 1.
  std::vector<data::ClientRecord> client;  // index = record
  // The outer index is the client's record number; the inner vector holds the record numbers of
  // its chain from head to tail. A client without entries has an empty one.
  std::vector<std::vector<int64_t>> fees, costs, ledger, allocations;
  // Record numbers of the live clients in the order of the two linked lists, first client at index
  // 0.
  std::vector<int64_t> numberOrder, nameOrder;
  // ledgerCount is what the ledger's header states and leaves the header record itself out; the
  // expected texts rely on it matching the records present.
  int64_t feeCount = 0, ledgerCount = 0;

  // Reads the whole firm once and follows each client's four chains from their heads. It must be
  // given an undamaged firm: the list walks at the end have no guard against loops or a missing
  // head.
  explicit FirmMap(const fs::path& dir) {
    RecordFile master((dir / "qvclient.dta").string(), 710, Access::kReadOnly);
    RecordFile fee((dir / "qvfee.dta").string(), 74, Access::kReadOnly);
    RecordFile cost((dir / "qvexp.dta").string(), 65, Access::kReadOnly);
    RecordFile ledgerFile((dir / "qvledger.dta").string(), 234, Access::kReadOnly);
    RecordFile allocation((dir / "qvpymt.dta").string(), 123, Access::kReadOnly);
    feeCount = fee.recordCount();
    ledgerCount = data::readLedgerHeader(ledgerFile).ledgerCount();
    const int64_t n = master.recordCount();
    // One slot more than there are clients, so that a record number can serve as index without
    // subtracting 1.
    client.resize(static_cast<size_t>(n + 1));
    fees.resize(client.size());
    costs.resize(client.size());
    ledger.resize(client.size());
    allocations.resize(client.size());
    for (int64_t r = 1; r <= n; ++r) {
      data::ClientRecord& c = client[static_cast<size_t>(r)] = data::ReadClient(master, r);
      fees[static_cast<size_t>(r)] = data::clientChain(fee, c.feeHead());
      costs[static_cast<size_t>(r)] = data::clientChain(cost, c.costHead());
      ledger[static_cast<size_t>(r)] = data::ledgerChain(ledgerFile, c.ledgerHead());
      allocations[static_cast<size_t>(r)] = data::allocationChain(allocation, c.allocationHead());
      // The head of a list is the live client with nothing before it. Deleted clients are left
      // out, so a 0 in their links is not taken for a head. In a sound firm each vector holds
      // exactly one record after this loop.
      if (!c.isDeleted() && c.previousInNumberOrder() == 0) numberOrder.push_back(r);
      if (!c.isDeleted() && c.previousInNameOrder() == 0) nameOrder.push_back(r);
    }
    // Follows the next links until a 0 ends the list. back() needs the head found above, and a
    // list that led back into itself would make this run without end.
    while (int64_t next = client[static_cast<size_t>(numberOrder.back())].nextInNumberOrder())
      numberOrder.push_back(next);
    while (int64_t next = client[static_cast<size_t>(nameOrder.back())].nextInNameOrder())
      nameOrder.push_back(next);
  }

  // The first client (live or deleted as asked) whose chain of `family` holds at least `n`.
  int64_t clientWith(const std::vector<std::vector<int64_t>>& family, size_t n,
                     bool deleted = false) const {
    // Asking for enough entries is what makes a damage real: with one entry, head and tail are the
    // same record, and writing the head into the tail would change nothing.
    for (size_t r = 1; r < client.size(); ++r)
      if (client[r].isDeleted() == deleted && family[r].size() >= n) return static_cast<int64_t>(r);
    // ADD_FAILURE marks the test as failed and goes on; FAIL returns without a value and so cannot
    // be used in a function that returns one.
    ADD_FAILURE() << "no client with " << n << " records";
    return 1;
  }
};

// One row of the damage table. `apply` picks its records from the map of the pristine firm, which
// matches the copy because both hold the same bytes, and builds the expected line from the very
// numbers it writes.
struct Damage {
  const char* name;
  // Damages the copy in `dir` and returns the start of the line that must name it.
  std::function<std::string(const fs::path& dir, const FirmMap& firm)> apply;
};

// Each row is applied to a fresh copy, so rows do not depend on one another or on their order. A
// damage may make the checker print further lines; a row names just the one that must be there.
// Record sizes and offsets are written out as plain numbers and must follow any change of the
// record layouts.
const Damage kDamages[] = {
    {"fee pointer past the count",
     [](const fs::path& d, const FirmMap& m) {
       // With two entries or more, the first one's link leads to a real record, so a valid pointer
       // is replaced, not the end of the chain.
       int64_t c = m.clientWith(m.fees, 2), r = m.fees[c][0];
       patch(d / "qvfee.dta", 74, r, 52, mbfDouble(m.feeCount + 7));
       return "qvfee.dta record " + s(r) + " NextClientEntry: points to record " +
              s(m.feeCount + 7) + ", past FeeRecordCount (" + s(m.feeCount) + ")";
     }},
    {"fee chain loop",
     [](const fs::path& d, const FirmMap& m) {
       // The last entry is made to point to the first. The line is expected on the last one, since
       // it holds the pointer that closes the loop.
       int64_t c = m.clientWith(m.fees, 3);
       int64_t first = m.fees[c].front(), last = m.fees[c].back();
       patch(d / "qvfee.dta", 74, last, 52, mbfDouble(first));
       return "qvfee.dta record " + s(last) + " NextClientEntry: points back to record " +
              s(first) + ": the chain loops";
     }},
    {"fee tail",
     [](const fs::path& d, const FirmMap& m) {
       // Two entries are needed so that the first differs from the last and the tail written is
       // really wrong.
       int64_t c = m.clientWith(m.fees, 2);
       patch(d / "qvclient.dta", 710, c, 624, mbfDouble(m.fees[c][0]));
       return "qvclient.dta record " + s(c) + " FeeTail: holds " + s(m.fees[c][0]) +
              ", but the fee chain ends at record " + s(m.fees[c].back());
     }},
    {"fee entry count",
     [](const fs::path& d, const FirmMap& m) {
       int64_t c = m.clientWith(m.fees, 1);
       // The field is 5 characters wide. The damage depends on the chain not holding exactly 99
       // entries.
       patch(d / "qvclient.dta", 710, c, 648, countBytes(99, 5));
       return "qvclient.dta record " + s(c) + " FeeEntryCount: 99, but the fee chain holds " +
              s(static_cast<int64_t>(m.fees[c].size())) + " entries";
     }},
    {"fee entry names another client record",
     [](const fs::path& d, const FirmMap& m) {
       // `other` is 2 for client record 1 and 1 for every other, so it never equals the entry's
       // real client. The field is a 4-byte single, unlike the 8-byte chain pointers.
       int64_t c = m.clientWith(m.fees, 1), r = m.fees[c][0], other = c == 1 ? 2 : 1;
       patch(d / "qvfee.dta", 74, r, 68, mbfSingle(other));
       return "qvfee.dta record " + s(r) + " ClientRecordNumber: names client record " + s(other) +
              ", but the entry is in the chain of client record " + s(c);
     }},
    {"fee entry holds another client number",
     [](const fs::path& d, const FirmMap& m) {
       // A billing code of 0 (not transferred) keeps the entry's number tied to its client.
       int64_t c = m.clientWith(m.fees, 1), r = m.fees[c][0];
       patch(d / "qvfee.dta", 74, r, 17, textBytes("0"));
       patch(d / "qvfee.dta", 74, r, 0, mbfDouble(777));
       return "qvfee.dta record " + s(r) +
              " ClientNumber: 777, but the entry is in the chain of "
              "client record " +
              s(c);
     }},
    {"one fee entry in two chains",
     [](const fs::path& d, const FirmMap& m) {
       // The line is expected on the later client, with the entry counted as belonging to the
       // earlier one. The second claimant must therefore be a live client with a higher record
       // number than `c`, and the firm must have one.
       int64_t c = m.clientWith(m.fees, 1), later = 0;
       for (size_t r = static_cast<size_t>(c) + 1; r < m.client.size() && !later; ++r)
         if (!m.client[r].isDeleted()) later = static_cast<int64_t>(r);
       patch(d / "qvclient.dta", 710, later, 616, mbfDouble(m.fees[c][0]));
       return "qvclient.dta record " + s(later) + " FeeHead: points to record " + s(m.fees[c][0]) +
              ", which is in the fee chain of client record " + s(c);
     }},
    {"entry in no chain",
     [](const fs::path& d, const FirmMap& m) {
       // Clearing the client's cost head leaves its entries in the file with nothing leading to
       // them; the first of them is the one looked for.
       int64_t c = m.clientWith(m.costs, 1);
       patch(d / "qvclient.dta", 710, c, 632, mbfDouble(0));
       return "qvexp.dta record " + s(m.costs[c][0]) + ": the entry is in no client's cost chain";
     }},
    {"deleted client's fee entry still in process",
     [](const fs::path& d, const FirmMap& m) {
       // The last argument asks for a deleted client that still has fee entries. Setting one
       // entry's hold status to P contradicts the deletion.
       int64_t c = m.clientWith(m.fees, 1, true), r = m.fees[c][0];
       patch(d / "qvfee.dta", 74, r, 39, textBytes("P"));
       return "qvfee.dta record " + s(r) + " HoldStatus: \"P\", but client record " + s(c) +
              " is deleted";
     }},
    {"description line shared by two entries",
     [](const fs::path& d, const FirmMap&) {
       // The first two fee entries with a description of their own.
       RecordFile fee((d / "qvfee.dta").string(), 74, Access::kReadOnly);
       // An entry whose first line is 0 has no description and is passed over. The second entry
       // found is pointed at the first one's line, and the expected text blames the second, which
       // comes later in the file.
       int64_t first = 0, second = 0, line = 0;
       for (int64_t r = 1; r <= fee.recordCount() && !second; ++r) {
         int64_t l = data::readFeeEntry(fee, r).firstDescriptionLine();
         if (l == 0) continue;
         if (!first) {
           first = r;
           line = l;
         } else {
           second = r;
         }
       }
       patch(d / "qvfee.dta", 74, second, 60, mbfDouble(line));
       return "qvfee.dta record " + s(second) + " FirstDescriptionLine: points to record " +
              s(line) + ", which is in the description of qvfee.dta record " + s(first);
     }},
    {"number-order list: previous link",
     [](const fs::path& d, const FirmMap& m) {
       // Only the backward link of the second client is changed. The forward links still lead
       // through the whole list, so the checker reaches the record and can compare the link with
       // the client it came from.
       int64_t second = m.numberOrder[1], third = m.numberOrder[2];
       patch(d / "qvclient.dta", 710, second, 592, mbfDouble(third));
       return "qvclient.dta record " + s(second) + " PreviousInNumberOrder: holds " + s(third) +
              ", but record " + s(m.numberOrder[0]) + " comes before it";
     }},
    {"number-order list: a client left out",
     [](const fs::path& d, const FirmMap& m) {
       // The first client's next link jumps over the second, which keeps its own links but is no
       // longer reached.
       int64_t first = m.numberOrder[0], second = m.numberOrder[1], third = m.numberOrder[2];
       patch(d / "qvclient.dta", 710, first, 584, mbfDouble(third));
       return "qvclient.dta record " + s(second) +
              " PreviousInNumberOrder: the client is not in the number-order list";
     }},
    {"name-order list out of order",
     [](const fs::path& d, const FirmMap& m) {
       // The new key must sort before that of the first client in the list, so that the second now
       // follows a higher key. The expected text stops before that key, which the row does not
       // need to know.
       int64_t second = m.nameOrder[1];
       patch(d / "qvclient.dta", 710, second, 58, textBytes("AAAAAAAA"));
       return "qvclient.dta record " + s(second) + " NameKey: \"AAAAAAAA\" follows";
     }},
    {"key index entry with another client's key",
     [](const fs::path& d, const FirmMap& m) {
       // Entry 5: record 2, slot 5, bytes 64-79; its key becomes the number of the fourth client.
       int64_t fifth = m.numberOrder[4];
       double fourth = m.client[static_cast<size_t>(m.numberOrder[3])].clientNumber();
       patch(d / "qvclient.key", 256, 2, 64, mbfDouble(static_cast<int64_t>(fourth)));
       return "qvclient.key record 2 Entry5: key " + s(static_cast<int64_t>(fourth)) +
              ", but client record " + s(fifth) + " holds";
     }},
    {"name index entry past the client count",
     [](const fs::path& d, const FirmMap& m) {
       // Slot 0 of the vector is no client, hence the subtraction.
       int64_t clients = static_cast<int64_t>(m.client.size()) - 1;
       // Entries take 16 bytes, key first and record pointer in the second 8. 16 * 2 skips two
       // entries and 8 the key, which gives byte 40, the pointer of entry 3.
       patch(d / "qvname.key", 256, 2, 16 * 2 + 8, mbfDouble(clients + 1));
       return "qvname.key record 2 Entry3: points to record " + s(clients + 1) +
              ", past ClientRecordCount (" + s(clients) + ")";
     }},
    {"fee count beyond the file",
     [](const fs::path& d, const FirmMap& m) {
       // The number of fee records is kept in the header of the client key index, not in the fee
       // file, so this damages one file to contradict another.
       patch(d / "qvclient.key", 256, 1, 16, countBytes(m.feeCount + 10, 8));
       return "qvclient.key record 1 FeeRecordCount: " + s(m.feeCount + 10) +
              ", but qvfee.dta holds " + s(m.feeCount) + " records";
     }},
    {"fee file cut short",
     [](const fs::path& d, const FirmMap& m) {
       // Taking 30 bytes off leaves 74 - 30 = 44 bytes of the last record, so the whole records
       // are one fewer than before.
       fs::resize_file(d / "qvfee.dta", static_cast<uintmax_t>(m.feeCount * 74 - 30));
       return "qvfee.dta: file length " + s(m.feeCount * 74 - 30) +
              " is not a whole number of 74-byte records (" + s(m.feeCount - 1) +
              " records and 44 bytes)";
     }},
    {"ledger previous link",
     [](const fs::path& d, const FirmMap& m) {
       // The second entry has one before it, so a previous link of 0 is wrong there; on the first
       // entry it would prove nothing.
       int64_t c = m.clientWith(m.ledger, 2), second = m.ledger[c][1];
       patch(d / "qvledger.dta", 234, second, 218, mbfDouble(0));
       return "qvledger.dta record " + s(second) + " PreviousEntry: holds 0, but record " +
              s(m.ledger[c][0]) + " comes before it in the chain";
     }},
    {"ledger tail",
     [](const fs::path& d, const FirmMap& m) {
       int64_t c = m.clientWith(m.ledger, 2);
       patch(d / "qvclient.dta", 710, c, 682, mbfDouble(m.ledger[c][0]));
       return "qvclient.dta record " + s(c) + " LedgerTail: holds " + s(m.ledger[c][0]) +
              ", but the ledger chain ends at record " + s(m.ledger[c].back());
     }},
    {"ledger count beyond the file",
     [](const fs::path& d, const FirmMap& m) {
       // Record 1 of the ledger is its header, which begins with the count; the records after it
       // are the ones counted.
       patch(d / "qvledger.dta", 234, 1, 0, countBytes(m.ledgerCount + 5, 8));
       return "qvledger.dta record 1 LedgerCount: " + s(m.ledgerCount + 5) +
              ", but the file holds " + s(m.ledgerCount) + " records after the header";
     }},
    {"allocation chain loop",
     [](const fs::path& d, const FirmMap& m) {
       int64_t c = m.clientWith(m.allocations, 1), r = m.allocations[c][0];
       // Writing r - 1 makes the record point to itself: record 5 gets pointer 4, which means
       // record 5 again. One allocation is therefore enough for a loop.
       patch(d / "qvpymt.dta", 123, r, 91, mbfDouble(r - 1));  // pointer p is record p + 1
       return "qvpymt.dta record " + s(r) + " NextPointer: points back to record " + s(r) +
              ": the chain loops";
     }},
    {"bill-to record of another client",
     [](const fs::path& d, const FirmMap& m) {
       // Finds the first client that has a bill-to record. `b` is a record of qvbillto.dta and `c`
       // one of qvclient.dta; the two numbers need not agree. The client found must not itself
       // have the number 5.
       int64_t c = 0;
       for (size_t r = 1; r < m.client.size() && !c; ++r)
         if (m.client[r].billToRecord() > 0) c = static_cast<int64_t>(r);
       int64_t b = m.client[static_cast<size_t>(c)].billToRecord();
       patch(d / "qvbillto.dta", 183, b, 0, mbfDouble(5));
       return "qvbillto.dta record " + s(b) +
              " ClientNumber: 5, but the record is the bill-to "
              "record of client record " +
              s(c);
     }},
    {"archive count beyond the file",
     [](const fs::path& d, const FirmMap&) {
       // The length divided by 77 counts the header as well, so adding 3 is certain to exceed the
       // archive records. With 10 records in the file, 9 are archive records and the count becomes
       // 13.
       int64_t records = static_cast<int64_t>(fs::file_size(d / "qvfarch.dta")) / 77;
       patch(d / "qvfarch.dta", 77, 1, 0, countBytes(records + 3, 8));
       return "qvfarch.dta record 1 ArchiveCount: " + s(records + 3);
     }},
    {"fee verification record past the fee count",
     [](const fs::path& d, const FirmMap& m) {
       patch(d / "qvfver01.dta", 14, 2, 6, mbfDouble(m.feeCount + 1));
       return "qvfver01.dta record 2 EntryRecord: points to qvfee.dta record " + s(m.feeCount + 1) +
              ", past FeeRecordCount";
     }},
    {"write-off verification naming no client",
     [](const fs::path& d, const FirmMap& m) {
       int64_t clients = static_cast<int64_t>(m.client.size()) - 1;
       // Builds the file whole: a 74-byte header holding a count of 1, then one 74-byte record.
       // The record starts with the 8-byte client pointer, set past the last client, and is filled
       // with zero bytes up to byte 70, where the four closing characters go.
       Bytes file = countBytes(1, 8);
       file.resize(74, ' ');
       Bytes record = mbfDouble(clients + 4);
       Bytes rest = textBytes("122226");
       record.insert(record.end(), rest.begin(), rest.end());
       record.resize(70, 0);
       Bytes statement = textBytes("0000");
       record.insert(record.end(), statement.begin(), statement.end());
       file.insert(file.end(), record.begin(), record.end());
       data::testing::writeBytes((d / "qvover01.dta").string(), file);
       return "qvover01.dta record 2 ClientRecord: points to record " + s(clients + 4);
     }},
    {"rate file out of order",
     [](const fs::path& d, const FirmMap&) {
       // Record 2 is the first rate record, so record 3 is the first that can be out of order. The
       // client number in record 2 must be above 1.
       patch(d / "qvclrate.dta", 176, 3, 0, mbfDouble(1));
       return "qvclrate.dta record 3 ClientNumber: 1 is below";
     }},
    {"rate record naming no client (a renumbering that missed it)",
     [](const fs::path& d, const FirmMap& m) {
       // A number above every client's, placed in the last rate record, keeps the file in
       // ascending order. The fault left is that no client has the number. Deleted clients count
       // towards the highest too.
       double highest = 0;
       for (size_t r = 1; r < m.client.size(); ++r)
         highest = std::max(highest, m.client[r].clientNumber());
       int64_t last = lastRateRecord(d);
       patch(d / "qvclrate.dta", 176, last, 0, mbfDouble(highest + 1));
       return "qvclrate.dta record " + s(last) +
              " ClientNumber: " + s(static_cast<int64_t>(highest + 1)) + " names no client";
     }},
    {"rate record with an impossible client number",
     [](const fs::path& d, const FirmMap&) {
       int64_t last = lastRateRecord(d);
       patch(d / "qvclrate.dta", 176, last, 0, mbfDouble(0));
       return "qvclrate.dta record " + s(last) + " ClientNumber: 0 is not a client number";
     }},
    {"hot journal",
     [](const fs::path& d, const FirmMap&) {
       // No process holds a lock on this journal, which is what makes it hot;
       // LiveJournalIsReportedButNotAProblem covers the locked case.
       data::testing::writeBytes((d / "qvjrnl01.dta").string(), textBytes("journal"));
       return std::string("qvjrnl01.dta: hot journal");
     }},
    {"pipe by a journal's name",
     [](const fs::path& d, const FirmMap&) {
       // Opening a pipe for reading waits until someone opens it for writing, which nobody does
       // here. A checker that opened it before looking at the kind of file would hang instead of
       // reporting it.
       EXPECT_EQ(::mkfifo((d / "qvjrnl02.dta").c_str(), 0666), 0);
       return std::string("qvjrnl02.dta: not a plain file");
     }},
};

// Generates the small firm once for all tests of the suite and maps it; the tests work on copies.
// Nothing may write to the pristine directory, since the map describes it and
// RandomDamageNeverCrashes restores files from it.
class MxcheckDamage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No test may use the tag "pristine": scratch would delete this directory while the suite
    // still needs it.
    pristine_ = new fs::path(scratch("pristine"));
    generate(*pristine_, FirmSize::kSmall, 6.2f);
    // The map reads the data files, so the firm has to be generated first.
    map_ = new FirmMap(*pristine_);
  }
  static void TearDownTestSuite() {
    fs::remove_all(*pristine_);
    delete map_;
    delete pristine_;
  }
  static fs::path copyOfFirm(const std::string& tag) {
    fs::path dir = scratch(tag);
    // Creates `dir`, which scratch left absent, and copies the files directly in the pristine
    // directory; without the recursive option, subdirectories are not carried over.
    fs::copy(*pristine_, dir);
    return dir;
  }
  static fs::path* pristine_;
  static FirmMap* map_;
};
fs::path* MxcheckDamage::pristine_ = nullptr;
FirmMap* MxcheckDamage::map_ = nullptr;

TEST_F(MxcheckDamage, EachDamageIsNamedWithFileRecordAndField) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    fs::path dir = copyOfFirm("damaged");
    // The damage is done during this call, so it has to come before the checker runs.
    std::string expected = damage.apply(dir, *map_);
    auto check = runMxcheck(dir.string());
    EXPECT_EQ(check.exitCode, 1) << check.output;
    // The line end put before both texts makes the expected one match only at the start of an
    // output line, the first line included. A mention of the same record inside another message
    // does not count.
    EXPECT_NE(("\n" + check.output).find("\n" + expected), std::string::npos)
        << "expected: " << expected << "\n"
        << check.output;
    EXPECT_NE(check.output.find("problem"), std::string::npos) << check.output;
    fs::remove_all(dir);
  }
}

TEST_F(MxcheckDamage, SettingsGiveTheKeyLengthAndTheArchiveDirectory) {
  fs::path dir = copyOfFirm("settings");
  fs::remove(dir / "mxcustom.dta");  // else its key length stands over the settings'
  std::string settings = (dir / "short.ini").string();
  // The firm was generated at key length 6.2, so at 4.0 some of its stored numbers fall outside 1
  // to 9999.
  std::ofstream(settings) << "ClientKeyLength = 4.0\n";
  auto check = runMxcheck(dir.string(), "--settings " + settings);
  EXPECT_EQ(check.exitCode, 1) << check.output;
  EXPECT_NE(check.output.find("is not a client number of key length 4.0 (1 to 9999 stored)"),
            std::string::npos)
      << check.output;

  // The archives kept elsewhere are checked there; a stale copy left in DIR is not read.
  fs::create_directory(dir / "archive");
  fs::rename(dir / "qvfarch.dta", dir / "archive" / "qvfarch.dta");
  fs::copy_file(dir / "archive" / "qvfarch.dta", dir / "qvfarch.dta");
  // Only the copy left in the data directory is damaged. The run with ArchiveDirectory must
  // therefore be clean, and the run without it must find the count 99999, which proves that the
  // damage was there to be found.
  patch(dir / "qvfarch.dta", 77, 1, 0, countBytes(99999, 8));
  // Opening the file anew empties it, so the key length of 4.0 is gone; the clean result below
  // depends on that.
  std::ofstream(settings) << "ArchiveDirectory = " << (dir / "archive").string() << "\n";
  check = runMxcheck(dir.string(), "--settings " + settings);
  EXPECT_EQ(check.exitCode, 0) << check.output;
  check = runMxcheck(dir.string());
  EXPECT_NE(check.output.find("qvfarch.dta record 1 ArchiveCount: 99999"), std::string::npos)
      << check.output;
  fs::remove_all(dir);
}

TEST_F(MxcheckDamage, WhatCannotBeReadExitsWithTwo) {
  fs::path dir = copyOfFirm("unreadable");
  // The three calls with bad arguments come while the copy is still whole, so their exit code 2
  // can only be due to the arguments.
  auto missingDirectory = runMxcheck((dir / "nosuch").string());
  EXPECT_EQ(missingDirectory.exitCode, 2) << missingDirectory.output;
  auto badSettings = runMxcheck(dir.string(), "--settings " + (dir / "nosuch.ini").string());
  EXPECT_EQ(badSettings.exitCode, 2) << badSettings.output;
  auto usage = runMxcheck(dir.string(), "--no-such-option");
  EXPECT_EQ(usage.exitCode, 2) << usage.output;

  fs::remove(dir / "qvfee.dta");
  auto missing = runMxcheck(dir.string());
  EXPECT_EQ(missing.exitCode, 2) << missing.output;
  EXPECT_NE(missing.output.find("mxcheck: cannot read " + (dir / "qvfee.dta").string()),
            std::string::npos)
      << missing.output;
  // Now the name exists but cannot be read as a file, so testing for existence alone would not be
  // enough to end with 2.
  fs::create_directory(dir / "qvfee.dta");
  EXPECT_EQ(runMxcheck(dir.string()).exitCode, 2);
  fs::remove_all(dir);
}

// A journal that a living writer holds locked is an update under way, not damage.
TEST_F(MxcheckDamage, LiveJournalIsReportedButNotAProblem) {
  fs::path dir = copyOfFirm("journal");
  std::string journal = (dir / "qvjrnl07.dta").string();
  data::testing::writeBytes(journal, textBytes("journal"));
  // `ready` carries one byte from the child once it has tried to lock; `release` carries nothing,
  // and its closing tells the child to end. O_CLOEXEC keeps both out of the checker that
  // runMxcheck starts.
  int ready[2], release[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
  pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {  // holds the journal's write lock until the test closes `release`
    ::close(release[1]);
    int fd = ::open(journal.c_str(), O_RDWR);
    // Zeroed start and length, counted from the beginning, make the lock cover the whole file,
    // however long it grows.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The outcome is sent back as y or n, because a failed assertion in the child would not reach
    // the parent's test. The child then waits in read, and leaves by _exit so that the test
    // program's exit handlers and buffered output are not run a second time.
    char byte = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);
    ::_exit(0);
  }
  ::close(release[0]);
  char locked = 0;
  // Waits for the child's answer, so the checker cannot start before the lock is in place.
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  auto check = runMxcheck(dir.string());
  ::close(release[1]);
  ::waitpid(writer, nullptr, 0);
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_NE(check.output.find("qvjrnl07.dta: an update is under way"), std::string::npos)
      << check.output;

  // The system drops a process's locks when it ends, and waitpid has made sure that it has ended.
  // The journal's contents are the same as before; only the missing lock turns it from an update
  // under way into a problem.
  auto after = runMxcheck(dir.string());  // the writer died without finishing: hot
  EXPECT_EQ(after.exitCode, 1) << after.output;
  EXPECT_NE(after.output.find("qvjrnl07.dta: hot journal"), std::string::npos) << after.output;
  fs::remove_all(dir);
}

// Random damage anywhere (bytes overwritten, files cut short) never crashes the checker: it ends
// with 0 or 1 every time.
TEST_F(MxcheckDamage, RandomDamageNeverCrashes) {
  // Bare file names, so that each can be joined to the working copy and to the pristine directory
  // alike.
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(*pristine_))
    if (e.path().filename().string().rfind("qv", 0) == 0) files.push_back(e.path().filename());
  // The order of a directory listing is not specified. Sorting it, together with the fixed seed,
  // makes a failing round come back in the next run on the same firm.
  std::sort(files.begin(), files.end());
  std::mt19937 rng(20261222);
  fs::path dir = copyOfFirm("random");
  for (int round = 0; round < 60; ++round) {
    std::vector<fs::path> damaged;
    for (int k = 0; k < 3; ++k) {
      fs::path file = dir / files[rng() % files.size()];
      uintmax_t size = fs::file_size(file);
      // An earlier hit in the same round may have cut the file to nothing, and a remainder by 0 is
      // undefined.
      if (size == 0) continue;
      if (rng() % 4 == 0) {
        // The remainder runs from 0 to size - 1, so the file really gets shorter and may become
        // empty.
        fs::resize_file(file, rng() % size);
      } else {
        Bytes noise(1 + rng() % 8);
        for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
        // With a record size of 1 the record number is simply a byte position counted from 1.
        // Noise of up to 8 bytes that starts near the end may run past it and lengthen the file.
        patch(file, 1, 1 + static_cast<int64_t>(rng() % size), 0, noise);
      }
      damaged.push_back(file.filename());
    }
    auto check = runMxcheck(dir.string());
    // A crash shows as -1 or, when the shell reports it, as 128 plus the signal number; both fail
    // here. So does 2: damaged contents must not count as unreadable.
    ASSERT_TRUE(check.exitCode == 0 || check.exitCode == 1)
        << "round " << round << " exit " << check.exitCode << "\n"
        << check.output;
    // Restoring the files hit in this round keeps rounds independent, without copying the whole
    // firm again. A file hit twice is listed twice and restored twice, which does no harm.
    for (const fs::path& f : damaged)
      fs::copy_file(*pristine_ / f, dir / f, fs::copy_options::overwrite_existing);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mx::demo
