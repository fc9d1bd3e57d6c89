/*
 * Runs one client report from start to finish, and the loop that asks the questions, prints and
 * offers another report. A run opens the data files, plans the clients of the passes before
 * printing, then chooses whether figures come from files read whole or from each client's chains.
 * Passes then take clients from the plan, scan their ledger into shared totals and hand them to
 * the ledger or productivity printer. Escape is polled along the way and ends the passes early,
 * but the closing of files and the finish of the output still follow. The order matters: plan
 * before data source, data source before passes.
 */
#include "clientreports/client_report.h"

#include <memory>
#include <optional>
#include <vector>

#include "clientreports/chain_cursors.h"
#include "clientreports/client_data.h"
#include "clientreports/client_dialog.h"
#include "clientreports/client_plan.h"
#include "clientreports/client_walk.h"
#include "clientreports/ledger_report.h"
#include "clientreports/ledger_scan.h"
#include "clientreports/productivity_report.h"
#include "clientreports/report_pages.h"
#include "datafiles/client.h"
#include "datafiles/code_tables.h"
#include "datafiles/ledger.h"
#include "datafiles/transactions.h"
#include "framework/prompts.h"
#include "framework/screen.h"

namespace mx::clientreports {

namespace {

// Steps of the run that can fail, for the error screen.
namespace location {
inline constexpr Location kOpenFiles{410};
inline constexpr Location kWalkClients{420};
inline constexpr Location kWritePassFile{430};
inline constexpr Location kReadPassFile{440};
inline constexpr Location kScanLedger{450};
inline constexpr Location kWriteSortRun{460};
inline constexpr Location kReadSortRun{470};
inline constexpr Location kWorkInProcess{480};
inline constexpr Location kPrintClient{490};
inline constexpr Location kReadTimekeeper{500};
inline constexpr Location kCloseFiles{510};
// Two steps with the same number could not be told apart on the error screen, so a repeated number
// stops the build. A new location has to be added to this list to be checked.
static_assert(distinctLocations({kOpenFiles, kWalkClients, kWritePassFile, kReadPassFile,
                                 kScanLedger, kWriteSortRun, kReadSortRun, kWorkInProcess,
                                 kPrintClient, kReadTimekeeper, kCloseFiles}));
}  // namespace location

// Names and initials of the timekeeper file, read when first asked for.
class TimekeeperNames {
 public:
  TimekeeperNames(const data::RecordFile& file, ErrorTrap& trap) : file_(file), trap_(trap) {}
  const std::string& name(int64_t t) { return entry(t).name; }
  const std::string& initials(int64_t t) { return entry(t).initials; }

 private:
  struct Entry {
    bool read = false;
    std::string name, initials;
  };
  // Numbers outside 0 to 999 share one blank entry, so callers can pass a client's timekeeper
  // unchecked: 1000 gives an empty name and empty initials.
  Entry& entry(int64_t t) {
    static Entry none{true, "", ""};
    if (t < 0 || t >= 1000) return none;
    Entry& e = entries_[static_cast<size_t>(t)];
    if (!e.read) {
      // Set before the read, so a timekeeper without a record keeps blank texts and is not looked
      // up again.
      e.read = true;
      trap_.run(location::kReadTimekeeper, [&] {
        if (std::optional<data::TimekeeperRecord> r = data::readTimekeeper(file_, t)) {
          e.name = r->timekeeperName();
          e.initials = r->timekeeperInitials();
        }
      });
    }
    return e;
  }
  const data::RecordFile& file_;
  ErrorTrap& trap_;
  // Sized once and not resized, so the references handed out by name() and initials() stay valid
  // while other entries are read.
  std::vector<Entry> entries_ = std::vector<Entry>(1000);
};

// The state of one run. The options and tuning are held by reference and must outlive it. Members
// are initialized in the order declared, and the sort and the pass file are built from files_ and
// trap_, so those have to stay above them.
class ClientReportRun {
 public:
  ClientReportRun(Shell& shell, ReportOutput& output, const ClientReportOptions& options,
                  const Tuning& tuning)
      : shell_(shell),
        screen_(shell.screen()),
        settings_(shell.settings()),
        files_(shell.files()),
        trap_(shell.trap()),
        out_(output),
        o_(options),
        decimals_(shell.constants().clientKeyDecimals),
        tuning_(tuning),
        pages_(output, options, shell.settings()),
        sort_(files_.sortWork, trap_, location::kWriteSortRun, location::kReadSortRun, 180,
              tuning.runsPerMerge),
        passFile_(files_.orderKey, trap_, location::kWritePassFile, location::kReadPassFile) {}

  void Run();

 private:
  struct Files {
    std::optional<data::ClientIndex> index;
    data::RecordFile master, timekeeper, fee, cost, ledger;
  };
  void OpenFiles();
  void CloseFiles();
  void ChooseData();
  void ReportPlaces(std::vector<uint32_t>& placeOf, std::vector<uint32_t>& itemOf) const;
  void RunPass(const PlannedPass& pass);
  bool NextLedgerItem();
  bool NextProductivityClient();
  void PrintGroupSubtotal();
  // With two decimals the stored numbers 1234 and 1299 both give group 12, and 1300 starts group
  // 13.
  double numberGroup(double number) const { return numberGroupOf(number, decimals_); }
  bool toPrinter() const { return out_.options().destination == 'P'; }

  Shell& shell_;
  Screen& screen_;
  const Settings& settings_;
  const DataFileNames& files_;
  ErrorTrap& trap_;
  ReportOutput& out_;
  const ClientReportOptions& o_;
  const int decimals_;
  const Tuning& tuning_;
  ReportPages pages_;
  EntrySort sort_;
  PassFile passFile_;
  Files f_;
  TimekeeperFlags flags_;
  ReportTotals totals_;
  std::optional<LedgerCache> ledgerCache_;
  std::optional<LedgerScanner> scanner_;
  std::optional<ClientWalk> walk_;
  std::optional<LedgerPrinter> ledgerPrinter_;
  std::optional<ProductivityPrinter> productivityPrinter_;
  std::optional<TimekeeperNames> names_;
  std::optional<WipScanner> wip_;
  ClientPlan plan_;
  std::optional<PlannedWalk> planned_;
  std::unique_ptr<FileData> fileData_;
  std::optional<ChainData> chainData_;
  // Points into fileData_ or chainData_ and owns nothing; ChooseData sets it before the first
  // pass.
  ClientData* data_ = nullptr;

  // Per pass.
  std::optional<double> currentGroup_;
  // Items printed in the current group, not clients taken: a skipped client does not count, and a
  // grouped item counts once.
  int groupCount_ = 0;
  double wipTotal_ = 0;
  double ageSumTotal_ = 0;
};

void ClientReportRun::OpenFiles() {
  trap_.run(location::kOpenFiles, [&] {
    using data::Access;
    bool byName = o_.alphabetical();
    // The index opened here fixes the order of the report, since the walk takes its clients
    // through it.
    f_.index.emplace(byName ? files_.nameKey : files_.clientKey,
                     byName ? data::IndexKind::kName : data::IndexKind::kNumber, Access::kReadOnly);
    f_.master =
        data::RecordFile(files_.clientMaster, data::ClientRecord::kRecordSize, Access::kReadOnly);
    f_.timekeeper =
        data::RecordFile(files_.timekeeper, data::TimekeeperRecord::kRecordSize, Access::kReadOnly);
    f_.cost = data::RecordFile(files_.cost, data::CostEntry::kRecordSize, Access::kReadOnly);
    // Ledger mode makes no work-in-process scanner, so the fee file stays unopened there.
    if (!o_.ledgerMode())
      f_.fee = data::RecordFile(files_.fee, data::FeeEntry::kRecordSize, Access::kReadOnly);
    f_.ledger = data::RecordFile(files_.ledger, data::LedgerRecord::kRecordSize, Access::kReadOnly);
  });
}

void ClientReportRun::CloseFiles() {
  trap_.at(location::kCloseFiles);
  if (fileData_) fileData_->Remove();
  sort_.Remove();
  passFile_.Remove();
  // The walk was built on the index, so it goes before the index is destroyed.
  walk_.reset();
  f_.index.reset();
  f_.master.close();
  f_.timekeeper.close();
  f_.fee.close();
  f_.cost.close();
  f_.ledger.close();
}

void ClientReportRun::Run() {
  screen_.ClearLine(1800, 80);
  screen_.PrintValueAt(1830, kSearchingMessage);
  OpenFiles();
  // Each of these is built from what precedes it: the cache needs the open ledger, the scanner
  // needs the cache, and the walk needs the index. OpenFiles must therefore have run.
  ledgerCache_.emplace(f_.ledger, kLedgerCacheSlots);
  scanner_.emplace(f_.ledger, *ledgerCache_, f_.cost, scanRulesOf(o_));
  walk_.emplace(*f_.index, f_.master, o_, flags_, passFile_);
  names_.emplace(f_.timekeeper, trap_);
  if (o_.ledgerMode()) {
    ledgerPrinter_.emplace(pages_, o_);
    // The heading calls back into the printer, so the printer must exist before a page can be
    // started.
    pages_.SetHeading(reportTitle(o_, settings_), [this] { ledgerPrinter_->Captions(); });
  } else {
    productivityPrinter_.emplace(pages_, o_);
    wip_.emplace(f_.fee, f_.cost,
                 WipRules{dateKey(o_.endDate),
                          noLeapDayNumber(o_.endDate.month + o_.endDate.day + o_.endDate.year)});
    pages_.SetHeading(reportTitle(o_, settings_), [this] { productivityPrinter_->Captions(); });
  }
  out_.OpenReportOutput();
  // A report shown on the screen starts on a clear screen rather than under the questions.
  if (out_.displaying() && !toPrinter()) screen_.ClearScreen();

  trap_.at(location::kWalkClients);
  plan_ = PlanClients(*walk_, passFile_, f_.master, flags_, o_);
  planned_.emplace();
  ChooseData();
  // Escape may already have been taken while the files were read whole; then no pass is started.
  if (!pages_.escaped()) {
    for (const PlannedPass& pass : plan_.passes) {
      RunPass(pass);
      out_.EndPass();
      if (pages_.escaped() || !o_.byTimekeeper()) break;
    }
  }
  flags_.ClearAll();
  CloseFiles();
  // The output has to know of the escape before it finishes the report.
  out_.setEscape(pages_.escaped());
  out_.FinishReport();
}

// Many clients: the files are read once each, in record order, before the report; a few: each
// client's chains are followed when it comes.
void ClientReportRun::ChooseData() {
  bool files = tuning_.data == DataSource::kFiles;
  // Multiplying avoids a rounded division. With 800 master records, 100 clients give 800 and the
  // files are read whole; 99 give 792 and the chains are followed.
  if (tuning_.data == DataSource::kAuto)
    files = static_cast<int64_t>(plan_.clients.size()) * kFilePassShare >= f_.master.recordCount();
  // This limit also overrules an explicit request for files: a plan with more clients than the
  // cursors can hold falls back to chains.
  files = files && plan_.clients.size() <= ChainCursors::kMaxChains;
  if (files) {
    std::vector<uint32_t> placeOf, itemOf;
    ReportPlaces(placeOf, itemOf);
    fileData_ = std::make_unique<FileData>(
        plan_, std::move(placeOf), std::move(itemOf), *scanner_, wip_ ? &*wip_ : nullptr,
        ClientFiles{f_.ledger, f_.cost, f_.fee}, files_.sortWork, trap_, location::kWriteSortRun,
        location::kReadSortRun, tuning_.fileData);
    trap_.at(location::kScanLedger);
    fileData_->Read([this] { return pages_.Poll(); });
    // After an escape the result is kept even if not exact, because nothing will be printed from
    // it. Otherwise an inexact result is dropped, its work files are removed, and the chains are
    // followed instead.
    if (fileData_->Exact() || pages_.escaped()) {
      data_ = fileData_.get();
      if (tuning_.taken) *tuning_.taken = DataSource::kFiles;
      return;
    }
    fileData_->Remove();
    fileData_.reset();
  }
  chainData_.emplace(plan_, *scanner_, wip_ ? &*wip_ : nullptr, *ledgerCache_, f_.cost, sort_);
  data_ = &*chainData_;
  if (tuning_.taken) *tuning_.taken = DataSource::kChains;
}

// The place of each planned client in the report (the passes one after the other), and of the
// first client of its report item: the clients of one number group that follow one another in a
// pass, when grouping; else the client itself. A client left to a pass that is not made (the walk
// failed) has none.
void ClientReportRun::ReportPlaces(std::vector<uint32_t>& placeOf,
                                   std::vector<uint32_t>& itemOf) const {
  placeOf.assign(plan_.clients.size(), FileData::kNotInReport);
  itemOf.assign(plan_.clients.size(), FileData::kNotInReport);
  // Runs on across the passes and is not reset for each. Three grouped clients of groups 12, 12
  // and 15 get places 0, 1, 2 and items 0, 0, 2.
  uint32_t place = 0;
  for (const PlannedPass& pass : plan_.passes) {
    for (size_t k = 0; k < pass.clients.size(); ++k) {
      uint32_t c = pass.clients[k];
      placeOf[c] = place++;
      itemOf[c] = placeOf[c];
      // The first client of a pass has no predecessor here, so an item does not reach across two
      // passes even if the group number is the same.
      if (k > 0 && o_.grouped()) {
        uint32_t before = pass.clients[k - 1];
        if (numberGroup(plan_.clients[c].brief.number) ==
            numberGroup(plan_.clients[before].brief.number))
          itemOf[c] = itemOf[before];
      }
    }
  }
}

// Clears everything counted per pass, then prints one item per turn until the plan runs out or
// Escape is taken. An escaped pass returns without its closing totals.
void ClientReportRun::RunPass(const PlannedPass& pass) {
  trap_.at(location::kWalkClients);
  pages_.StartPass(pass.timekeeper, names_->name(pass.timekeeper));
  totals_.ClearAll();
  currentGroup_.reset();
  groupCount_ = 0;
  wipTotal_ = 0;
  ageSumTotal_ = 0;
  planned_->StartPass(pass);
  for (;;) {
    if (toPrinter()) screen_.PrintValueAt(1830, kSearchingMessage);
    if (pages_.Poll()) return;
    bool printed = o_.ledgerMode() ? NextLedgerItem() : NextProductivityClient();
    if (!printed || pages_.escaped()) break;
    if (toPrinter()) screen_.PrintValueAt(1830, kReadyToPrintMessage);
  }
  if (pages_.escaped()) return;
  trap_.at(location::kPrintClient);
  if (o_.ledgerMode()) {
    // A subtotal is otherwise printed when the next group begins; the last group has no successor,
    // so it is closed here.
    if (o_.subtotalled()) PrintGroupSubtotal();
    ledgerPrinter_->PrintSubtotal(Level::kPass, totals_.level(Level::kPass), "TOTAL");
  } else {
    productivityPrinter_->PrintPassTotal(totals_.level(Level::kPass), wipTotal_, ageSumTotal_);
  }
}

void ClientReportRun::PrintGroupSubtotal() {
  std::string label;
  // Before the first client of a pass no group is open, and the label stays empty.
  if (currentGroup_)
    label = settings_.clientNoun + " #" + signedNumberText(static_cast<long>(*currentGroup_)) +
            " TOTAL";
  ledgerPrinter_->PrintSubtotal(Level::kGroup, totals_.level(Level::kGroup), label, groupCount_);
}

// Prints the next item that has something to show and returns true; false means the pass is used
// up or Escape was taken. Clients with nothing to show are passed over inside the loop.
bool ClientReportRun::NextLedgerItem() {
  for (;;) {
    trap_.at(location::kWalkClients);
    std::optional<size_t> taken = planned_->Next();
    if (!taken) return false;
    const ClientBrief& heading = plan_.clients[*taken].brief;
    double group = numberGroup(heading.number);
    // The old group is closed before this client is scanned, so that its figures do not enter the
    // finished subtotal.
    if (o_.subtotalled() && (!currentGroup_ || group != *currentGroup_)) {
      trap_.at(location::kPrintClient);
      PrintGroupSubtotal();
      if (pages_.escaped()) return false;
      groupCount_ = 0;
      currentGroup_ = group;
    }
    trap_.at(location::kScanLedger);
    LevelTotals& client = totals_.level(Level::kClient);
    // Cleared once per item, not per client, so that the clients grouped below add up in the same
    // totals.
    client.Clear();
    data_->BeginItem(*taken);
    bool activity = data_->Scan(*taken, totals_).activity;
    // Consecutive clients of one number group make one item, headed by the first of them.
    while (o_.grouped()) {
      trap_.at(location::kWalkClients);
      std::optional<size_t> more = planned_->Next();
      if (!more) break;
      if (numberGroup(plan_.clients[*more].brief.number) != group) {
        // The group's end shows only by taking one client too many. With groups 12, 12, 15 the
        // first call scans two clients and puts the third back, and it heads the next item.
        planned_->PutBack(*more);
        break;
      }
      trap_.at(location::kScanLedger);
      // Written with |= so that the scan runs even when activity is already true; a
      // short-circuiting || would leave out the later clients' figures.
      activity |= data_->Scan(*more, totals_).activity;
    }
    // A client without activity still appears in the ledger report if it brings a balance forward
    // other than zero.
    if (!activity && !(o_.ledgerReport() && client[Amount::kBalanceForward] != 0)) continue;
    if (o_.subtotalled()) ++groupCount_;

    trap_.at(location::kPrintClient);
    if (o_.newPagePerClient == 'Y') {
      pages_.NewPage();
    } else {
      // Asks for 5 lines in a billing summary that is not wide, otherwise 3, so that the heading
      // is not parted from the first lines under it.
      pages_.NewPageIfNeeded(1 + (o_.billingSummary() && !o_.isWide() ? 4 : 2));
    }
    if (pages_.escaped()) return false;
    out_.PrintText(1, clientHeadingLine(heading, o_, decimals_));
    out_.EndLine();
    // In force just while this client prints, and emptied afterwards so that a later page break
    // does not carry its name.
    pages_.SetContinuation(continuationText(heading, o_, decimals_));
    ledgerPrinter_->PrintClient(client, *data_);
    pages_.SetContinuation("");
    return true;
  }
}

bool ClientReportRun::NextProductivityClient() {
  for (;;) {
    trap_.at(location::kWalkClients);
    std::optional<size_t> taken = planned_->Next();
    if (!taken) return false;
    const PlannedClient& planned = plan_.clients[*taken];
    trap_.at(location::kScanLedger);
    LevelTotals& client = totals_.level(Level::kClient);
    client.Clear();
    data_->Scan(*taken, totals_);
    trap_.at(location::kWorkInProcess);
    ClientWip wip = data_->Wip(*taken);
    // Left before the two sums below, so the work-in-process totals of the pass cover printed
    // clients alone.
    if (!productivityPrinted(client, wip)) continue;
    wipTotal_ += wip.total();
    ageSumTotal_ += wip.ageSum;

    trap_.at(location::kPrintClient);
    pages_.NewPageIfNeeded(4);
    if (pages_.escaped()) return false;
    out_.PrintText(1, clientHeadingLine(planned.brief, o_, decimals_));
    out_.EndLine();
    const std::string& initials = names_->initials(planned.roleTimekeeper);
    productivityPrinter_->PrintClient(planned.brief, planned.roleTimekeeper, initials, client, wip);
    return true;
  }
}

}  // namespace

// A new run object for each report, so no totals, plan or open files carry over from the one
// before.
void RunClientReport(Shell& shell, ReportOutput& output, const ClientReportOptions& options,
                     const Tuning& tuning) {
  ClientReportRun run(shell, output, options, tuning);
  run.Run();
}

void ClientReportFunction(Shell& shell, ReportMode mode, const Tuning& tuning) {
  ReportOutput output(shell, report_profile::kClientReports);
  // Kept outside the loop: the dialog changes these options in place, so another report starts
  // from the last answers.
  ClientReportOptions options = initialOptions(shell.settings(), mode);
  for (;;) {
    if (AskClientReportOptions(shell, output, options) == DialogOutcome::kMenu) return;
    RunClientReport(shell, output, options, tuning);
    shell.screen().ClearScreen();
    FieldEditor editor(shell.screen(), shell.settings());
    if (!AskPrintAnother(editor, 1800, reportTitle(options, shell.settings()))) return;
  }
}

}  // namespace mx::clientreports
