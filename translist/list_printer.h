// The printing of the transaction file list, entry by entry and block by block: the detail lines
// with their descriptions, and the total blocks of the three levels with their accumulators. It
// writes to a ListTarget: the report output itself (the list printed as it goes), or lines
// composed ahead on a worker thread (RenderedLines), where each page rule becomes a checkpoint
// that the report output's thread decides later, in order.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/report_output.h"
#include "framework/settings.h"
#include "translist/list_options.h"
#include "translist/report_line.h"

namespace mx::translist {

// The payload an entry carries through the sort: its record bytes, then a flag (0: print the
// standard description of its transaction code, 1: the lines follow), the number of lines (4
// bytes, low byte first) and each line as its length (one byte; a line has at most 50
// characters) and text.
inline constexpr char kStandardDescription = 0;
inline constexpr char kOwnLines = 1;
inline constexpr size_t kLineCountBytes = 4;
inline constexpr size_t kArchiveRecordBytes = 77;

void putLineCount(std::string& payload, size_t at, uint32_t count);

struct DecodedPayload {
  std::string_view record;
  bool standard = false;
  std::vector<std::string_view> lines;
};
void decodePayload(std::string_view payload, size_t recordSize, DecodedPayload& out,
                   const std::string& path);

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
  void addInto(Totals& t) const;
};

// The places where the list may start a new page, each at the start of a line.
enum PageRule : int {
  kWhenFull = 1,             // the page is full (or none has started yet)
  kWhenFewerThanSixLeft = 2  // fewer than 6 lines are left
};

class ListTarget {
 public:
  virtual ~ListTarget() = default;
  virtual ReportLines& lines() = 0;
  // A new page when `rule` holds; false after Escape.
  virtual bool Page(PageRule rule) = 0;
  // Escape typed during the list; false after it.
  virtual bool Poll() = 0;
};

// What the printer asks of the files while it prints (only the list printed as it goes uses it).
class ListLookups {
 public:
  virtual ~ListLookups() = default;
  // The client number of the client master record a transferred entry went to.
  virtual std::string NewClientText(const ListEntry& entry, int64_t record) = 0;
  // The name of the client master record the entry names in its ClientRecordNumber.
  virtual std::string ClientName(const ListEntry& entry, int64_t record) = 0;
  virtual const std::vector<std::string>& Standard(int64_t transactionCode) = 0;
};

struct ListPrintSettings {
  const ListOptions& options;
  const Settings& settings;
  int clientKeyDecimals;
  bool headings;
  size_t wipRecordBytes;     // 74 fee, 65 cost
  std::string sortWorkPath;  // for damaged payloads
};

// An archive record as the list sees it; `statementDate`: its date is the statement date.
ListEntry archiveListEntry(const data::ArchiveRecord& record, const ListOptions& options,
                           bool statementDate, int clientKeyDecimals);

class ListPrinter {
 public:
  // `lookups` may be null when no entry needs them (not transferred, no client names, and the
  // standard descriptions given with each entry).
  ListPrinter(const ListPrintSettings& settings, ListTarget& target, ListLookups* lookups);

  // One entry of the merged stream: its page rule, its addition to the subtotals, and in a
  // detail list its lines. `standard`: the standard description of its code, when its payload
  // asks for it (null: asked of the lookups). False after Escape.
  bool Entry(int file, int64_t record, std::string_view payload,
             const std::vector<std::string>* standard = nullptr);
  // Closes the block of level 1 (subtotal), 2 (total) or 3 (grand total): prints it and adds
  // its figures into the next level (level 2 also into `closedTotals` when given). False after
  // Escape.
  bool Close(int level);

  Totals& level(int n) { return levels_[n]; }
  void setClosedTotals(std::vector<Totals>* closed) { closedTotals_ = closed; }

 private:
  ListLookups& Lookups() const {
    if (!lookups_) throw std::logic_error("the list printed ahead asked for a file lookup");
    return *lookups_;
  }
  void Add(const ListEntry& e);
  bool PrintDetail(const ListEntry& e, int64_t record, const std::vector<std::string_view>& lines);
  std::string_view BlockLabel(std::string_view lead, int key);
  void FigureLine(int column, std::string_view label, double hours, double amount);

  // What the total labels show, kept from the last entry taken (formatted when a block closes).
  struct LabelValues {
    std::string client;  // 12 characters
    double clientNumber = -1;
    char date[6] = {' ', ' ', ' ', ' ', ' ', ' '};  // MMDDYY
    int64_t code = 0;
    int64_t timekeeper = 0;
    int64_t category = 0;
  };
  struct Item {
    int column;
    std::string_view text;
  };

  const ListOptions& o_;
  const Settings& settings_;
  int decimals_;
  bool headings_;
  size_t wipRecordBytes_;
  std::string sortWorkPath_;
  ListTarget& target_;
  ReportLines& out_;
  ListLookups* lookups_;
  ReportLine line_;
  Totals levels_[4];
  std::vector<Totals>* closedTotals_ = nullptr;
  LabelValues labels_;
  DecodedPayload decoded_;
  ListEntry statementEntry_;
  std::vector<Item> items_;
  std::string clientName_;
  std::string label_;
};

}  // namespace mx::translist
