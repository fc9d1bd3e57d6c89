// A small consistent firm written into a directory from declarative rows, for the tests of every
// program. The bytes come from the record layout tables of the data files (this builder never
// calls the data-file layer), so a test can read the firm back with datafiles/ or mxdump and see
// the layer's faults rather than its own reflection.
//
// What write() derives from the rows, so that a test states only what it is about:
//   - client master records in row order (record n = row n), linked in number order and in name
//     order, with both indexes (qvclient.key, qvname.key) and the key index header counts;
//   - each client's fee and cost chains (row order), FeeTail and FeeEntryCount, the entries'
//     ClientRecordNumber, description chains in qvfdesc1.dta / qvedesc1.dta;
//   - each client's ledger chain (statements, payments, write-offs, in row order, both ways),
//     allocation chain and bill-to record;
//   - code tables (transaction codes with their key file and continuation lines, timekeepers,
//     categories, levels) sized from the settings' maxima, numbers not listed being "not in use";
//   - productivity histories and year-to-date files, the period log, the entry verification files
//     and the write-off verification file of the settings' terminal, the client rate file, the
//     two archives.
// Record numbers follow the rows: client, fee and cost rows i (0-based) are records i + 1; ledger,
// allocation, rate and verification rows i are records i + 2 (record 1 is a header, or never
// reached); description lines are written in the order of their rows; bill-to records in client
// order, for the clients that have one.
// Client numbers are given in stored form (the number times 10^decimals of ClientKeyLength);
// stored("12.5") converts a typed number at the firm's key length. Bytes that the suite does not
// interpret are `unusedFill` (blank by default): set it to '#' to see that a rewrite keeps them.
// Unusual states are rows too (an index as stated in keyIndexEntries, a file left out with omit);
// damaged data is made after write() with patch() or truncate().
//
// Example:
//   Firm firm;                                   // settings: terminal 7, key length 6.2 ...
//   firm.clients = {{.number = 100, .name = "ABLE & CO"}, {.number = 250, .name = "BAKER LTD"}};
//   firm.fees = {{.client = 100, .hours = 150, .amount = 15000, .description = {"MOTION"}}};
//   firm.ledger = {Statement{.client = 100, .feesBilled = 5000, .feesDue = 5000},
//                  Payment{.client = 100, .applyTo = 1, .amount = 2000}};
//   firm.write();
//   ... run a program with firm.settings, or open firm.path("qvclient.dta") ...
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "framework/settings.h"
#include "tests/support/bytes.h"

namespace mx::fixture {

// qvclient.dta, 710 bytes a record; one row per record, in record order.
struct Client {
  int64_t number = 0;  // stored form
  std::string name{};
  std::string nameKey{};  // default: the first 8 characters of the name in upper case
  std::string re{};       // ReDescription
  int primary = 1;        // PrimaryTimekeeper; see `deleted`
  int secondary = 0;
  int originating = 0;
  int category = 1;
  char billingMethod = '1';
  int64_t flatFee = 0;  // cents
  char flatFeeOption = 'Y';
  char progressBilling = 'N';
  char frequency = 'M';  // BillingFrequency
  std::string marker = "N";
  bool deleted = false;        // PrimaryTimekeeper "000"
  bool listed = true;          // false: out of both lists and both indexes, links 0
  bool inKeyIndex = true;      // false: a gap in qvclient.key (still listed)
  bool inNameIndex = true;     // false: a gap in qvname.key
  bool billTo = true;          // has a bill-to record
  bool billToDeleted = false;  // its bill-to record says "DELETE"
};

// qvfee.dta, 74 bytes. Amounts and hours in hundredths. Chained to the client with the number
// `client` (or `transferredTo`) when there is one.
struct Fee {
  int64_t client = 0;  // stored form; for a transferred entry the client it left
  int timekeeper = 1;
  std::string date = "060126";  // MMDDYY
  int billingCode = 0;          // as stored: 4 or more marks a transferred entry
  char rateCode = '0';
  int code = 1;  // TransactionCode
  char type = '0';
  int64_t hours = 0;
  int64_t amount = 0;
  char hold = 'P';
  char tax = '0';
  int64_t rate = 0;  // cents per hour
  int category = 1;
  std::vector<std::string>
      description{};  // own lines in qvfdesc1.dta; none: FirstDescriptionLine 0
  char deleted = 'N';
  char source = 'B';
  int64_t transferredTo = 0;  // stored number of the client it went to: its record and chain
  bool chained = true;        // false: on no client's chain, ClientRecordNumber 0
};

// qvexp.dta, 65 bytes.
struct Cost {
  int64_t client = 0;
  std::string date = "060126";
  int billingCode = 0;
  char rateCode = '0';
  int code = 1;
  char type = '0';  // "1", "2", "3": payments
  int64_t amount = 0;
  char hold = 'P';
  char tax = '0';
  std::vector<std::string> description{};  // own lines in qvedesc1.dta
  char deleted = 'N';
  std::string statement = "    ";  // StatementNumber, 4 characters
  char kind = 'E';                 // CostKind: "E" expense, "A" advance
  char source = 'B';
  std::string kept = "KEPTBYTE";  // the 8 bytes at 57 that no program of the suite reads
  int64_t transferredTo = 0;
  bool chained = true;
};

// An entry of qvfarch.dta or qvcarch.dta (77 bytes of text) and its description records.
struct ArchiveEntry {
  int64_t client = 0;        // stored form; written as text with the point of the key length
  std::string clientText{};  // when set, the 12 characters' content as given (right-aligned)
  int timekeeper = 1;
  std::string date = "060126";
  std::string statementDate = "063026";
  char billingCode = '0';
  char rateCode = '0';
  int code = 1;
  char type = '0';
  std::string hours = "0";   // decimal text, hours
  std::string amount = "0";  // decimal text with two decimals
  char tax = '0';
  std::string rate = "0";  // decimal text, currency per hour
  int category = 1;
  std::string statement = "0000";  // cost archive
  char kind = 'E';                 // cost archive
  char source = 'B';
  std::vector<std::string> description{};
};

// qvledger.dta, 234 bytes: one billed statement. Amounts in cents, hours in hundredths.
struct Statement {
  int64_t client = 0;
  char status = 'P';  // "D" deleted, "H" on hold
  std::string date = "053126";
  int number = 1;  // statement number
  int64_t billableHours = 0, nonBillableHours = 0;
  int64_t feesBilled = 0, feesDue = 0, nonBillableFees = 0, feeWriteUp = 0, feeWriteDown = 0;
  int64_t expensesBilled = 0, expensesDue = 0, nonBillableExpenses = 0, expenseWriteUp = 0,
          expenseWriteDown = 0;
  int64_t advancesBilled = 0, advancesDue = 0, nonBillableAdvances = 0, advanceWriteUp = 0,
          advanceWriteDown = 0;
  int64_t feeTaxBilled = 0, feeTaxDue = 0, expenseTaxBilled = 0, expenseTaxDue = 0,
          advanceTaxBilled = 0, advanceTaxDue = 0;  // singles
  int64_t financeBilled = 0, financeDue = 0;
  char progress = ' ';  // "P": a statement of progress fees
};

// A payment entry of the ledger: "R" regular, "F" fee, "C" cost payment.
struct Payment {
  int64_t client = 0;
  char status = 'P';
  std::string date = "061026";
  char kind = 'R';
  char costKind = 'E';  // cost payments: "E" expenses, "A" advances
  int number = 0;       // its statement number (offset 15)
  int applyTo = 0;      // ApplyToStatement; 0 = the entire balance
  int64_t amount = 0;
  int64_t unapplied = 0;
};

// A write-off entry of the ledger, in the exact form the write-off program creates.
struct WriteOff {
  int64_t client = 0;
  char status = 'P';
  std::string date = "061026";
  std::string category = "F ";  // "F ", "E ", "A ", "FC", "FT", "ET", "AT"
  int applyTo = 0;
  int64_t amount = 0;
};

using LedgerRow = std::variant<Statement, Payment, WriteOff>;

// The 234 bytes of a write-off entry linked to `next` and `previous`: the write-off program's own
// form, zero bytes from 25 to 208, for the firm's ledger and for the records a test expects.
Bytes writeOffBytes(const WriteOff& row, int64_t next, int64_t previous);

// qvpymt.dta, 123 bytes; rows go to records 2 onward, chained per client.
struct Allocation {
  int64_t client = 0;
  std::string code = "001";  // timekeeper digits, or "PR", "SE", "OR", "CE", ...; "D" deleted
  int64_t amountA = 0, amountB = 0;
  int64_t writtenOff1 = 0, writtenOff2 = 0, writtenOff3 = 0;
};

// qvtcode.dta, 131 bytes, record `number`; continuation lines in qvtcdesc.dta.
struct Code {
  int number = 1;
  char type = '1';                         // CodeType: "*" not in use, "4" description only
  std::string abbreviation{};              // in qvtcode.key when not blank
  std::vector<std::string> description{};  // StandardDescription, then continuation lines
  std::vector<int> fillIns{};              // FillInColumn per line; 48 for the lines not given
};

// qvempl.dta, 60 bytes; row n is timekeeper n + 1.
struct Timekeeper {
  std::string name{};  // "*..." marks the number not in use
  std::string initials{};
  int level = 1;
};

// One month block of a history record (hundredths and cents).
struct Block {
  int64_t billedHours = 0, billedAmount = 0, writeUp = 0, writeDown = 0, writeOff = 0;
  int64_t billableHours = 0, billableAmount = 0, nonBillHours = 0, nonBillAmount = 0;
};
using History = std::map<int, Block>;  // month index 0-11 -> block

// A record of qvtprod.dta (by transaction code) or qvcprod.dta (by category).
struct YearToDate {
  int timekeeper = 1;
  int code = 1;  // transaction code or category
  int64_t hours = 0;
  int64_t amount = 0;
};

// qvlog.dta, two records of 70 bytes.
struct PeriodLog {
  std::string period = "05/26";  // MM/YY, or "MM" first while statements await updating
  char categoryFlag = 'Y';
  char timekeeperFlag = 'Y';
  std::string timekeeperReportDate = "04/30/26";
  std::string categoryReportDate = "04/30/26";
};

// qvclrate.dta, 176 bytes a record; rows in file order (the file is kept in number order).
struct Rate {
  int64_t client = 0;
  std::vector<std::pair<std::string, int64_t>> entries{};  // code and value; slots 1, 2, ...
};

// A record of the entry verification files qvfverNN.dta / qveverNN.dta.
struct Verification {
  char kind = 'A';  // "A" added, "C" changed, "D" deleted
  int reference = 1;
  int64_t entryRecord = 1;
};

// A record of the write-off verification file qvoverNN.dta.
struct WriteOffVerification {
  int64_t client = 0;  // stored number; the record holds the client's master record number
  std::string date = "061026";
  int64_t fees = 0, expenses = 0, advances = 0, financeCharge = 0;
  int64_t feeTax = 0, expenseTax = 0, advanceTax = 0;
  int statement = 0;
};

class Firm {
 public:
  // A fresh directory under /tmp, removed when the firm goes.
  Firm();
  Firm(const Firm&) = delete;
  Firm& operator=(const Firm&) = delete;

  // Data and archive directory, terminal 7, today 06/15/26, key length 6.2, at most 20
  // timekeepers, 50 transaction codes, 10 categories; change before write().
  Settings settings;
  // Every byte the suite does not interpret.
  char unusedFill = ' ';

  std::vector<Client> clients;
  std::vector<Fee> fees;
  std::vector<Cost> costs;
  std::vector<ArchiveEntry> feeArchive, costArchive;
  std::vector<LedgerRow> ledger;
  std::vector<Allocation> allocations;
  std::vector<Code> codes;
  std::vector<Timekeeper> timekeepers;
  std::vector<std::string> categories;                        // category n = row n - 1
  std::vector<std::string> levels;                            // level n = row n - 1, of 9
  std::map<int, History> timekeeperHistory, categoryHistory;  // by number
  std::vector<YearToDate> codeYearToDate, categoryYearToDate;
  PeriodLog periodLog;
  std::vector<Rate> rates;
  std::optional<int64_t> rateCount;  // the header's count; default the number of rows
  std::vector<Verification> feeVerification, costVerification;
  std::vector<WriteOffVerification> writeOffVerification;  // written only when not empty
  // Index entries as stated instead of derived: client rows (record numbers) in entry order,
  // disorder, duplicates and gaps allowed, as an index left behind by upkeep or damage.
  std::optional<std::vector<int64_t>> keyIndexEntries, nameIndexEntries;
  // Files that write() leaves out (and deletes), for the missing-file cases.
  std::set<std::string> omit;

  // Writes every file of the firm from the rows, replacing what was there.
  void write();

  const std::string& dir() const { return dir_.path(); }
  std::string path(const std::string& name) const { return dir_.file(name); }
  // The terminal's two digits: "07".
  std::string suffix() const;
  // A typed client number ("12.5", "1234.01", "7") in stored form at the firm's key length.
  int64_t stored(const std::string& typed) const;
  // The master record of the client with this stored number (the first such row), 0 if none.
  int64_t clientRecord(int64_t number) const;

  // After write(): bytes of a file, whole, as text, or of record n (1-based; empty past the end).
  Bytes read(const std::string& name) const { return readBytes(path(name)); }
  std::string readText(const std::string& name) const;
  Bytes record(const std::string& name, int64_t n) const;
  // Writes the settings as a settings file in the firm's directory, for running the real
  // executables (--settings) and the tools; returns its path.
  std::string writeSettingsFile(const std::string& name = "mirvalex.ini") const;
  // Overwrites bytes at `offset` of record `record` (1-based) of a data file of the firm, for
  // damaged or unusual data; the record size comes from the file's name.
  void patch(const std::string& name, int64_t record, size_t offset, const Bytes& bytes);
  void patch(const std::string& name, int64_t record, size_t offset, const std::string& text);
  // Cuts the file to its first `bytes` bytes.
  void truncate(const std::string& name, uint64_t bytes);

  // The record size of a data file of the firm by its name (per-terminal names included).
  static size_t recordSize(const std::string& name);

 private:
  void writeFile(const std::string& name, const std::vector<Bytes>& records) const;
  void writeClientsAndIndexes();
  void writeEntries();
  void writeArchives();
  void writeLedgerFiles();
  void writeCodeTables();
  void writeHistories();
  void writePeriodLog();
  void writeRates();
  void writeVerificationFiles();

  ScratchDir dir_;
  int64_t owner(int64_t number) const;  // clientRecord through the map of write()

  // Derived by write(): the first record of each client number; per client row, its chains; per
  // record of a chained file, its neighbours on its chain.
  std::unordered_map<int64_t, int64_t> recordOf_;
  struct Chains {
    std::vector<int64_t> fees, costs, ledger, allocations;
  };
  std::vector<Chains> chains_;
  struct Links {
    std::vector<int64_t> next, previous;
  };
  Links feeLinks_, costLinks_, ledgerLinks_, allocationLinks_;
};

}  // namespace mx::fixture
