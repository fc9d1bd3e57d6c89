#include "writeoff/commits.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>

#include "datafiles/ledger.h"
#include "datafiles/productivity_history.h"
#include "datafiles/transactions.h"
#include "datafiles/writeoff_verification.h"
#include "framework/failure.h"

namespace mx::writeoff {

using data::AllocationRecord;
using data::ClientRecord;
using data::DueCategory;
using data::LedgerRecord;

namespace {

// Zeroes the due amounts the summary counts as writable (positive, and not the fees or fee tax
// of a progress statement) in every statement of the client that is not deleted, so that the
// dues go down by exactly what the write-off entries record.
void ZeroWritableDues(data::RecordFile& ledger, int64_t head) {
  data::ChainGuard guard(ledger, "NextEntry");
  int64_t from = 0;
  for (int64_t n = head; n != 0;) {
    guard.visit(n, from);
    LedgerRecord record = ledger.read<LedgerRecord>(n);
    if (!record.isEntry() && !record.isDeleted()) {
      bool progress = record.progressFlag() == 'P';
      for (DueCategory category : data::kDueCategories) {
        if (progress && excludedOnProgressStatement(category)) continue;
        if (record.due(category) > 0) record.setDue(category, 0);
      }
      if (record.changed()) ledger.rewrite(n, record);
    }
    from = n;
    n = record.nextEntry();
  }
}

struct Slot {
  int64_t record = 0;
  AllocationRecord allocation;
  double open = 0;
};

// The allocation record of each non-fee category, in the order they receive their amounts.
struct CategoryCode {
  DueCategory category;
  std::string_view code;
};
constexpr CategoryCode kCategoryCodes[] = {
    {DueCategory::kExpenses, "CE"},      {DueCategory::kAdvances, "CA"},
    {DueCategory::kFinanceCharge, "FC"}, {DueCategory::kFeeTax, "FT"},
    {DueCategory::kExpenseTax, "ET"},    {DueCategory::kAdvanceTax, "AT"}};
constexpr std::string_view kRememberedCodes[] = {"PR", "SE", "OR", "CE", "CA",
                                                 "FC", "FT", "ET", "AT"};

bool remembered(const std::string& code) {
  for (std::string_view c : kRememberedCodes) {
    if (code == c) return true;
  }
  return false;
}

// A client whose four list links are 0 is the only one in the lists only when it is also the
// head and the tail that the index names (entries 1 and N). Otherwise it has fallen out of its
// lists, and deleting it as the last client would take every other client out of the index.
void CheckOnlyClient(const data::ClientIndex& index, const data::RecordFile& master,
                     int64_t record) {
  const int64_t n = index.entryCount();
  for (int64_t k : {int64_t{1}, n}) {
    if (k < 1) continue;
    int64_t named = index.ReadIndexEntry(k).record;
    if (named == record) continue;
    throw corruptData(master.path(),
                      "record " + std::to_string(record) +
                          ": the client is in neither client list (its four links are 0), yet "
                          "entry " +
                          std::to_string(k) + " of " +
                          std::filesystem::path(index.file().path()).filename().string() +
                          " names client record " + std::to_string(named));
  }
}

}  // namespace

void AppendWriteOffEntries(WorkingFiles& files, ClientRecord& client, const WriteOffTerms& terms,
                           const CategoryAmounts& amounts) {
  data::RecordFile& ledger = files.ledger();
  LedgerRecord header = data::readLedgerHeader(ledger);
  bool any = false;
  for (DueCategory category : data::kDueCategories) {
    double amount = amounts[indexOf(category)];
    if (!(amount > 0)) continue;
    LedgerRecord entry = data::makeWriteOffEntry(client.clientNumber(), terms.date, category,
                                                 terms.statementNumber, amount);
    data::appendLedgerRecord(ledger, header, client, entry);
    any = true;
  }
  if (!any) return;
  data::WriteClient(files.master(), terms.clientRecord, client);
  data::writeLedgerHeader(ledger, header);
}

void WriteVerification(WorkingFiles& files, const WriteOffTerms& terms,
                       const CategoryAmounts& amounts) {
  data::WriteOffVerificationRecord record = data::WriteOffVerificationRecord::blank();
  record.setClientRecord(terms.clientRecord);
  record.setWriteOffDate(terms.date);
  for (DueCategory category : data::kDueCategories) {
    record.setAmount(category, amounts[indexOf(category)]);
  }
  record.setStatementNumber(terms.statementNumber);
  data::WriteVerificationRecord(files.verification(), record);
}

void AllocateWriteOff(WorkingFiles& files, const WriteOffTerms& terms, const ClientRecord& client,
                      const CategoryAmounts& amounts) {
  const int monthIndex = terms.monthIndex;
  const double fees = amounts[indexOf(DueCategory::kFees)];
  // A client without a category (0) has no category history record: the fees still go to
  // the timekeepers below.
  if (fees > 0)
    data::addWriteOff(files.categoryHistory(), client.clientCategory(), monthIndex, fees);

  data::RecordFile& allocation = files.allocation();
  std::map<int64_t, Slot> timekeepers;  // ascending timekeeper number
  std::map<std::string, Slot> categories;
  // The stored head p designates record p + 1.
  if (client.allocationHead() != 0) {
    allocation.checkPointer(
        client.allocationHead() + 1,
        "the client's AllocationHead " + std::to_string(client.allocationHead()));
  }
  double sum = 0;          // S: the open amounts of every timekeeper record
  double positiveSum = 0;  // the positive ones alone
  for (int64_t n : data::allocationChain(allocation, client.allocationHead())) {
    Slot slot{n, allocation.read<AllocationRecord>(n), 0};
    // A damaged pointer into another client's chain must not hand that client's records shares.
    if (slot.allocation.clientNumber() != client.clientNumber()) {
      throw corruptData(allocation.path(),
                        "record " + std::to_string(n) +
                            ", reached through the allocation chain of client record " +
                            std::to_string(terms.clientRecord) + ", is a record of another client");
    }
    slot.open = slot.allocation.openAmount();
    if (std::optional<int64_t> timekeeper = slot.allocation.timekeeperNumber()) {
      sum += slot.open;
      if (slot.open > 0) positiveSum += slot.open;
      timekeepers[*timekeeper] = slot;
    } else if (std::string code = slot.allocation.categoryCode(); remembered(code)) {
      categories[code] = slot;
    }
  }

  // Shares are computed from the fees written off, in proportion to the open amounts. When the
  // open amounts sum to 0 or less (credits outweigh what is open), the positive open amounts
  // alone are the base, so that a share is never negative nor a division by 0.
  const double base = sum > 0 ? sum : positiveSum;
  double remaining = fees;
  for (auto& [number, slot] : timekeepers) {
    if (number < 1 || number > 999) continue;
    if (!(slot.open > 0) || !(remaining > 0)) continue;
    double share = std::floor(fees * (slot.open / base) + 0.5);
    if (share > slot.open) share = slot.open;
    // Rounding up several shares could hand out more than was written off.
    if (share > remaining) share = remaining;
    if (share > 0) {
      slot.allocation.addWriteOff(share);
      allocation.rewrite(slot.record, slot.allocation);
      data::addWriteOff(files.timekeeperHistory(), number, monthIndex, share);
    }
    remaining -= share;
  }

  for (const CategoryCode& c : kCategoryCodes) {
    double amount = amounts[indexOf(c.category)];
    auto it = categories.find(std::string(c.code));
    if (it == categories.end() || !(it->second.open > 0) || !(amount > 0)) continue;
    Slot& slot = it->second;
    slot.allocation.addWriteOff(std::min(amount, slot.open));
    allocation.rewrite(slot.record, slot.allocation);
  }
}

EntireBalanceResult CommitEntireBalance(WorkingFiles& files, const WriteOffTerms& terms,
                                        const CategoryAmounts& offered) {
  EntireBalanceResult result;
  ClientRecord client = data::ReadClient(files.master(), terms.clientRecord);
  result.summary = ComputeClientSummary(files, terms.clientRecord, client, terms.noun);
  if (client.isDeleted() || result.summary.blocked()) return result;
  // Only what the summary showed the user is written off, never amounts billed or written off
  // elsewhere since.
  if (result.summary.writable != offered) return result;
  result.amounts = result.summary.writable;
  ZeroWritableDues(files.ledger(), client.ledgerHead());
  WriteOffTerms entire = terms;
  entire.statementNumber = 0;
  AppendWriteOffEntries(files, client, entire, result.amounts);
  WriteVerification(files, entire, result.amounts);
  AllocateWriteOff(files, entire, client, result.amounts);
  result.written = true;
  return result;
}

namespace {

// The fee entry that carries a statement write-off's description: no hours, no amount.
data::FeeEntry DescriptionOnlyFeeEntry(const ClientRecord& client, int64_t clientRecord,
                                       int transactionCode, int64_t firstDescriptionLine) {
  data::FeeEntry entry = data::FeeEntry::blank();
  entry.setClientNumber(client.clientNumber());
  entry.setTimekeeperNumber(client.primaryTimekeeper());
  entry.setEntryDate("010170");
  entry.setBillingCode(0);
  entry.setRateCode('0');
  entry.setTransactionCode(transactionCode);
  entry.setEntryType('4');
  entry.setHours(0);
  entry.setAmount(0);
  entry.setHoldStatus('P');
  entry.setTaxCode('0');
  entry.setHourlyRate(0);
  entry.setCategoryNumber(client.clientCategory());
  entry.setNextClientEntry(0);
  entry.setFirstDescriptionLine(firstDescriptionLine);
  entry.setClientRecordNumber(clientRecord);
  entry.setDeletedFlag(' ');
  entry.setSourceCode('B');
  return entry;
}

}  // namespace

StatementResult CommitStatement(WorkingFiles& files, const WriteOffTerms& terms,
                                const StatementWriteOff& writeOff) {
  ClientRecord client = data::ReadClient(files.master(), terms.clientRecord);
  if (client.isDeleted()) return {};
  data::RecordFile& ledger = files.ledger();
  ledger.checkPointer(writeOff.statementRecord, "statement record");
  LedgerRecord statement = ledger.read<LedgerRecord>(writeOff.statementRecord);
  if (statement.isEntry() || statement.isDeleted()) return {};
  for (DueCategory category : data::kDueCategories) {
    double amount = writeOff.amounts[indexOf(category)];
    if (amount > 0 && amount > statement.due(category)) return {};
  }
  for (DueCategory category : data::kDueCategories) {
    double due = statement.due(category) - writeOff.amounts[indexOf(category)];
    statement.setDue(category, std::floor(due + 0.5));
  }
  ledger.rewrite(writeOff.statementRecord, statement);

  WriteOffTerms onStatement = terms;
  onStatement.statementNumber = static_cast<int>(statement.statementNumber());
  AppendWriteOffEntries(files, client, onStatement, writeOff.amounts);
  WriteVerification(files, onStatement, writeOff.amounts);
  AllocateWriteOff(files, onStatement, client, writeOff.amounts);

  // A single line that is the code's own first line is what the code shows by itself.
  const std::vector<std::string>& lines = writeOff.lines;
  bool ownDescription =
      !lines.empty() && !(lines.size() == 1 && lines[0] == writeOff.codeFirstLine);
  data::ClientIndex& keyIndex = files.keyIndex();
  data::IndexHeader& header = keyIndex.header();
  keyIndex.ReadIndexHeader();
  int64_t first =
      ownDescription ? data::appendDescriptionLines(files.feeDescription(), header, lines) : 0;
  data::FeeEntry entry =
      DescriptionOnlyFeeEntry(client, terms.clientRecord, writeOff.transactionCode, first);
  data::appendFeeEntry(files.fee(), header, client, entry);
  data::WriteClient(files.master(), terms.clientRecord, client);
  keyIndex.WriteIndexHeader();
  return {true};
}

bool MakeClientInactive(WorkingFiles& files, int64_t clientRecord) {
  ClientRecord client = data::ReadClient(files.master(), clientRecord);
  if (client.isDeleted()) return false;
  client.setBillingFrequency('I');
  data::WriteClient(files.master(), clientRecord, client);
  return true;
}

bool DeleteClient(WorkingFiles& files, int64_t clientRecord) {
  data::RecordFile& master = files.master();
  data::ClientIndex& keyIndex = files.keyIndex();
  data::ClientIndex& nameIndex = files.nameIndex();
  keyIndex.ReadIndexHeader();
  nameIndex.ReadIndexHeader();
  ClientRecord client = data::ReadClient(master, clientRecord);
  if (client.isDeleted()) return false;
  bool onlyClient = client.nextInNumberOrder() == 0 && client.previousInNumberOrder() == 0 &&
                    client.nextInNameOrder() == 0 && client.previousInNameOrder() == 0;
  if (onlyClient) {
    CheckOnlyClient(keyIndex, master, clientRecord);
    CheckOnlyClient(nameIndex, master, clientRecord);
  }

  data::RemoveIndexEntry(keyIndex, master, clientRecord);
  data::RemoveIndexEntry(nameIndex, master, clientRecord);
  data::UnlinkClient(master, clientRecord, data::ClientOrder::kNumber);
  data::UnlinkClient(master, clientRecord, data::ClientOrder::kName);
  client.setNextInNumberOrder(0);
  client.setPreviousInNumberOrder(0);
  client.setNextInNameOrder(0);
  client.setPreviousInNameOrder(0);
  if (onlyClient) {
    // The lists are empty, and so are the indexes. The record counts stay: the files still hold
    // the records (this client's, which its verification records name), and a count set back to
    // 0 would have the next client or entry written over them.
    keyIndex.header().setEntryCount(0);
    keyIndex.WriteIndexHeader();
    nameIndex.header().setEntryCount(0);
    nameIndex.WriteIndexHeader();
  }
  client.setPrimaryTimekeeper(0);
  data::WriteClient(master, clientRecord, client);
  data::markClientRecordsDeleted(
      {&files.fee(), &files.cost(), &files.ledger(), &files.allocation(), &files.billTo()}, client);
  return true;
}

}  // namespace mx::writeoff
