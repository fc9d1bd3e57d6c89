/*
 * Writes the complete set of data files for the fictional firm, drawing its entries, payments and
 * statements from seeded random streams so that the same options give the same draws. generateFirm
 * prepares the directory and hands over to Generator, whose run() calls one writer per file group.
 * Fee and cost entries come first and add their billed amounts to per-client, per-month cells; the
 * ledger turns those cells into statements, payments and write-offs; allocations, client records,
 * indexes, code tables and history then store the totals and chain ends gathered on the way.
 * Because later files read that shared state, the order of the writers in run() is part of the
 * design. Each binary file goes through a RecordStream, except the two client indexes, which use
 * the data layer's own index class.
 */
#include "tools/demo_generator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "datafiles/client.h"
#include "datafiles/client_rate.h"
#include "datafiles/code_tables.h"
#include "datafiles/coding.h"
#include "datafiles/ledger.h"
#include "datafiles/period_log.h"
#include "datafiles/productivity_history.h"
#include "datafiles/transactions.h"
#include "datafiles/verification.h"
#include "framework/failure.h"

namespace mx::demo {

namespace {

using data::CostEntry;
using data::DueCategory;
using data::FeeEntry;
using data::LedgerRecord;

// Statement amounts written by offset (the layer names the due amounts; billed amounts, hours
// and adjustments are set at their offsets of the statement layout).
namespace statement {
// Byte offsets into a ledger record, in steps of 8 or a multiple of it. They are passed to
// setStatementAmount and setStatementTax in writeStatement, so a wrong value here overwrites a
// neighbouring amount without any error.
constexpr size_t kBilledHours = 33, kNonBillableHours = 41, kFeesBilled = 49, kNonBillableFees = 65,
                 kFeeWriteUp = 73, kFeeWriteDown = 81, kExpensesBilled = 89,
                 kNonBillableExpenses = 105, kExpenseWriteDown = 121, kAdvancesBilled = 129,
                 kNonBillableAdvances = 145, kFeeTaxBilled = 169, kExpenseTaxBilled = 177,
                 kAdvanceTaxBilled = 185, kFinanceBilled = 193;
}  // namespace statement

// Appends whole records to a new file through a large buffer.
class RecordStream {
 public:
  // O_TRUNC replaces a file left by an earlier run. If opening fails the constructor throws before
  // any record is accepted, and the error carries the path.
  explicit RecordStream(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw failureFromErrno(errno, path_);
    buffer_.reserve(kBufferSize);
  }
  // Closes the descriptor but does not flush: records still in the buffer are lost unless close()
  // was called. That is meant for unwinding after an exception; a writer that finishes normally
  // has to call close() itself.
  ~RecordStream() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The object owns its descriptor, and a copy would close the same one a second time.
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // Returns the 1-based number of the record just added, which callers store as a pointer to it. R
  // has to offer data() and kRecordSize. The number counts buffered records too, so it is valid
  // before anything reaches the disk.
  template <class R>
  int64_t put(const R& record) {
    const uint8_t* p = record.data();
    buffer_.insert(buffer_.end(), p, p + R::kRecordSize);
    if (buffer_.size() >= kBufferSize) flush();
    return ++count_;
  }
  int64_t count() const { return count_; }
  // Flushes, then reports a failing close, which the destructor would swallow. count() stays
  // usable afterwards, and writeFees and writeCosts rely on that for their description counts.
  void close() {
    flush();
    if (::close(fd_) != 0) {
      // Marks the descriptor as gone before throwing, so that the destructor does not close the
      // same number again. The assignment leaves errno untouched for the next line.
      fd_ = -1;
      throw failureFromErrno(errno, path_);
    }
    fd_ = -1;
  }

 private:
  // 1,048,576 bytes. The buffer may exceed this by part of a record, because put() appends first
  // and tests the size afterwards.
  static constexpr size_t kBufferSize = size_t{1} << 20;
  // write() may accept only part of the data, so the loop continues from the bytes already done
  // and retries after an interrupted call. The buffer is cleared only once everything is written;
  // clear() keeps the capacity for the next round.
  void flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw failureFromErrno(errno, path_);
      }
      done += static_cast<size_t>(n);
    }
    buffer_.clear();
  }
  std::string path_;
  int fd_ = -1;
  std::vector<uint8_t> buffer_;
  int64_t count_ = 0;
};

// Money and hours texts of the archive: "1234.50" for 123450 hundredths.
std::string hundredthsText(int64_t v) {
  // The sign is taken off before the split, since integer division would lose it for small values:
  // -5 splits into 0 and 5, and the minus is put back in front at the end.
  bool negative = v < 0;
  if (negative) v = -v;
  std::string s = std::to_string(v / 100) + "." + twoDigits(static_cast<int>(v % 100));
  return negative ? "-" + s : s;
}
// A text that is too long keeps its last characters, so a fixed-width field is never overrun:
// "12345" in width 4 becomes "2345".
std::string rightAligned(const std::string& s, size_t width) {
  if (s.size() >= width) return s.substr(s.size() - width);
  return std::string(width - s.size(), ' ') + s;
}
// Rounds half up for a non-negative a and a positive b: 250 by 100 is (250 + 50) / 100 = 3.
// Negative values would not round symmetrically, which is why callers test or clamp the amount
// first.
int64_t roundDiv(int64_t a, int64_t b) { return (a + b / 2) / b; }
// The second argument is in thousandths, not percent: 60 means 6 percent and 15 means 1.5 percent.
// percentOf(12345, 60) is (740700 + 500) / 1000 = 741.
int64_t percentOf(int64_t v, int64_t perMille) { return roundDiv(v * perMille, 1000); }

// Subjects appended to a standard description whose fill-in column is below 48. The combined line
// is cut to 50 characters by the callers, so a long subject may lose its end.
const char* const kSubjects[] = {
    "SETTLEMENT OFFER",    "DISCOVERY SCHEDULE", "PURCHASE AGREEMENT",  "LEASE TERMS",
    "MOTION TO DISMISS",   "DEPOSITION OUTLINE", "TRUST AMENDMENT",     "CLOSING DOCUMENTS",
    "EXPERT REPORT",       "INSURANCE COVERAGE", "TITLE COMMITMENT",    "EMPLOYMENT CONTRACT",
    "TAX NOTICE",          "BOARD RESOLUTIONS",  "MEDIATION STATEMENT", "SUBPOENA RESPONSE",
    "OPERATING AGREEMENT", "ESTATE INVENTORY",   "CUSTODY SCHEDULE",    "PERMIT CONDITIONS"};
// Continuation lines. feeDescription adds them uncut, unlike its first line, so new texts should
// keep within the 50 characters used there.
const char* const kFollowUps[] = {
    "AND FOLLOW-UP WITH CLIENT",        "INCLUDING REVISIONS REQUESTED BY CLIENT",
    "WITH OPPOSING COUNSEL'S COMMENTS", "PER CLIENT'S INSTRUCTIONS",
    "AND PREPARE MEMORANDUM TO FILE",   "IN ADVANCE OF HEARING",
    "FOR SIGNATURE BY CLIENT",          "AND CALENDAR DEADLINES"};
// writeCosts compares the picked text with "CHECK NO. ", trailing space included, and appends a
// number on a match. Changing that entry means changing the comparison as well.
const char* const kCostNotes[] = {"COPIES OF PLEADINGS FOR FILING",
                                  "OVERNIGHT DELIVERY TO COUNSEL",
                                  "ROUND TRIP TO COURTHOUSE",
                                  "TRANSCRIPT OF HEARING",
                                  "CERTIFIED COPIES FROM RECORDER",
                                  "DOCUMENT PRODUCTION SET",
                                  "CHECK NO. ",
                                  "RECEIVED WITH THANKS"};

// Billed figures of one client in one month, from its updated entries.
struct BillingCell {
  // Hours are in hundredths and amounts in cents. The fields are 32 bits wide because there is one
  // cell per client and month, so a sum may not pass 2,147,483,647, or about 21.4 million in
  // money.
  int32_t billableHours = 0, fees = 0, nonBillableHours = 0, nonBillableFees = 0;
  int32_t expenses = 0, nonBillableExpenses = 0, advances = 0, nonBillableAdvances = 0;
  // Kept apart from fees because progress fees are billed on a statement of their own.
  int32_t progressFees = 0;
};

// One fiscal month of one timekeeper or category, found at (number - 1) * 12 + block. accountFee
// fills the billed and worked figures, writeStatement the write-ups and write-downs, and
// writeEvent the write-offs, so the history can be written only after the ledger.
struct MonthFigures {
  int64_t billedHours = 0, billedAmount = 0, writeUp = 0, writeDown = 0, writeOff = 0;
  int64_t workedHours = 0, workedAmount = 0, workedNonBillableHours = 0,
          workedNonBillableAmount = 0;
};

// The ends and lengths of a client's linked lists in the other files, gathered while those files
// are written and copied to the client master by writeClients. Zero means that the client has no
// record there.
struct ClientChains {
  int64_t feeHead = 0, feeTail = 0, feeCount = 0;
  int64_t costHead = 0, costTail = 0, costCount = 0;
  int64_t ledgerHead = 0, ledgerTail = 0;
  int64_t allocationHead = 0, allocationTail = 0;  // stored pointer values (record - 1)
  int64_t billTo = 0;
};

// Per-client totals of the ledger by write-off category, for the receipt allocation file.
struct CategoryTotals {
  // Filled by the second ledger run only. Billed amounts are after write-ups and write-downs, and
  // received amounts include an overpayment on the fees.
  int64_t billed = 0, received = 0, writtenOff = 0;
};
// These values index billed, due and event amounts as well as data::kDueCategories and
// kAllocationCodes, so the order has to stay the same in all of them.
enum Category7 { kFees, kExpenses, kAdvances, kFinance, kFeeTax, kExpenseTax, kAdvanceTax };
// Indexed by Category7. The fees slot is not used: writeAllocations starts its loop at 1 and
// divides the fees over timekeeper numbers instead.
const char* const kAllocationCodes[] = {"", "CE ", "CA ", "FC ", "FT ", "ET ", "AT "};

// One planned entry file: the client of every record and the chain pointers.
struct EntryPlan {
  std::vector<int32_t> client;  // index = record number (0 unused)
  // The next higher record number of the same client, 0 at the end of the chain.
  std::vector<int32_t> next;
};

// Holds the firm's tables and the running totals that tie the files together. An object is good
// for one run(): the totals and chains grow as files are written, and only those of the ledger are
// reset.
class Generator {
 public:
  // The accumulators are sized from the firm's tables and start at zero, so the writers can index
  // them without further checks. Year-to-date tables and code totals hold two values per item,
  // hence the factor 2.
  explicit Generator(const DemoOptions& options)
      : firm_(buildFirm(options)),
        settings_(demoSettings(firm_)),
        names_(buildDataFileNames(settings_, terminalSuffix(settings_.terminalNumber))),
        chains_(firm_.clients.size()),
        cells_(firm_.clients.size() * kMonths),
        allocation_(firm_.clients.size()),
        timekeeperMonths_(firm_.timekeepers.size() * 12),
        categoryMonths_(firm_.categories.size() * 12),
        codeYearToDate_(firm_.timekeepers.size() * firm_.codes.size() * 2),
        categoryYearToDate_(firm_.timekeepers.size() * firm_.categories.size() * 2),
        codeTotals_(firm_.codes.size() * 2) {}

  // The order matters. Fees and costs fill the cells that the ledger bills, the ledger fills the
  // totals for the allocations, and the clients need the chain ends from those files and from
  // bill-to. Indexes need the record counts, verification needs the entry batches, and result()
  // needs the finished files because it reads their sizes.
  GenerationResult run() {
    writeFees();
    writeCosts();
    writeLedger();
    writeAllocations();
    writeBillTo();
    writeClients();
    writeIndexes();
    writeCodeTables();
    writeHistory();
    writePeriodLog();
    writeVerification();
    writeRates();
    writeArchive(true);
    writeArchive(false);
    writeCustomisation();
    writeSettingsFile();
    return result();
  }

 private:
  // Record is 1-based and month runs from 0 to 18. Record 3, month 5 is cell 2 * 19 + 5 = 43.
  BillingCell& cell(int record, int month) {
    return cells_[static_cast<size_t>(record - 1) * kMonths + month];
  }
  // The scaled client number as a double, the form the record setters receive: 123.01 with two
  // decimals is 12301, a whole number that a double holds exactly.
  double stored(int record) const { return static_cast<double>(firm_.client(record).storedNumber); }
  int clientCount() const { return static_cast<int>(firm_.clients.size()); }

  // ---- Entry files ----

  EntryPlan planEntries(int64_t count, uint64_t stream) {
    // Each stream number gives a separate random sequence for the same seed, so adding a draw in
    // one file does not shift the choices made with another stream.
    Random rng(mixSeed(firm_.options.seed, stream));
    // Running totals of the client weights. Client i owns the values from the previous total up
    // to, but not including, its own.
    std::vector<uint64_t> cumulative(firm_.clients.size());
    uint64_t total = 0;
    for (size_t i = 0; i < firm_.clients.size(); ++i) {
      total += firm_.clients[i].weight;
      cumulative[i] = total;
    }
    EntryPlan plan;
    plan.client.assign(static_cast<size_t>(count) + 1, 0);
    plan.next.assign(static_cast<size_t>(count) + 1, 0);
    for (int64_t r = 1; r <= count; ++r) {
      // The first running total above x names the client. Weights 3, 1, 2 give totals 3, 4, 6, and
      // x = 3 falls to index 1, which is record 2. At least one weight has to be positive for the
      // draw to have a range.
      uint64_t x = rng.below(total);
      size_t i = static_cast<size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), x) -
                                     cumulative.begin());
      plan.client[r] = static_cast<int32_t>(i + 1);
    }
    // Walking backwards, following[c] is the nearest later record of client c. With owners 1, 2,
    // 1, record 3 gets 0 and record 1 then gets 3. Knowing the links in advance lets the file be
    // written once, front to back.
    std::vector<int32_t> following(firm_.clients.size() + 1, 0);
    for (int64_t r = count; r >= 1; --r) {
      int32_t c = plan.client[r];
      plan.next[r] = following[c];
      following[c] = static_cast<int32_t>(r);
    }
    return plan;
  }

  // Entries are dated in record order over the window, a few days' jitter, weekdays only.
  int64_t entryDay(int64_t r, int64_t count, Random& rng) const {
    const Calendar& cal = firm_.calendar;
    // Both end days count, hence the + 1.
    int64_t span = cal.today - cal.windowStart + 1;
    // Spreads the records evenly and then steps back 0 to 2 days. With a span of 549 days and 1000
    // entries, record 501 lands on day 500 * 549 / 1000 = 274 of the window before the jitter.
    int64_t day = cal.windowStart + (r - 1) * span / count - static_cast<int64_t>(rng.below(3));
    // The second remainder keeps the result within 0 to 6 for negative day numbers too.
    int64_t weekday = ((day + 4) % 7 + 7) % 7;  // 0 = Sunday
    // Saturday and Sunday both move to the Friday before. The tests use the weekday computed
    // above, so a shifted day is not shifted twice.
    if (weekday == 6) day -= 1;
    if (weekday == 0) day -= 2;
    // The jitter and the weekend shift can step out of the window at its start. The clamp keeps
    // the month index within the range of the cells.
    return std::clamp(day, cal.windowStart, cal.today);
  }

  // "P", "H" or "D" and the deleted flag of an entry of the month.
  static void entryStatus(int month, bool clientDeleted, Random& rng, char& hold, char& deleted) {
    deleted = ' ';
    // One draw decides both flags. In a closed month 97.5 percent become 'D' and not deleted, the
    // combination that accountFee and writeCosts count as billed; 1.4 percent are deleted. In the
    // current month 88 percent stay 'P' and 4 percent are deleted.
    uint64_t u = rng.below(1000);
    if (month < kCurrentMonth) {
      hold = u < 975 ? 'D' : u < 982 ? 'P' : u < 986 ? 'H' : 'D';
      if (u >= 986) deleted = 'Y';
    } else {
      hold = u < 880 ? 'P' : u < 960 ? 'H' : 'D';
      if (u >= 960) deleted = 'Y';
    }
    // Only the hold flag is forced, so a deleted client's entries in closed months still reach its
    // statements unless they are deleted themselves.
    if (clientDeleted) hold = 'D';
  }

  // Draws from the active clients until one differs from the given record. With fewer than two
  // active clients the loop might never end, so the record itself is returned.
  int otherClient(int record, Random& rng) const {
    if (firm_.numberOrder.size() < 2) return record;
    int other = record;
    while (other == record) other = firm_.numberOrder[rng.below(firm_.numberOrder.size())];
    return other;
  }

  // The lines of one description go out back to back, so each link can be computed before its
  // target exists: with 10 records in the file, three lines become 11, 12 and 13 with links 12, 13
  // and 0. The list must not be empty, since the returned number is that of its first line.
  int64_t writeDescription(RecordStream& out, const std::vector<std::string>& lines) {
    int64_t first = out.count() + 1;
    for (size_t i = 0; i < lines.size(); ++i) {
      data::DescriptionLine line = data::DescriptionLine::blank();
      line.setLine(lines[i]);
      line.setNextLine(i + 1 < lines.size() ? first + static_cast<int64_t>(i) + 1 : 0);
      out.put(line);
    }
    return first;
  }

  // The code needs at least one standard line. A subject is added only when that line expects
  // typing on itself, and zero to two follow-up lines come after.
  std::vector<std::string> feeDescription(const TransactionCode& code, Random& rng) {
    std::vector<std::string> lines;
    const DescriptionText& first = code.lines.front();
    std::string line = first.text;
    if (first.fillInColumn < 48) line += rng.pick(kSubjects);
    lines.push_back(line.substr(0, 50));
    uint64_t more = rng.below(3);
    for (uint64_t i = 0; i < more; ++i) lines.push_back(rng.pick(kFollowUps));
    return lines;
  }

  // Makes each fee entry in one pass and passes its figures to accountFee, so the file and the
  // totals come from the same values. Stream 11 is drawn in a fixed sequence here: inserting or
  // moving a draw changes the entries that follow for the same seed.
  void writeFees() {
    const int64_t count = firm_.counts.feeEntries;
    EntryPlan plan = planEntries(count, 10);
    Random rng(mixSeed(firm_.options.seed, 11));
    RecordStream out(names_.fee);
    RecordStream descriptions(names_.feeDescription);
    // The last timekeeper number but one, whose entries through this rule stop after month 9. Zero
    // switches the rule off for a firm of fewer than four.
    const int retired = firm_.counts.timekeepers >= 4 ? firm_.counts.timekeepers - 1 : 0;
    // The last 30 entries are also listed for verification: of 1000, records 971 to 1000. A
    // smaller file starts at 1.
    const int64_t batchStart = std::max<int64_t>(1, count - 29);
    for (int64_t r = 1; r <= count; ++r) {
      const int c = plan.client[r];
      const Client& client = firm_.client(c);
      ClientChains& chain = chains_[c - 1];
      // Records are numbered upwards, so the first one seen for a client is the head of its chain
      // and the latest is the tail, in agreement with plan.next.
      if (chain.feeHead == 0) chain.feeHead = r;
      chain.feeTail = r;
      ++chain.feeCount;

      int64_t day = entryDay(r, count, rng);
      int month = firm_.calendar.monthIndex(day);
      FeeEntry e = FeeEntry::blank();
      // A transferred entry carries another client's number but stays in the chain, the record
      // number and the totals of client c.
      bool transferred = rng.chance(10);
      e.setClientNumber(stored(transferred ? otherClient(c, rng) : c));
      int tk = client.primary;
      uint64_t who = rng.below(100);
      // 55 percent go to the primary timekeeper, 20 percent to the secondary and the rest to a
      // random active one, who may be either of the two again.
      if (who >= 55)
        tk = who < 75 ? client.secondary
                      : firm_.activeTimekeepers[rng.below(firm_.activeTimekeepers.size())];
      if (retired && month < 10 && rng.chance(40)) tk = retired;
      const Timekeeper& t = firm_.timekeeper(tk);

      char type = '0';
      uint64_t kind = rng.below(1000);
      // The tests run in order on one draw. For a progress client 0 to 299 is '6', so only 300 to
      // 319 is left for '4'; for the others the whole range below 320 is '4'.
      if (client.progressBilling == 'Y' && kind < 300)
        type = '6';
      else if (kind < 320)
        type = '4';
      else if (kind < 350)
        type = '5';
      // Code 25 is fixed for progress fees, so the firm's table has to hold it with at least one
      // description line.
      int code = type == '6'   ? 25
                 : type == '4' ? firm_.descriptionCodes[rng.below(firm_.descriptionCodes.size())]
                               : firm_.feeCodes[rng.below(firm_.feeCodes.size())];
      uint64_t b = rng.below(100);
      int billing = type == '4' ? 0 : b < 72 ? 0 : b < 78 ? 3 : b < 92 ? 1 : 2;
      // Adding 4 marks the transfer without losing the billing code: 3 becomes 7, and the
      // remainder by 4 gives 3 again for the accounting.
      if (transferred) billing += 4;
      char rateCode = '1';
      uint64_t rc = rng.below(100);
      if (rc >= 80) rateCode = rc < 92 ? '2' : rc < 97 ? '3' : '0';
      // Rate codes '1' to '3' select rates[0] to rates[2]. '0' has no rate, and its amount is
      // drawn directly below.
      int64_t rate = rateCode == '0' ? 0 : t.rates[rateCode - '1'];
      // Hundredths of an hour in steps of a tenth: 10 * 15 = 150 is 1.50 hours.
      int64_t hours = rng.chance(800) ? 10 * rng.between(1, 8) : 10 * rng.between(8, 60);
      // 150 hundredths of an hour at 20000 cents gives 3000000 / 100 = 30000 cents. An amount
      // without a rate is a multiple of 25.00.
      int64_t amount = rateCode == '0' ? rng.between(5, 60) * 2500 : roundDiv(hours * rate, 100);
      bool credit = type == '0' && rng.chance(5);  // a courtesy credit: no hours, negative amount
      if (credit) {
        hours = 0;
        amount = -rng.between(2, 40) * 2500;
      }
      std::string date = mmddyy(day);
      // Description-only entries carry no value. The figures drawn above are discarded rather than
      // skipped, so the draws before this point do not depend on this case.
      if (type == '4') {
        hours = 0;
        amount = 0;
        rate = 0;
        rateCode = '0';
        if (rng.chance(60)) date = "010170";  // left by an earlier statement write-off
      }
      char hold, deleted;
      // The month still comes from the drawn day, not from a date replaced by "010170", so such an
      // entry gets the status that suits its place in the file.
      entryStatus(month, client.deleted, rng, hold, deleted);

      e.setTimekeeperNumber(tk);
      e.setEntryDate(date);
      e.setBillingCode(billing);
      e.setRateCode(rateCode);
      e.setTransactionCode(code);
      e.setEntryType(type);
      e.setHours(static_cast<double>(hours));
      e.setAmount(static_cast<double>(amount));
      e.setHoldStatus(hold);
      e.setTaxCode(client.taxable ? '1' : '0');
      e.setHourlyRate(static_cast<double>(rate));
      e.setCategoryNumber(rng.chance(850)
                              ? client.category
                              : firm_.activeCategories[rng.below(firm_.activeCategories.size())]);
      e.setNextClientEntry(plan.next[r]);
      const TransactionCode& tc = firm_.code(code);
      // A write-off note: a four-digit number is appended to the code's first line, and the second
      // line takes the name of the originating timekeeper, or a fixed word when the code has one
      // line only.
      if (type == '4' && date == "010170") {
        std::string line1 = tc.lines.front().text + data::zeroPadded(rng.between(1, 12), 4);
        e.setFirstDescriptionLine(writeDescription(
            descriptions, {line1, tc.lines.size() > 1
                                      ? tc.lines[1].text + firm_.timekeeper(client.originating).name
                                      : std::string("APPROVED")}));
      } else if (type == '4' || rng.chance(550)) {
        e.setFirstDescriptionLine(writeDescription(descriptions, feeDescription(tc, rng)));
      }
      e.setClientRecordNumber(c);
      e.setDeletedFlag(deleted);
      uint64_t s = rng.below(100);
      e.setSourceCode(s < 78 ? 'B' : s < 86 ? 'R' : s < 93 ? 'D' : 'C');
      out.put(e);

      // 'A' for an entry not yet updated, 'C' for an updated one and 'D' for a deleted one. A
      // deleted entry also has hold status 'D', so the hold test can come first.
      if (r >= batchStart)
        feeBatch_.push_back({r, hold == 'D' ? (deleted == 'Y' ? 'D' : 'C') : 'A'});
      // The category is read back from the entry, because it may have been drawn at random instead
      // of being the client's own. The transfer mark is removed from the billing code.
      accountFee(c, month, tk, code, e.categoryNumber(), type, billing % 4, hours, amount, rate,
                 hold, deleted);
    }
    out.close();
    descriptions.close();
    feeCount_ = count;
    feeDescriptionCount_ = descriptions.count();
  }

  // Adds one fee entry to the totals in narrowing steps: the code's overall total takes any entry,
  // the billing cell only what was billed in a closed month, and the history only what falls in
  // the current fiscal year.
  void accountFee(int c, int month, int tk, int code, int64_t category, char type, int billing,
                  int64_t hours, int64_t amount, int64_t rate, char hold, char deleted) {
    // The odd slot of a code's pair counts deleted and unbilled entries too. The even slot, filled
    // further down, holds billed amounts of the current fiscal year.
    codeTotals_[(code - 1) * 2 + 1] += amount;
    if (hold != 'D' || deleted == 'Y' || type == '4' || month >= kCurrentMonth) return;
    bool billable = billing == 0 || billing == 3;
    BillingCell& bc = cell(c, month);
    if (type == '6') {
      bc.progressFees += static_cast<int32_t>(amount);
    } else if (billable) {
      bc.billableHours += static_cast<int32_t>(hours);
      bc.fees += static_cast<int32_t>(amount);
    } else {
      bc.nonBillableHours += static_cast<int32_t>(hours);
      bc.nonBillableFees += static_cast<int32_t>(amount);
    }
    // The cell above is filled for the whole window because the ledger covers 18 months. The
    // yearly figures stop here for earlier months, which have no block.
    int block = firm_.calendar.fiscalBlock(month);
    if (block < 0) return;
    codeTotals_[(code - 1) * 2] += amount;
    // Progress fees count as billed for the code but not as work done, so they stay out of the
    // timekeeper and category figures.
    if (type != '0' && type != '5') return;
    MonthFigures& tm = timekeeperMonths_[(tk - 1) * 12 + block];
    MonthFigures& cm = categoryMonths_[(category - 1) * 12 + block];
    // The same figures go to the timekeeper and to the category, so both history files add up to
    // the same totals.
    for (MonthFigures* m : {&tm, &cm}) {
      if (billable) {
        m->billedHours += hours;
        m->billedAmount += amount;
        m->workedHours += hours;
        // Worked value is hours times rate, while billed value is the amount on the entry. They
        // part for an amount without a rate, where the worked value is 0, and for a credit, which
        // lowers the billed value only.
        m->workedAmount += roundDiv(hours * rate, 100);
      } else {
        m->workedNonBillableHours += hours;
        m->workedNonBillableAmount += amount;
      }
    }
    if (billable) {
      size_t codes = firm_.codes.size(), categories = firm_.categories.size();
      // One row of codes per timekeeper, two values per code. With 60 codes, timekeeper 2 and code
      // 5 give (60 + 4) * 2 = 128 for the hours and 129 for the amount.
      size_t at = (static_cast<size_t>(tk - 1) * codes + code - 1) * 2;
      codeYearToDate_[at] += hours;
      codeYearToDate_[at + 1] += amount;
      at = (static_cast<size_t>(tk - 1) * categories + category - 1) * 2;
      categoryYearToDate_[at] += hours;
      categoryYearToDate_[at + 1] += amount;
    }
  }

  // Follows the same scheme as writeFees with streams 20 and 21, but does its own accounting,
  // since costs have no hours and payments are mixed in. The payments made here do not feed the
  // ledger, which draws its own.
  void writeCosts() {
    const int64_t count = firm_.counts.costEntries;
    EntryPlan plan = planEntries(count, 20);
    Random rng(mixSeed(firm_.options.seed, 21));
    RecordStream out(names_.cost);
    RecordStream descriptions(names_.costDescription);
    // The last 15 entries, or the whole file when it is shorter.
    const int64_t batchStart = std::max<int64_t>(1, count - 14);
    for (int64_t r = 1; r <= count; ++r) {
      const int c = plan.client[r];
      const Client& client = firm_.client(c);
      ClientChains& chain = chains_[c - 1];
      if (chain.costHead == 0) chain.costHead = r;
      chain.costTail = r;
      ++chain.costCount;

      int64_t day = entryDay(r, count, rng);
      int month = firm_.calendar.monthIndex(day);
      CostEntry e = CostEntry::blank();
      bool transferred = rng.chance(10);
      const int recordedFor = transferred ? otherClient(c, rng) : c;
      // Of 1000 draws, 140 become payments, 260 advances and the remaining 600 expenses.
      uint64_t k = rng.below(1000);
      char type = '0', kind = 'E';
      int code;
      int64_t amount;
      std::string statement = "    ";
      if (k < 140) {  // a payment: regular, on fees, or on costs
        uint64_t p = rng.below(100);
        type = p < 60 ? '1' : p < 85 ? '2' : '3';
        // The payment codes 56 to 60 are fixed numbers, so they have to exist in the firm's code
        // table.
        code = type == '1'   ? (rng.chance(700)   ? 56
                                : rng.chance(500) ? 57
                                                  : 60)
               : type == '2' ? 58
                             : 59;
        kind = type == '3' && rng.chance(400) ? 'A' : 'E';
        amount = rng.between(2, 400) * 2500;
        // Either no particular statement or a number that grows with the month: in month 9 the
        // upper bound is 9 / 2 + 1 = 5. For entries that are not payments the field stays blank.
        statement = rng.chance(400) ? "0000" : data::zeroPadded(rng.between(1, month / 2 + 1), 4);
      } else if (k < 400) {
        kind = 'A';
        code = firm_.advanceCodes[rng.below(firm_.advanceCodes.size())];
        amount = rng.between(1, 60) * 2500;
      } else {
        code = firm_.expenseCodes[rng.below(firm_.expenseCodes.size())];
        // Code 40 is charged in multiples of 25 cents, from 1.00 upwards; the other expenses take
        // any cent value in their range.
        amount = code == 40 ? 25 * rng.between(4, 400) : rng.between(75, 9500);
      }
      // One percent of the expenses and advances turn into type '6' and one percent into
      // description-only entries. The latter lose their amount and take a description code, while
      // the cost kind stays as drawn.
      if (type == '0') {
        uint64_t t = rng.below(1000);
        if (t < 10)
          type = '6';
        else if (t < 20) {
          type = '4';
          amount = 0;
          code = firm_.descriptionCodes[rng.below(firm_.descriptionCodes.size())];
        }
      }
      bool payment = type == '1' || type == '2' || type == '3';
      uint64_t b = rng.below(100);
      int billing = payment || type == '4' ? 0 : b < 85 ? 0 : b < 90 ? 3 : b < 97 ? 1 : 2;
      if (transferred && payment) transferred = false;  // payments are not transferred
      if (transferred) billing += 4;
      // Runs after the payment test above, so a payment carries its own client's number even
      // though another client was already drawn for it.
      e.setClientNumber(stored(transferred ? recordedFor : c));
      char hold, deleted;
      entryStatus(month, client.deleted, rng, hold, deleted);

      e.setEntryDate(mmddyy(day));
      e.setBillingCode(billing);
      e.setRateCode('0');
      e.setTransactionCode(code);
      e.setEntryType(type);
      e.setAmount(static_cast<double>(amount));
      e.setHoldStatus(hold);
      e.setTaxCode(client.taxable && !payment ? '1' : '0');
      e.setNextClientEntry(plan.next[r]);
      if (type == '4' || rng.chance(300)) {
        std::string note = rng.pick(kCostNotes);
        if (note == "CHECK NO. ") note += std::to_string(rng.between(1001, 9999));
        e.setFirstDescriptionLine(writeDescription(descriptions, {note}));
      }
      e.setClientRecordNumber(c);
      e.setDeletedFlag(deleted);
      e.setStatementNumber(statement);
      e.setCostKind(kind);
      uint64_t s = rng.below(100);
      e.setSourceCode(s < 75 ? 'B' : s < 82 ? 'R' : s < 88 ? 'D' : s < 95 ? 'T' : 'A');
      e.setDoubleAt(57, static_cast<double>(amount));  // kept by the suite: the amount as entered
      out.put(e);

      if (r >= batchStart)
        costBatch_.push_back({r, hold == 'D' ? (deleted == 'Y' ? 'D' : 'C') : 'A'});
      codeTotals_[(code - 1) * 2 + 1] += amount;
      // The conditions of accountFee plus the exclusion of payments, which are not billed. Type
      // '6' counts as an ordinary cost here.
      if (hold == 'D' && deleted != 'Y' && !payment && type != '4' && month < kCurrentMonth) {
        BillingCell& bc = cell(c, month);
        bool billable = billing % 4 == 0 || billing % 4 == 3;
        int32_t a = static_cast<int32_t>(amount);
        if (kind == 'E')
          (billable ? bc.expenses : bc.nonBillableExpenses) += a;
        else
          (billable ? bc.advances : bc.nonBillableAdvances) += a;
        if (firm_.calendar.fiscalBlock(month) >= 0) codeTotals_[(code - 1) * 2] += amount;
      }
    }
    out.close();
    descriptions.close();
    costCount_ = count;
    costDescriptionCount_ = descriptions.count();
  }

  // ---- Ledger ----

  struct LedgerEvent {
    // 1-based client record. An event is queued in the list of the month it happens in, and
    // writeEvent turns it into one payment record or into one write-off record per category.
    int client;
    int64_t day;
    char kind;           // 'R', 'F', 'C' payments, 'W' write-off
    char detail;         // 'E' or 'A' for cost payments
    int64_t applyTo;     // statement number, 0 = the entire balance
    int64_t amounts[7];  // by category; a payment's total is their sum
    int64_t extra;       // overpayment, or the unapplied part of a retainer
  };

  // What the ledger remembers of a client between months: billed entries not yet on a statement,
  // the last statement number, and the sum of the amounts left open. Since a statement's due
  // amounts already allow for later payments, overdue is never reduced.
  struct LedgerClientState {
    BillingCell pending;
    int statements = 0;
    int64_t overdue = 0;
  };

  // Runs the ledger once. The first run only notes the client of every record, from which the
  // forward pointers follow; the second writes the records, with the same random numbers.
  void simulateLedger(RecordStream* out, std::vector<int32_t>& owner,
                      const std::vector<int32_t>& next) {
    // Both runs start from the same seed and have to make the same draws, or the links planned in
    // the first would point to wrong records in the second. No draw may therefore depend on
    // whether out is set.
    Random rng(mixSeed(firm_.options.seed, 30));
    const Calendar& cal = firm_.calendar;
    std::vector<LedgerClientState> state(firm_.clients.size());
    // Indexed by month. Payments are capped at month 18, so the lists cover any month that an
    // event can be queued in.
    std::vector<std::vector<LedgerEvent>> events(kMonths + 1);
    std::vector<int64_t> tail(firm_.clients.size(), 0);
    int64_t record = 1;  // record 1 is the header
    if (out) {
      for (auto& t : allocation_) t = {};
      for (auto& c : chains_) c.ledgerHead = c.ledgerTail = 0;
    }

    // Counts the record in both runs. The planning run adds only its owner, which keeps the index
    // in owner equal to the record number; the writing run sets both links and moves the client's
    // tail.
    auto append = [&](int c, LedgerRecord& rec) {
      ++record;
      if (!out) {
        owner.push_back(c);
        return;
      }
      ClientChains& chain = chains_[c - 1];
      rec.setClientNumber(stored(c));
      rec.setPreviousEntry(tail[c - 1]);
      rec.setNextEntry(next[record]);
      if (chain.ledgerHead == 0) chain.ledgerHead = record;
      chain.ledgerTail = record;
      tail[c - 1] = record;
      out->put(rec);
    };

    // Draws a check number for payments in both runs, but changes totals only while writing.
    auto writeEvent = [&](const LedgerEvent& ev) {
      const Client& client = firm_.client(ev.client);
      const char status = client.deleted ? 'D' : 'P';
      int64_t total = ev.extra;
      for (int64_t a : ev.amounts) total += a;
      CategoryTotals* totals = &allocation_[ev.client - 1][0];
      // A write-off record holds one category, so an event can produce up to seven records.
      // Amounts of zero or less are left out.
      if (ev.kind == 'W') {
        for (int k = 0; k < 7; ++k) {
          if (ev.amounts[k] <= 0) continue;
          LedgerRecord w =
              data::makeWriteOffEntry(stored(ev.client), mmddyy(ev.day), data::kDueCategories[k],
                                      ev.applyTo, static_cast<double>(ev.amounts[k]));
          w.setEntryStatus(status);
          append(ev.client, w);
          if (out) {
            totals[k].writtenOff += ev.amounts[k];
            // The loss counts in the month of the write-off, not of the statement, and only fees
            // enter the productivity figures, under the client's primary timekeeper and category.
            int block = cal.fiscalBlock(cal.monthIndex(ev.day));
            if (k == kFees && block >= 0) {
              timekeeperMonths_[(client.primary - 1) * 12 + block].writeOff += ev.amounts[k];
              categoryMonths_[(client.category - 1) * 12 + block].writeOff += ev.amounts[k];
            }
          }
        }
        return;
      }
      LedgerRecord rec(0);
      rec.setEntryStatus(status);
      rec.setDate(mmddyy(ev.day));
      // A payment made after statement 4 shows on statement 5, so it carries the count so far plus
      // one.
      rec.setStatementNumber(state[ev.client - 1].statements + 1);           // the next statement
      rec.setTextAt(19, 6, data::zeroPadded(rng.between(1001, 998999), 6));  // check number
      rec.setEntryKind(ev.kind);
      if (ev.kind == 'C') rec.setCostPaymentKind(ev.detail);
      rec.setApplyToStatement(ev.applyTo);
      rec.setEntryAmount(static_cast<double>(total));
      // Only a payment not tied to a statement has an unapplied part. An overpayment of 15.00 on a
      // bill of 100.00 is entered as 115.00 with nothing unapplied, and the 15.00 counts as
      // received on the fees below.
      rec.setUnappliedAmount(static_cast<double>(ev.applyTo == 0 ? ev.extra : 0));
      rec.setProgressFlag(' ');
      append(ev.client, rec);
      if (out) {
        for (int k = 0; k < 7; ++k) totals[k].received += ev.amounts[k];
        if (ev.applyTo != 0) totals[kFees].received += ev.extra;  // a credit on fees
      }
    };

    // A day of the month, in the current month no later than yesterday. Today must not be the
    // first of its month, or the range would be empty.
    auto paymentDay = [&](int month) {
      int64_t first = cal.monthFirstDay(month);
      int64_t last = std::min(cal.monthLastDay(month), cal.today - 1);
      return first + static_cast<int64_t>(rng.below(static_cast<uint64_t>(last - first) + 1));
    };

    for (int month = 0; month < kMonths; ++month) {
      // The client loop below takes events from the front of this list, which works only when they
      // are sorted by client. The stable sort keeps the queueing order within a client.
      std::stable_sort(
          events[month].begin(), events[month].end(),
          [](const LedgerEvent& a, const LedgerEvent& b) { return a.client < b.client; });
      size_t nextEvent = 0;
      for (int c = 1; c <= clientCount(); ++c) {
        const Client& client = firm_.client(c);
        LedgerClientState& st = state[c - 1];
        std::vector<LedgerEvent> today;
        // Statements written inside this loop queue events for later months only, so the list
        // being read does not change.
        while (nextEvent < events[month].size() && events[month][nextEvent].client == c)
          today.push_back(events[month][nextEvent++]);
        std::stable_sort(today.begin(), today.end(),
                         [](const LedgerEvent& a, const LedgerEvent& b) { return a.day < b.day; });
        // The month's payments come before its statement, which is dated the last day, so a
        // client's records stay in date order.
        for (const LedgerEvent& ev : today) writeEvent(ev);
        // The retainer is a payment with no statement, no category amounts and its whole value in
        // extra, from 1000.00 upwards. It arrives two months before the current one.
        if (client.unappliedRetainer && month == kCurrentMonth - 2) {
          LedgerEvent ev{c, paymentDay(month), 'R', ' ', 0, {}, rng.between(4, 12) * 25000};
          writeEvent(ev);
        }
        // The current month has payments but no statement.
        if (month >= kCurrentMonth) continue;
        const BillingCell& bc = cell(c, month);
        BillingCell& p = st.pending;
        p.billableHours += bc.billableHours;
        p.fees += bc.fees;
        p.nonBillableHours += bc.nonBillableHours;
        p.nonBillableFees += bc.nonBillableFees;
        p.expenses += bc.expenses;
        p.nonBillableExpenses += bc.nonBillableExpenses;
        p.advances += bc.advances;
        p.nonBillableAdvances += bc.nonBillableAdvances;
        p.progressFees += bc.progressFees;
        // Quarterly clients are billed in calendar months 3, 6, 9 and 12, and once more in the
        // last closed month, so that nothing billed is left without a statement.
        bool due = client.billingFrequency != 'Q' || cal.calendarMonth(month) % 3 == 0 ||
                   month == kCurrentMonth - 1;
        if (!due) continue;
        bool regular = p.billableHours || p.fees || p.nonBillableHours || p.nonBillableFees ||
                       p.expenses || p.nonBillableExpenses || p.advances || p.nonBillableAdvances;
        // Regular and progress amounts become separate statements with consecutive numbers. Both
        // are written before the pending cell is cleared.
        if (regular) writeStatement(c, month, st, false, rng, events, paymentDay, append);
        if (p.progressFees) writeStatement(c, month, st, true, rng, events, paymentDay, append);
        p = BillingCell{};
      }
    }
  }

  // Writes one statement and settles its future at once: the due amounts stored here already
  // reflect the payments or write-offs queued for later months. Called in both ledger runs, it has
  // to draw the same numbers in each.
  template <class Events, class PaymentDay, class Append>
  void writeStatement(int c, int month, LedgerClientState& st, bool progress, Random& rng,
                      Events& events, PaymentDay& paymentDay, Append& append) {
    using namespace statement;
    const Client& client = firm_.client(c);
    const Calendar& cal = firm_.calendar;
    const BillingCell& p = st.pending;
    // Numbers run from 1 per client, and a voided statement uses one up as well.
    ++st.statements;
    const int64_t number = st.statements;
    int64_t date = cal.monthLastDay(month);
    LedgerRecord rec(0);
    char status = 'P';
    if (client.deleted)
      status = 'D';
    else if (month >= kCurrentMonth - 3 && rng.chance(40))
      status = 'H';
    else if (rng.chance(8))
      status = 'D';  // a statement voided by the billing program
    rec.setEntryStatus(status);
    rec.setDate(mmddyy(date));
    rec.setStatementNumber(number);
    rec.setTextAt(19, 6, mmddyy(date + 30));               // due date, kept by the suite
    rec.setDoubleAt(25, static_cast<double>(st.overdue));  // balance before, kept by the suite
    rec.setProgressFlag(' ');

    int64_t billed[7] = {};
    int64_t writeUp = 0, writeDown = 0;
    if (progress) {
      billed[kFees] = p.progressFees;
      rec.setProgressFlag('P');
    } else {
      int64_t fees = p.fees;
      // With fees of 1000.00, an increase of 5 percent and a reduction of 10 percent give 1000.00
      // + 50.00 - 100.00 = 950.00 billed. Credits can make the fees negative, and those are not
      // adjusted.
      if (fees > 0 && rng.chance(100)) writeUp = percentOf(fees, rng.between(20, 80));
      if (fees > 0 && rng.chance(120)) writeDown = percentOf(fees, rng.between(50, 150));
      billed[kFees] = fees + writeUp - writeDown;
      billed[kExpenses] = p.expenses;
      billed[kAdvances] = p.advances;
      rec.setStatementAmount(kBilledHours, p.billableHours);
      rec.setStatementAmount(kNonBillableHours, p.nonBillableHours);
      rec.setStatementAmount(kNonBillableFees, p.nonBillableFees);
      rec.setStatementAmount(kFeeWriteUp, static_cast<double>(writeUp));
      rec.setStatementAmount(kFeeWriteDown, static_cast<double>(writeDown));
      rec.setStatementAmount(kNonBillableExpenses, p.nonBillableExpenses);
      rec.setStatementAmount(kNonBillableAdvances, p.nonBillableAdvances);
      // A reduction of 10 percent, taken off the billed amount and stored in its own field.
      if (p.expenses > 500 && rng.chance(40)) {
        int64_t down = percentOf(p.expenses, 100);
        billed[kExpenses] -= down;
        rec.setStatementAmount(kExpenseWriteDown, static_cast<double>(down));
      }
      // 1.5 percent of the balance left open by earlier statements; this statement's own amounts
      // are not yet in it.
      if (client.financeCharges && st.overdue > 0) billed[kFinance] = percentOf(st.overdue, 15);
    }
    if (client.taxable) {
      // Tax is 6 percent. A negative base counts as zero, so a credit does not produce negative
      // tax.
      billed[kFeeTax] = percentOf(std::max<int64_t>(billed[kFees], 0), 60);
      billed[kExpenseTax] = percentOf(std::max<int64_t>(billed[kExpenses], 0), 60);
      if (rng.chance(200))
        billed[kAdvanceTax] = percentOf(std::max<int64_t>(billed[kAdvances], 0), 60);
    }

    // What becomes of the statement decides its due amounts now; the payments and write-offs
    // that explain them come later in the file.
    int64_t dueAmounts[7];
    std::copy(std::begin(billed), std::end(billed), dueAmounts);
    int64_t total = 0;
    for (int64_t b : billed) total += b;
    // Held, voided, zero and credit statements get no payment, and their due amounts stay equal to
    // the billed ones.
    bool settle = status == 'P' && total > 0;
    uint64_t u = rng.below(100);
    // For the last two closed months the draw is replaced: below 55 it becomes 99, which leaves
    // the statement open, otherwise 0, which pays it in full.
    if (settle && month >= kCurrentMonth - 2) u = u < 55 ? 99 : 0;  // recent: often still open
    // For a progress statement 80 leads to the overpaid case below and 99 leaves it open.
    if (progress && settle) u = u < 50 ? 80 : 99;
    // One or two months later, but not beyond the current month. It is never the statement's own
    // month, which the event loop in simulateLedger depends on.
    int payMonth = std::min(kCurrentMonth, month + 1 + static_cast<int>(rng.below(2)));
    // The payment day is drawn when the event is made, even if the event is dropped later for
    // having no amount.
    auto event = [&](int m, char kind, char detail, int64_t applyTo) {
      LedgerEvent ev{c, paymentDay(m), kind, detail, applyTo, {}, 0};
      return ev;
    };
    if (settle) {
      if (u < 70) {  // paid in full
        LedgerEvent ev = event(payMonth, 'R', ' ', number);
        std::copy(std::begin(billed), std::end(billed), ev.amounts);
        std::fill(std::begin(dueAmounts), std::end(dueAmounts), 0);
        events[payMonth].push_back(ev);
      } else if (u < 78 && billed[kFees] > 100) {  // part of the fees stay open
        LedgerEvent ev = event(payMonth, 'R', ' ', number);
        std::copy(std::begin(billed), std::end(billed), ev.amounts);
        // Between 30 and 70 percent of the fees stay due. Of 200.00 at 40 percent, 80.00 stays
        // open and the payment covers 120.00 plus the other categories.
        int64_t open = percentOf(billed[kFees], rng.between(300, 700));
        ev.amounts[kFees] -= open;
        std::fill(std::begin(dueAmounts), std::end(dueAmounts), 0);
        dueAmounts[kFees] = open;
        events[payMonth].push_back(ev);
      } else if (u < 82) {  // overpaid: a credit stays on the fees
        LedgerEvent ev = event(payMonth, 'R', ' ', number);
        std::copy(std::begin(billed), std::end(billed), ev.amounts);
        ev.extra = rng.between(1, 20) * 500;
        std::fill(std::begin(dueAmounts), std::end(dueAmounts), 0);
        // A negative due amount is the client's credit.
        dueAmounts[kFees] = -ev.extra;
        events[payMonth].push_back(ev);
      } else if (u < 86 && month + 4 < kCurrentMonth) {  // written off some months later
        // Four to six months later, at most in the last closed month. The condition above holds
        // only up to month 13; for later statements the same draw falls to the next case.
        int m = std::min(kCurrentMonth - 1, month + 4 + static_cast<int>(rng.below(3)));
        LedgerEvent ev = event(m, 'W', ' ', number);
        std::copy(std::begin(billed), std::end(billed), ev.amounts);
        // Only positive amounts can be written off. Negative ones are removed from the event and
        // put back as due amounts below.
        for (int64_t& a : ev.amounts) a = std::max<int64_t>(a, 0);
        std::fill(std::begin(dueAmounts), std::end(dueAmounts), 0);
        for (int k = 0; k < 7; ++k)
          if (billed[k] < 0) dueAmounts[k] = billed[k];
        events[m].push_back(ev);
      } else if (u < 94) {  // fees and costs paid separately
        LedgerEvent fees = event(payMonth, 'F', ' ', number);
        fees.amounts[kFees] = billed[kFees];
        fees.amounts[kFeeTax] = billed[kFeeTax];
        fees.amounts[kFinance] = billed[kFinance];
        LedgerEvent expenses = event(payMonth, 'C', 'E', number);
        expenses.amounts[kExpenses] = billed[kExpenses];
        expenses.amounts[kExpenseTax] = billed[kExpenseTax];
        LedgerEvent advances = event(payMonth, 'C', 'A', number);
        advances.amounts[kAdvances] = billed[kAdvances];
        advances.amounts[kAdvanceTax] = billed[kAdvanceTax];
        // A part that sums to zero gets no payment record.
        for (LedgerEvent* ev : {&fees, &expenses, &advances}) {
          int64_t sum = 0;
          for (int64_t a : ev->amounts) sum += a;
          if (sum != 0)
            events[payMonth].push_back(*ev);
          else
            continue;
        }
        std::fill(std::begin(dueAmounts), std::end(dueAmounts), 0);
        // When the fee part cancels out, no fee payment was queued, so its amounts go back to due
        // instead of disappearing.
        if (fees.amounts[kFees] + fees.amounts[kFeeTax] + fees.amounts[kFinance] == 0) {
          dueAmounts[kFees] = billed[kFees];
          dueAmounts[kFeeTax] = billed[kFeeTax];
          dueAmounts[kFinance] = billed[kFinance];
        }
      }
      // otherwise unpaid: due = billed
    }

    rec.setStatementAmount(kFeesBilled, static_cast<double>(billed[kFees]));
    rec.setStatementAmount(kExpensesBilled, static_cast<double>(billed[kExpenses]));
    rec.setStatementAmount(kAdvancesBilled, static_cast<double>(billed[kAdvances]));
    rec.setStatementTax(kFeeTaxBilled, static_cast<double>(billed[kFeeTax]));
    rec.setStatementTax(kExpenseTaxBilled, static_cast<double>(billed[kExpenseTax]));
    rec.setStatementTax(kAdvanceTaxBilled, static_cast<double>(billed[kAdvanceTax]));
    rec.setStatementAmount(kFinanceBilled, static_cast<double>(billed[kFinance]));
    for (int k = 0; k < 7; ++k)
      rec.setDue(data::kDueCategories[k], static_cast<double>(dueAmounts[k]));
    // Whole hundredths leave the low mantissa byte at offset 33 zero, so no statement can read
    // as a payment or write-off entry; checked all the same.
    if (rec.isEntry()) throw std::logic_error("statement would read as a ledger entry");
    // Added before the status test below, so a voided statement is in the file and in the planned
    // record order but in no totals.
    append(c, rec);

    if (status == 'D') return;
    // Needed in the planning run too, since overdue feeds the finance charge and with it the
    // amounts that decide later draws. Credits are not set off against open amounts.
    for (int64_t d : dueAmounts) st.overdue += std::max<int64_t>(d, 0);
    if (!accounting_) return;  // the planning run: only the record order matters
    CategoryTotals* totals = &allocation_[c - 1][0];
    for (int k = 0; k < 7; ++k) totals[k].billed += billed[k];
    int block = cal.fiscalBlock(month);
    if (block >= 0) {
      MonthFigures& tm = timekeeperMonths_[(client.primary - 1) * 12 + block];
      tm.writeUp += writeUp;
      tm.writeDown += writeDown;
      // The entries' own amounts are already counted by accountFee, so only the net adjustment is
      // added. It goes to the client's primary timekeeper, whoever did the work.
      tm.billedAmount += writeUp - writeDown;
      MonthFigures& cm = categoryMonths_[(client.category - 1) * 12 + block];
      cm.writeUp += writeUp;
      cm.writeDown += writeDown;
      cm.billedAmount += writeUp - writeDown;
    }
  }

  // Runs the simulation twice, because a record stores the number of its client's next record,
  // which is not known when it is written. The planning run yields the owners, the backward walk
  // turns them into links, and the second run writes.
  void writeLedger() {
    std::vector<int32_t> owner{0, 0};  // records 0 (unused) and 1 (header)
    std::vector<int32_t> none;
    accounting_ = false;
    simulateLedger(nullptr, owner, none);
    std::vector<int32_t> next(owner.size(), 0);
    std::vector<int32_t> following(firm_.clients.size() + 1, 0);
    // Stops above the header. An empty ledger starts at r = 1 and skips the loop.
    for (size_t r = owner.size() - 1; r >= 2; --r) {
      next[r] = following[owner[r]];
      following[owner[r]] = static_cast<int32_t>(r);
    }
    RecordStream out(names_.ledger);
    LedgerRecord header = LedgerRecord::blankHeader();
    // Takes off the unused index 0 and the header, leaving the number of ledger records proper.
    header.setLedgerCount(static_cast<int64_t>(owner.size()) - 2);
    out.put(header);
    accounting_ = true;
    simulateLedger(&out, owner, next);
    out.close();
  }

  // ---- Allocation and bill-to ----

  void writeAllocations() {
    // Builds the lists of the clients in memory first and writes them afterwards, with the links
    // derived from the record positions. Reads the totals left by the ledger, so it has to follow
    // writeLedger.
    Random rng(mixSeed(firm_.options.seed, 40));
    RecordStream out(names_.allocation);
    std::vector<std::vector<data::AllocationRecord>> all(firm_.clients.size());
    for (int c = 1; c <= clientCount(); ++c) {
      const Client& client = firm_.client(c);
      const CategoryTotals* t = &allocation_[c - 1][0];
      std::vector<data::AllocationRecord>& list = all[c - 1];
      auto add = [&](const std::string& code, int64_t a, int64_t b, int64_t wo) {
        data::AllocationRecord r = data::AllocationRecord::blank();
        r.setClientNumber(stored(c));
        // Records of a deleted client all take the code "D  " in place of a timekeeper or
        // category.
        r.setAllocationCode(client.deleted ? "D  " : code);
        r.setDoubleAt(11, static_cast<double>(a));  // billing program's own figures
        r.setAmountA(static_cast<double>(a));
        r.setAmountB(static_cast<double>(b));
        r.setWrittenOff(static_cast<double>(wo), static_cast<double>(wo), static_cast<double>(wo));
        list.push_back(r);
      };
      std::vector<int> tks{client.primary};
      if (std::find(tks.begin(), tks.end(), client.secondary) == tks.end())
        tks.push_back(client.secondary);
      if (std::find(tks.begin(), tks.end(), client.originating) == tks.end())
        tks.push_back(client.originating);
      // Puts the records in ascending timekeeper order. The weights below follow that order, not
      // the roles: the lowest number gets the largest share.
      std::sort(tks.begin(), tks.end());
      const int64_t weights[] = {60, 25, 15};
      int64_t weightSum = 0;
      for (size_t i = 0; i < tks.size(); ++i) weightSum += weights[i];
      const CategoryTotals& fees = t[kFees];
      if (fees.billed != 0 || fees.received != 0) {
        int64_t a = 0, b = 0, wo = 0;
        for (size_t i = 0; i < tks.size(); ++i) {
          bool last = i + 1 == tks.size();
          // The last share takes the remainder, so the parts add up exactly. With two timekeepers
          // 1000 splits into 1000 * 60 / 85 = 705 and 295.
          int64_t sa = last ? fees.billed - a : fees.billed * weights[i] / weightSum;
          int64_t sb = last ? fees.received - b : fees.received * weights[i] / weightSum;
          int64_t sw = last ? fees.writtenOff - wo : fees.writtenOff * weights[i] / weightSum;
          a += sa;
          b += sb;
          wo += sw;
          add(data::zeroPadded(tks[i], 3), sa, sb, sw);
        }
      }
      for (int k = 1; k < 7; ++k)
        if (t[k].billed != 0 || t[k].received != 0)
          add(kAllocationCodes[k], t[k].billed, t[k].received, t[k].writtenOff);
      if (!list.empty() && rng.chance(250)) add("PR ", 0, 0, 0);
      if (!list.empty() && rng.chance(60)) {
        add("D  ", rng.between(1, 40) * 2500, 0, 0);  // a share given up when staff changed
      }
    }
    // Record 1 is never reached through a pointer (a pointer p designates record p + 1).
    out.put(data::AllocationRecord::blank());
    for (int c = 1; c <= clientCount(); ++c) {
      std::vector<data::AllocationRecord>& list = all[c - 1];
      ClientChains& chain = chains_[c - 1];
      for (size_t i = 0; i < list.size(); ++i) {
        // Stored pointers are one less than the record number. A first client with two records
        // uses 2 and 3: its head is 1, record 2 stores 2 and record 3 stores 0.
        int64_t record = out.count() + 1;
        if (i == 0) chain.allocationHead = record - 1;
        chain.allocationTail = record - 1;
        list[i].setNextPointer(i + 1 < list.size() ? record : 0);  // next record is record + 1
        out.put(list[i]);
      }
      list.clear();
      list.shrink_to_fit();
    }
    out.close();
  }

  void writeBillTo() {
    Random rng(mixSeed(firm_.options.seed, 41));
    RecordStream out(names_.billTo);
    for (int c = 1; c <= clientCount(); ++c) {
      const Client& client = firm_.client(c);
      // A deleted client always has a bill-to record, marked deleted. An active one may be left
      // out, and its pointer then stays 0.
      if (!client.deleted && !rng.chance(850)) continue;
      data::BillToRecord r = data::BillToRecord::blank();
      r.setClientNumber(stored(c));
      if (client.deleted) r.markDeleted();
      r.setTextAt(14, 50, client.name);  // the billing program's details, kept by the suite
      r.setTextAt(64, 40, "ATTN: ACCOUNTS PAYABLE");
      r.setTextAt(104, 40, client.street);
      r.setTextAt(144, 39, client.city);
      chains_[c - 1].billTo = out.put(r);
    }
    out.close();
  }

  // ---- Clients and indexes ----

  void writeClients() {
    // Writes clients in record order, deleted ones included, so that the position in the file
    // equals the record number used by the links. Needs the finished chains of entries, ledger,
    // allocations and bill-to.
    RecordStream out(names_.clientMaster);
    for (int c = 1; c <= clientCount(); ++c) {
      const Client& client = firm_.client(c);
      const ClientChains& chain = chains_[c - 1];
      data::ClientRecord r = data::ClientRecord::blank();
      r.setClientNumber(stored(c));
      r.setClientName(client.name);
      r.setNameKey(client.nameKey);
      r.setTextAt(66, 40, client.street);  // address, phone: kept by the suite
      r.setTextAt(106, 40, client.city);
      r.setTextAt(146, 14, client.phone);
      r.setReDescription(client.reDescription);
      r.setBillingMethod(client.billingMethod);
      r.setFlatFeeAmount(static_cast<double>(client.flatFeeAmount));
      r.setPrimaryTimekeeper(client.deleted ? 0 : client.primary);
      r.setSecondaryTimekeeper(client.secondary);
      r.setOriginatingTimekeeper(client.originating);
      r.setClientCategory(client.category);
      r.setProgressBillingFlag(client.progressBilling);
      r.setBillingFrequency(client.billingFrequency);
      r.setMarkerCode(client.markerCode);
      r.setFlatFeeOption(client.flatFeeOption);
      r.setNextInNumberOrder(client.nextByNumber);
      r.setPreviousInNumberOrder(client.previousByNumber);
      r.setNextInNameOrder(client.nextByName);
      r.setPreviousInNameOrder(client.previousByName);
      r.setFeeHead(chain.feeHead);
      r.setFeeTail(chain.feeTail);
      r.setCostHead(chain.costHead);
      r.setDoubleAt(640, static_cast<double>(chain.costTail));  // kept by the suite
      r.setFeeEntryCount(chain.feeCount);
      r.setTextAt(653, 5, data::formatCount(chain.costCount, 5));
      r.setAllocationHead(chain.allocationHead);
      r.setDoubleAt(666, static_cast<double>(chain.allocationTail));
      r.setLedgerHead(chain.ledgerHead);
      r.setLedgerTail(chain.ledgerTail);
      r.setBillToRecord(chain.billTo);
      out.put(r);
    }
    out.close();
  }

  void writeIndexes() {
    {
      // The inner block ends this index's lifetime before the name index is opened.
      data::ClientIndex index(names_.clientKey, data::IndexKind::kNumber, data::Access::kReadWrite,
                              data::Creation::kTruncate);
      data::IndexHeader& h = index.header();
      h = data::IndexHeader::blank();
      // Only active clients are indexed, while the next count covers the deleted ones too.
      h.setEntryCount(static_cast<int64_t>(firm_.numberOrder.size()));
      h.setClientRecordCount(clientCount());
      h.setFeeRecordCount(feeCount_);
      h.setFeeDescriptionCount(feeDescriptionCount_);
      h.setCostRecordCount(costCount_);
      h.setTextAt(40, 8, data::formatCount(costDescriptionCount_, 8));  // kept by the suite
      index.file().write(1, h);
      int64_t n = 0;
      // Entries are numbered from 1 in list order, independent of the header written before them.
      for (int record : firm_.numberOrder) {
        data::IndexEntry e;
        e.number = stored(record);
        e.record = record;
        index.WriteIndexEntry(++n, e);
      }
    }
    data::ClientIndex index(names_.nameKey, data::IndexKind::kName, data::Access::kReadWrite,
                            data::Creation::kTruncate);
    data::IndexHeader& h = index.header();
    h = data::IndexHeader::blank();
    h.setEntryCount(static_cast<int64_t>(firm_.nameOrder.size()));
    index.file().write(1, h);
    int64_t n = 0;
    for (int record : firm_.nameOrder) {
      data::IndexEntry e;
      e.name = firm_.client(record).nameKey;
      e.record = record;
      index.WriteIndexEntry(++n, e);
    }
  }

  // ---- Code tables ----

  void writeCodeTables() {
    // One record per code number, unused ones included, so that the record number equals the code.
    RecordStream codes(names_.transactionCode);
    RecordStream lines(names_.transactionCodeDescription);
    for (const TransactionCode& code : firm_.codes) {
      data::TransactionCodeRecord r = data::TransactionCodeRecord::blank();
      r.setCodeType(code.type);
      if (code.kind != CodeKind::kUnused) {
        r.setCodeAbbreviation(code.abbreviation);
        r.setStandardDescription(code.lines.front().text);
        r.setFillInColumn(code.lines.front().fillInColumn);
        r.setAmountTotalA(static_cast<double>(codeTotals_[(code.number - 1) * 2]));
        r.setAmountTotalB(static_cast<double>(codeTotals_[(code.number - 1) * 2 + 1]));
        // The first line sits in the code record and the rest in the second file. With 7 lines
        // stored, a code of three lines points to record 8, which points to 9, which holds 0.
        if (code.lines.size() > 1) r.setNextDescriptionLine(lines.count() + 1);
        for (size_t i = 1; i < code.lines.size(); ++i) {
          data::StandardDescriptionLine line = data::StandardDescriptionLine::blank();
          line.setLine(code.lines[i].text);
          line.setFillInColumn(code.lines[i].fillInColumn);
          // The line being built will be record count() + 1, so the one after it is count() + 2.
          line.setNextLine(i + 1 < code.lines.size() ? lines.count() + 2 : 0);
          lines.put(line);
        }
      }
      codes.put(r);
    }
    codes.close();
    lines.close();

    // The key file lists the codes in use by abbreviation. Pairs sort by their first part, and
    // since abbreviations are unique the number never decides.
    std::vector<std::pair<std::string, int>> keys;
    for (const TransactionCode& code : firm_.codes)
      if (code.kind != CodeKind::kUnused) keys.push_back({code.abbreviation, code.number});
    std::sort(keys.begin(), keys.end());
    RecordStream keyFile(names_.transactionCodeKey);
    data::TransactionCodeKey header(' ');
    header.setKeyCount(static_cast<int64_t>(keys.size()));
    keyFile.put(header);
    for (const auto& [abbreviation, number] : keys) {
      data::TransactionCodeKey k(' ');
      k.setKey(abbreviation, number);
      keyFile.put(k);
    }
    keyFile.close();

    RecordStream timekeepers(names_.timekeeper);
    // Numbers not in use are written as well, so that a timekeeper's record is found by number.
    for (const Timekeeper& t : firm_.timekeepers) {
      data::TimekeeperRecord r = data::TimekeeperRecord::blank();
      r.setTimekeeperName(t.name);
      r.setTimekeeperInitials(t.initials);
      for (int k = 0; k < 3; ++k)  // the three hourly rates, kept by the suite
        r.setDoubleAt(23 + 8 * k, static_cast<double>(t.rates[k]));
      r.setTimekeeperLevel(t.level);
      timekeepers.put(r);
    }
    timekeepers.close();
    RecordStream categories(names_.category);
    for (const Category& c : firm_.categories) {
      data::CategoryRecord r = data::CategoryRecord::blank();
      r.setCategoryName(c.name);
      categories.put(r);
    }
    categories.close();
    RecordStream levels(names_.level);
    for (const Level& l : firm_.levels) {
      data::LevelRecord r = data::LevelRecord::blank();
      r.setLevelName(l.name);
      levels.put(r);
    }
    levels.close();
  }

  // ---- Productivity history ----

  void writeHistoryFile(const std::string& path, const std::vector<MonthFigures>& figures,
                        size_t count) {
    // One record of twelve months per number. Months of the fiscal year that are not closed yet
    // have no billed figures and stay at zero.
    RecordStream out(path);
    for (size_t n = 0; n < count; ++n) {
      data::MonthlyHistory h = data::MonthlyHistory::blank();
      for (int m = 0; m < 12; ++m) {
        using F = data::MonthField;
        const MonthFigures& f = figures[n * 12 + m];
        auto set = [&h, m](F field, int64_t v) { h.setFigure(m, field, static_cast<double>(v)); };
        set(F::kBilledHours, f.billedHours);
        set(F::kBilledAmount, f.billedAmount);
        set(F::kWriteUpAmount, f.writeUp);
        set(F::kWriteDownAmount, f.writeDown);
        set(F::kWriteOffAmount, f.writeOff);
        set(F::kWorkedBillableHours, f.workedHours);
        set(F::kWorkedBillableAmount, f.workedAmount);
        set(F::kWorkedNonBillableHours, f.workedNonBillableHours);
        set(F::kWorkedNonBillableAmount, f.workedNonBillableAmount);
      }
      out.put(h);
    }
    out.close();
  }

  void writeHistory() {
    writeHistoryFile(names_.timekeeperHistory, timekeeperMonths_, firm_.timekeepers.size());
    writeHistoryFile(names_.categoryHistory, categoryMonths_, firm_.categories.size());
    // Pairs of hours and amount go out in table order: the codes of timekeeper 1, then those of
    // timekeeper 2, so a record's position is (timekeeper - 1) * codes + code.
    auto writeYearToDate = [](const std::string& path, const std::vector<int64_t>& figures) {
      RecordStream out(path);
      for (size_t i = 0; i + 1 < figures.size(); i += 2) {
        data::CodeYearToDate y(0);
        y.setBilledYtdHours(static_cast<double>(figures[i]));
        y.setBilledYtdAmount(static_cast<double>(figures[i + 1]));
        out.put(y);
      }
      out.close();
    };
    writeYearToDate(names_.codeHistory, codeYearToDate_);
    writeYearToDate(names_.categoryCodeHistory, categoryYearToDate_);
  }

  void writePeriodLog() {
    const Calendar& cal = firm_.calendar;
    // The last closed month. With today in December 2026 this is month 17, November, written as 11
    // and 26.
    int period = kCurrentMonth - 1;
    RecordStream out(names_.periodLog);
    data::PeriodRecord first = data::PeriodRecord::blank();
    first.setPeriod(cal.calendarMonth(period), cal.calendarYear(period) % 100);
    first.setCategoryReportFlag('Y');  // both month-end productivity reports are due
    first.setTimekeeperReportFlag('Y');
    out.put(first);
    data::ReportDatesRecord second = data::ReportDatesRecord::blank();
    // The end of the month before the logged period, turned from "103126" into "10/31/26".
    std::string last = mmddyy(cal.monthLastDay(period - 1));
    std::string printed = last.substr(0, 2) + "/" + last.substr(2, 2) + "/" + last.substr(4, 2);
    second.setTimekeeperReportDate(printed);
    second.setCategoryReportDate(printed);
    out.put(second);
    out.close();
  }

  void writeVerification() {
    // Collects the records before writing, since the header holds their count. References run
    // upwards from the given start: 30 fee entries take 4101 to 4130, and the additional record
    // placed in the middle takes 4131.
    auto write = [](const std::string& path, const std::vector<std::pair<int64_t, char>>& batch,
                    int64_t reference) {
      RecordStream out(path);
      auto entry = [](char kind, int64_t ref, int64_t record) {
        data::VerificationRecord v(' ');
        v.setChangeKind(kind);
        v.setEntryReference(data::zeroPadded(ref, 5));
        v.setEntryRecord(record);
        return v;
      };
      std::vector<data::VerificationRecord> records;
      for (const auto& [record, kind] : batch) records.push_back(entry(kind, reference++, record));
      // An entry the entry program could not place: record 0, which the list ignores.
      if (!records.empty())
        records.insert(records.begin() + static_cast<long>(records.size() / 2),
                       entry('A', reference++, 0));
      data::VerificationRecord header = data::VerificationRecord::blankHeader();
      header.setVerificationCount(static_cast<int64_t>(records.size()));
      out.put(header);
      for (const auto& r : records) out.put(r);
      out.close();
    };
    write(names_.feeVerification, feeBatch_, 4101);
    write(names_.costVerification, costBatch_, 7301);
  }

  void writeRates() {
    Random rng(mixSeed(firm_.options.seed, 50));
    bool emptyOne = false;
    RecordStream out(names_.clientRate);
    // The clients are chosen first because the header, which precedes the records, holds their
    // number.
    std::vector<int> chosen;
    for (int record : firm_.numberOrder)
      if (rng.chance(220)) chosen.push_back(record);
    out.put(data::RateRecord::header(static_cast<int64_t>(chosen.size())));
    for (int record : chosen) {
      const Client& client = firm_.client(record);
      data::RateRecord r = data::RateRecord::blank();
      r.setClientNumber(stored(record));
      // The first chosen client gets a record without rates, provided more than two were chosen.
      if (!emptyOne && chosen.size() > 2) {
        emptyOne = true;  // every rate removed: the reorganisation drops such a record
      } else {
        int entries = static_cast<int>(rng.between(1, 4));
        // Slot 1 is the primary timekeeper; the others are random and may repeat someone. The rate
        // is 80 to 95 percent of the first rate, rounded down to a multiple of 5.00: 22500 at 87
        // percent is 19575, stored as 19500.
        for (int k = 0; k < entries; ++k) {
          int tk = k == 0 ? client.primary
                          : firm_.activeTimekeepers[rng.below(firm_.activeTimekeepers.size())];
          r.setEntry(k + 1, data::zeroPadded(tk, 3),
                     static_cast<double>(firm_.timekeeper(tk).rates[0] * rng.between(80, 95) / 100 /
                                         500 * 500));
        }
      }
      out.put(r);
    }
    out.close();
  }

  // ---- Archives ----

  void writeArchive(bool fees) {
    // Writes either archive, since both share the record layout and differ in a few fields.
    // Entries are text only, and an entry's description lines follow it directly without links.
    const int64_t entries = fees ? firm_.counts.feeArchiveEntries : firm_.counts.costArchiveEntries;
    Random rng(mixSeed(firm_.options.seed, fees ? 60 : 61));
    const Calendar& cal = firm_.calendar;
    // Two years before the window, in date order.
    const int64_t first = cal.windowStart - 730, span = 730;
    const std::string path = fees ? names_.feeArchive : names_.costArchive;
    // The header needs the count of entry and description records: plan the description counts
    // with their own numbers first.
    Random planner(mixSeed(firm_.options.seed, fees ? 62 : 63));
    // Fewer than half of the entries (45 in 100) get one or two description lines. The loop below
    // has to write exactly these numbers, or the header count would not match the file.
    std::vector<uint8_t> lines(static_cast<size_t>(entries));
    int64_t total = entries;
    for (auto& l : lines) {
      l = static_cast<uint8_t>(planner.below(100) < 45 ? 1 + planner.below(2) : 0);
      total += l;
    }
    RecordStream out(path);
    data::ArchiveRecord header = data::ArchiveRecord::blank();
    header.setArchiveCount(total);
    out.put(header);
    for (int64_t i = 0; i < entries; ++i) {
      int record =
          firm_.numberOrder.empty() ? 1 : firm_.numberOrder[rng.below(firm_.numberOrder.size())];
      const Client& client = firm_.client(record);
      int64_t day = first + i * span / std::max<int64_t>(1, entries);
      CivilDate d = civilFromDays(day);
      // Archived entries count as billed at the end of their own month.
      int64_t statementDay = daysFromCivil(d.year, d.month, daysInMonth(d.year, d.month));
      data::ArchiveRecord a = data::ArchiveRecord::blank();
      a.setClientNumberText(clientNumberText(client.storedNumber, firm_.keyDecimals));
      a.setTextAt(16, 7, " " + mmddyy(day));
      a.setTextAt(23, 7, " " + mmddyy(statementDay));
      uint64_t b = rng.below(100);
      int billing = b < 80 ? 0 : b < 85 ? 3 : b < 95 ? 1 : 2;
      a.setTextAt(30, 2, " " + std::to_string(billing));
      int code;
      int64_t amount;
      if (fees) {
        // Fee entries put the timekeeper, hours, rate and category in fields of their own; the
        // cost branch uses some of the same positions for a statement number and the cost kind.
        const Timekeeper& t = firm_.timekeeper(
            rng.chance(600) ? client.primary
                            : firm_.activeTimekeepers[rng.below(firm_.activeTimekeepers.size())]);
        code = firm_.feeCodes[rng.below(firm_.feeCodes.size())];
        int64_t hours = 10 * rng.between(1, 40);
        // Nine tenths, rounded down to a multiple of 5.00: 22500 gives 20250, then 20000.
        int64_t rate = t.rates[0] * 9 / 10 / 500 * 500;  // rates were lower then
        amount = roundDiv(hours * rate, 100);
        a.setTextAt(12, 4, rightAligned(std::to_string(t.number), 4));
        a.setTextAt(32, 2, " 1");
        a.setTextAt(38, 2, " 0");
        a.setTextAt(40, 8, rightAligned(hundredthsText(hours), 8));
        a.setTextAt(61, 8, rightAligned(hundredthsText(rate), 8));
        a.setTextAt(69, 4, rightAligned(std::to_string(client.category), 4));
        a.setTextAt(73, 2, rng.chance(850) ? " B" : " R");
      } else {
        bool payment = rng.chance(150);
        bool advance = !payment && rng.chance(300);
        code = payment   ? 56
               : advance ? firm_.advanceCodes[rng.below(firm_.advanceCodes.size())]
                         : firm_.expenseCodes[rng.below(firm_.expenseCodes.size())];
        amount = payment ? rng.between(4, 200) * 2500 : rng.between(75, 20000);
        a.setTextAt(32, 2, " 0");
        a.setTextAt(38, 2, payment ? " 1" : " 0");
        a.setTextAt(61, 5, " " + data::zeroPadded(rng.between(1, 30), 4));
        a.setTextAt(66, 2, advance ? " A" : " E");
        a.setTextAt(73, 2, rng.chance(850) ? " B" : " T");
      }
      a.setTextAt(34, 4, rightAligned(std::to_string(code), 4));
      a.setTextAt(48, 11, rightAligned(hundredthsText(amount), 11));
      a.setTextAt(59, 2, client.taxable ? " 1" : " 0");
      out.put(a);
      for (int l = 0; l < lines[static_cast<size_t>(i)]; ++l) {
        data::ArchiveRecord text = data::ArchiveRecord::blank();
        std::string line;
        if (l == 0 && fees) {
          // As in the work in process: a subject only where the code expects one.
          const DescriptionText& own = firm_.code(code).lines.front();
          const char* subject = rng.pick(kSubjects);
          line = own.fillInColumn < 48 ? own.text + subject : own.text;
        } else {
          line = fees ? rng.pick(kFollowUps) : rng.pick(kCostNotes);
        }
        // Cut to 50 characters, since a standard text and a subject together can be longer.
        text.setDescriptionLine(line.substr(0, 50));
        out.put(text);
      }
    }
    out.close();
  }

  // ---- Settings and customisation ----

  void writeCustomisation() {
    const Settings& s = settings_;
    // Tenths as a whole number: 6.2 becomes 62. Adding a half before the floor matters because a
    // float holds 6.2 slightly low, and cutting off could give 61.
    int keyTimesTen = static_cast<int>(std::floor(firm_.options.keyLength * 10.0f + 0.5f));
    std::vector<std::vector<std::string>> lines = {
        {kFirmName},
        {"MIRVALEX", s.clientNoun, std::to_string(keyTimesTen), s.timekeeperNoun,
         std::to_string(s.maxTimekeeperNumber), std::to_string(s.maxTransactionCode),
         std::to_string(s.maxCategoryNumber), std::to_string(s.fiscalYearStartMonth), "Y", "N", "1",
         "0", "M", "0"},
        {std::to_string(s.valueColour), std::to_string(s.promptColour),
         std::to_string(s.backgroundColour), "14", "4", "2", "0", "7", "1"},
        {std::to_string(s.keyBackspace), std::to_string(s.keyCursorRight),
         std::to_string(s.keyInsert), std::to_string(s.keyEscape), "13"},
        {"0", "0", "66", "60", "1", "N", "Y", "Y", "N", "0", "1", "1", "30", "60", "90", "120",
         "1.5"},
        {"FEES", "EXPENSES", "ADVANCES", "PAYMENTS", "FIN CHG", "FEE TAX", "EXP TAX",  "ADV TAX",
         "WIP",  "STMT",     "HOLD",     "PRINT",    "LEDGER",  "SUMMARY", "RECAP",    "TRUST",
         "AP",   "REMOTE",   "IMPORT",   "CASE",     "BILLING", "MONTHLY", "QUARTERLY"}};
    std::string text;
    // Values are joined by commas without quoting, so none of them may contain a comma; one would
    // shift the fields behind it.
    for (const auto& line : lines) {
      for (size_t i = 0; i < line.size(); ++i) text += (i ? "," : "") + line[i];
      text += "\r\n";
    }
    writeText(firm_.options.directory + "/mxcustom.dta", text);
  }

  void writeSettingsFile() {
    // The first line is a comment that records the seed, with which the same firm can be generated
    // again.
    writeText(firm_.options.directory + "/mirvalex.ini", "; Demo firm generated by mxdemo (seed " +
                                                             std::to_string(firm_.options.seed) +
                                                             ")\n" + formatSettings(settings_));
  }

  // Binary mode writes the line ends as given. The stream is closed before the test so that an
  // error in the final write shows too; when errno is not set, EIO stands in.
  static void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw failureFromErrno(errno ? errno : EIO, path);
  }

  GenerationResult result() const {
    GenerationResult r;
    r.settings = settings_;
    // Kept by hand: a writer added to run() needs its path here to appear in the result. file_size
    // throws when a listed file does not exist.
    std::vector<std::string> paths = {names_.clientMaster,
                                      names_.clientKey,
                                      names_.nameKey,
                                      names_.fee,
                                      names_.cost,
                                      names_.feeDescription,
                                      names_.costDescription,
                                      names_.feeArchive,
                                      names_.costArchive,
                                      names_.ledger,
                                      names_.allocation,
                                      names_.billTo,
                                      names_.transactionCode,
                                      names_.transactionCodeKey,
                                      names_.transactionCodeDescription,
                                      names_.timekeeper,
                                      names_.category,
                                      names_.level,
                                      names_.timekeeperHistory,
                                      names_.categoryHistory,
                                      names_.codeHistory,
                                      names_.categoryCodeHistory,
                                      names_.periodLog,
                                      names_.feeVerification,
                                      names_.costVerification,
                                      names_.clientRate,
                                      firm_.options.directory + "/mxcustom.dta",
                                      firm_.options.directory + "/mirvalex.ini"};
    for (const std::string& p : paths)
      r.files.push_back({std::filesystem::path(p).filename().string(),
                         static_cast<uint64_t>(std::filesystem::file_size(p))});
    return r;
  }

  // Members are initialised in this order, not in that of the constructor's list. firm_ has to
  // stay first and settings_ before names_, because the later ones are built from them.
  Firm firm_;
  Settings settings_;
  DataFileNames names_;
  std::vector<ClientChains> chains_;
  std::vector<BillingCell> cells_;
  std::vector<std::array<CategoryTotals, 7>> allocation_;
  std::vector<MonthFigures> timekeeperMonths_, categoryMonths_;
  // Two values per item: hours and amount in the year-to-date tables, billed this year and overall
  // in codeTotals_.
  std::vector<int64_t> codeYearToDate_, categoryYearToDate_, codeTotals_;
  std::vector<std::pair<int64_t, char>> feeBatch_, costBatch_;
  int64_t feeCount_ = 0, feeDescriptionCount_ = 0, costCount_ = 0, costDescriptionCount_ = 0;
  // Tells writeStatement, which does not see the output stream, whether the ledger run is the
  // writing one.
  bool accounting_ = false;
};

}  // namespace

// Takes the table limits from the firm just built, so the settings match the files. The directory
// comes without a trailing separator, which is added here for the two directory settings.
Settings demoSettings(const Firm& firm) {
  Settings s;
  s.terminalNumber = firm.options.terminal;
  s.terminalCount = 1;
  s.todayDate = kTodayDate;
  s.firmName = kFirmName;
  s.fiscalYearStartMonth = kFiscalYearStartMonth;
  s.dataDirectory = firm.options.directory + "/";
  s.archiveDirectory = firm.options.directory + "/";
  s.printerDevice = firm.options.directory + "/printer.out";
  s.clientKeyLength = firm.options.keyLength;
  s.maxTimekeeperNumber = static_cast<int>(firm.timekeepers.size());
  s.maxTransactionCode = firm.maxTransactionCode();
  s.maxCategoryNumber = static_cast<int>(firm.categories.size());
  s.printerCompressedCodes = "\x1b\x0f";
  s.printerNormalCodes = "\x12";
  return s;
}

// Works on a copy of the options whose directory is made absolute, normalised and freed of
// trailing slashes, except for the root itself. Existing data files there are overwritten. Errors
// reach the caller as exceptions, possibly with some files already written.
GenerationResult generateFirm(const DemoOptions& options) {
  DemoOptions o = options;
  std::filesystem::path dir = std::filesystem::absolute(o.directory).lexically_normal();
  std::string text = dir.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  o.directory = text;
  std::error_code ec;
  // An existing directory is not an error here; only a real failure sets ec.
  std::filesystem::create_directories(o.directory, ec);
  if (ec) throw failureFromErrno(ec.value(), o.directory);
  Generator generator(o);
  return generator.run();
}

}  // namespace mx::demo
