#include "translist/list_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "datafiles/client.h"
#include "datafiles/code_tables.h"
#include "datafiles/transactions.h"
#include "framework/text.h"
#include "translist/report_line.h"
#include "translist/translist.h"

namespace mx::translist {

namespace {

// The separator over a figure: as many characters as the figure in hundredths has with its sign
// position, at least 4.
// The separator is a view of `buffer` (at least 41 bytes).
std::string_view separatorFor(double hundredths, char c, char* buffer) {
  double rounded = std::floor(hundredths + 0.5);
  double magnitude = std::fabs(rounded);
  size_t digits = 1;
  for (double limit = 10; magnitude >= limit && digits < 40; limit *= 10) ++digits;
  size_t length = std::max<size_t>(digits + 1, 4);
  std::memset(buffer, c, length);
  return std::string_view(buffer, length);
}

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

// The payload an entry carries through the sort: its record bytes, then a flag (0: print the
// standard description of its transaction code, 1: the lines follow), the number of lines (4
// bytes, low byte first) and each line as its length (one byte; a line has at most 50
// characters) and text.
constexpr char kStandardDescription = 0;
constexpr char kOwnLines = 1;
constexpr size_t kLineCountBytes = 4;

void putLineCount(std::string& payload, size_t at, uint32_t count) {
  for (size_t i = 0; i < kLineCountBytes; ++i)
    payload[at + i] = static_cast<char>(count >> (8 * i));
}

struct DecodedPayload {
  std::string_view record;
  bool standard = false;
  std::vector<std::string_view> lines;
};

void decodePayload(std::string_view payload, size_t recordSize, DecodedPayload& out,
                   const std::string& path) {
  out.lines.clear();
  size_t at = recordSize + 1 + kLineCountBytes;
  if (payload.size() < at)
    throw Failure(kBadRecordNumber, path, "damaged data: sort work record payload");
  out.record = payload.substr(0, recordSize);
  out.standard = payload[recordSize] == kStandardDescription;
  uint32_t count = 0;
  for (size_t i = kLineCountBytes; i-- > 0;)
    count = count << 8 | static_cast<uint8_t>(payload[recordSize + 1 + i]);
  for (uint32_t i = 0; i < count; ++i) {
    size_t length = at < payload.size() ? static_cast<uint8_t>(payload[at]) : 0;
    if (at >= payload.size() || at + 1 + length > payload.size())
      throw Failure(kBadRecordNumber, path, "damaged data: sort work record payload");
    out.lines.push_back(payload.substr(at + 1, length));
    at += 1 + length;
  }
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
    return billableAmount + nonBillableAmount + progressBillableAmount + progressNonBillableAmount;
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

// What the total labels show, kept from the last entry taken (formatted when a block closes).
struct LabelValues {
  std::string client;  // 12 characters
  double clientNumber = -1;
  char date[6] = {' ', ' ', ' ', ' ', ' ', ' '};  // MMDDYY
  int64_t code = 0;
  int64_t timekeeper = 0;
  int64_t category = 0;
};

// Text placed at a 1-based column of a line being built (the line is extended with blanks).
void placeAt(std::string& line, int column, std::string_view text) {
  size_t at = static_cast<size_t>(column < 1 ? 1 : column) - 1;
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

class ListRun {
 public:
  ListRun(Shell& shell, ReportOutput& output, const ListOptions& options, SortShape sortShape)
      : shell_(shell),
        screen_(shell.screen()),
        settings_(shell.settings()),
        files_(shell.files()),
        trap_(shell.trap()),
        out_(output),
        o_(options),
        decimals_(shell.constants().clientKeyDecimals),
        selection_(options),
        sort_(files_.sortWork, trap_, location::kWriteSortRun, location::kReadSortRun,
              VariablePayloads(sortShape)),
        line_(output) {}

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
        // The tests run on the record's bytes; only a selected entry is decoded.
        ListEntry e;
        if (o_.fee()) {
          data::FeeEntry f = reader.record<data::FeeEntry>();
          if (!selection_.Wip(WipRecordFields<data::FeeEntry>{f})) continue;
          e = toListEntry(f, false);
        } else {
          data::CostEntry c = reader.record<data::CostEntry>();
          if (!selection_.Wip(WipRecordFields<data::CostEntry>{c})) continue;
          e = toListEntry(c, false);
        }
        payload_.assign(reinterpret_cast<const char*>(reader.data()), wip_.recordSize());
        if (WantLines() && e.firstDescriptionLine == 0) {
          payload_ += kStandardDescription;
          payload_.append(kLineCountBytes, '\0');
        } else {
          payload_ += kOwnLines;
          size_t countAt = payload_.size();
          payload_.append(kLineCountBytes, '\0');
          uint32_t lines = 0;
          if (WantLines()) {
            trap_.at(location::kReadDescription);
            descriptionReader_->AppendChain(e.firstDescriptionLine, reader.recordNumber(), payload_,
                                            lines);
            trap_.at(location::kSelectWip);
          }
          putLineCount(payload_, countAt, lines);
        }
        Take(sortEntryOf(e, o_, kWipFile, reader.recordNumber()), payload_);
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

  // A new page when the line count exceeds the page length; false after Escape.
  bool PageCheck() {
    if (out_.pageNumber() == 0 || out_.lineCount() > LinesPerPage()) NewPage();
    return !out_.escaped();
  }

  void Print() {
    ListSortKeys::Key sorted;
    std::string_view payload;
    bool first = true;
    double k1 = 0;
    int64_t s = 0;
    while (sort_.Next(sorted, payload)) {
      SortEntry key = ListSortKeys::EntryOf(sorted);
      out_.PollInterrupt();
      if (out_.escaped()) return;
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
      PrintEntry(parts.file, parts.record, payload);
      if (out_.escaped()) return;
    }
    if (!CloseLevel(1) || !CloseLevel(2)) return;
    CloseLevel(3);
  }

  // ---- One entry ----

  // `record`: the entry's record number in its file.
  void PrintEntry(int file, int64_t record, std::string_view payload) {
    ListEntry e;
    const char* labelDate;
    bool archived = file == kArchiveFile;
    decodePayload(payload, archived ? 77 : wip_.recordSize(), decoded_, sort_.path());
    const char* raw = decoded_.record.data();
    if (archived) {
      data::ArchiveRecord a;
      std::memcpy(a.mutableData(), raw, 77);
      e = ArchiveEntry(a, false);
      labelDate = e.date;
      if (o_.statementDates()) {
        statementEntry_ = ArchiveEntry(a, true);
        labelDate = statementEntry_.date;
      }
    } else if (o_.fee()) {
      data::FeeEntry f;
      std::memcpy(f.mutableData(), raw, 74);
      e = toListEntry(f);
      labelDate = e.date;
    } else {
      data::CostEntry c;
      std::memcpy(c.mutableData(), raw, 65);
      e = toListEntry(c);
      labelDate = e.date;
    }
    if (decoded_.standard) {
      const std::vector<std::string>& standard = Standard(e.transactionCode);
      decoded_.lines.assign(standard.begin(), standard.end());
    }
    Add(e);
    if (o_.transferred()) {
      labels_.client = NewClientText(e, record);
      labels_.clientNumber = -1;
    } else if (e.clientNumber != labels_.clientNumber) {
      labels_.client = data::formatClientNumber(e.clientNumber, decimals_);
      labels_.clientNumber = e.clientNumber;
    }
    std::memcpy(labels_.date, labelDate, 6);
    labels_.code = e.transactionCode;
    labels_.timekeeper = e.timekeeper;
    labels_.category = e.category;
    if (o_.detail()) PrintDetail(e, record, decoded_.lines);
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
  std::string NewClientText(const ListEntry& e, int64_t entry) {
    if (e.clientRecordNumber == 0) return data::formatClientNumber(e.clientNumber, decimals_);
    const data::ClientRecord& client = Client(e.clientRecordNumber, entry);
    return data::formatClientNumber(client.clientNumber(), decimals_);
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
  const std::vector<std::string>& Standard(int64_t code) {
    auto found = standard_.find(code);
    if (found != standard_.end()) return found->second;
    std::vector<std::string> lines;
    trap_.run(location::kReadStandardDescription, [&] {
      lines.clear();
      for (const data::StandardLine& l :
           data::standardDescriptionLines(codes_, codeDescriptions_, code))
        lines.push_back(l.text);
    });
    return standard_.emplace(code, std::move(lines)).first->second;
  }

  static char Blank(char c, char blankWhen) { return c == blankWhen ? ' ' : c; }

  // `value` right-aligned in `width` (at most 8), filled with `fill`, in `buffer` (32 bytes);
  // longer values keep all their digits.
  static std::string_view Digits(int64_t value, int width, char fill, char* buffer) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    size_t length = static_cast<size_t>(end - digits);
    size_t w = std::max(length, static_cast<size_t>(std::min(width, 8)));
    std::memset(buffer, fill, w - length);
    std::memcpy(buffer + (w - length), digits, length);
    return std::string_view(buffer, w);
  }

  void PrintDetail(const ListEntry& e, int64_t record, const std::vector<std::string_view>& lines) {
    ReportLine& line = line_;
    line.Text(1, labels_.client);
    char date[8] = {e.date[0], e.date[1], '/', e.date[2], e.date[3], '/', e.date[4], e.date[5]};
    line.Text(14, std::string_view(date, 8));
    char buffer[32];
    if (o_.fee()) {
      // Timekeeper as 3 digits, category right-aligned in 4.
      std::string_view keeper = Digits(e.timekeeper, 3, '0', buffer);
      char both[32];
      size_t used = std::min<size_t>(keeper.size(), 20);
      std::memcpy(both, keeper.data(), used);
      std::string_view category = Digits(e.category, 4, ' ', buffer);
      size_t more = std::min<size_t>(category.size(), 32 - used);
      std::memcpy(both + used, category.data(), more);
      line.Text(24, std::string_view(both, used + more));
    } else {
      line.Text(27, std::string_view(&e.costKind, 1));
    }
    int64_t code = e.billingCodeProper();
    char flags[10] = {Blank(e.sourceCode, 'B'),
                      ' ',
                      ' ',
                      e.holdStatus,
                      ' ',
                      Blank(e.taxCode, '0'),
                      ' ',
                      code == 0 ? ' ' : static_cast<char>('0' + code % 10),
                      ' ',
                      Blank(e.rateCode, '0')};
    line.Text(33, std::string_view(flags, 10));
    line.Text(44, Digits(e.transactionCode, 4, ' ', buffer));
    if (o_.fee()) {
      line.Number(48, e.hourlyRate, 8, 2);
      line.Number(56, e.hours, 12, 2);
    } else {
      line.Text(51, std::string_view(e.statementNumber, 4));
    }
    line.Number(68, e.amount, 12, 2);
    line.Flush();

    // The lines after the entry: its description (and the client's name) and, for a transferred
    // entry, its own client number marked " OLD".
    bool wide = o_.wide == 'Y';
    int d = wide ? 78 : 0;
    std::vector<Item>& items = items_;
    items.clear();
    for (std::string_view line : lines) items.push_back({d + 3, line});
    if (o_.printClientName == 'Y' && e.clientRecordNumber != 0) {
      clientName_ = Client(e.clientRecordNumber, record).clientName();
      items.push_back({d + 5, clientName_});
    }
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

  // The label of a total block: `lead` ("SUBTOTAL " or "TOTAL ") and the key's own words.
  std::string_view BlockLabel(std::string_view lead, int key) {
    std::string& l = label_;
    l.assign(lead);
    char buffer[32];
    switch (key) {
      case 1:
        l += "FOR ";
        l += settings_.clientNoun;
        l += " # ";
        l += labels_.client;
        break;
      case 2:
        l += "FOR ";
        l.append(slashedDate(std::string_view(labels_.date, 6)));
        if (o_.statementDates()) l += " STMT DATE";
        break;
      case 3:
        l += "FOR TCODE # ";
        l += Digits(labels_.code, 3, ' ', buffer);
        break;
      case 4:
        l += "FOR ";
        l += settings_.timekeeperNoun;
        l += " # ";
        l += Digits(labels_.timekeeper, 3, '0', buffer);
        break;
      default:
        l += "FOR CATEGORY # ";
        l += Digits(labels_.category, 3, ' ', buffer);
        break;
    }
    return l;
  }

  // A figure line: its label, the hours (fee lists) and the amount; `line` may already hold the
  // block's label.
  void FigureLine(int column, std::string_view label, double hours, double amount) {
    line_.Text(column, label);
    if (o_.fee()) line_.Number(56, hours, 12, 2);
    line_.Number(68, amount, 12, 2);
    line_.Flush();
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
      bool separator = !(!Headings() || (!detail && level == 1) || (!detail && level == 2 && same));
      if (separator) {
        if (out_.lineCount() > LinesPerPage()) {
          NewPage();
          if (out_.escaped()) return false;
        }
        char c = level == 1 ? '-' : '=';
        char buffer[48];
        if (o_.fee()) {
          std::string_view hours = separatorFor(t.hoursSum(), c, buffer);
          line_.Text(68 - static_cast<int>(hours.size()), hours);
        }
        std::string_view amounts = separatorFor(t.amountSum(), c, buffer);
        line_.Text(80 - static_cast<int>(amounts.size()), amounts);
        line_.Flush();
        out_.EndLine();
      }
      if (LinesPerPage() - out_.lineCount() < 6) {
        NewPage();
        if (out_.escaped()) return false;
      }
      if (level == 3) {
        line_.Text(6, "GRAND TOTALS");
      } else if (level == 2) {
        line_.Text(6, BlockLabel("TOTAL ", o_.primaryOrder));
      } else {
        line_.Text(11, BlockLabel("SUBTOTAL ", o_.secondaryOrder + 1));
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
        line_.Text(46, "PAYMENTS");
        line_.Number(68, t.payments, 12, 2);
        line_.Flush();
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
  ScanProgress progress_{screen_};
  const Settings& settings_;
  const DataFileNames& files_;
  ErrorTrap& trap_;
  ReportOutput& out_;
  const ListOptions& o_;
  int decimals_;
  EntrySelection selection_;
  ExternalSort<ListSortKeys> sort_;
  ListRunResult result_;

  int64_t wipCount_ = 0;
  int64_t archiveCount_ = 0;
  data::RecordFile wip_, archive_, descriptions_, codes_, codeDescriptions_, master_;
  std::map<int64_t, std::vector<std::string>> standard_;
  std::unique_ptr<DescriptionReader> descriptionReader_;
  std::string payload_;
  bool pendingArchive_ = false;
  SortEntry pendingKey_;
  uint32_t archiveLines_ = 0;
  DecodedPayload decoded_;
  double labelNumber_ = 0;
  struct Item {
    int column;
    std::string_view text;
  };
  std::vector<Item> items_;
  std::string clientName_;
  int64_t clientRecord_ = 0;
  data::ClientRecord client_;
  Totals levels_[4];
  LabelValues labels_;
  ListEntry statementEntry_;
  ReportLine line_;
  std::string label_;
  std::string range_;
  int rangeColumn_ = 1;
  std::string columnHeadings_[3];
  size_t headingFirst_[3] = {std::string::npos, std::string::npos, std::string::npos};
};

}  // namespace

ListRunResult RunTransactionList(Shell& shell, ReportOutput& output, const ListOptions& options,
                                 const SortShape& sortShape) {
  return ListRun(shell, output, options, sortShape).Run();
}

}  // namespace mx::translist
