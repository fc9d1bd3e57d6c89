#include "translist/list_report.h"

#include <cmath>
#include <map>
#include <optional>

#include "datafiles/client.h"
#include "datafiles/code_tables.h"
#include "datafiles/transactions.h"
#include "translist/translist.h"

namespace mx::translist {

std::string progressNumber(int64_t value) {
  std::string text = signedNumberText(static_cast<long>(value));
  if (text.size() < 7) text.insert(0, 7 - text.size(), ' ');
  return text;
}

int centredColumn(int width, size_t length) {
  return static_cast<int>(std::floor(width * 0.5 - static_cast<double>(length) * 0.5 + 0.5));
}

namespace {

// Escape is looked for at the first record of a pass and then every this many records: polling
// a real keyboard costs a system call, and the user sees no difference.
constexpr int64_t kPollInterval = 32;

std::string rightAligned(int64_t value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string separatorFor(double hundredths, char c) {
  double rounded = std::floor(hundredths + 0.5);
  std::string text = signedNumberText(static_cast<long>(rounded));
  return std::string(std::max<size_t>(text.size(), 4), c);
}

// The eight accumulators and the payments of one level.
struct Totals {
  double billableAmount = 0, billableHours = 0;
  double nonBillableAmount = 0, nonBillableHours = 0;
  double progressBillableAmount = 0, progressBillableHours = 0;
  double progressNonBillableAmount = 0, progressNonBillableHours = 0;
  double payments = 0;

  double hoursSum() const {
    return billableHours + nonBillableHours + progressBillableHours + progressNonBillableHours;
  }
  double amountSum() const {
    return billableAmount + nonBillableAmount + progressBillableAmount +
           progressNonBillableAmount;
  }
  void addInto(Totals& t) const {
    t.billableAmount += billableAmount;
    t.billableHours += billableHours;
    t.nonBillableAmount += nonBillableAmount;
    t.nonBillableHours += nonBillableHours;
    t.progressBillableAmount += progressBillableAmount;
    t.progressBillableHours += progressBillableHours;
    t.progressNonBillableAmount += progressNonBillableAmount;
    t.progressNonBillableHours += progressNonBillableHours;
    t.payments += payments;
  }
};

// The texts the total labels use, kept from the last entry taken.
struct LabelTexts {
  std::string client;  // 12 characters
  std::string date;    // MM/DD/YY
  std::string code;    // right-aligned in 3
  std::string timekeeper;  // 3 digits
  std::string category;    // right-aligned in 3
};

class ListRun {
 public:
  ListRun(Shell& shell, ReportOutput& output, const ListOptions& options, const SortTuning& tuning)
      : shell_(shell),
        screen_(shell.screen()),
        settings_(shell.settings()),
        files_(shell.files()),
        trap_(shell.trap()),
        out_(output),
        o_(options),
        decimals_(shell.constants().clientKeyDecimals),
        sort_(files_.sortWork, trap_, location::kWriteSortRun, location::kReadSortRun, tuning) {}

  ListRunResult Run() {
    out_.SetHeading(listTitle(o_), slashedDate(settings_.todayDate), o_.wide == 'Y' ? 132 : 79);
    out_.OpenReportOutput();
    OpenFiles();
    Select();
    if (!out_.escaped() && result_.selected > 0) {
      trap_.at(location::kReadSortRun);
      sort_.FinishRuns();
      Print();
    }
    result_.escaped = out_.escaped();
    sort_.Remove();
    CloseFiles();
    out_.FinishReport();
    return result_;
  }

 private:
  // ---- Files ----

  void OpenFiles() {
    trap_.run(location::kOpenListFiles, [&] {
      data::ClientIndex index(files_.clientKey, data::IndexKind::kNumber, data::Access::kReadOnly);
      wipCount_ = o_.fee() ? index.header().feeRecordCount() : index.header().costRecordCount();
    });
    trap_.run(location::kOpenListFiles, [&] {
      if (o_.readsWip()) wip_ = Open(o_.fee() ? files_.fee : files_.cost, o_.fee() ? 74 : 65);
      if (o_.readsArchive())
        archive_ = Open(o_.fee() ? files_.feeArchive : files_.costArchive, 77);
      if (o_.detail() && o_.printDescriptions == 'Y') {
        if (o_.readsWip()) {
          descriptions_ =
              Open(o_.fee() ? files_.feeDescription : files_.costDescription, 58);
          codes_ = Open(files_.transactionCode, 131);
          codeDescriptions_ = Open(files_.transactionCodeDescription, 60);
        }
      }
      if (o_.detail() && (o_.transferred() || o_.printClientName == 'Y'))
        master_ = Open(files_.clientMaster, 710);
    });
    if (archive_.isOpen())
      archiveCount_ = trap_.run(location::kReadArchiveCount,
                                [&] { return data::readArchiveCount(archive_); });
  }

  data::RecordFile Open(const std::string& path, size_t recordSize) {
    data::RecordFile file(path, recordSize, data::Access::kReadOnly);
    return file;
  }

  void CloseFiles() {
    wip_.close();
    archive_.close();
    descriptions_.close();
    codes_.close();
    codeDescriptions_.close();
    master_.close();
  }

  // ---- Selection pass ----

  void ShowProgress(bool processed, bool selected) {
    if (processed) screen_.PrintValueAt(2244, progressNumber(result_.scanned));
    if (selected) screen_.PrintValueAt(2269, progressNumber(result_.selected));
  }

  bool PollDue(int64_t n) { return n == 1 || n % kPollInterval == 0; }

  void Take(const SortEntry& key) {
    sort_.Add(key);
    ++result_.selected;
    if (result_.selected % 10 == 0) ShowProgress(false, true);
  }

  void Select() {
    int64_t total = (o_.readsWip() ? wipCount_ : 0) + (o_.readsArchive() ? archiveCount_ : 0);
    screen_.ClearLine(2200, 80);
    screen_.PrintAt(2200, "TOTAL RECORDS: ");
    screen_.PrintValueAt(2215, progressNumber(total));
    screen_.PrintAt(2223, "PROCESSING RECORD #: ");
    screen_.PrintAt(2251, "RECORDS SELECTED: ");
    ShowProgress(true, true);
    if (o_.readsWip() && wipCount_ > 0) {
      trap_.at(location::kSelectWip);
      data::SequentialReader reader(wip_, 1, wipCount_);
      while (reader.next()) {
        ++result_.scanned;
        if (result_.scanned % 10 == 0) ShowProgress(true, false);
        if (PollDue(result_.scanned)) {
          out_.PollInterrupt();
          if (out_.escaped()) break;
        }
        ListEntry e = o_.fee() ? toListEntry(reader.record<data::FeeEntry>())
                               : toListEntry(reader.record<data::CostEntry>());
        if (selectsWipEntry(e, o_))
          Take(sortEntryOf(e, o_, kWipFile, reader.recordNumber()));
      }
    }
    if (o_.readsArchive() && archiveCount_ > 0 && !out_.escaped()) {
      trap_.at(location::kSelectArchive);
      data::SequentialReader reader(archive_, 2, archiveCount_ + 1);
      int64_t n = 0;
      while (reader.next()) {
        ++result_.scanned;
        ++n;
        if (result_.scanned % 10 == 0) ShowProgress(true, false);
        if (PollDue(n)) {
          out_.PollInterrupt();
          if (out_.escaped()) break;
        }
        data::ArchiveRecord record = reader.record<data::ArchiveRecord>();
        if (record.isDescription()) continue;
        ListEntry e = ArchiveEntry(record, o_.statementDates());
        if (selectsArchiveEntry(e, o_))
          Take(sortEntryOf(e, o_, kArchiveFile, reader.recordNumber()));
      }
    }
    ShowProgress(true, true);
    screen_.ClearLine(2200, 80);
  }

  ListEntry ArchiveEntry(const data::ArchiveRecord& record, bool statementDate) {
    ListEntry e;
    if (o_.fee()) {
      data::FeeEntry f = data::FeeEntry::blank();
      data::archiveToEntry(record, statementDate, decimals_, f);
      e = toListEntry(f);
    } else {
      data::CostEntry c = data::CostEntry::blank();
      data::archiveToEntry(record, statementDate, decimals_, c);
      e = toListEntry(c);
    }
    e.archived = true;
    return e;
  }

  // ---- Merge and print pass ----

  bool Headings() const { return out_.options().headings != 'N'; }
  int LinesPerPage() const { return out_.linesPerPage(); }

  void NewPage() {
    out_.NewPage();
    if (out_.escaped() || !Headings()) return;
    std::string range = dateRangeLine(o_);
    if (!range.empty()) {
      out_.PrintText(centredColumn(out_.width(), range.size()), range);
      out_.EndLine();
    }
    out_.EndLine();
    if (!o_.detail()) return;
    const std::string& noun = settings_.clientNoun;
    int nounLength = static_cast<int>(noun.size());
    out_.PrintText(36, "H T B R");
    out_.EndLine();
    out_.PrintText(13 - nounLength, noun);
    out_.PrintText(16, "DATE");
    if (o_.fee()) {
      out_.PrintText(23, timekeeperAbbreviation(settings_.timekeeperNoun) + " CAT");
    } else {
      out_.PrintText(24, "EXP/ADV");
    }
    out_.PrintText(32, "SRC P X C C TCODE");
    if (o_.fee()) {
      out_.PrintText(52, "RATE");
      out_.PrintText(63, "HOURS");
    } else {
      out_.PrintText(50, "STMT #");
    }
    out_.PrintText(74, "AMOUNT");
    out_.EndLine();
    out_.PrintText(13 - nounLength, std::string(noun.size(), '-'));
    out_.PrintText(16, "----");
    if (o_.fee()) {
      out_.PrintText(23, "---- ---");
    } else {
      out_.PrintText(24, "-------");
    }
    out_.PrintText(32, "--- - - - - -----");
    if (o_.fee()) {
      out_.PrintText(52, "----");
      out_.PrintText(63, "-----");
    } else {
      out_.PrintText(50, "------");
    }
    out_.PrintText(74, "------");
    out_.EndLine();
  }

  // A new page when the line count exceeds the page length; false after Escape.
  bool PageCheck() {
    if (out_.pageNumber() == 0 || out_.lineCount() > LinesPerPage()) NewPage();
    return !out_.escaped();
  }

  void Print() {
    SortEntry key;
    bool first = true;
    double k1 = 0;
    int64_t s = 0;
    int64_t n = 0;
    while (sort_.Next(key)) {
      ++n;
      if (PollDue(n)) {
        out_.PollInterrupt();
        if (out_.escaped()) return;
      }
      SortKey2Parts parts = splitSortKey2(key.key2);
      if (first) {
        k1 = key.key1;
        s = parts.secondary;
        first = false;
      } else if (key.key1 != k1) {
        if (!CloseLevel(1) || !CloseLevel(2)) return;
        k1 = key.key1;
        s = parts.secondary;
      } else if (parts.secondary != s) {
        if (!CloseLevel(1)) return;
        s = parts.secondary;
      }
      if (!PageCheck()) return;
      PrintEntry(parts.file, parts.record);
      if (out_.escaped()) return;
    }
    if (!CloseLevel(1) || !CloseLevel(2)) return;
    CloseLevel(3);
  }

  // ---- One entry ----

  void PrintEntry(int file, int64_t record) {
    ListEntry e;
    std::string labelDate;
    std::vector<std::string> lines;
    bool wantLines = o_.detail() && o_.printDescriptions == 'Y';
    if (file == kArchiveFile) {
      data::ArchiveRecord a = trap_.run(location::kReadArchiveEntry,
                                        [&] { return data::readArchiveRecord(archive_, record); });
      e = ArchiveEntry(a, false);
      labelDate = o_.statementDates() ? slashedDate(ArchiveEntry(a, true).date)
                                      : slashedDate(std::string_view(e.date, 6));
      if (wantLines) lines = ArchiveDescription(record);
    } else {
      e = trap_.run(location::kReadListEntry, [&] {
        return o_.fee() ? toListEntry(wip_.read<data::FeeEntry>(record))
                        : toListEntry(wip_.read<data::CostEntry>(record));
      });
      labelDate = slashedDate(std::string_view(e.date, 6));
      if (wantLines) lines = Description(e);
    }
    Add(e);
    labels_.client = o_.transferred() ? NewClientText(e) : data::formatClientNumber(e.clientNumber,
                                                                                     decimals_);
    labels_.date = labelDate;
    labels_.code = rightAligned(e.transactionCode, 3);
    labels_.timekeeper = data::zeroPadded(e.timekeeper, 3);
    labels_.category = rightAligned(e.category, 3);
    if (o_.detail()) PrintDetail(e, lines);
  }

  void Add(const ListEntry& e) {
    Totals& t = levels_[1];
    bool fee = o_.fee();
    if (!fee && (e.entryType == '1' || e.entryType == '2' || e.entryType == '3')) {
      t.payments += e.amount;
      return;
    }
    int64_t code = e.billingCodeProper();
    bool nonBillable = code == 1 || code == 2;
    double hours = fee ? e.hours : 0;
    if (e.entryType == '6') {
      if (nonBillable) {
        t.progressNonBillableAmount += e.amount;
        t.progressNonBillableHours += hours;
      } else {
        t.progressBillableAmount += e.amount;
        t.progressBillableHours += hours;
      }
    } else if (nonBillable) {
      t.nonBillableAmount += e.amount;
      t.nonBillableHours += hours;
    } else {
      t.billableAmount += e.amount;
      t.billableHours += hours;
    }
  }

  // The client number of the client master record the transferred entry went to.
  std::string NewClientText(const ListEntry& e) {
    if (e.clientRecordNumber <= 0) return data::formatClientNumber(e.clientNumber, decimals_);
    const data::ClientRecord& client = Client(e.clientRecordNumber);
    return data::formatClientNumber(client.clientNumber(), decimals_);
  }

  const data::ClientRecord& Client(int64_t record) {
    if (record != clientRecord_) {
      client_ = trap_.run(location::kReadClientName,
                          [&] { return data::ReadClient(master_, record); });
      clientRecord_ = record;
    }
    return client_;
  }

  std::vector<std::string> Description(const ListEntry& e) {
    if (e.firstDescriptionLine != 0) {
      return trap_.run(location::kReadDescription, [&] {
        return data::descriptionChain(descriptions_, e.firstDescriptionLine);
      });
    }
    // Standard descriptions are few (one per transaction code): read each once.
    auto found = standard_.find(e.transactionCode);
    if (found != standard_.end()) return found->second;
    std::vector<std::string> lines;
    trap_.run(location::kReadStandardDescription, [&] {
      lines.clear();
      for (const data::StandardLine& l :
           data::standardDescriptionLines(codes_, codeDescriptions_, e.transactionCode))
        lines.push_back(l.text);
    });
    standard_.emplace(e.transactionCode, lines);
    return lines;
  }

  // The description records that follow an archive entry.
  std::vector<std::string> ArchiveDescription(int64_t record) {
    std::vector<std::string> lines;
    for (int64_t r = record + 1; r <= archiveCount_ + 1; ++r) {
      data::ArchiveRecord d = trap_.run(location::kReadArchiveEntry,
                                        [&] { return data::readArchiveRecord(archive_, r); });
      if (!d.isDescription()) break;
      lines.push_back(d.descriptionLine());
    }
    return lines;
  }

  static std::string Flag(char c, char blankWhen) {
    return std::string(1, c == blankWhen ? ' ' : c);
  }

  void PrintDetail(const ListEntry& e, const std::vector<std::string>& lines) {
    out_.PrintText(1, labels_.client);
    out_.PrintText(14, slashedDate(std::string_view(e.date, 6)));
    if (o_.fee()) {
      out_.PrintText(24, data::zeroPadded(e.timekeeper, 3) + rightAligned(e.category, 4));
    } else {
      out_.PrintText(27, std::string(1, e.costKind));
    }
    int64_t code = e.billingCodeProper();
    std::string flags = Flag(e.sourceCode, 'B') + "  " + std::string(1, e.holdStatus) + " " +
                        Flag(e.taxCode, '0') + " " +
                        (code == 0 ? std::string(" ") : std::to_string(code % 10)) + " " +
                        Flag(e.rateCode, '0');
    out_.PrintText(33, flags);
    out_.PrintText(44, rightAligned(e.transactionCode, 4));
    if (o_.fee()) {
      out_.PrintNumber(48, e.hourlyRate, 8.2f);
      out_.PrintNumber(56, e.hours, 12.2f);
    } else {
      out_.PrintText(51, std::string(e.statementNumber, 4));
    }
    out_.PrintNumber(68, e.amount, 12.2f);

    // The lines after the entry: its description (and the client's name) and, for a transferred
    // entry, its own client number marked " OLD".
    bool wide = o_.wide == 'Y';
    int d = wide ? 78 : 0;
    struct Item {
      int column;
      std::string text;
    };
    std::vector<Item> items;
    items.reserve(lines.size() + 1);
    for (const std::string& line : lines) items.push_back({d + 3, line});
    if (o_.printClientName == 'Y' && e.clientRecordNumber != 0)
      items.push_back({d + 5, Client(e.clientRecordNumber).clientName()});
    std::string old = o_.transferred()
                          ? data::formatClientNumber(e.clientNumber, decimals_) + " OLD"
                          : std::string();

    if (!wide) {
      out_.EndLine();
      if (!old.empty()) {
        out_.PrintText(1, old);
        out_.EndLine();
      }
      for (const Item& item : items) {
        if (!PageCheck()) return;
        out_.PrintText(item.column, item.text);
        out_.EndLine();
      }
      return;
    }
    // 132 columns: the first item continues the entry line, the " OLD" text starts the second
    // line and the second item shares it.
    bool lineOpen = true;
    for (const Item& item : items) {
      if (!lineOpen) {
        if (!PageCheck()) return;
        if (!old.empty()) {
          out_.PrintText(1, old);
          old.clear();
        }
      }
      out_.PrintText(item.column, item.text);
      out_.EndLine();
      lineOpen = false;
    }
    if (lineOpen) out_.EndLine();
    if (!old.empty()) {
      if (!PageCheck()) return;
      out_.PrintText(1, old);
      out_.EndLine();
    }
  }

  // ---- Total blocks ----

  std::string KeyLabel(int key) const {
    switch (key) {
      case 1:
        return "FOR " + settings_.clientNoun + " #" + " " + labels_.client;
      case 2:
        return "FOR " + labels_.date + (o_.statementDates() ? " STMT DATE" : "");
      case 3:
        return "FOR TCODE # " + labels_.code;
      case 4:
        return "FOR " + settings_.timekeeperNoun + " # " + labels_.timekeeper;
      default:
        return "FOR CATEGORY # " + labels_.category;
    }
  }

  void FigureLine(int column, const std::string& label, double hours, double amount) {
    out_.PrintText(column, label);
    if (o_.fee()) out_.PrintNumber(56, hours, 12.2f);
    out_.PrintNumber(68, amount, 12.2f);
    out_.EndLine();
  }

  // Closes the block of level 1 (subtotal), 2 (total) or 3 (grand total); false after Escape.
  bool CloseLevel(int level) {
    out_.PollInterrupt();
    if (out_.escaped()) return false;
    Totals& t = levels_[level];
    bool detail = o_.detail();
    bool same = o_.secondaryIsPrimary();
    bool silent = (level == 1 && same) || (!Headings() && (detail || level > 1));
    if (!silent) {
      bool separator =
          !(!Headings() || (!detail && level == 1) || (!detail && level == 2 && same));
      if (separator) {
        if (out_.lineCount() > LinesPerPage()) {
          NewPage();
          if (out_.escaped()) return false;
        }
        char c = level == 1 ? '-' : '=';
        if (o_.fee()) {
          std::string hours = separatorFor(t.hoursSum(), c);
          out_.PrintText(68 - static_cast<int>(hours.size()), hours);
        }
        std::string amounts = separatorFor(t.amountSum(), c);
        out_.PrintText(80 - static_cast<int>(amounts.size()), amounts);
        out_.EndLine();
      }
      if (LinesPerPage() - out_.lineCount() < 6) {
        NewPage();
        if (out_.escaped()) return false;
      }
      if (level == 3) {
        out_.PrintText(6, "GRAND TOTALS");
      } else if (level == 2) {
        out_.PrintText(6, "TOTAL " + KeyLabel(o_.primaryOrder));
      } else {
        out_.PrintText(11, "SUBTOTAL " + KeyLabel(o_.secondaryOrder + 1));
      }
      bool fee = o_.fee();
      FigureLine(46, "BILLABLE", t.billableHours, t.billableAmount);
      if (t.nonBillableAmount != 0 || (fee && t.nonBillableHours != 0))
        FigureLine(42, "NON-BILLABLE", t.nonBillableHours, t.nonBillableAmount);
      if (Headings() && (t.billableAmount != 0 || (fee && t.billableHours != 0)))
        FigureLine(49, "TOTAL", t.billableHours + t.nonBillableHours,
                   t.billableAmount + t.nonBillableAmount);
      if (t.progressBillableHours != 0 || t.progressBillableAmount != 0)
        FigureLine(37, "PROGRESS BILLABLE", t.progressBillableHours, t.progressBillableAmount);
      if (t.progressNonBillableHours != 0 || t.progressNonBillableAmount != 0)
        FigureLine(33, "PROGRESS NON-BILLABLE", t.progressNonBillableHours,
                   t.progressNonBillableAmount);
      if (!fee && t.payments != 0) {
        out_.PrintText(46, "PAYMENTS");
        out_.PrintNumber(68, t.payments, 12.2f);
        out_.EndLine();
      }
      out_.EndLine();
      if (detail || level > 1) out_.EndLine();
    }
    if (level <= 2) t.addInto(levels_[level + 1]);
    t = Totals{};
    return true;
  }

  Shell& shell_;
  Screen& screen_;
  const Settings& settings_;
  const DataFileNames& files_;
  ErrorTrap& trap_;
  ReportOutput& out_;
  const ListOptions& o_;
  int decimals_;
  SortWorkFile sort_;
  ListRunResult result_;

  int64_t wipCount_ = 0;
  int64_t archiveCount_ = 0;
  data::RecordFile wip_, archive_, descriptions_, codes_, codeDescriptions_, master_;
  std::map<int64_t, std::vector<std::string>> standard_;
  int64_t clientRecord_ = 0;
  data::ClientRecord client_;
  Totals levels_[4];
  LabelTexts labels_;
};

}  // namespace

ListRunResult RunTransactionList(Shell& shell, ReportOutput& output, const ListOptions& options,
                                 const SortTuning& tuning) {
  return ListRun(shell, output, options, tuning).Run();
}

}  // namespace mx::translist
