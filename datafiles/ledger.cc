/*
 * Builds, links and checks the ledger, allocation and bill-to records that belong to a client. The
 * client record holds the heads of its chains, and the records in a chain point to one another by
 * record number. appendLedgerRecord() adds to the end of a ledger chain, and the chain functions
 * turn a head into a list of record numbers. markClientRecordsDeleted() and
 * writeClientNumberInChains() go through such lists to change the records. An append changes the
 * header and client in memory only, so the caller must write both afterwards.
 */
#include "datafiles/ledger.h"

#include <cstring>

#include "datafiles/transactions.h"
#include "framework/failure.h"

namespace mx::data {

namespace {

// The two fields of one category. single() looks at `due` only, and billed() relies on it for
// `billed` too, so both must have the same encoding.
struct DueField {
  Field billed;
  Field due;
  bool single() const { return due.encoding == Encoding::kSingle; }
};

DueField dueField(DueCategory category) {
  using R = LedgerRecord;
  switch (category) {
    case DueCategory::kFees:
      return {R::statement("FeesBilled"), R::statement("FeesDue")};
    case DueCategory::kExpenses:
      return {R::statement("ExpensesBilled"), R::statement("ExpensesDue")};
    case DueCategory::kAdvances:
      return {R::statement("AdvancesBilled"), R::statement("AdvancesDue")};
    case DueCategory::kFinanceCharge:
      return {R::statement("FinanceChargeBilled"), R::statement("FinanceChargeDue")};
    case DueCategory::kFeeTax:
      return {R::statement("FeeTaxBilled"), R::statement("FeeTaxDue")};
    case DueCategory::kExpenseTax:
      return {R::statement("ExpenseTaxBilled"), R::statement("ExpenseTaxDue")};
    case DueCategory::kAdvanceTax:
      return {R::statement("AdvanceTaxBilled"), R::statement("AdvanceTaxDue")};
  }
  return {R::statement("FeesBilled"), R::statement("FeesDue")};
}

template <class R, class Change>
void changeEach(RecordFile& file, const std::vector<int64_t>& records, Change change) {
  // `records` is the complete list, gathered before the first rewrite, so changing a record cannot
  // disturb the walk along the chain.
  for (int64_t n : records) {
    R r = file.read<R>(n);
    change(r);
    file.rewrite(n, r);
  }
}

// As changeEach, for records that must all be the client's: one of another client (a damaged
// pointer led there) fails as damaged data, so that nothing of that client is changed.
template <class R, class Change>
void changeEachOwned(RecordFile& file, const std::vector<int64_t>& records, double clientNumber,
                     const char* reachedThrough, Change change) {
  for (int64_t n : records) {
    R r = file.read<R>(n);
    if (r.clientNumber() != clientNumber) {
      throw corruptData(file.path(), "record " + std::to_string(n) + ", reached through the " +
                                         reachedThrough + ", is a record of another client");
    }
    change(r);
    file.rewrite(n, r);
  }
}

void writeNumber(RecordFile& file, int64_t n, double number) {
  uint8_t bytes[8];
  encodeMbfDouble(number, bytes);
  // Only the first 8 bytes are written, and the rest of the record stays as it is on file. This
  // relies on the record type holding its client number at offset 0.
  file.writeBytes(n, 0, bytes, 8);
}

}  // namespace

std::string_view writeOffCategoryCode(DueCategory category) {
  switch (category) {
    case DueCategory::kFees:
      return "F ";
    case DueCategory::kExpenses:
      return "E ";
    case DueCategory::kAdvances:
      return "A ";
    case DueCategory::kFinanceCharge:
      return "FC";
    case DueCategory::kFeeTax:
      return "FT";
    case DueCategory::kExpenseTax:
      return "ET";
    case DueCategory::kAdvanceTax:
      return "AT";
  }
  return "  ";
}

// Serves as record 1 while the ledger file is empty: readLedgerHeader() returns it, and
// appendLedgerRecord() writes one before the first entry.
LedgerRecord LedgerRecord::blankHeader() {
  LedgerRecord h(' ');
  h.setLedgerCount(0);
  h.clearChanges();
  return h;
}

namespace {

bool isEntryKind(char k) { return k == 'R' || k == 'F' || k == 'C' || k == 'W'; }

// The figures of a layout table: its doubles and singles.
template <size_t N>
std::vector<FigureField> figuresOf(const Field (&fields)[N]) {
  std::vector<FigureField> figures;
  for (const Field& f : fields) {
    // The name is kept as a bare pointer and later read as a C string, so the table must outlive
    // the list and its names must end in a null.
    if (f.encoding == Encoding::kDouble || f.encoding == Encoding::kSingle)
      figures.push_back({f.name.data(), f.offset, f.encoding == Encoding::kSingle});
  }
  return figures;
}

}  // namespace

bool LedgerRecord::isEntry() const { return isEntryKind(entryKind()); }

void LedgerRecord::checkFigures(const uint8_t* record, const std::string& path, int64_t n) {
  if (n < 2) return;
  // Entries and statements have different field tables, so the kind byte picks the list; with the
  // wrong one, an unrelated byte could be taken for an exponent. Both lists are built once, on the
  // first call that gets this far.
  static const std::vector<FigureField> statementFigures = figuresOf(kStatementFields);
  static const std::vector<FigureField> entryFigures = figuresOf(kEntryFields);
  bool isEntry = isEntryKind(static_cast<char>(record[entry("EntryKind").offset]));
  // The `data::` is needed: inside the class the plain name finds this member function instead.
  data::checkFigures(record, isEntry ? entryFigures : statementFigures, path, n);
}

double LedgerRecord::billed(DueCategory category) const {
  DueField f = dueField(category);
  return f.single() ? mbfSingle(f.billed) : mbfDouble(f.billed);
}

double LedgerRecord::due(DueCategory category) const {
  DueField f = dueField(category);
  return f.single() ? mbfSingle(f.due) : mbfDouble(f.due);
}

void LedgerRecord::setDue(DueCategory category, double cents) {
  DueField f = dueField(category);
  if (f.single()) {
    setMbfSingle(f.due, cents);
  } else {
    setMbfDouble(f.due, cents);
  }
}

// The links are not set here: appendLedgerRecord() fills in NextEntry and PreviousEntry when it
// gives the entry its place.
LedgerRecord makeWriteOffEntry(double clientNumber, std::string_view date, DueCategory category,
                               int64_t applyToStatement, double amount) {
  LedgerRecord r(0);
  r.setClientNumber(clientNumber);
  r.setEntryStatus('P');
  r.setDate(date);
  r.setTextAt(LedgerRecord::common("StatementNumber").offset,
              LedgerRecord::common("StatementNumber").width, "0000");
  r.setTextAt(19, 6, "MMDDYY");
  r.setEntryKind('W');
  r.setWriteOffCategory(writeOffCategoryCode(category));
  r.setApplyToStatement(applyToStatement);
  r.setEntryAmount(amount);
  r.setProgressFlag(' ');
  return r;
}

LedgerRecord readLedgerHeader(const RecordFile& ledger) {
  // An empty file counts as a ledger without entries; nothing is written to it here.
  if (ledger.byteLength() == 0) return LedgerRecord::blankHeader();
  LedgerRecord header = ledger.read<LedgerRecord>(1);
  checkedHeaderCount(header, LedgerRecord::kHeaderFields[0], ledger.path());
  return header;
}

void writeLedgerHeader(RecordFile& ledger, LedgerRecord& header) { ledger.rewrite(1, header); }

std::vector<int64_t> ledgerChain(const RecordFile& ledger, int64_t head) {
  return followChain(ledger, head, LedgerRecord::common("NextEntry").offset, "NextEntry");
}

std::vector<int64_t> ledgerChainBackward(const RecordFile& ledger, int64_t start) {
  return followChain(ledger, start, LedgerRecord::common("PreviousEntry").offset, "PreviousEntry");
}

// The count leaves out the header, so entry k is record k + 1. With a count of 5 and the client's
// tail at record 4, the new entry becomes record 7 with previous entry 4, record 4 gets next entry
// 7, the count becomes 6 and the client's tail 7.
int64_t appendLedgerRecord(RecordFile& ledger, LedgerRecord& header, ClientRecord& client,
                           LedgerRecord& record) {
  int64_t count = header.ledgerCount() + 1;
  int64_t n = count + 1;
  int64_t tail = client.ledgerTail();
  // A count beyond the file would leave a gap; refuse it before the old tail is made to point at
  // a record that will never be written.
  int64_t records = ledger.recordCount();
  // With a count of 5, n is 7 and the file must hold at least 6 records. More are accepted: record
  // n may remain from an append whose header was not written, and its number is then used again.
  if (n > (records == 0 ? 2 : records + 1)) {
    throw corruptData(ledger.path(), "header count " + std::to_string(header.ledgerCount()) +
                                         " lies beyond the end of the file (" +
                                         std::to_string(records) + " records)");
  }
  ChainEnd end{.head = client.ledgerHead(), .tail = tail};
  if (tail > 0) {
    ledger.checkPointer(tail, "client LedgerTail");
    // The tail can be at most n - 1; a tail equal to n would make the new record follow itself.
    if (tail >= n) {
      throw corruptData(ledger.path(), "client LedgerTail points to record " +
                                           std::to_string(tail) + ", past the header count " +
                                           std::to_string(header.ledgerCount()));
    }
    LedgerRecord last = ledger.read<LedgerRecord>(tail);
    end.tailIsTheClients = last.clientNumber() == client.clientNumber();
    end.tailNext = last.nextEntry();
  }
  // This is the last check before the first write, so a chain refused here leaves the file as it
  // was.
  checkClientChainEnd(ledger, {"client LedgerTail", "LedgerHead", "NextEntry"}, end, n);
  record.setNextEntry(0);
  record.setPreviousEntry(tail);
  if (n == 2 && ledger.byteLength() == 0) {
    // No header on file yet: it must exist before record 2 can be written.
    LedgerRecord blank = LedgerRecord::blankHeader();
    ledger.write(1, blank);
  }
  // The new record first, then the old tail's link to it; the count and the client record change
  // (in memory) only after both writes, so that a repeated append adds nothing twice.
  ledger.appendAfter(n - 1, record);
  if (tail > 0) {
    LedgerRecord last = ledger.read<LedgerRecord>(tail);
    last.setNextEntry(n);
    ledger.rewrite(tail, last);
  }
  header.setLedgerCount(count);
  // Only a client's first entry sets the head; later ones move the tail alone.
  if (client.ledgerHead() == 0) client.setLedgerHead(n);
  client.setLedgerTail(n);
  return n;
}

void AllocationRecord::checkFigures(const uint8_t* record, const std::string& path, int64_t n) {
  if (n < 2) return;  // record 1 is never one of a chain
  static constexpr FigureField kAmounts[] = {{"AmountA", field("AmountA").offset, false},
                                             {"AmountB", field("AmountB").offset, false},
                                             {"WrittenOff1", field("WrittenOff1").offset, false},
                                             {"WrittenOff2", field("WrittenOff2").offset, false},
                                             {"WrittenOff3", field("WrittenOff3").offset, false}};
  data::checkFigures(record, kAmounts, path, n);
}

AllocationRecord AllocationRecord::blank() {
  AllocationRecord r(0);
  r.setAllocationCode("");
  r.clearChanges();
  return r;
}

std::optional<int64_t> AllocationRecord::timekeeperNumber() const {
  std::string code = trimRight(allocationCode());
  if (code.empty()) return std::nullopt;
  for (char c : code) {
    // Only trailing blanks were dropped above, so "12  " gives 12, while "12A" and " 12" give
    // nothing.
    if (c < '0' || c > '9') return std::nullopt;
  }
  return parseLeadingDigits(code);
}

double AllocationRecord::openAmount() const {
  // With AmountA 10000, WrittenOff3 500 and AmountB 2500 this gives 7000. The result is not held
  // at 0, so it can be negative.
  return roundHundredths(amountA() - writtenOff3() - amountB());
}

void AllocationRecord::addWriteOff(double cents) {
  // All three totals grow by the same amount, but only WrittenOff3 counts in openAmount(), which
  // therefore falls by `cents`.
  setWrittenOff(writtenOff1() + cents, writtenOff2() + cents, writtenOff3() + cents);
}

std::vector<int64_t> allocationChain(const RecordFile& allocation, int64_t head) {
  return followChain(allocation, head, AllocationRecord::field("NextPointer").offset,
                     "next allocation pointer", 1);
}

BillToRecord BillToRecord::blank() {
  BillToRecord r(' ');
  // Blanks are not a zero number: eight of them read as an MBF double have the exponent byte 32,
  // so 0 is set explicitly.
  r.setClientNumber(0);
  r.clearChanges();
  return r;
}

// Files given as null are skipped. Records keep their place and are only marked, and the client
// record itself is not touched. The files are handled one after another, so a failure in a later
// one leaves the marks already made in the earlier ones.
void markClientRecordsDeleted(const ClientChainFiles& files, const ClientRecord& client) {
  if (files.fee) {
    changeEach<FeeEntry>(*files.fee, clientChain(*files.fee, client.feeHead()),
                         [](FeeEntry& e) { e.setHoldStatus('D'); });
  }
  if (files.cost) {
    changeEach<CostEntry>(*files.cost, clientChain(*files.cost, client.costHead()),
                          [](CostEntry& e) { e.setHoldStatus('D'); });
  }
  // Fee and cost entries are not checked: a transferred entry keeps the number of the client it
  // came from.
  const double number = client.clientNumber();
  if (files.ledger) {
    changeEachOwned<LedgerRecord>(*files.ledger, ledgerChain(*files.ledger, client.ledgerHead()),
                                  number, "client's ledger chain",
                                  [](LedgerRecord& r) { r.setEntryStatus('D'); });
  }
  if (files.allocation) {
    changeEachOwned<AllocationRecord>(
        *files.allocation, allocationChain(*files.allocation, client.allocationHead()), number,
        "client's allocation chain", [](AllocationRecord& r) { r.markDeleted(); });
  }
  if (files.billTo && client.billToRecord() > 0) {
    files.billTo->checkPointer(client.billToRecord(), "client BillToRecord");
    // This is one record and not a chain, so its number goes in as a list of one to get the same
    // ownership check.
    changeEachOwned<BillToRecord>(*files.billTo, {client.billToRecord()}, number,
                                  "client's BillToRecord",
                                  [](BillToRecord& r) { r.markDeleted(); });
  }
}

// `client` supplies the chain heads and the bill-to pointer and is not changed; renumbering its
// own record is left to the caller. Files given as null are skipped.
void writeClientNumberInChains(const ClientChainFiles& files, const ClientRecord& client,
                               double number) {
  // A transferred entry keeps the number of the client it left.
  if (files.fee) {
    for (int64_t n : clientChain(*files.fee, client.feeHead())) {
      // The entry is read only for the transfer test; writeNumber() then changes the number in the
      // file directly.
      if (!isTransferred(files.fee->read<FeeEntry>(n))) writeNumber(*files.fee, n, number);
    }
  }
  if (files.cost) {
    for (int64_t n : clientChain(*files.cost, client.costHead())) {
      if (!isTransferred(files.cost->read<CostEntry>(n))) writeNumber(*files.cost, n, number);
    }
  }
  if (files.allocation) {
    for (int64_t n : allocationChain(*files.allocation, client.allocationHead())) {
      writeNumber(*files.allocation, n, number);
    }
  }
  if (files.ledger) {
    for (int64_t n : ledgerChain(*files.ledger, client.ledgerHead())) {
      writeNumber(*files.ledger, n, number);
    }
  }
  if (files.billTo && client.billToRecord() > 0) {
    files.billTo->checkPointer(client.billToRecord(), "client BillToRecord");
    writeNumber(*files.billTo, client.billToRecord(), number);
  }
}

}  // namespace mx::data
