#include "datafiles/transactions.h"

#include <cmath>
#include <cstdio>

#include "datafiles/code_tables.h"
#include "framework/failure.h"

namespace mx::data {

namespace {

// The appends see only the header of the key index, not its path.
const std::string kKeyIndexName = "qvclient.key";

char lastCharacter(const std::string& field) { return field.empty() ? ' ' : field.back(); }

std::string lastCharacters(const std::string& field, size_t n) {
  return field.size() <= n ? field : field.substr(field.size() - n);
}

// MMDDYY from a 7-character archive date whose characters 2 to 7 hold it.
std::string archiveDate(const std::string& field) { return field.substr(1, 6); }

// The billing and transaction codes are copied as the archive holds them (characters, not
// numbers), hence through their fields of the WIP layout.
template <class Entry>
void archiveCommon(const ArchiveRecord& record, bool useStatementDate, int decimals, Entry& entry) {
  constexpr Field billingCode = Entry::field("BillingCode");
  constexpr Field transactionCode = Entry::field("TransactionCode");
  entry.setClientNumber(clientNumberFromText(record.clientNumberText(), decimals));
  entry.setEntryDate(
      archiveDate(useStatementDate ? record.statementDateText() : record.transactionDateText()));
  entry.setTextAt(billingCode.offset, billingCode.width,
                  std::string(1, lastCharacter(record.billingCodeText())));
  entry.setRateCode(lastCharacter(record.rateCodeText()));
  entry.setEntryType(lastCharacter(record.entryTypeText()));
  entry.setTaxCode(lastCharacter(record.taxCodeText()));
  entry.setSourceCode(lastCharacter(record.sourceCodeText()));
  entry.setTextAt(transactionCode.offset, transactionCode.width,
                  lastCharacters(record.transactionCodeText(), transactionCode.width));
  entry.setAmount(std::floor(parseDecimal(record.amountText()) * 100 + 0.5));
  entry.setHoldStatus('A');
  entry.setFirstDescriptionLine(0);
  entry.setClientRecordNumber(0);
  entry.setNextClientEntry(0);
}

// Appends after the last entry of a chain; the fee and cost files differ only in their layout.
template <class Entry>
void linkAfter(RecordFile& file, int64_t tail, int64_t record) {
  file.checkPointer(tail, "client chain tail");
  Entry last = file.read<Entry>(tail);
  last.setNextClientEntry(record);
  file.rewrite(tail, last);
}

}  // namespace

FeeEntry FeeEntry::blank() {
  FeeEntry e(' ');
  zeroNumberFields(e, FeeEntry::kFields);
  e.clearChanges();
  return e;
}

CostEntry CostEntry::blank() {
  CostEntry e(' ');
  zeroNumberFields(e, CostEntry::kFields);
  e.clearChanges();
  return e;
}

DescriptionLine DescriptionLine::blank() {
  DescriptionLine d(' ');
  d.setNextLine(0);
  d.clearChanges();
  return d;
}

FeeEntry readFeeEntry(const RecordFile& fee, int64_t n) { return fee.read<FeeEntry>(n); }
CostEntry readCostEntry(const RecordFile& cost, int64_t n) { return cost.read<CostEntry>(n); }

// The date read where it lies (no text copy): whole-file passes take it for every entry.
int64_t entryDateKey(const FeeEntry& entry) {
  return dateKey(std::string_view(
      reinterpret_cast<const char*>(entry.data()) + FeeEntry::field("EntryDate").offset, 6));
}
int64_t entryDateKey(const CostEntry& entry) {
  return dateKey(std::string_view(
      reinterpret_cast<const char*>(entry.data()) + CostEntry::field("EntryDate").offset, 6));
}

std::string formatClientNumber(double value, int decimals) {
  double magnitude = std::fabs(value);
  // Printed from the double itself: a damaged number beyond the range of a 64-bit integer must
  // not go through an integer conversion.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0f", std::floor(magnitude + 0.5));
  std::string digits = buffer;
  if (decimals > 0) {
    if (digits.size() < static_cast<size_t>(decimals) + 1) {
      digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
  }
  if (value < 0) digits.insert(0, "-");
  if (digits.size() >= 12) return digits.substr(digits.size() - 12);
  return std::string(12 - digits.size(), ' ') + digits;
}

double clientNumberFromText(std::string_view text, int decimals) {
  return std::floor(parseDecimal(text) * std::pow(10.0, decimals) + 0.5);
}

namespace {

std::vector<std::string> descriptionLinesFrom(const RecordFile& descriptions, int64_t first,
                                              ChainGuard& guard) {
  std::vector<std::string> lines;
  int64_t next = first;
  int64_t from = 0;
  while (next != 0) {
    guard.visit(next, from);
    DescriptionLine line = descriptions.read<DescriptionLine>(next);
    lines.push_back(line.line());
    from = next;
    next = line.nextLine();
  }
  return lines;
}

}  // namespace

std::vector<std::string> descriptionChain(const RecordFile& descriptions, int64_t first,
                                          const PointerHolder& holder) {
  ChainGuard guard(descriptions, "next line", holder);
  return descriptionLinesFrom(descriptions, first, guard);
}

std::vector<std::string> descriptionChain(const RecordFile& descriptions, int64_t first,
                                          const PointerHolder& holder, int64_t knownRecordCount) {
  ChainGuard guard(descriptions, "next line", knownRecordCount, holder);
  return descriptionLinesFrom(descriptions, first, guard);
}

namespace {

template <class Entry>
std::vector<std::string> entryDescription(const Entry& entry, const RecordFile& descriptions,
                                          const RecordFile& codes,
                                          const RecordFile& codeDescriptions,
                                          const PointerHolder& holder) {
  if (entry.firstDescriptionLine() != 0) {
    return descriptionChain(descriptions, entry.firstDescriptionLine(), holder);
  }
  return standardDescriptionTexts(codes, codeDescriptions, entry.transactionCode());
}

}  // namespace

std::vector<std::string> descriptionLines(const FeeEntry& entry, const RecordFile& descriptions,
                                          const RecordFile& codes,
                                          const RecordFile& codeDescriptions,
                                          const PointerHolder& holder) {
  return entryDescription(entry, descriptions, codes, codeDescriptions, holder);
}

std::vector<std::string> descriptionLines(const CostEntry& entry, const RecordFile& descriptions,
                                          const RecordFile& codes,
                                          const RecordFile& codeDescriptions,
                                          const PointerHolder& holder) {
  return entryDescription(entry, descriptions, codes, codeDescriptions, holder);
}

std::vector<int64_t> clientChain(const RecordFile& wip, int64_t head,
                                 const PointerHolder& headHolder) {
  if (wip.recordSize() == FeeEntry::kRecordSize) {
    return followChain(wip, head, FeeEntry::kNextClientEntryOffset, "NextClientEntry", 0,
                       headHolder);
  }
  if (wip.recordSize() == CostEntry::kRecordSize) {
    return followChain(wip, head, CostEntry::kNextClientEntryOffset, "NextClientEntry", 0,
                       headHolder);
  }
  throw Failure(kBadFileMode, wip.path(), "not a fee or cost file");
}

int64_t readArchiveCount(const RecordFile& archive) {
  int64_t held = archive.recordCount();
  if (held < 1) throw missingHeader(archive, "header with the archive count");
  ArchiveRecord header = archive.read<ArchiveRecord>(1);
  int64_t count =
      checkedHeaderCount(header, ArchiveRecord::kHeaderFields[0], archive.path(), "archive count");
  if (count > held - 1) {
    throw Failure(kInputPastEnd, archive.path(),
                  "input past end: record 1 archive count " + std::to_string(count) +
                      " counts more records than the " + std::to_string(held - 1) +
                      " after the header");
  }
  return count;
}

ArchiveRecord readArchiveRecord(const RecordFile& archive, int64_t n) {
  return archive.read<ArchiveRecord>(n);
}

void archiveToEntry(const ArchiveRecord& record, bool useStatementDate, int decimals,
                    FeeEntry& entry) {
  archiveCommon(record, useStatementDate, decimals, entry);
  int64_t timekeeper = parseLeadingDigits(record.timekeeperText()) % 1000;
  entry.setTimekeeperNumber(timekeeper);
  constexpr Field category = FeeEntry::field("CategoryNumber");
  entry.setTextAt(category.offset, category.width,
                  lastCharacters(record.categoryText(), category.width));
  entry.setHours(parseDecimal(record.hoursText()) * 100);
  entry.setHourlyRate(parseDecimal(record.rateText()) * 100);
  entry.setDeletedFlag(' ');
}

void archiveToEntry(const ArchiveRecord& record, bool useStatementDate, int decimals,
                    CostEntry& entry) {
  archiveCommon(record, useStatementDate, decimals, entry);
  entry.setStatementNumber(lastCharacters(record.statementNumberText(), 4));
  entry.setCostKind(lastCharacter(record.costKindText()));
  entry.setDeletedFlag(' ');
}

int64_t renumberArchivedEntries(RecordFile& archive, double oldNumber, double newNumber,
                                int decimals) {
  std::vector<int64_t> found;
  int64_t count = readArchiveCount(archive);
  if (count > 0) {
    SequentialReader reader(archive, 2, count + 1);
    while (reader.next()) {
      ArchiveRecord record = reader.record<ArchiveRecord>();
      if (record.isDescription()) continue;
      std::string text = record.clientNumberText();
      bool numeric = text.find_first_of("0123456789") != std::string::npos &&
                     text.find_first_not_of(" 0123456789.") == std::string::npos;
      if (numeric && clientNumberFromText(text, decimals) == oldNumber)
        found.push_back(reader.recordNumber());
    }
  }
  std::string newText = formatClientNumber(newNumber, decimals);
  for (int64_t n : found) {
    ArchiveRecord record = archive.read<ArchiveRecord>(n);
    record.setClientNumberText(newText);
    archive.rewrite(n, record);
  }
  return static_cast<int64_t>(found.size());
}

ArchiveReader::ArchiveReader(const RecordFile& archive)
    : reader_(archive, 2, readArchiveCount(archive) + 1) {}

bool ArchiveReader::next() {
  lines_.clear();
  // Find the entry: the pending record read ahead, or the next that is not a description.
  while (!havePending_) {
    if (!reader_.next()) return false;
    ArchiveRecord r = reader_.record<ArchiveRecord>();
    if (r.isDescription()) continue;
    pending_ = r;
    pendingNumber_ = reader_.recordNumber();
    havePending_ = true;
  }
  entry_ = pending_;
  recordNumber_ = pendingNumber_;
  havePending_ = false;
  while (reader_.next()) {
    ArchiveRecord r = reader_.record<ArchiveRecord>();
    if (!r.isDescription()) {
      pending_ = r;
      pendingNumber_ = reader_.recordNumber();
      havePending_ = true;
      break;
    }
    lines_.push_back(r.descriptionLine());
  }
  return true;
}

int64_t appendDescriptionLines(RecordFile& descriptions, int64_t& count,
                               const std::vector<std::string>& lines) {
  // The count is raised once every line is written, so that a repeated append writes the same
  // records again instead of adding more.
  int64_t last = count;
  int64_t next = 0;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    DescriptionLine record = DescriptionLine::blank();
    record.setLine(*line);
    record.setNextLine(next);
    next = descriptions.appendAfter(last, record);
    last = next;
  }
  count = last;
  return next;
}

int64_t appendDescriptionLines(RecordFile& descriptions, IndexHeader& header,
                               const std::vector<std::string>& lines) {
  int64_t count =
      header.checkedCount(IndexCount::kFeeDescriptionCount, kKeyIndexName, descriptions);
  int64_t first = appendDescriptionLines(descriptions, count, lines);
  if (!lines.empty()) header.setFeeDescriptionCount(count);
  return first;
}

namespace {

// A chain's last entry must be one of the counted entries: past the count it is a stale record
// that the append would overwrite and link to itself.
void checkTail(const RecordFile& wip, int64_t tail, int64_t count, const std::string& field) {
  wip.checkPointer(tail, field);
  if (tail > count) {
    throw corruptData(wip.path(), field + " points to record " + std::to_string(tail) +
                                      ", past the record count " + std::to_string(count));
  }
}

// An entry of the client's chain: recorded for the client, or transferred to it (a transferred
// entry keeps the number of the client it left).
template <class Entry>
bool isTheClients(const Entry& entry, const ClientRecord& client) {
  return isTransferred(entry) || entry.clientNumber() == client.clientNumber();
}

}  // namespace

// Both appends write the new entry first, then the old last entry's link, and change the header
// and the client record (in memory) only after every write: repeated after a failure, an append
// writes the same bytes again and adds nothing twice.
int64_t appendFeeEntry(RecordFile& fee, IndexHeader& header, ClientRecord& client,
                       FeeEntry& entry) {
  int64_t count = header.checkedCount(IndexCount::kFeeRecordCount, kKeyIndexName, fee);
  int64_t tail = client.feeTail();
  ChainEnd end{.head = client.feeHead(), .tail = tail};
  if (tail > 0) {
    checkTail(fee, tail, count, "client FeeTail");
    FeeEntry last = fee.read<FeeEntry>(tail);
    end.tailIsTheClients = isTheClients(last, client);
    end.tailNext = last.nextClientEntry();
  }
  checkClientChainEnd(fee, {"client FeeTail", "FeeHead", "NextClientEntry"}, end, count + 1);
  entry.setNextClientEntry(0);
  int64_t n = fee.appendAfter(count, entry);
  if (tail > 0) linkAfter<FeeEntry>(fee, tail, n);
  header.setFeeRecordCount(n);
  client.setFeeTail(n);
  if (client.feeHead() == 0) client.setFeeHead(n);
  client.setFeeEntryCount(client.feeEntryCount() + 1);
  return n;
}

int64_t appendCostEntry(RecordFile& cost, IndexHeader& header, ClientRecord& client,
                        CostEntry& entry) {
  int64_t count = header.checkedCount(IndexCount::kCostRecordCount, kKeyIndexName, cost);
  std::vector<int64_t> chain = clientChain(cost, client.costHead());
  // The walk ends where NextClientEntry is 0; that entry must be the client's too.
  ChainEnd end{.head = client.costHead()};
  if (chain.size() > 1 && chain.back() == count + 1) {
    // This append repeated after its link was written: the walk went on into the entry it
    // writes, and the entry before that is the one it links after.
    chain.pop_back();
    end.tailNext = count + 1;
  }
  if (!chain.empty()) {
    end.tail = chain.back();
    checkTail(cost, end.tail, count, "last entry of the client's chain");
    end.tailIsTheClients = isTheClients(cost.read<CostEntry>(end.tail), client);
  }
  checkClientChainEnd(cost, {"last entry of the client's chain", "CostHead", "NextClientEntry"},
                      end, count + 1);
  entry.setNextClientEntry(0);
  int64_t n = cost.appendAfter(count, entry);
  if (!chain.empty()) linkAfter<CostEntry>(cost, chain.back(), n);
  header.setCostRecordCount(n);
  if (chain.empty()) client.setCostHead(n);
  return n;
}

}  // namespace mx::data
