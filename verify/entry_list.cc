/*
 * Lists the fee or cost/payment entries that a verification file points to, sorted and paged, then
 * asks whether to empty that file. The run reads the count, asks for the options, puts one sort
 * key per entry into the sort work file and takes the keys back in order for printing. The first
 * four characters of a key form the group: when they change, the figures gathered so far are
 * closed, and printed or dropped depending on the section. An escape shows up as out_.escaped(),
 * which is tested after steps that may start a page. The files are closed after a finished, an
 * escaped and an empty list alike.
 */
#include "verify/entry_list.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "datafiles/client.h"
#include "datafiles/code_tables.h"
#include "datafiles/sort_records.h"
#include "datafiles/transactions.h"
#include "datafiles/verification.h"
#include "framework/dates.h"
#include "framework/dialog.h"
#include "framework/report_output.h"
#include "framework/text.h"
#include "framework/verification_lists.h"
#include "verify/verify.h"

namespace mx::verify {

namespace {

using ListKey = TextKey<22>;
using ListSort = data::RecordNumberSort<ListKey>;

// Runs of 100 keys, at most 100 runs in one merge (more are merged in stages).
constexpr size_t kRunLength = 100;
// 100 runs of 100 keys each: up to 10,000 entries need a single merge.
constexpr size_t kRunsPerMerge = 100;

constexpr const char* kExcludedNote = "(TOTALS DO NOT INCLUDE DELETED TRANSACTIONS)";

// The figures of a group or of the whole list (cents and hundredths of an hour).
struct Figures {
  double billableHours = 0, billableAmount = 0;
  double nonBillableHours = 0, nonBillableAmount = 0;
  double payments = 0;
  bool excluded = false;  // a listed entry was left out of the totals

  // Hours count as well, so time entered at a zero amount still gets its line. The sums are
  // tested, so entries that cancel out exactly count as nothing.
  bool billable() const { return billableAmount != 0 || billableHours != 0; }
  bool nonBillable() const { return nonBillableAmount != 0 || nonBillableHours != 0; }
  // The flag is only ever switched on here: one left-out entry in an added group is enough to put
  // the note under the grand total.
  void addInto(Figures& to) const {
    to.billableHours += billableHours;
    to.billableAmount += billableAmount;
    to.nonBillableHours += nonBillableHours;
    to.nonBillableAmount += nonBillableAmount;
    to.payments += payments;
    to.excluded = to.excluded || excluded;
  }
};

// The fields an entry line shows, read from a fee or a cost entry.
struct ListedEntry {
  // ReadEntry fills the side it read: costs leave timekeeper, category, rate and hours at these
  // defaults, fees leave costKind and statement.
  double clientNumber = 0;
  int64_t clientRecord = 0;
  std::string date;  // MMDDYY
  char source = ' ', hold = ' ', tax = ' ', billing = ' ', rate = ' ', type = ' ';
  std::string code;  // TransactionCode as stored
  std::string timekeeper, category;
  char costKind = ' ';
  std::string statement;
  double hourlyRate = 0, hours = 0, amount = 0;
  std::vector<std::string> description;
};

// A code of '0' prints as a blank, other characters as they are.
char shownFlag(char c) { return c == '0' ? ' ' : c; }

// One object serves one run. The printing state starts from the member initialisers and is not
// reset, so a second Run would carry on with the old totals.
class EntryList {
 public:
  EntryList(Shell& shell, ListKind kind)
      : shell_(shell),
        screen_(shell.screen()),
        settings_(shell.settings()),
        files_(shell.files()),
        trap_(shell.trap()),
        kind_(kind),
        out_(shell, report_profile::kVerificationLists),
        fields_(shell.screen(), shell.settings()),
        sort_(files_.sortWork, trap_, location::kWriteSortRun, location::kReadSortRun, kRunLength,
              kRunsPerMerge) {
    // Needs out_, so it stands in the body, after the members are built. The result replaces the
    // 'N' default and is the value the dialog questions start from.
    wide_ = initialVerificationListOptions(out_, settings_);
  }

  // A count of zero skips the dialog and the list but still reaches End with escaped false, so the
  // delete question can follow.
  void Run() {
    bool escaped = false;
    count_ = trap_.run(location::kOpenEntryList, [&] { return OpenCount(); });
    if (count_ > 0) {
      DrawMainScreen();
      if (AskOptions() == DialogEnd::kDone) {
        escaped = !PrintList();
      } else {
        escaped = true;
      }
    }
    End(escaped);
  }

 private:
  bool fees() const { return kind_ == ListKind::kFee; }
  const std::string& verificationPath() const {
    return fees() ? files_.feeVerification : files_.costVerification;
  }
  std::string title() const {
    return fees() ? "< PRINT FEE TRANSACTION VERIFICATION LIST >"
                  : "< PRINT COST/PAYMENT TRANSACTION VERIFICATION LIST >";
  }
  bool wide() const { return wide_ == 'Y'; }
  int width() const { return wide() ? 132 : 79; }

  int64_t OpenCount();
  void DrawMainScreen();
  DialogEnd AskOptions();
  bool PrintList();  // false when escaped
  bool BuildSortedList();
  void OpenListFiles();
  ListedEntry ReadEntry(int64_t record);
  // The entry's own description lines, or those of its transaction code.
  std::vector<std::string> Description(int64_t record, int64_t first, int64_t code);
  std::string ClientName(int64_t record);
  void PrintEntry(const ListKey::Key& key, int64_t record);
  void PrintEntryLine(int reference, const ListedEntry& e);
  void AddToTotals(const ListedEntry& e);
  bool PageCheck();  // false when escaped
  void HeadingLines();
  void CloseGroup(bool ended, const std::string& newGroup);
  void PrintSubtotals();
  void PrintGrandTotal();
  void PrintFigureLine(int feeColumn, int costColumn, const char* label, double hours,
                       double amount);
  void End(bool escaped);

  Shell& shell_;
  Screen& screen_;
  const Settings& settings_;
  const DataFileNames& files_;
  ErrorTrap& trap_;
  ListKind kind_;
  ReportOutput out_;
  DialogFields fields_;
  ListSort sort_;
  char wide_ = 'N';
  // '1' or '2' once answered. CloseGroup compares the character, while BuildSortedList turns it
  // into a number for listSortKey.
  char option_ = 0;
  int64_t count_ = 0;

  data::RecordFile verification_, wip_, descriptions_, master_, codes_, codeDescriptions_;
  int64_t descriptionCount_ = 0;
  // Keyed by transaction code and filled by Description as the codes turn up.
  std::unordered_map<int64_t, std::vector<std::string>> standardLines_;

  // The state of the printing.
  bool started_ = false;
  std::string currentGroup_;  // key positions 1-4
  // The first character of the current group. CloseGroup needs the old value to decide how a
  // section ends, so it is replaced last.
  char currentSection_ = 0;
  // Also ends the checksum: PrintEntry adds client numbers only while this is false.
  bool grandTotalDone_ = false;
  // group_ gathers until CloseGroup empties it; list_ receives only groups of added entries.
  Figures group_, list_;
  double checksum_ = 0;
};

// Record 1 holds the count and the entries follow from record 2, so a file of 11 records holds 10.
// A higher count is refused as corrupt; a lower one is accepted and the records beyond it stay
// unread. The lower limit of 0 keeps a file without records from giving -1.
int64_t EntryList::OpenCount() {
  verification_ = data::openEntryVerificationFile(verificationPath());
  int64_t count = data::readVerificationCount(verification_);
  int64_t held = std::max<int64_t>(verification_.recordCount() - 1, 0);
  if (count > held) {
    throw corruptData(verification_.path(), "record 1 VerificationCount: " + std::to_string(count) +
                                                ", but the file holds " + std::to_string(held) +
                                                " verification records");
  }
  return count;
}

void EntryList::DrawMainScreen() {
  screen_.ClearScreen();
  screen_.DrawTitleFrame(title());
  screen_.PrintAt(1000, "There are" + signedNumberText(static_cast<long>(count_)) +
                            " records in the VERIFICATION FILE.");
}

DialogEnd EntryList::AskOptions() {
  // Numbers 0 to 2 are left to the questions that verificationListQuestions builds from
  // kDestination on.
  enum Step { kDestination, kPrintOption = kDestination + 3 };
  std::string sortedBy = fees() ? settings_.timekeeperNoun : std::string("TRANSACTION CODE");
  std::vector<Question> questions = verificationListQuestions(out_, fields_, wide_, kDestination);
  questions.push_back(
      // A screen of its own; back-up returns to the first screen.
      Question(kPrintOption).asks([this, sortedBy] {
        screen_.ClearScreen();
        screen_.PrintAt(300, "PRINT OPTIONS");
        screen_.PrintAt(503, "1) PRINT LIST IN ENTRY ORDER");
        screen_.PrintAt(603, "2) PRINT LIST SORTED BY " + sortedBy);
        // Cleared at each visit, so a choice made before a back-up must be given again.
        option_ = 0;
        Flow flow = fields_.Letter(800, "SELECT OPTION (1 or 2):", 824, option_, "12", true);
        // This question wiped the first screen, so back-up has to draw it again before the
        // destination question is asked.
        if (flow.kind() != Flow::Kind::kBack) return flow;
        DrawMainScreen();
        return Flow::To(kDestination);
      }));
  Dialog dialog(screen_, std::move(questions));
  return dialog.Run();
}

// The fee or the cost pair goes into the same two members, so later steps use wip_ and
// descriptions_ for either kind; fees() then decides which record type to read from them.
void EntryList::OpenListFiles() {
  auto open = [](const std::string& path, size_t size) {
    return data::RecordFile(path, size, data::Access::kReadOnly);
  };
  if (fees()) {
    wip_ = open(files_.fee, data::FeeEntry::kRecordSize);
    descriptions_ = open(files_.feeDescription, data::DescriptionLine::kRecordSize);
  } else {
    wip_ = open(files_.cost, data::CostEntry::kRecordSize);
    descriptions_ = open(files_.costDescription, data::DescriptionLine::kRecordSize);
  }
  descriptionCount_ = descriptions_.recordCount();
  master_ = open(files_.clientMaster, data::ClientRecord::kRecordSize);
  codes_ = open(files_.transactionCode, data::TransactionCodeRecord::kRecordSize);
  codeDescriptions_ =
      open(files_.transactionCodeDescription, data::StandardDescriptionLine::kRecordSize);
}

// Reads the verification records in file order, takes the date and the group number from the entry
// each one points to, and gives the key and the entry's record number to the sort. False means
// escaped with the runs unfinished; the caller then removes the work file.
bool EntryList::BuildSortedList() {
  screen_.PrintValueAt(1830, "...PREPARING LIST...");
  int option = option_ - '0';
  int64_t wipCount = wip_.recordCount();
  // Starts past the count record, so verification entry i is file record i + 1, which is also the
  // number the error text below reports.
  data::SequentialReader reader(verification_, 2, count_ + 1, size_t{64} << 10);
  for (int64_t i = 1; i <= count_; ++i) {
    // Cheap at every entry: the terminal decides how often it really asks the keyboard.
    out_.PollInterrupt();
    if (out_.escaped()) return false;
    trap_.at(location::kReadVerificationRecord);
    reader.next();  // a record the file no longer holds fails as input past end
    data::VerificationRecord v = reader.record<data::VerificationRecord>();
    int64_t record = v.entryRecord();
    // Points to no entry, so it gets no key and no line.
    if (record < 1) continue;
    if (record > wipCount) {
      // The size is read again only when a pointer lies past the last known end, which saves
      // asking for it at every entry.
      wipCount = wip_.recordCount();  // the entry programs may have appended meanwhile
      if (record > wipCount)
        throw corruptData(verification_.path(),
                          "record " + std::to_string(i + 1) + " EntryRecord: points to record " +
                              std::to_string(record) + ", past the end of " + wip_.path() + " (" +
                              std::to_string(wipCount) + " records)");
    }
    trap_.at(location::kReadListEntry);
    std::string key;
    if (fees()) {
      data::FeeEntry e = wip_.read<data::FeeEntry>(record);
      key = listSortKey(v.changeKind(), i, option, e.timekeeperNumber(), e.entryDate(),
                        v.entryReference());
    } else {
      data::CostEntry e = wip_.read<data::CostEntry>(record);
      key = listSortKey(v.changeKind(), i, option, e.transactionCode(), e.entryDate(),
                        v.entryReference());
    }
    // Only the key and the record number travel through the sort; ReadEntry reads the entry again
    // when its turn to print comes.
    sort_.Add(ListKey::Of(key), record);
  }
  sort_.FinishRuns();
  return true;
}

ListedEntry EntryList::ReadEntry(int64_t record) {
  ListedEntry e;
  if (fees()) {
    data::FeeEntry f = wip_.read<data::FeeEntry>(record);
    e.clientNumber = f.clientNumber();
    e.clientRecord = f.clientRecordNumber();
    e.date = f.entryDate();
    e.source = f.sourceCode();
    e.hold = f.holdStatus();
    e.tax = f.taxCode();
    // The single stored byte; AddToTotals compares it with '1' and '2'.
    e.billing = static_cast<char>(f.data()[data::FeeEntry::field("BillingCode").offset]);
    e.rate = f.rateCode();
    e.type = f.entryType();
    e.code = f.textAt(data::FeeEntry::field("TransactionCode"));
    e.timekeeper = f.textAt(data::FeeEntry::field("TimekeeperNumber"));
    e.category = f.textAt(data::FeeEntry::field("CategoryNumber"));
    e.hourlyRate = f.hourlyRate();
    e.hours = f.hours();
    e.amount = f.amount();
    e.description = Description(record, f.firstDescriptionLine(), f.transactionCode());
  } else {
    data::CostEntry c = wip_.read<data::CostEntry>(record);
    e.clientNumber = c.clientNumber();
    e.clientRecord = c.clientRecordNumber();
    e.date = c.entryDate();
    e.source = c.sourceCode();
    e.hold = c.holdStatus();
    e.tax = c.taxCode();
    e.billing = static_cast<char>(c.data()[data::CostEntry::field("BillingCode").offset]);
    e.rate = c.rateCode();
    e.type = c.entryType();
    e.code = c.textAt(data::CostEntry::field("TransactionCode"));
    e.costKind = c.costKind();
    e.statement = c.statementNumber();
    e.amount = c.amount();
    e.description = Description(record, c.firstDescriptionLine(), c.transactionCode());
  }
  return e;
}

std::vector<std::string> EntryList::Description(int64_t record, int64_t first, int64_t code) {
  if (first == 0) {
    // The standard description of the code, read once per code of the list.
    auto [it, added] = standardLines_.try_emplace(code);
    // try_emplace inserts an empty list for a new code, and added is true only on that first
    // visit, so even a code without any lines is not read from the files a second time.
    if (added) it->second = data::standardDescriptionTexts(codes_, codeDescriptions_, code);
    return it->second;
  }
  return data::descriptionChain(descriptions_, first, {wip_.path(), record, "FirstDescriptionLine"},
                                descriptionCount_);
}

// The client's name for a wide list; an entry whose client record is not set has none.
std::string EntryList::ClientName(int64_t record) {
  if (record == 0) return "";
  master_.checkPointer(
      record, std::string(fees() ? "qvfee.dta" : "qvexp.dta") + " entry ClientRecordNumber");
  return data::ReadClient(master_, record).clientName();
}

// Page number 0 means that nothing is printed yet, so the first call opens page one. Later a page
// starts once the line count has passed the limit. Call it between lines, not within one, because
// a new page brings its headings with it.
bool EntryList::PageCheck() {
  if (out_.pageNumber() == 0 || out_.lineCount() > out_.linesPerPage()) out_.NewPage();
  return !out_.escaped();
}

// Runs from the heading that PrintList sets. It takes the section title from currentGroup_, which
// must therefore hold the new group before a page is started for it.
void EntryList::HeadingLines() {
  const std::string& noun = settings_.clientNoun;
  // Right-aligns the noun to end in column 17: a six-letter noun starts in 17 - 6 + 1 = 12.
  const int nounStart = 17 - static_cast<int>(noun.size()) + 1;
  out_.EndLine();
  out_.PrintText(41, "H T B R");
  out_.EndLine();
  out_.PrintText(1, "REF#");
  out_.PrintText(nounStart, noun);
  if (fees()) {
    out_.PrintText(19, timekeeperAbbreviation(settings_.timekeeperNoun));
    out_.PrintText(24, "CAT");
  } else {
    out_.PrintText(20, "EXP/ADV");
  }
  out_.PrintText(30, "DATE   SRC P X C C TCODE");
  if (fees()) {
    out_.PrintText(57, "RATE   HOURS");
  } else {
    out_.PrintText(56, "STMT #");
  }
  out_.PrintText(74, "AMOUNT");
  out_.EndLine();
  out_.PrintText(1, "----");
  out_.PrintText(nounStart, std::string(noun.size(), '-'));
  if (fees()) {
    out_.PrintText(19, "----");
    out_.PrintText(24, "---");
  } else {
    out_.PrintText(20, "-------");
  }
  out_.PrintText(30, "----   --- - - - - -----");
  if (fees()) {
    out_.PrintText(57, "----   -----");
  } else {
    out_.PrintText(56, "------");
  }
  out_.PrintText(74, "------");
  out_.EndLine();
  // Added entries get no title, nor does a page started before any group is set.
  char section = currentGroup_.empty() ? 0 : currentGroup_[0];
  if (section == 'C' || section == 'D') {
    out_.EndLine();
    out_.PrintText(1, section == 'C' ? "CHANGED ENTRIES" : "DELETED ENTRIES");
    out_.EndLine();
  }
}

void EntryList::PrintEntryLine(int reference, const ListedEntry& e) {
  out_.PrintText(1, rightAligned(reference, 4));
  out_.PrintText(6, data::formatClientNumber(e.clientNumber, shell_.constants().clientKeyDecimals));
  if (fees()) {
    out_.PrintText(20, e.timekeeper + " " + e.category);
  } else {
    out_.PrintText(23, std::string(1, e.costKind));
  }
  out_.PrintText(28, slashedDate(e.date));
  // Printed from column 38, this puts hold in column 41, tax in 43, billing in 45 and rate in 47,
  // under H T B R. A change of the spacing has to be made in HeadingLines too.
  std::string flags{
      e.source,         ' ', ' ', e.hold, ' ', shownFlag(e.tax), ' ', shownFlag(e.billing), ' ',
      shownFlag(e.rate)};
  out_.PrintText(38, flags);
  out_.PrintText(50, e.code);
  if (fees()) {
    out_.PrintNumber(53, e.hourlyRate, 8.2f);
    out_.PrintNumber(61, e.hours, 8.2f);
  } else if (parseLeadingDigits(e.statement) > 0 &&
             (e.type == '1' || e.type == '2' || e.type == '3')) {
    // Shown only for types '1' to '3', which AddToTotals counts as payments, and only when the
    // statement number begins with digits above zero.
    out_.PrintText(57, e.statement);
  }
  out_.PrintNumber(69, e.amount, 11.2f);
}

void EntryList::AddToTotals(const ListedEntry& e) {
  // Hold status 'D' keeps the figures out of the totals, but the entry is still printed, and if it
  // is an added one its client number still enters the checksum.
  if (e.hold == 'D') {
    group_.excluded = true;
    return;
  }
  bool nonBillable = e.billing == '1' || e.billing == '2';
  if (fees()) {
    if (nonBillable) {
      group_.nonBillableHours += e.hours;
      group_.nonBillableAmount += e.amount;
    } else {
      group_.billableHours += e.hours;
      group_.billableAmount += e.amount;
    }
  } else if (e.type == '1' || e.type == '2' || e.type == '3') {
    // The type is tested before the billing code, so a payment does not land in the billable or
    // non-billable sums.
    group_.payments += e.amount;
  } else if (nonBillable) {
    group_.nonBillableAmount += e.amount;
  } else {
    group_.billableAmount += e.amount;
  }
}

// The order matters: the old group is closed before this entry's figures reach group_, or they
// would show in the wrong subtotal. After an escape the method returns early and the entry stays
// out of the totals.
void EntryList::PrintEntry(const ListKey::Key& key, int64_t record) {
  trap_.at(location::kPrintListEntry);
  ListedEntry e = ReadEntry(record);
  std::string group(key.text.data(), 4);
  char section = group[0];
  if (!started_) {
    started_ = true;
    currentGroup_ = group;
    currentSection_ = section;
    // 'A' sorts before 'C' and 'D', so when the first entry is not an added one, none will follow.
    grandTotalDone_ = section != 'A';  // no grand total when the list has no added entries
  } else if (group != currentGroup_) {
    CloseGroup(false, group);
    if (out_.escaped()) return;
  }
  // At the first changed or deleted entry CloseGroup has already set the flag, so the checksum
  // covers added entries only.
  if (!grandTotalDone_) checksum_ += e.clientNumber;
  if (!PageCheck()) return;
  // The reference is the end of the key, at offset 1 + 5 + 6 + 5 = 17.
  int reference = static_cast<int>(parseLeadingDigits(std::string_view(key.text.data() + 17, 5)));
  PrintEntryLine(reference, e);
  const int descriptionColumn = wide() ? 81 : 8;
  if (!wide()) out_.EndLine();
  // In a wide list the first description line shares the entry's line, so no page may start
  // between them; each further line is checked. A narrow list has ended the entry line already and
  // checks before every description line.
  bool onEntryLine = wide();
  for (const std::string& line : e.description) {
    if (!onEntryLine && !PageCheck()) return;
    out_.PrintText(descriptionColumn, line);
    out_.EndLine();
    onEntryLine = false;
  }
  // Without a description the name joins the entry line, which is still open. Otherwise the loop
  // has ended that line and the name gets one of its own below the text.
  if (wide()) {
    trap_.at(location::kPrintListEntry);
    out_.PrintText(83, ClientName(e.clientRecord));
    out_.EndLine();
  }
  AddToTotals(e);
}

// The columns make each label end right before its first figure: BILLABLE from 50 ends in 57 with
// the hours at 58; for costs, which show no hours, it runs from 61 to 68 with the amount at 69.
void EntryList::PrintFigureLine(int feeColumn, int costColumn, const char* label, double hours,
                                double amount) {
  out_.PrintText(fees() ? feeColumn : costColumn, label);
  if (fees()) out_.PrintNumber(58, hours, 11.2f);
  out_.PrintNumber(69, amount, 11.2f);
  out_.EndLine();
}

void EntryList::PrintSubtotals() {
  const Figures& g = group_;
  // Tested before the rule is printed, so the rule moves to the new page together with the
  // figures. With 60 lines to a page, a fee list breaks from line count 57 on, since 57 + 4 is
  // above 60.
  if (out_.lineCount() + (fees() ? 4 : 5) > out_.linesPerPage()) {
    out_.NewPage();
    if (out_.escaped()) return;
  }
  if (fees()) out_.PrintText(61, "--------");
  out_.PrintText(71, "---------");
  out_.EndLine();
  if (g.billable()) PrintFigureLine(50, 61, "BILLABLE", g.billableHours, g.billableAmount);
  if (g.nonBillable())
    PrintFigureLine(46, 57, "NON-BILLABLE", g.nonBillableHours, g.nonBillableAmount);
  // With only one kind present the sum would repeat the line above.
  if (g.billable() && g.nonBillable())
    PrintFigureLine(50, 61, "SUBTOTAL", g.billableHours + g.nonBillableHours,
                    g.billableAmount + g.nonBillableAmount);
  if (g.payments != 0) {
    out_.EndLine();
    out_.PrintText(61, "PAYMENTS");
    out_.PrintNumber(69, g.payments, 11.2f);
    out_.EndLine();
  }
  if (g.excluded) {
    out_.PrintText(15, kExcludedNote);
    out_.EndLine();
  }
  out_.EndLine();
  if (g.payments != 0) out_.EndLine();
}

void EntryList::PrintGrandTotal() {
  // Set before any return, so that neither an escape nor headings switched off can bring the total
  // up again at a later group.
  grandTotalDone_ = true;
  if (out_.options().headings == 'N') return;
  const Figures& t = list_;
  if (out_.lineCount() + (fees() ? 5 : 6) > out_.linesPerPage()) {
    out_.NewPage();
    if (out_.escaped()) return;
  }
  if (fees()) out_.PrintText(61, "========");
  out_.PrintText(71, "=========");
  out_.EndLine();
  // Unlike in the subtotals, these three lines appear even when their figures are zero.
  PrintFigureLine(50, 61, "BILLABLE", t.billableHours, t.billableAmount);
  PrintFigureLine(46, 57, "NON-BILLABLE", t.nonBillableHours, t.nonBillableAmount);
  PrintFigureLine(47, 58, "GRAND TOTAL", t.billableHours + t.nonBillableHours,
                  t.billableAmount + t.nonBillableAmount);
  if (t.payments != 0) {
    out_.EndLine();
    out_.PrintText(61, "PAYMENTS");
    out_.PrintNumber(69, t.payments, 11.2f);
    out_.EndLine();
  }
  if (t.excluded) {
    out_.PrintText(15, kExcludedNote);
    out_.EndLine();
  }
  out_.EndLine();
  // The cast drops a fraction: client numbers that add up to 203.75 print as 203.
  out_.PrintText(1, "CLIENT CHECKSUM =" + signedNumberText(static_cast<long>(checksum_)));
  out_.EndLine();
  out_.EndLine();
  out_.EndLine();
}

// Finishes the group just printed, while currentSection_ still names its section. Figures of added
// entries go into list_, after their subtotals with option 2; those of changed and deleted groups
// are dropped by the reset. The grand total must follow that step, or the last added group would
// be missing from it.
void EntryList::CloseGroup(bool ended, const std::string& newGroup) {
  const bool headings = out_.options().headings != 'N';
  // 0 stands for the end of the list, where newGroup is empty. In entry order the group holds the
  // first three characters of the index, so it differs from index 100 on; the return below then
  // keeps currentGroup_ as it is and lets group_ gather the whole section.
  const char newSection = ended ? 0 : newGroup[0];
  // Entry order has no group subtotals: only a new section or the end closes a group.
  if (option_ == '1' && !ended && newSection == currentSection_) return;
  if (currentSection_ == 'A') {
    if (option_ == '2' && headings) {
      PrintSubtotals();
      if (out_.escaped()) return;
    }
    group_.addInto(list_);
  }
  group_ = Figures{};
  if ((ended || newSection != 'A') && !grandTotalDone_) {
    PrintGrandTotal();
    if (out_.escaped()) return;
  }
  if (ended) return;
  // Has to come before the NewPage below, whose headings read the section from it.
  currentGroup_ = newGroup;
  if (newSection != currentSection_) {
    if (headings) {
      if (out_.lineCount() + 2 > out_.linesPerPage()) {
        out_.NewPage();  // its heading shows the new section's title
      } else {
        out_.EndLine();
        out_.PrintText(1, newSection == 'C' ? "CHANGED ENTRIES" : "DELETED ENTRIES");
        out_.EndLine();
      }
    }
    currentSection_ = newSection;
  }
}

// The list is sorted completely before the report output is opened, so an escape during the
// preparation has only the sort work file to remove.
bool EntryList::PrintList() {
  trap_.run(location::kOpenEntryList, [&] { OpenListFiles(); });
  if (!BuildSortedList()) {
    sort_.Remove();
    return false;
  }
  screen_.ClearLine(1800, 80);
  std::string heading = fees() ? "MIRVALEX FEE ENTRY VERIFICATION LIST: "
                               : "MIRVALEX COST/PAYMENT ENTRY VERIFICATION LIST: ";
  out_.SetHeading(ReportHeading::TitleAtLeft(heading, slashedDate(settings_.todayDate), width())
                      .withLines([this] { HeadingLines(); }));
  out_.OpenReportOutput();
  if (out_.displaying()) screen_.ClearScreen();
  ListKey::Key key;
  int64_t record = 0;
  while (!out_.escaped() && sort_.Next(key, record)) {
    PrintEntry(key, record);
    if (!out_.escaped()) out_.PollInterrupt();
  }
  if (!out_.escaped()) {
    // No later entry closes the last group. A list without any printed entry has no group and goes
    // straight to the count.
    if (started_) CloseGroup(true, "");
    if (!out_.escaped() && PageCheck()) {
      // The count from the verification file's first record, not a tally of the lines printed.
      out_.PrintText(1, "TOTAL TRANSACTION COUNT =" + signedNumberText(static_cast<long>(count_)));
      out_.EndLine();
    }
  }
  // From here on the steps run after an escape too, so the printer setting, the report and the
  // sort work file are wound up either way.
  resetWidePrinter(out_, settings_, wide());
  ReportOutput::FinishResult finish = out_.FinishReport();
  sort_.Remove();
  return !finish.aborted;
}

void EntryList::End(bool escaped) {
  verification_.close();
  wip_.close();
  descriptions_.close();
  master_.close();
  codes_.close();
  codeDescriptions_.close();
  const bool optionN = settings_.verificationListOption == "N";
  // With the option at "N", the question comes only after a list that went to destination 'P'
  // without an escape. With another setting it comes even after an escape or an empty list.
  if (optionN && (escaped || out_.options().destination != 'P')) return;
  screen_.ClearScreen();
  screen_.DrawTitleFrame(title());
  if (!AskDeleteVerificationList(fields_, "DO YOU WANT TO DELETE THE VERIFICATION LIST? (Y/N):"))
    return;
  trap_.run(location::kEmptyEntryList, [&] {
    data::RecordFile file = data::openEntryVerificationFile(verificationPath());
    data::emptyVerificationList(file);
  });
}

}  // namespace

// Index 7 gives four blanks and "7". Index 123456 has 12 ten-thousands, and '0' + 12 is '<', so it
// gives "<3456", which sorts after "99999".
std::string listIndexText(int64_t index) {
  if (index <= 99999) return rightAligned(static_cast<long>(index), 5);
  // The limit of 207 keeps the character code within one byte.
  int64_t head = std::min<int64_t>(index / 10000, 255 - '0');
  std::string text(1, static_cast<char>('0' + head));
  std::string tail = std::to_string(index % 10000);
  return text + std::string(4 - tail.size(), '0') + tail;
}

// Record 7, an added entry of timekeeper 12 dated 031524, gets with option 2 "A", "012" and two
// blanks, "240315", the index in five characters and the reference: 1 + 5 + 6 + 5 + 5 = 22. Short
// dates and references are filled with blanks, so the offsets that PrintEntry relies on hold.
std::string listSortKey(char changeKind, int64_t index, int printOption, int64_t groupNumber,
                        std::string_view mmddyy, std::string_view reference) {
  std::string date(mmddyy);
  date.resize(6, ' ');
  std::string key(1, changeKind);
  // With option 1 the index comes ahead of the date and is different for each record, so the date
  // does not affect the order. With option 2 entries run by group, then date, then index.
  key += printOption == 1 ? listIndexText(index) : data::zeroPadded(groupNumber, 3) + "  ";
  key += date.substr(4, 2) + date.substr(0, 4);
  key += listIndexText(index);
  std::string ref(reference);
  ref.resize(5, ' ');
  key += ref;
  return key;
}

void EntryVerificationList(Shell& shell, ListKind kind) {
  EntryList list(shell, kind);
  list.Run();
}

}  // namespace mx::verify
