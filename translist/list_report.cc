#include "translist/list_report.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "datafiles/client.h"
#include "datafiles/code_tables.h"
#include "datafiles/transactions.h"
#include "framework/ordered_workers.h"
#include "framework/rendered_lines.h"
#include "framework/text.h"
#include "translist/list_printer.h"
#include "translist/translist.h"

namespace mx::translist {

namespace {

// Reads the lines of description chains through a window of consecutive records: chains that
// lie in entry order, as the entry programs append them, cost one block read per window instead
// of one read per line. A pointer outside the file or a chain that loops is damaged data.
class DescriptionReader {
 public:
  // `entries`: the file whose entries hold the chains' first lines (FirstDescriptionLine).
  DescriptionReader(const data::RecordFile& file, const data::RecordFile& entries)
      : file_(file), entries_(entries), count_(file.recordCount()) {}

  // Appends the lines of the chain that entry `entry` starts at `first` to `out`, each as its
  // length (one byte) and its text.
  void AppendChain(int64_t first, int64_t entry, std::string& out, uint32_t& lines) {
    int64_t next = first;
    int64_t from = 0;
    int64_t visited = 0;
    while (next != 0) {
      if (next < 1 || next > count_) {
        count_ = file_.recordCount();  // the file may have grown
        if (from == 0)
          data::checkPointerFrom(file_, next, {entries_.path(), entry, "FirstDescriptionLine"});
        file_.checkPointer(next, "record " + std::to_string(from) + " next line");
      }
      if (++visited > count_)
        throw corruptData(file_.path(), "chain through next line loops at record " +
                                            std::to_string(next) +
                                            " (more records visited than the " +
                                            std::to_string(count_) + " the file holds)");
      const uint8_t* record = Record(next);
      std::string_view text(reinterpret_cast<const char*>(record), 50);
      size_t end = text.find_last_not_of(' ');
      text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
      out += static_cast<char>(text.size());
      out.append(text);
      ++lines;
      from = next;
      next = data::recordNumberFromDouble(data::decodeMbfDouble(record + 50));
    }
  }

 private:
  const uint8_t* Record(int64_t n) {
    // Forward within reach: read on; anything else starts a new window, small after a jump so
    // that chains in random order do not read whole blocks for one line each.
    // Reading on through more than a whole window (chains in file order) also starts a new,
    // twice larger window, so that a long forward run is read in large blocks.
    bool jump = !reader_ || n < reader_->recordNumber() || n > reader_->recordNumber() + 4096;
    bool grow = !jump && consumed_ >= windowRecords_ &&
                windowRecords_ < static_cast<int64_t>(kLargestWindow / 58);
    if (jump || grow) {
      size_t bytes =
          std::clamp<size_t>(static_cast<size_t>(consumed_) * 58 * 2, 4096, kLargestWindow);
      reader_ = std::make_unique<data::SequentialReader>(file_, n, count_, bytes);
      reader_->next();
      consumed_ = 0;
      windowRecords_ = static_cast<int64_t>(bytes / 58);
    }
    while (reader_->recordNumber() < n) {
      reader_->next();
      ++consumed_;
    }
    return reader_->data();
  }

  const data::RecordFile& file_;
  const data::RecordFile& entries_;
  int64_t count_;
  static constexpr size_t kLargestWindow = size_t{1} << 20;
  std::unique_ptr<data::SequentialReader> reader_;
  int64_t consumed_ = 0;
  int64_t windowRecords_ = 0;
};

// Text placed at a 1-based column of a line being built (the line is extended with blanks).
void placeAt(std::string& line, int column, std::string_view text) {
  size_t at = static_cast<size_t>(column < 1 ? 1 : column) - 1;
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

class ListRun : public ListLookups, private ListTarget {
 public:
  ListRun(Shell& shell, ReportOutput& output, const ListOptions& options, const Tuning& tuning)
      : shell_(shell),
        screen_(shell.screen()),
        settings_(shell.settings()),
        files_(shell.files()),
        trap_(shell.trap()),
        out_(output),
        o_(options),
        decimals_(shell.constants().clientKeyDecimals),
        selection_(options),
        tuning_(tuning),
        sort_(files_.sortWork, trap_, location::kWriteSortRun, location::kReadSortRun,
              VariablePayloads(tuning.sort)) {}

  ListRunResult Run() {
    out_.SetHeading(listTitle(o_), slashedDate(settings_.todayDate), o_.wide == 'Y' ? 132 : 79);
    out_.OpenReportOutput();
    BuildHeadings();
    OpenFiles();
    Select();
    if (!out_.escaped() && result_.selected > 0) {
      trap_.at(location::kReadSortRun);
      sort_.FinishRuns();
      // A list shown on the screen starts on a clear screen rather than under the questions.
      if (out_.displaying() && out_.options().destination != 'P') screen_.ClearScreen();
      Print();
    }
    result_.escaped = out_.escaped();
    sort_.Remove();
    CloseFiles();
    out_.FinishReport();
    return result_;
  }

 private:
  static SortShape VariablePayloads(SortShape shape) {
    shape.payloadBytes = kVariablePayload;
    return shape;
  }

  // ---- Files ----

  void OpenFiles() {
    trap_.run(location::kOpenListFiles, [&] {
      if (o_.readsWip()) wip_ = Open(o_.fee() ? files_.fee : files_.cost, o_.fee() ? 74 : 65);
      if (o_.readsArchive()) archive_ = Open(o_.fee() ? files_.feeArchive : files_.costArchive, 77);
      if (o_.detail() && o_.printDescriptions == 'Y') {
        if (o_.readsWip()) {
          descriptions_ = Open(o_.fee() ? files_.feeDescription : files_.costDescription, 58);
          codes_ = Open(files_.transactionCode, 131);
          codeDescriptions_ = Open(files_.transactionCodeDescription, 60);
        }
      }
      // The new client's number labels the totals of a transferred list, summary or detail.
      if (o_.transferred() || (o_.detail() && o_.printClientName == 'Y'))
        master_ = Open(files_.clientMaster, 710);
    });
    if (wip_.isOpen())
      wipCount_ = trap_.run(location::kReadIndexHeader, [&] {
        data::ClientIndex index(files_.clientKey, data::IndexKind::kNumber,
                                data::Access::kReadOnly);
        return index.count(
            o_.fee() ? data::IndexCount::kFeeRecordCount : data::IndexCount::kCostRecordCount,
            wip_);
      });
    if (archive_.isOpen())
      archiveCount_ =
          trap_.run(location::kReadArchiveCount, [&] { return data::readArchiveCount(archive_); });
    if (descriptions_.isOpen())
      descriptionReader_ = std::make_unique<DescriptionReader>(descriptions_, wip_);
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

  bool WantLines() const { return o_.detail() && o_.printDescriptions == 'Y'; }

  void TakePendingArchive() {
    if (!pendingArchive_) return;
    putLineCount(payload_, 77 + 1, archiveLines_);
    pendingArchive_ = false;
    Take(pendingKey_, payload_);
  }

  void Take(const SortEntry& key, std::string_view payload) {
    sort_.Add(ListSortKeys::Of(key), payload);
    ++result_.selected;
    progress_.Selected(result_.selected);
  }

  // A transferred list in client order goes by the client each entry now belongs to: the number
  // its line shows and its total is labelled with. By the number it was recorded to, the entries
  // of one old client moved to several clients would stand in one block labelled with the last
  // of them.
  void OrderByNewClient(SortEntry& key, double clientNumber, int64_t clientRecord, int64_t entry) {
    if (!o_.transferred() || o_.primaryOrder != 1) return;
    key.key1 = clientRecord == 0 ? clientNumber : Client(clientRecord, entry).clientNumber();
  }

  void Select() {
    int64_t total = (o_.readsWip() ? wipCount_ : 0) + (o_.readsArchive() ? archiveCount_ : 0);
    progress_.Start(total);
    progress_.Show(result_.scanned, result_.selected);
    if (o_.readsWip() && wipCount_ > 0) {
      trap_.at(location::kSelectWip);
      data::SequentialReader reader(wip_, 1, wipCount_);
      while (reader.next()) {
        ++result_.scanned;
        progress_.Processed(result_.scanned);
        out_.PollInterrupt();
        if (out_.escaped()) break;
        if (o_.fee()) {
          data::checkFeeFigures(reader.data(), wip_.path(), reader.recordNumber());
        } else {
          data::checkCostFigures(reader.data(), wip_.path(), reader.recordNumber());
        }
        // The tests and the keys read the fields where they lie; a field is decoded only when
        // the tests before it passed.
        SortEntry key;
        int64_t firstLine;
        if (o_.fee()) {
          data::FeeEntry f = reader.record<data::FeeEntry>();
          WipRecordFields<data::FeeEntry> fields{f};
          if (!selection_.Wip(fields)) continue;
          key = sortEntryOf(fields, o_, kWipFile, reader.recordNumber());
          OrderByNewClient(key, f.clientNumber(), f.clientRecordNumber(), reader.recordNumber());
          firstLine = f.firstDescriptionLine();
        } else {
          data::CostEntry c = reader.record<data::CostEntry>();
          WipRecordFields<data::CostEntry> fields{c};
          if (!selection_.Wip(fields)) continue;
          key = sortEntryOf(fields, o_, kWipFile, reader.recordNumber());
          OrderByNewClient(key, c.clientNumber(), c.clientRecordNumber(), reader.recordNumber());
          firstLine = c.firstDescriptionLine();
        }
        payload_.assign(reinterpret_cast<const char*>(reader.data()), wip_.recordSize());
        if (WantLines() && firstLine == 0) {
          payload_ += kStandardDescription;
          payload_.append(kLineCountBytes, '\0');
        } else {
          payload_ += kOwnLines;
          size_t countAt = payload_.size();
          payload_.append(kLineCountBytes, '\0');
          uint32_t lines = 0;
          if (WantLines()) {
            trap_.at(location::kReadDescription);
            descriptionReader_->AppendChain(firstLine, reader.recordNumber(), payload_, lines);
            trap_.at(location::kSelectWip);
          }
          putLineCount(payload_, countAt, lines);
        }
        Take(key, payload_);
      }
    }
    if (o_.readsArchive() && archiveCount_ > 0 && !out_.escaped()) {
      trap_.at(location::kSelectArchive);
      data::SequentialReader reader(archive_, 2, archiveCount_ + 1);
      while (reader.next()) {
        ++result_.scanned;
        progress_.Processed(result_.scanned);
        out_.PollInterrupt();
        if (out_.escaped()) break;
        data::ArchiveRecord record = reader.record<data::ArchiveRecord>();
        if (record.isDescription()) {
          // A line of the entry before it (lines before the first entry belong to none).
          if (pendingArchive_ && WantLines()) {
            std::string line = record.descriptionLine();
            payload_ += static_cast<char>(line.size());
            payload_ += line;
            ++archiveLines_;
          }
          continue;
        }
        TakePendingArchive();
        ListEntry e = ArchiveEntry(record, o_.statementDates());
        if (!selection_.Common(ListEntryFields{e})) continue;
        pendingArchive_ = true;
        pendingKey_ = sortEntryOf(e, o_, kArchiveFile, reader.recordNumber());
        payload_.assign(reinterpret_cast<const char*>(record.data()), 77);
        payload_ += kOwnLines;
        payload_.append(kLineCountBytes, '\0');
        archiveLines_ = 0;
      }
      if (!out_.escaped()) TakePendingArchive();
    }
    progress_.Show(result_.scanned, result_.selected);
    progress_.Clear();
  }

  ListEntry ArchiveEntry(const data::ArchiveRecord& record, bool statementDate) const {
    return archiveListEntry(record, o_, statementDate, decimals_);
  }

  // ---- Merge and print pass ----

  bool Headings() const { return out_.options().headings != 'N'; }
  int LinesPerPage() const { return out_.linesPerPage(); }

  // The lines under the standard heading, built once: the date range (centred), an empty line
  // and, in a detail list, the three lines of column headings.
  void BuildHeadings() {
    std::string range = dateRangeLine(o_);
    if (!range.empty()) {
      rangeColumn_ = centredColumn(out_.width(), range.size());
      range_ = range;
    }
    if (!o_.detail()) return;
    const std::string& noun = settings_.clientNoun;
    int nounAt = 13 - static_cast<int>(noun.size());
    placeAt(columnHeadings_[0], 36, "H T B R");
    std::string& names = columnHeadings_[1];
    std::string& dashes = columnHeadings_[2];
    placeAt(names, nounAt, noun);
    placeAt(dashes, nounAt, std::string(noun.size(), '-'));
    placeAt(names, 16, "DATE");
    placeAt(dashes, 16, "----");
    if (o_.fee()) {
      placeAt(names, 23, timekeeperAbbreviation(settings_.timekeeperNoun) + " CAT");
      placeAt(dashes, 23, "---- ---");
    } else {
      placeAt(names, 24, "EXP/ADV");
      placeAt(dashes, 24, "-------");
    }
    placeAt(names, 32, "SRC P X C C TCODE");
    placeAt(dashes, 32, "--- - - - - -----");
    if (o_.fee()) {
      placeAt(names, 52, "RATE");
      placeAt(dashes, 52, "----");
      placeAt(names, 63, "HOURS");
      placeAt(dashes, 63, "-----");
    } else {
      placeAt(names, 50, "STMT #");
      placeAt(dashes, 50, "------");
    }
    placeAt(names, 74, "AMOUNT");
    placeAt(dashes, 74, "------");
    for (size_t i = 0; i < 3; ++i) headingFirst_[i] = columnHeadings_[i].find_first_not_of(' ');
  }

  void NewPage() {
    out_.NewPage();
    if (out_.escaped() || !Headings()) return;
    if (!range_.empty()) {
      out_.PrintText(rangeColumn_, range_);
      out_.EndLine();
    }
    out_.EndLine();
    if (!o_.detail()) return;
    for (size_t i = 0; i < 3; ++i) {
      size_t first = headingFirst_[i];
      if (first != std::string::npos)
        out_.PrintText(static_cast<int>(first) + 1,
                       std::string_view(columnHeadings_[i]).substr(first));
      out_.EndLine();
    }
  }

  // ---- The list printed as it goes (ListTarget) ----

  ReportLines& lines() override { return out_; }
  bool Page(PageRule rule) override {
    if (PageDue(rule)) NewPage();
    return !out_.escaped();
  }
  bool Poll() override {
    out_.PollInterrupt();
    return !out_.escaped();
  }
  bool PageDue(PageRule rule) const {
    if (rule == kWhenFull) return out_.pageNumber() == 0 || out_.lineCount() > LinesPerPage();
    return LinesPerPage() - out_.lineCount() < 6;
  }

  ListPrintSettings PrintSettings() const {
    return {o_,          settings_, decimals_, Headings(), wip_.isOpen() ? wip_.recordSize() : 0,
            sort_.path()};
  }

  // Where the merged stream closes blocks: the levels closed before an entry (0, 1 or 2).
  struct KeyBreaks {
    bool first = true;
    double key1 = 0;
    int64_t secondary = 0;
    int Before(const SortEntry& key, const SortKey2Parts& parts) {
      int closes = 0;
      if (first) {
        first = false;
      } else if (key.key1 != key1) {
        closes = 2;
      } else if (parts.secondary != secondary) {
        closes = 1;
      }
      if (closes != 1) key1 = key.key1;
      secondary = parts.secondary;
      return closes;
    }
  };

  // Pages formatted on worker threads when the list goes to a file and nowhere else: the
  // lookups of transferred entries and client names read files through the error trap, which
  // only this thread may do.
  int PrintThreads() const {
    if (out_.options().destination != 'S' || out_.displaying() || o_.transferred() ||
        o_.printClientName == 'Y')
      return 0;
    if (tuning_.printThreads >= 0) return tuning_.printThreads;
    unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::min(cores > 1 ? cores - 1 : 0, 3u));
  }

  void Print() {
    int threads = PrintThreads();
    if (threads > 0) {
      PrintAhead(threads);
    } else {
      PrintAsItGoes();
    }
  }

  void PrintAsItGoes() {
    ListPrinter printer(PrintSettings(), *this, this);
    ListSortKeys::Key sorted;
    std::string_view payload;
    KeyBreaks breaks;
    while (sort_.Next(sorted, payload)) {
      SortEntry key = ListSortKeys::EntryOf(sorted);
      out_.PollInterrupt();
      if (out_.escaped()) return;
      SortKey2Parts parts = splitSortKey2(key.key2);
      int closes = breaks.Before(key, parts);
      for (int level = 1; level <= closes; ++level)
        if (!printer.Close(level)) return;
      if (!printer.Entry(parts.file, parts.record, payload)) return;
    }
    if (!printer.Close(1) || !printer.Close(2)) return;
    printer.Close(3);
  }

  // ---- Pages formatted ahead ----

  // A run of the merged stream for one worker: its entries (payloads copied) and the block
  // closes between them.
  struct ChunkItem {
    int level;  // 0: an entry; 1 or 2: the close of that level
    int file;
    int64_t record;
    size_t offset;  // of the payload in `payloads`
    size_t length;
    const std::vector<std::string>* standard;
  };
  struct Chunk {
    std::string payloads;
    std::vector<ChunkItem> items;
    size_t entries = 0;
  };
  // A worker's slot: the chunk, the accumulators open when it starts, and what it printed. Its
  // buffers are reused from chunk to chunk.
  struct Slot {
    explicit Slot(ReportOutput::ChannelLayout layout) : lines(layout) {}
    Chunk chunk;
    Totals level1In, level2In;
    RenderedLines lines;
    std::vector<Totals> closedTotals;  // level 2, in order, for the grand totals
    Totals level1, level2;             // the accumulators after the last item
  };

  // A job of a worker thread: the chunk printed into rendered lines, each page rule a checkpoint.
  static void FormatChunk(const ListPrintSettings& settings, Slot& slot) {
    struct Ahead : ListTarget {
      explicit Ahead(RenderedLines& l) : rendered(l) {}
      ReportLines& lines() override { return rendered; }
      bool Page(PageRule rule) override {
        rendered.Checkpoint(rule);
        return true;
      }
      bool Poll() override { return true; }
      RenderedLines& rendered;
    };
    slot.lines.Clear();
    slot.closedTotals.clear();
    Ahead target(slot.lines);
    ListPrinter printer(settings, target, nullptr);
    printer.level(1) = slot.level1In;
    printer.level(2) = slot.level2In;
    printer.setClosedTotals(&slot.closedTotals);
    const Chunk& chunk = slot.chunk;
    for (const ChunkItem& item : chunk.items) {
      if (item.level == 0) {
        printer.Entry(item.file, item.record,
                      std::string_view(chunk.payloads).substr(item.offset, item.length),
                      item.standard);
      } else {
        printer.Close(item.level);
      }
    }
    slot.lines.Finish();
    slot.level1 = printer.level(1);
    slot.level2 = printer.level(2);
  }

  // Appends a worker's lines to the report in order, starting the pages the rules ask for;
  // false after Escape.
  bool Append(Slot& slot, Totals& grand) {
    for (const RenderedLines::Segment& segment : slot.lines.Finished()) {
      if (segment.rule != 0) {
        out_.PollInterrupt();
        if (out_.escaped()) return false;
        if (PageDue(static_cast<PageRule>(segment.rule))) {
          NewPage();
          if (out_.escaped()) return false;
        }
      }
      out_.AppendRendered(slot.lines.bytes(segment), segment.lines);
    }
    for (const Totals& t : slot.closedTotals) t.addInto(grand);
    return true;
  }

  // The merged stream cut into chunks that worker threads print while this thread merges and
  // appends their lines in order. A chunk starts at a change of the primary key where it can, so
  // that its blocks need nothing from the chunks before it; a chunk that starts inside a block
  // (a primary group far longer than a chunk) takes the accumulators the chunk before it ended
  // with, once that one is done. The grand totals add the closed totals in the list's order.
  void PrintAhead(int threads) {
    const ListPrintSettings settings = PrintSettings();
    const size_t target = std::max<size_t>(tuning_.printChunkEntries, 1);
    std::vector<Slot> slots(static_cast<size_t>(threads) + 2, Slot(out_.channelLayout()));
    OrderedWorkers workers(threads, slots.size(),
                           [&](size_t slot) { FormatChunk(settings, slots[slot]); });
    Totals grand, level1, level2;
    auto takeOldest = [&] {
      Slot& done = slots[workers.Take()];  // a worker's failure is raised here
      level1 = done.level1;
      level2 = done.level2;
      return Append(done, grand);
    };
    Slot* filling = nullptr;
    // The next chunk, with `openLevels` blocks open at its start (0, 1: level 2, 2: both).
    auto begin = [&](int openLevels) {
      if (openLevels > 0) {
        while (!workers.empty())
          if (!takeOldest()) return false;
      } else if (workers.full() && !takeOldest()) {
        return false;
      }
      filling = &slots[workers.next()];
      filling->chunk.payloads.clear();
      filling->chunk.items.clear();
      filling->chunk.entries = 0;
      filling->level1In = openLevels >= 2 ? level1 : Totals{};
      filling->level2In = openLevels >= 1 ? level2 : Totals{};
      return true;
    };

    if (!begin(0)) return;
    ListSortKeys::Key sorted;
    std::string_view payload;
    KeyBreaks breaks;
    while (sort_.Next(sorted, payload)) {
      SortEntry key = ListSortKeys::EntryOf(sorted);
      SortKey2Parts parts = splitSortKey2(key.key2);
      Chunk& chunk = filling->chunk;
      int closes = breaks.Before(key, parts);
      for (int level = 1; level <= closes; ++level)
        chunk.items.push_back({level, 0, 0, 0, 0, nullptr});
      // Where a new chunk may start: at a primary change, or inside a long primary group at a
      // secondary change, or anywhere once the chunk is far too long.
      size_t n = chunk.entries;
      if ((closes == 2 && n >= target) || (closes == 1 && n >= 4 * target) || n >= 8 * target) {
        workers.Start();
        if (!begin(2 - closes)) return;
      }
      Chunk& into = filling->chunk;
      ChunkItem item{0, parts.file, parts.record, into.payloads.size(), payload.size(), nullptr};
      if (parts.file == kWipFile && payload.size() > wip_.recordSize() &&
          payload[wip_.recordSize()] == kStandardDescription)
        item.standard = &Standard(WipTransactionCode(payload));
      into.payloads.append(payload);
      into.items.push_back(item);
      ++into.entries;
    }
    filling->chunk.items.push_back({1, 0, 0, 0, 0, nullptr});
    filling->chunk.items.push_back({2, 0, 0, 0, 0, nullptr});
    workers.Start();
    while (!workers.empty())
      if (!takeOldest()) return;
    ListPrinter printer(settings, *this, this);
    printer.level(3) = grand;
    printer.Close(3);
  }

  int64_t WipTransactionCode(std::string_view payload) const {
    if (o_.fee()) {
      data::FeeEntry f;
      std::memcpy(f.mutableData(), payload.data(), data::FeeEntry::kRecordSize);
      return f.transactionCode();
    }
    data::CostEntry c;
    std::memcpy(c.mutableData(), payload.data(), data::CostEntry::kRecordSize);
    return c.transactionCode();
  }

  // ---- Lookups ----

  std::string NewClientText(const ListEntry& e, int64_t entry) override {
    if (e.clientRecordNumber == 0) return data::formatClientNumber(e.clientNumber, decimals_);
    const data::ClientRecord& client = Client(e.clientRecordNumber, entry);
    return data::formatClientNumber(client.clientNumber(), decimals_);
  }

  std::string ClientName(const ListEntry& e, int64_t entry) override {
    return Client(e.clientRecordNumber, entry).clientName();
  }

  // The client master record that WIP entry `entry` names in its ClientRecordNumber.
  const data::ClientRecord& Client(int64_t record, int64_t entry) {
    if (record != clientRecord_) {
      client_ = trap_.run(location::kReadClientName, [&] {
        data::checkPointerFrom(master_, record, {wip_.path(), entry, "ClientRecordNumber"});
        return data::ReadClient(master_, record);
      });
      clientRecord_ = record;
    }
    return client_;
  }

  // Standard descriptions are few (one per transaction code): each is read once.
  const std::vector<std::string>& Standard(int64_t code) override {
    auto found = standard_.find(code);
    if (found != standard_.end()) return found->second;
    std::vector<std::string> lines = trap_.run(location::kReadStandardDescription, [&] {
      return data::standardDescriptionTexts(codes_, codeDescriptions_, code);
    });
    return standard_.emplace(code, std::move(lines)).first->second;
  }

  Shell& shell_;
  Screen& screen_;
  ScanProgress progress_{screen_};
  const Settings& settings_;
  const DataFileNames& files_;
  ErrorTrap& trap_;
  ReportOutput& out_;
  const ListOptions& o_;
  int decimals_;
  EntrySelection selection_;
  const Tuning& tuning_;
  ExternalSort<ListSortKeys> sort_;
  ListRunResult result_;

  int64_t wipCount_ = 0;
  int64_t archiveCount_ = 0;
  data::RecordFile wip_, archive_, descriptions_, codes_, codeDescriptions_, master_;
  // Map nodes stay where they are: worker threads read the lines of those already found.
  std::map<int64_t, std::vector<std::string>> standard_;
  std::unique_ptr<DescriptionReader> descriptionReader_;
  std::string payload_;
  bool pendingArchive_ = false;
  SortEntry pendingKey_;
  uint32_t archiveLines_ = 0;
  int64_t clientRecord_ = 0;
  data::ClientRecord client_;
  std::string range_;
  int rangeColumn_ = 1;
  std::string columnHeadings_[3];
  size_t headingFirst_[3] = {std::string::npos, std::string::npos, std::string::npos};
};

}  // namespace

ListRunResult RunTransactionList(Shell& shell, ReportOutput& output, const ListOptions& options,
                                 const Tuning& tuning) {
  return ListRun(shell, output, options, tuning).Run();
}

}  // namespace mx::translist
