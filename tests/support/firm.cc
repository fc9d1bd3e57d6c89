/*
 * Turns rows of plain values into fixed-size binary records, and reads, patches or cuts the
 * resulting files. write() first groups the rows into per-client chains, turns these into
 * neighbour tables indexed by record number, and then runs one writer per group of files; each
 * builds its bytes with RecordBuilder and hands them to writeFile. The client master holds heads,
 * tails and counts of chains whose members lie in other files, so all of that must be derived
 * before the first writer runs. Rows count from 0 and records from 1, with 0 ending a link. A row
 * changed later reaches the files through another write(), which also replaces patched data.
 */
#include "tests/support/firm.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <type_traits>

namespace mx::fixture {
namespace {

constexpr uint8_t kZero = 0;

int keyDecimals(float keyLength) { return int(std::lround(double(keyLength) * 10.0)) % 10; }

// The client number as the archives hold it: decimal text with a point before the last
// `decimals` digits, right-aligned in 12.
std::string archiveClientText(int64_t stored, int decimals) {
  // The sign is set aside so that the padding and the point below work on digits alone.
  bool negative = stored < 0;
  std::string digits = std::to_string(negative ? -stored : stored);
  if (decimals > 0) {
    // Leaves at least one digit before the point. With 2 decimals, 1250 becomes "12.50", while 5
    // is first padded to "005" and becomes "0.05". The alignment in 12 is done by the caller
    // through rightIn.
    if (digits.size() <= size_t(decimals))
      digits = std::string(size_t(decimals) + 1 - digits.size(), '0') + digits;
    digits.insert(digits.size() - size_t(decimals), ".");
  }
  return (negative ? "-" : "") + digits;
}

// Text wider than the column loses its leading characters, so the low digits of a number stay in
// place and the record keeps its size.
std::string rightIn(const std::string& text, size_t width) {
  return text.size() >= width ? text.substr(text.size() - width)
                              : std::string(width - text.size(), ' ') + text;
}

// The sort of the name list, the master record and the name index all take the key from here, so
// the three agree. A key given in the row is used as it stands, without the change to upper case.
std::string nameKeyOf(const Client& c) {
  std::string key = c.nameKey.empty() ? c.name : c.nameKey;
  if (c.nameKey.empty())
    for (char& ch : key) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return padded(key, 8);
}

// Index file image: the header, then entries of 16 bytes, 16 a record, blanks after the last.
std::vector<Bytes> indexRecords(Bytes header, const std::vector<Bytes>& entries, uint8_t fill) {
  // The header takes record 1, so entry k (from 0) lies in record k / 16 + 2. With 17 entries the
  // file has three records, the last holding one entry and 15 slots of `fill`; with none it is the
  // header alone.
  std::vector<Bytes> records{std::move(header)};
  for (size_t i = 0; i < entries.size(); i += 16) {
    RecordBuilder block(256, fill);
    for (size_t k = i; k < entries.size() && k < i + 16; ++k) block.raw((k - i) * 16, entries[k]);
    records.push_back(block.bytes());
  }
  return records;
}

}  // namespace

// Starts from zero bytes instead of the firm's unusedFill, so the result depends on the arguments
// alone and a test can compare it with a record read back. Both links are ledger record numbers, 0
// at an end of the chain.
Bytes writeOffBytes(const WriteOff& row, int64_t next, int64_t previous) {
  RecordBuilder r(234, kZero);
  r.dbl(0, row.client).character(8, row.status).field(9, 6, row.date);
  // Both texts are stored literally: "MMDDYY" is the content of the field at 19, and the entry's
  // own date is the one at 9.
  r.text(15, "0000").text(19, "MMDDYY");
  r.character(33, 'W').field(34, 2, row.category).digits(41, 4, row.applyTo);
  r.dbl(89, row.amount);
  r.character(209, ' ').dbl(210, next).dbl(218, previous).dbl(226, 0);
  return r.bytes();
}

// dir_ is a member and therefore already constructed here, so dir() can be used for the paths. The
// key length and the maxima are more than defaults for programs: they also fix the decimals of
// stored numbers and the least size of several tables.
Firm::Firm() {
  settings.terminalNumber = 7;
  settings.menuChoice = 1;
  settings.todayDate = "061526";
  settings.firmName = "SMALL TEST FIRM";
  settings.dataDirectory = dir() + "/";
  settings.archiveDirectory = dir() + "/";
  settings.clientNoun = "CLIENT";
  settings.timekeeperNoun = "ATTORNEY";
  settings.clientKeyLength = 6.2f;
  settings.maxTimekeeperNumber = 20;
  settings.maxTransactionCode = 50;
  settings.maxCategoryNumber = 10;
  settings.printerDevice = dir() + "/printer";
}

// The remainder keeps the text at two digits: terminal 7 gives "07", and 107 would give "07" too.
std::string Firm::suffix() const { return zeroDigits(settings.terminalNumber % 100, 2); }

// Works on the text, so no floating point rounding comes in. At 2 decimals "12.5" is split into
// "12" and "5", the fraction is filled up to "50", and the joined "1250" is converted. "7" gives
// 700 and ".5" gives 50; decimals beyond the key length are cut, not rounded. Text that does not
// start as a number makes std::stoll throw.
int64_t Firm::stored(const std::string& typed) const {
  int decimals = keyDecimals(settings.clientKeyLength);
  size_t point = typed.find('.');
  std::string whole = typed.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : typed.substr(point + 1);
  fraction = (fraction + std::string(size_t(decimals), '0')).substr(0, size_t(decimals));
  return std::stoll((whole.empty() ? "0" : whole) + fraction);
}

// Searches the rows themselves, so it can be used before write(), unlike owner(), which needs the
// map built there. Both give the first row when a number occurs twice.
int64_t Firm::clientRecord(int64_t number) const {
  for (size_t i = 0; i < clients.size(); ++i)
    if (clients[i].number == number) return int64_t(i) + 1;
  return 0;
}

std::string Firm::readText(const std::string& name) const {
  Bytes b = read(name);
  return std::string(b.begin(), b.end());
}

Bytes Firm::record(const std::string& name, int64_t n) const {
  Bytes file = read(name);
  size_t size = recordSize(name), start = size_t(n - 1) * size;
  // For n below 1 the unsigned start has wrapped around, but the first test returns before it is
  // used. A last record that is cut short counts as missing and gives an empty result.
  if (n < 1 || file.size() < start + size) return {};
  return Bytes(file.begin() + long(start), file.begin() + long(start + size));
}

std::string Firm::writeSettingsFile(const std::string& name) const {
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(path(name), std::ios::binary) << formatSettings(settings);
  return path(name);
}

// Compares only the start of the name, which lets "qvfver" cover the file of any terminal, such as
// qvfver07.dta. No entry is the beginning of another, so their order does not matter; keep this
// true when adding one.
size_t Firm::recordSize(const std::string& name) {
  static const std::vector<std::pair<std::string, size_t>> sizes = {
      {"qvclient.dta", 710}, {"qvclient.key", 256}, {"qvname.key", 256},   {"qvfee.dta", 74},
      {"qvexp.dta", 65},     {"qvfdesc1.dta", 58},  {"qvedesc1.dta", 58},  {"qvfarch.dta", 77},
      {"qvcarch.dta", 77},   {"qvledger.dta", 234}, {"qvpymt.dta", 123},   {"qvbillto.dta", 183},
      {"qvtcode.dta", 131},  {"qvtcode.key", 6},    {"qvtcdesc.dta", 60},  {"qvempl.dta", 60},
      {"qvcat.dta", 30},     {"qvlevel.dta", 20},   {"qvemplpr.dta", 720}, {"qvcatpr.dta", 720},
      {"qvtprod.dta", 16},   {"qvcprod.dta", 16},   {"qvlog.dta", 70},     {"qvclrate.dta", 176},
      {"qvfver", 14},        {"qvever", 14},        {"qvover", 74}};
  for (const auto& [file, size] : sizes)
    if (name.rfind(file, 0) == 0) return size;
  // A name without an entry throws, so a misspelt file in a test does not lead to a patch at a
  // wrong offset.
  throw std::invalid_argument("no record size known for " + name);
}

// Record 2 at offset 52 of qvfee.dta starts at byte 74 + 52 = 126. The record number must be 1 or
// more. The offset is not held to the record size, so a long patch runs on into the next record.
void Firm::patch(const std::string& name, int64_t record, size_t offset, const Bytes& bytes) {
  Bytes file = read(name);
  size_t start = size_t(record - 1) * recordSize(name) + offset;
  // A patch past the end lengthens the file, and the gap is filled with blanks whatever unusedFill
  // says.
  if (file.size() < start + bytes.size()) file.resize(start + bytes.size(), ' ');
  std::copy(bytes.begin(), bytes.end(), file.begin() + long(start));
  writeBytes(path(name), file);
}

void Firm::patch(const std::string& name, int64_t record, size_t offset, const std::string& text) {
  patch(name, record, offset, Bytes(text.begin(), text.end()));
}

void Firm::truncate(const std::string& name, uint64_t bytes) {
  std::filesystem::resize_file(path(name), bytes);
}

void Firm::writeFile(const std::string& name, const std::vector<Bytes>& records) const {
  // The file is also removed, not just skipped, because an earlier write() may have left one in
  // the directory. Removing a file that is not there is no error.
  if (omit.count(name) != 0) {
    std::filesystem::remove(path(name));
    return;
  }
  writeBytes(path(name), concat(records));
}

void Firm::write() {
  // Chains first: the client master records hold their heads and tails.
  recordOf_.clear();
  // Runs from the last row to the first, so that with duplicate numbers the first row is stored
  // last and wins, as in clientRecord().
  for (size_t i = clients.size(); i-- > 0;) recordOf_[clients[i].number] = int64_t(i) + 1;
  // Drops the chains of an earlier write() as well, so calling it again after changing rows does
  // not add members twice.
  chains_.assign(clients.size(), {});
  // A transferred entry goes on the chain of the client it went to, not the one it left. The
  // result is null for an entry marked as unchained and for a number that no client row has; such
  // an entry is still written, but stands on no chain. The deleted flag plays no part, so deleted
  // entries stay linked.
  auto chainOf = [&](int64_t client, int64_t transferredTo, bool chained) -> Chains* {
    int64_t record = chained ? owner(transferredTo != 0 ? transferredTo : client) : 0;
    return record == 0 ? nullptr : &chains_[size_t(record - 1)];
  };
  for (size_t i = 0; i < fees.size(); ++i)
    if (Chains* c = chainOf(fees[i].client, fees[i].transferredTo, fees[i].chained))
      c->fees.push_back(int64_t(i) + 1);
  for (size_t i = 0; i < costs.size(); ++i)
    if (Chains* c = chainOf(costs[i].client, costs[i].transferredTo, costs[i].chained))
      c->costs.push_back(int64_t(i) + 1);
  for (size_t i = 0; i < ledger.size(); ++i) {
    // Each kind of ledger row has a `client` member, so one generic lambda serves all three.
    int64_t client = std::visit([](const auto& row) { return row.client; }, ledger[i]);
    // Row i is record i + 2 here, since record 1 of the ledger file is the header.
    if (Chains* c = chainOf(client, 0, true)) c->ledger.push_back(int64_t(i) + 2);
  }
  for (size_t i = 0; i < allocations.size(); ++i)
    if (Chains* c = chainOf(allocations[i].client, 0, true))
      c->allocations.push_back(int64_t(i) + 2);
  // Each record's neighbours on its chain, by record number.
  auto linksOf = [&](std::vector<int64_t> Chains::*chain, size_t records) {
    // One slot more than there are records, so that a record number is the index and slot 0 stays
    // idle. If a client's chain is records 1 and 3, next[1] is 3 and previous[3] is 1, while
    // next[3] and previous[1] keep the 0 that marks an end.
    Links links{std::vector<int64_t>(records + 1, 0), std::vector<int64_t>(records + 1, 0)};
    for (const Chains& c : chains_) {
      const std::vector<int64_t>& members = c.*chain;
      for (size_t k = 0; k < members.size(); ++k) {
        if (k + 1 < members.size()) links.next[size_t(members[k])] = members[k + 1];
        if (k > 0) links.previous[size_t(members[k])] = members[k - 1];
      }
    }
    return links;
  };
  feeLinks_ = linksOf(&Chains::fees, fees.size());
  costLinks_ = linksOf(&Chains::costs, costs.size());
  // The ledger and allocation files have a leading record before the rows, so their highest record
  // number is one more than the number of rows.
  ledgerLinks_ = linksOf(&Chains::ledger, ledger.size() + 1);
  allocationLinks_ = linksOf(&Chains::allocations, allocations.size() + 1);

  writeClientsAndIndexes();
  writeEntries();
  writeArchives();
  writeLedgerFiles();
  writeCodeTables();
  writeHistories();
  writePeriodLog();
  writeRates();
  writeVerificationFiles();
}

int64_t Firm::owner(int64_t number) const {
  auto it = recordOf_.find(number);
  return it == recordOf_.end() ? 0 : it->second;
}

void Firm::writeClientsAndIndexes() {
  const uint8_t fill = uint8_t(unusedFill);
  size_t n = clients.size();
  // The two lists: listed clients by number and by name key, ties in record order.
  std::vector<size_t> byNumber, byName;
  for (size_t i = 0; i < n; ++i)
    if (clients[i].listed) byNumber.push_back(i);
  // Copied before byNumber is sorted. Copied afterwards, clients with the same name key would come
  // in number order and not in record order.
  byName = byNumber;
  std::stable_sort(byNumber.begin(), byNumber.end(),
                   [&](size_t a, size_t b) { return clients[a].number < clients[b].number; });
  std::stable_sort(byName.begin(), byName.end(), [&](size_t a, size_t b) {
    return nameKeyOf(clients[a]) < nameKeyOf(clients[b]);
  });
  std::vector<int64_t> nextNumber(n, 0), previousNumber(n, 0), nextName(n, 0), previousName(n, 0);
  // `order` holds row indexes, and the stored links are record numbers, hence the + 1. If row 0
  // has number 250 and row 1 has 100, the order is 1, 0: row 1 gets next = 1 and row 0 gets
  // previous = 2. Rows left out of `order` keep 0 in both.
  auto link = [](const std::vector<size_t>& order, std::vector<int64_t>& next,
                 std::vector<int64_t>& previous) {
    for (size_t k = 0; k < order.size(); ++k) {
      if (k + 1 < order.size()) next[order[k]] = int64_t(order[k + 1]) + 1;
      if (k > 0) previous[order[k]] = int64_t(order[k - 1]) + 1;
    }
  };
  link(byNumber, nextNumber, previousNumber);
  link(byName, nextName, previousName);

  std::vector<Bytes> master, billTo;
  for (size_t i = 0; i < n; ++i) {
    const Client& c = clients[i];
    const Chains& ch = chains_[i];
    RecordBuilder r(710, fill);
    r.dbl(0, c.number).field(8, 50, c.name).text(58, nameKeyOf(c)).field(241, 50, c.re);
    r.character(402, c.billingMethod).dbl(403, c.flatFee);
    // A deleted client still has its master record, and its place in the lists if listed; the mark
    // is the primary timekeeper written as 000.
    r.digits(411, 3, c.deleted ? 0 : c.primary).digits(414, 3, c.secondary);
    r.digits(417, 3, c.originating).digits(429, 3, c.category);
    r.character(521, c.progressBilling).character(523, c.frequency).field(526, 3, c.marker);
    r.character(540, c.flatFeeOption);
    r.dbl(584, nextNumber[i]).dbl(592, previousNumber[i]);
    r.dbl(600, nextName[i]).dbl(608, previousName[i]);
    r.dbl(616, ch.fees.empty() ? 0 : ch.fees.front());
    r.dbl(624, ch.fees.empty() ? 0 : ch.fees.back());
    r.dbl(632, ch.costs.empty() ? 0 : ch.costs.front());
    r.count(648, 5, int64_t(ch.fees.size()));
    // Allocation pointers are stored one lower than the record they mean, so a chain starting at
    // record 2 has the head 1. The fee, cost and ledger pointers around it are plain record
    // numbers.
    r.dbl(658, ch.allocations.empty() ? 0 : ch.allocations.front() - 1);
    r.dbl(674, ch.ledger.empty() ? 0 : ch.ledger.front());
    r.dbl(682, ch.ledger.empty() ? 0 : ch.ledger.back());
    int64_t billToRecord = 0;
    if (c.billTo) {
      // Taken before the push_back, when the size plus one is the number of the record about to be
      // added. Clients without a bill-to record keep 0 and use up no number.
      billToRecord = int64_t(billTo.size()) + 1;
      billTo.push_back(RecordBuilder(183, fill)
                           .dbl(0, c.number)
                           .text(8, c.billToDeleted ? "DELETE" : "      ")
                           .bytes());
    }
    r.dbl(702, billToRecord);
    master.push_back(r.bytes());
  }
  writeFile("qvclient.dta", master);
  writeFile("qvbillto.dta", billTo);

  // The indexes: the listed clients in list order, or the entries as stated.
  std::vector<int64_t> keyRecords, nameRecords;
  // A client left out of an index here keeps its links in the master records, so list and index
  // can be made to differ.
  for (size_t i : byNumber)
    if (clients[i].inKeyIndex) keyRecords.push_back(int64_t(i) + 1);
  for (size_t i : byName)
    if (clients[i].inNameIndex) nameRecords.push_back(int64_t(i) + 1);
  std::vector<Bytes> numberEntries, nameEntries;
  // Stated entries replace the derived ones entirely, including the listed and inKeyIndex choices.
  // The numbers count from 1, and at() throws for one that has no client row.
  for (int64_t record : keyIndexEntries.value_or(keyRecords))
    numberEntries.push_back(
        RecordBuilder(16).dbl(0, clients.at(size_t(record - 1)).number).dbl(8, record).bytes());
  for (int64_t record : nameIndexEntries.value_or(nameRecords))
    nameEntries.push_back(RecordBuilder(16)
                              .text(0, nameKeyOf(clients.at(size_t(record - 1))))
                              .dbl(8, record)
                              .bytes());

  int64_t feeLines = 0;
  for (const Fee& f : fees) feeLines += int64_t(f.description.size());
  RecordBuilder keyHeader(256, fill);
  // The first count is that of the index entries, the second that of all master records; they
  // differ when a client is unlisted, left out of the index or stated twice. The description count
  // is in lines, equal to the records of qvfdesc1.dta.
  keyHeader.count(0, 8, int64_t(numberEntries.size())).count(8, 8, int64_t(n));
  keyHeader.count(16, 8, int64_t(fees.size())).count(24, 8, feeLines);
  keyHeader.count(32, 8, int64_t(costs.size())).count(40, 8, 0).count(48, 8, 0);
  writeFile("qvclient.key", indexRecords(keyHeader.bytes(), numberEntries, fill));
  RecordBuilder nameHeader(256, fill);
  nameHeader.count(0, 8, int64_t(nameEntries.size()));
  writeFile("qvname.key", indexRecords(nameHeader.bytes(), nameEntries, fill));
}

namespace {

// Appends one description chain to `lines` and returns its first record (0 for none).
int64_t appendDescription(std::vector<Bytes>& lines, const std::vector<std::string>& text) {
  if (text.empty()) return 0;
  // The lines of one text are appended together, so each next pointer can be worked out from
  // `first`. With 3 records already there, a text of two lines becomes records 4 and 5: 4 points
  // to 5, 5 holds 0, and 4 is returned.
  int64_t first = int64_t(lines.size()) + 1;
  for (size_t k = 0; k < text.size(); ++k) {
    int64_t next = k + 1 < text.size() ? first + int64_t(k) + 1 : 0;
    lines.push_back(RecordBuilder(58).field(0, 50, text[k]).dbl(50, next).bytes());
  }
  return first;
}

}  // namespace

void Firm::writeEntries() {
  // Must choose the client as chainOf in write() does; otherwise an entry would name one master
  // record and hang on the chain of another.
  auto ownerRecord = [&](int64_t client, int64_t transferredTo, bool chained) {
    return chained ? owner(transferredTo != 0 ? transferredTo : client) : 0;
  };
  std::vector<Bytes> feeRecords, costRecords, feeLines, costLines;
  for (size_t i = 0; i < fees.size(); ++i) {
    const Fee& f = fees[i];
    int64_t owner = ownerRecord(f.client, f.transferredTo, f.chained);
    // The link tables go by record number, and row i is record i + 1.
    int64_t next = feeLinks_.next[i + 1];
    RecordBuilder r(74);
    // The client number stays that of the client the entry was made for, even after a transfer;
    // only the record number at 68 and the chain follow the new client.
    r.dbl(0, f.client).digits(8, 3, f.timekeeper).field(11, 6, f.date);
    r.digits(17, 1, f.billingCode).character(18, f.rateCode).digits(19, 3, f.code);
    r.character(22, f.type).dbl(23, f.hours).dbl(31, f.amount);
    r.character(39, f.hold).character(40, f.tax).dbl(41, f.rate).digits(49, 3, f.category);
    // appendDescription adds to feeLines as a side effect, so description records come in the
    // order of the rows. An entry without text gets 0.
    r.dbl(52, next).dbl(60, appendDescription(feeLines, f.description)).sgl(68, owner);
    r.character(72, f.deleted).character(73, f.source);
    feeRecords.push_back(r.bytes());
  }
  for (size_t i = 0; i < costs.size(); ++i) {
    const Cost& c = costs[i];
    int64_t owner = ownerRecord(c.client, c.transferredTo, c.chained);
    int64_t next = costLinks_.next[i + 1];
    RecordBuilder r(65);
    r.dbl(0, c.client).field(8, 6, c.date).digits(14, 1, c.billingCode);
    r.character(15, c.rateCode).digits(16, 3, c.code).character(19, c.type).dbl(20, c.amount);
    r.character(28, c.hold).character(29, c.tax).dbl(30, next);
    r.dbl(38, appendDescription(costLines, c.description)).sgl(46, owner);
    r.character(50, c.deleted).field(51, 4, c.statement).character(55, c.kind);
    r.character(56, c.source).field(57, 8, c.kept);
    costRecords.push_back(r.bytes());
  }
  writeFile("qvfee.dta", feeRecords);
  writeFile("qvexp.dta", costRecords);
  writeFile("qvfdesc1.dta", feeLines);
  writeFile("qvedesc1.dta", costLines);
}

void Firm::writeArchives() {
  const uint8_t fill = uint8_t(unusedFill);
  int decimals = keyDecimals(settings.clientKeyLength);
  auto archive = [&](const std::vector<ArchiveEntry>& entries, bool fee) {
    std::vector<Bytes> records;
    for (const ArchiveEntry& e : entries) {
      std::string client =
          e.clientText.empty() ? archiveClientText(e.client, decimals) : e.clientText;
      RecordBuilder r(77, fill);
      r.text(0, rightIn(client, 12));
      r.text(17, padded(e.date, 6)).text(24, padded(e.statementDate, 6));
      // One-character codes take a column of two with a leading blank, like the numbers beside
      // them, which are right-aligned text.
      r.text(30, std::string(" ") + e.billingCode).text(32, std::string(" ") + e.rateCode);
      r.text(34, rightIn(std::to_string(e.code), 4)).text(38, std::string(" ") + e.type);
      r.text(48, rightIn(e.amount, 11)).text(59, std::string(" ") + e.tax);
      r.text(73, std::string(" ") + e.source);
      // The two archives share the record size and the columns above, but bytes 61 to 67 mean
      // different things: rate in the fee archive, statement number and kind in the cost archive.
      // The category at 69 is filled for fees alone.
      if (fee) {
        r.text(12, rightIn(std::to_string(e.timekeeper), 4)).text(40, rightIn(e.hours, 8));
        r.text(61, rightIn(e.rate, 8)).text(69, rightIn(std::to_string(e.category), 4));
      } else {
        r.text(61, rightIn(e.statement, 5)).text(66, std::string(" ") + e.kind);
      }
      records.push_back(r.bytes());
      for (const std::string& line : e.description)
        records.push_back(RecordBuilder(77, fill).character(0, 'D').field(8, 50, line).bytes());
    }
    RecordBuilder header(77, fill);
    // Counted after all entries are built, because description records count as well, while the
    // header itself does not. Two entries, one with three lines of text, give 5.
    header.count(0, 8, int64_t(records.size()));
    records.insert(records.begin(), header.bytes());
    return records;
  };
  writeFile("qvfarch.dta", archive(feeArchive, true));
  writeFile("qvcarch.dta", archive(costArchive, false));
}

void Firm::writeLedgerFiles() {
  const uint8_t fill = uint8_t(unusedFill);
  std::vector<Bytes> records{RecordBuilder(234, fill).count(0, 8, int64_t(ledger.size())).bytes()};
  for (size_t i = 0; i < ledger.size(); ++i) {
    int64_t record = int64_t(i) + 2;
    int64_t next = ledgerLinks_.next[size_t(record)];
    int64_t previous = ledgerLinks_.previous[size_t(record)];
    records.push_back(std::visit(
        [&](const auto& row) {
          using Row = std::decay_t<decltype(row)>;
          if constexpr (std::is_same_v<Row, WriteOff>) {
            // Returns the finished record, links included, so the common fields set further down
            // are for payments and statements. Its unset bytes are zero and do not follow
            // unusedFill.
            return writeOffBytes(row, next, previous);
          } else {
            RecordBuilder r(234, fill);
            if constexpr (std::is_same_v<Row, Payment>) {
              r.digits(15, 4, row.number).dbl(25, 0).character(33, row.kind);
              // For other kinds of payment the byte at 34 keeps the fill.
              if (row.kind == 'C') r.character(34, row.costKind);
              r.digits(41, 4, row.applyTo).dbl(89, row.amount).dbl(97, row.unapplied);
              r.character(209, ' ');
            } else {
              r.digits(15, 4, row.number).dbl(25, 0);
              r.dbl(33, row.billableHours).dbl(41, row.nonBillableHours);
              // The order of this array is the layout of the file: the values go to consecutive
              // 8-byte places from 49. Moving a name puts its amount in another field without any
              // error.
              int64_t doubles[] = {row.feesBilled,          row.feesDue,
                                   row.nonBillableFees,     row.feeWriteUp,
                                   row.feeWriteDown,        row.expensesBilled,
                                   row.expensesDue,         row.nonBillableExpenses,
                                   row.expenseWriteUp,      row.expenseWriteDown,
                                   row.advancesBilled,      row.advancesDue,
                                   row.nonBillableAdvances, row.advanceWriteUp,
                                   row.advanceWriteDown};
              // Fifteen values take bytes 49 to 168, so the six 4-byte taxes can start at 169.
              // They end at 192, just before the finance charge at 193.
              for (size_t k = 0; k < std::size(doubles); ++k) r.dbl(49 + 8 * k, doubles[k]);
              int64_t singles[] = {row.feeTaxBilled,  row.feeTaxDue,        row.expenseTaxBilled,
                                   row.expenseTaxDue, row.advanceTaxBilled, row.advanceTaxDue};
              for (size_t k = 0; k < std::size(singles); ++k) r.sgl(169 + 4 * k, singles[k]);
              r.dbl(193, row.financeBilled).dbl(201, row.financeDue);
              r.character(209, row.progress);
            }
            r.dbl(0, row.client).character(8, row.status).field(9, 6, row.date);
            r.dbl(210, next).dbl(218, previous).dbl(226, 0);
            return r.bytes();
          }
        },
        ledger[i]));
  }
  writeFile("qvledger.dta", records);

  // Allocation records from record 2: a pointer p designates record p + 1.
  std::vector<Bytes> allocationRecords{RecordBuilder(123, fill).bytes()};
  for (size_t i = 0; i < allocations.size(); ++i) {
    const Allocation& a = allocations[i];
    int64_t record = int64_t(i) + 2;
    int64_t next = allocationLinks_.next[size_t(record)];
    RecordBuilder r(123, fill);
    r.dbl(0, a.client).field(8, 3, a.code).fill(11, 56, kZero);
    // The same shift by one as for the head in the client master. If a client has records 2 and 5,
    // record 2 stores 4 and record 5 stores 0 as the end.
    r.dbl(67, a.amountA).dbl(75, a.amountB).dbl(83, 0).dbl(91, next == 0 ? 0 : next - 1);
    r.dbl(99, a.writtenOff1).dbl(107, a.writtenOff2).dbl(115, a.writtenOff3);
    allocationRecords.push_back(r.bytes());
  }
  writeFile("qvpymt.dta", allocationRecords);
}

void Firm::writeCodeTables() {
  const uint8_t fill = uint8_t(unusedFill);
  int highest = settings.maxTransactionCode;
  // A row numbered above the maximum makes the table longer, so it is still written.
  for (const Code& c : codes) highest = std::max(highest, c.number);
  std::vector<Bytes> codeRecords, continuation;
  std::vector<std::pair<std::string, int>> keys;
  for (int n = 1; n <= highest; ++n) {
    RecordBuilder r(131, fill);
    // The state of a number without a row: type "*", blank texts and zero amounts. A matching row
    // below overwrites just the fields it knows, so the zeros hold for codes in use too.
    r.character(0, '*').text(1, "   ").field(4, 50, "").text(54, "48");
    for (size_t off : {56, 64, 72, 80, 88, 96, 121}) r.dbl(off, 0);
    for (const Code& c : codes) {
      if (c.number != n) continue;
      auto fillIn = [&](size_t line) { return line < c.fillIns.size() ? c.fillIns[line] : 48; };
      r.character(0, c.type).field(1, 3, c.abbreviation);
      r.field(4, 50, c.description.empty() ? "" : c.description[0]).digits(54, 2, fillIn(0));
      // The pointer is taken before any continuation line is added. For three lines of text and an
      // empty file, the code points to record 1, record 1 to 2, and record 2 holds 0.
      if (c.description.size() > 1) r.dbl(121, int64_t(continuation.size()) + 1);
      for (size_t k = 1; k < c.description.size(); ++k) {
        // The record being built will be size + 1, so the one after it is size + 2.
        int64_t next = k + 1 < c.description.size() ? int64_t(continuation.size()) + 2 : 0;
        continuation.push_back(RecordBuilder(60)
                                   .field(0, 50, c.description[k])
                                   .digits(50, 2, fillIn(k))
                                   .dbl(52, next)
                                   .bytes());
      }
      // Codes with a blank abbreviation get no key entry and are not in the key count.
      if (c.abbreviation.find_first_not_of(' ') != std::string::npos)
        keys.push_back({padded(c.abbreviation, 3), n});
    }
    codeRecords.push_back(r.bytes());
  }
  writeFile("qvtcode.dta", codeRecords);
  writeFile("qvtcdesc.dta", continuation);
  // Pairs compare by abbreviation first and then by number, so equal abbreviations come in
  // ascending order of code.
  std::stable_sort(keys.begin(), keys.end());
  std::vector<Bytes> keyRecords{RecordBuilder(6).digits(0, 6, int64_t(keys.size())).bytes()};
  for (const auto& [abbreviation, number] : keys)
    keyRecords.push_back(RecordBuilder(6).text(0, abbreviation).digits(3, 3, number).bytes());
  writeFile("qvtcode.key", keyRecords);

  std::vector<Bytes> keepers;
  // The maximum is a lower limit: further rows lengthen the file, and numbers without a row are
  // filled with "*" entries.
  int keeperCount = std::max(settings.maxTimekeeperNumber, int(timekeepers.size()));
  for (int n = 1; n <= keeperCount; ++n) {
    RecordBuilder r(60, fill);
    if (size_t(n) <= timekeepers.size()) {
      const Timekeeper& t = timekeepers[size_t(n) - 1];
      r.field(0, 20, t.name).field(20, 3, t.initials).digits(59, 1, t.level);
    } else {
      r.field(0, 20, "*").field(20, 3, "").digits(59, 1, 1);
    }
    keepers.push_back(r.bytes());
  }
  writeFile("qvempl.dta", keepers);
  std::vector<Bytes> categoryRecords;
  int categoryCount = std::max(settings.maxCategoryNumber, int(categories.size()));
  for (int n = 1; n <= categoryCount; ++n)
    categoryRecords.push_back(
        RecordBuilder(30)
            .field(0, 30, size_t(n) <= categories.size() ? categories[size_t(n) - 1] : "*")
            .bytes());
  writeFile("qvcat.dta", categoryRecords);
  std::vector<Bytes> levelRecords;
  // The file has at least nine records; levels without a name are blank, not "*".
  for (size_t n = 1; n <= std::max<size_t>(9, levels.size()); ++n)
    levelRecords.push_back(
        RecordBuilder(20).field(0, 20, n <= levels.size() ? levels[n - 1] : "").bytes());
  writeFile("qvlevel.dta", levelRecords);
}

void Firm::writeHistories() {
  auto historyFile = [&](const std::map<int, History>& histories, int count) {
    // A std::map is sorted by key, so its last key is the highest number with a history, and the
    // file grows to reach it.
    if (!histories.empty()) count = std::max(count, histories.rbegin()->first);
    std::vector<Bytes> records;
    for (int n = 1; n <= count; ++n) {
      RecordBuilder r(720, 0);
      auto it = histories.find(n);
      if (it != histories.end()) {
        for (const auto& [m, b] : it->second) {
          // Twelve blocks of 60 bytes fill the 720 bytes, so the month index must be 0 to 11.
          // Month 5 starts at 300 and has its billed amount at 304. Months without a block stay
          // zero.
          size_t o = 60 * size_t(m);
          r.sgl(o + 0, b.billedHours).dbl(o + 4, b.billedAmount).dbl(o + 12, b.writeUp);
          r.dbl(o + 20, b.writeDown).dbl(o + 28, b.writeOff).sgl(o + 36, b.billableHours);
          r.dbl(o + 40, b.billableAmount).sgl(o + 48, b.nonBillHours).dbl(o + 52, b.nonBillAmount);
        }
      }
      records.push_back(r.bytes());
    }
    return records;
  };
  writeFile("qvemplpr.dta", historyFile(timekeeperHistory, settings.maxTimekeeperNumber));
  writeFile("qvcatpr.dta", historyFile(categoryHistory, settings.maxCategoryNumber));
  // Record (t - 1) x maxima + c of timekeeper t and code (or category) c.
  auto yearToDateFile = [&](const std::vector<YearToDate>& rows, int maxCode) {
    std::vector<Bytes> records(size_t(settings.maxTimekeeperNumber) * size_t(maxCode),
                               Bytes(16, 0));
    for (const YearToDate& y : rows) {
      // With 50 codes a timekeeper, timekeeper 2 and code 3 give 1 x 50 + 3 = record 53. Both
      // numbers start at 1, and the code must not exceed maxCode: code 51 of timekeeper 1 would
      // fall on the record of timekeeper 2, code 1.
      size_t record = size_t(y.timekeeper - 1) * size_t(maxCode) + size_t(y.code);
      // A timekeeper above the maximum extends the file with zero records up to its own.
      if (records.size() < record) records.resize(record, Bytes(16, 0));
      records[record - 1] = RecordBuilder(16, 0).dbl(0, y.hours).dbl(8, y.amount).bytes();
    }
    return records;
  };
  writeFile("qvtprod.dta", yearToDateFile(codeYearToDate, settings.maxTransactionCode));
  writeFile("qvcprod.dta", yearToDateFile(categoryYearToDate, settings.maxCategoryNumber));
}

void Firm::writePeriodLog() {
  const uint8_t fill = uint8_t(unusedFill);
  const PeriodLog& p = periodLog;
  // The first record holds the period and the two flags, the second the two report dates.
  writeFile("qvlog.dta", {RecordBuilder(70, fill)
                              .field(0, 5, p.period)
                              .character(56, p.categoryFlag)
                              .character(57, p.timekeeperFlag)
                              .bytes(),
                          RecordBuilder(70, fill)
                              .field(0, 8, p.timekeeperReportDate)
                              .field(16, 8, p.categoryReportDate)
                              .bytes()});
}

void Firm::writeRates() {
  // A stated rateCount goes into the header unchecked against the rows, so a test can make the two
  // disagree.
  std::vector<Bytes> records{
      RecordBuilder(176).count(0, 8, rateCount.value_or(int64_t(rates.size()))).bytes()};
  for (const Rate& rate : rates) {
    RecordBuilder r(176, 0);
    r.dbl(0, rate.client);
    // The client number and 24 slots of 7 bytes make up the 176 bytes: 8 + 24 x 7. Slot k starts
    // at 8 + 7k with a three-character code and a 4-byte value. Entries past the 24th are not
    // written; free slots have a blank code and a zero value.
    for (size_t k = 0; k < 24; ++k) {
      size_t o = 8 + 7 * k;
      if (k < rate.entries.size())
        r.field(o, 3, rate.entries[k].first).sgl(o + 3, rate.entries[k].second);
      else
        r.text(o, "   ");
    }
    records.push_back(r.bytes());
  }
  writeFile("qvclrate.dta", records);
}

void Firm::writeVerificationFiles() {
  const uint8_t fill = uint8_t(unusedFill);
  // The count in the header is that of the entries, without the header record.
  auto entryFile = [&](const std::vector<Verification>& rows) {
    std::vector<Bytes> records{RecordBuilder(14, fill).count(0, 7, int64_t(rows.size())).bytes()};
    for (const Verification& v : rows)
      records.push_back(RecordBuilder(14)
                            .character(0, v.kind)
                            .digits(1, 5, v.reference)
                            .dbl(6, v.entryRecord)
                            .bytes());
    return records;
  };
  writeFile("qvfver" + suffix() + ".dta", entryFile(feeVerification));
  writeFile("qvever" + suffix() + ".dta", entryFile(costVerification));
  std::string writeOffName = "qvover" + suffix() + ".dta";
  if (writeOffVerification.empty()) {
    // Removes what an earlier write() may have left, so that no rows means no file, not a file
    // with a count of 0. The return skips the rest of the method, so further files belong above
    // this block.
    std::filesystem::remove(path(writeOffName));
    return;
  }
  std::vector<Bytes> records{
      RecordBuilder(74, fill).count(0, 8, int64_t(writeOffVerification.size())).bytes()};
  for (const WriteOffVerification& w : writeOffVerification) {
    RecordBuilder r(74);
    // Stores the master record number, not the client number as most other records do; it is 0
    // when no client row has the number.
    r.dbl(0, owner(w.client)).field(8, 6, w.date);
    int64_t amounts[] = {w.fees,   w.expenses,   w.advances,  w.financeCharge,
                         w.feeTax, w.expenseTax, w.advanceTax};
    // Seven amounts of 8 bytes run from 14 to 69, so the order of the array fixes the fields and
    // the statement number follows at 70.
    for (size_t k = 0; k < std::size(amounts); ++k) r.dbl(14 + 8 * k, amounts[k]);
    r.digits(70, 4, w.statement);
    records.push_back(r.bytes());
  }
  writeFile(writeOffName, records);
}

}  // namespace mx::fixture
