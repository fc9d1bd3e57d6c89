/*
 * Turns sorted work records into the printed list and its total blocks. Entry decodes a payload
 * into a ListEntry, adds it to the level 1 totals, notes its values for the labels and, on a
 * detail list, prints it. Close prints the block of a level, adds its totals to the level above
 * and clears them. Levels must be closed from the lowest up and before the first entry of the next
 * group, because Entry overwrites the labels. A false result comes from the target and tells the
 * caller to stop.
 */
#include "translist/list_printer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "datafiles/transactions.h"
#include "framework/dates.h"

namespace mx::translist {

namespace {

// The separator over a figure: as many characters as the figure in hundredths has with its sign
// position, at least 4.
// The separator is a view of `buffer` (at least 41 bytes).
std::string_view separatorFor(double hundredths, char c, char* buffer) {
  // A figure of 123450 hundredths has 6 digits and gets 7 characters; 0 gets the minimum of 4. The
  // cap of 40 digits keeps the length within the 41 bytes the buffer must have.
  double rounded = std::floor(hundredths + 0.5);
  double magnitude = std::fabs(rounded);
  size_t digits = 1;
  for (double limit = 10; magnitude >= limit && digits < 40; limit *= 10) ++digits;
  size_t length = std::max<size_t>(digits + 1, 4);
  std::memset(buffer, c, length);
  return std::string_view(buffer, length);
}

char blankWhen(char c, char blank) { return c == blank ? ' ' : c; }

// `value` right-aligned in `width` (at most 8), filled with `fill`, in `buffer` (32 bytes);
// longer values keep all their digits.
std::string_view digitsText(int64_t value, int width, char fill, char* buffer) {
  // 7 in width 3 with fill 0 gives 007, and 12345 in width 4 stays 12345. The result points into
  // the buffer, so a second call with the same buffer overwrites the first text.
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  size_t length = static_cast<size_t>(end - digits);
  size_t w = std::max(length, static_cast<size_t>(std::min(width, 8)));
  std::memset(buffer, fill, w - length);
  std::memcpy(buffer + (w - length), digits, length);
  return std::string_view(buffer, w);
}

}  // namespace

// Stores the count low byte first: 300 gives 2C, 01, then zeros in the bytes left. The payload
// must already reach past these bytes, as nothing is appended.
void putLineCount(std::string& payload, size_t at, uint32_t count) {
  for (size_t i = 0; i < kLineCountBytes; ++i)
    payload[at + i] = static_cast<char>(count >> (8 * i));
}

// The payload is the record, one byte marking a standard description, the line count, then the
// lines, each behind a one-byte length. The record and lines returned are views into the payload,
// so it must outlive their use. Too short a payload throws a Failure naming the given path.
void decodePayload(std::string_view payload, size_t recordSize, DecodedPayload& out,
                   const std::string& path) {
  out.lines.clear();
  size_t at = recordSize + 1 + kLineCountBytes;
  if (payload.size() < at)
    throw Failure(kBadRecordNumber, path, "damaged data: sort work record payload");
  out.record = payload.substr(0, recordSize);
  out.standard = payload[recordSize] == kStandardDescription;
  uint32_t count = 0;
  // Runs from the last byte to the first, the reverse of putLineCount.
  for (size_t i = kLineCountBytes; i-- > 0;)
    count = count << 8 | static_cast<uint8_t>(payload[recordSize + 1 + i]);
  for (uint32_t i = 0; i < count; ++i) {
    size_t length = at < payload.size() ? static_cast<uint8_t>(payload[at]) : 0;
    // The length byte itself must exist before the text after it is measured; a length of 0 is
    // valid and gives an empty line.
    if (at >= payload.size() || at + 1 + length > payload.size())
      throw Failure(kBadRecordNumber, path, "damaged data: sort work record payload");
    out.lines.push_back(payload.substr(at + 1, length));
    at += 1 + length;
  }
}

// A figure added to Totals has to be added here too, or it would show in the lowest block and be
// missing from those above.
void Totals::addInto(Totals& t) const {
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

// line_ is built on out_, so out_ must be declared before it in the class: members are initialised
// in declaration order, whatever the order here.
ListPrinter::ListPrinter(const ListPrintSettings& settings, ListTarget& target,
                         ListLookups* lookups)
    : o_(settings.options),
      settings_(settings.settings),
      decimals_(settings.clientKeyDecimals),
      headings_(settings.headings),
      wipRecordBytes_(settings.wipRecordBytes),
      sortWorkPath_(settings.sortWorkPath),
      target_(target),
      out_(target.lines()),
      lookups_(lookups),
      line_(out_) {}

// The archive record is first rewritten as an ordinary fee or cost entry so that toListEntry
// serves both files. The archived mark has to follow, as it stops a billing code above 3 from
// being read as a transfer mark: 5 stays 5 instead of becoming 1.
ListEntry archiveListEntry(const data::ArchiveRecord& record, const ListOptions& o,
                           bool statementDate, int decimals) {
  ListEntry e;
  if (o.fee()) {
    data::FeeEntry f = data::FeeEntry::blank();
    data::archiveToEntry(record, statementDate, decimals, f);
    e = toListEntry(f);
  } else {
    data::CostEntry c = data::CostEntry::blank();
    data::archiveToEntry(record, statementDate, decimals, c);
    e = toListEntry(c);
  }
  e.archived = true;
  return e;
}

// ---- One entry ----

bool ListPrinter::Entry(int file, int64_t record, std::string_view payload,
                        const std::vector<std::string>* standard) {
  // Asked before anything is changed, so a stop here leaves totals and labels as they were.
  if (!target_.Page(kWhenFull)) return false;
  ListEntry e;
  const char* labelDate;
  bool archived = file == kArchiveFile;
  decodePayload(payload, archived ? kArchiveRecordBytes : wipRecordBytes_, decoded_, sortWorkPath_);
  const char* raw = decoded_.record.data();
  if (archived) {
    data::ArchiveRecord a;
    std::memcpy(a.mutableData(), raw, kArchiveRecordBytes);
    e = archiveListEntry(a, o_, false, decimals_);
    labelDate = e.date;
    if (o_.statementDates()) {
      // A second conversion made for its statement date, which goes to the total labels while the
      // detail line keeps the transaction date. It is held in a member because labelDate still
      // points into it after this block.
      statementEntry_ = archiveListEntry(a, o_, true, decimals_);
      labelDate = statementEntry_.date;
    }
  } else if (o_.fee()) {
    data::FeeEntry f;
    std::memcpy(f.mutableData(), raw, data::FeeEntry::kRecordSize);
    e = toListEntry(f);
    labelDate = e.date;
  } else {
    data::CostEntry c;
    std::memcpy(c.mutableData(), raw, data::CostEntry::kRecordSize);
    e = toListEntry(c);
    labelDate = e.date;
  }
  // A standard description is not carried in the payload; its lines come from the caller or are
  // looked up by transaction code. decoded_.lines then views those strings, which must last until
  // the detail is printed.
  if (decoded_.standard) {
    const std::vector<std::string>& lines =
        standard ? *standard : Lookups().Standard(e.transactionCode);
    decoded_.lines.assign(lines.begin(), lines.end());
  }
  Add(e);
  if (o_.transferred()) {
    labels_.client = Lookups().NewClientText(e, record);
    // The text came from a lookup by record and not from this number, so -1 marks the stored
    // number as no match for it. In the other branch the number saves formatting the same client
    // again for consecutive entries.
    labels_.clientNumber = -1;
  } else if (e.clientNumber != labels_.clientNumber) {
    labels_.client = data::formatClientNumber(e.clientNumber, decimals_);
    labels_.clientNumber = e.clientNumber;
  }
  std::memcpy(labels_.date, labelDate, 6);
  labels_.code = e.transactionCode;
  labels_.timekeeper = e.timekeeper;
  labels_.category = e.category;
  if (o_.detail()) return PrintDetail(e, record, decoded_.lines);
  return true;
}

void ListPrinter::Add(const ListEntry& e) {
  Totals& t = levels_[1];
  bool fee = o_.fee();
  // Types 1, 2 and 3 on a cost list count as payments only and stay out of the billable figures.
  if (!fee && (e.entryType == '1' || e.entryType == '2' || e.entryType == '3')) {
    t.payments += e.amount;
    return;
  }
  int64_t code = e.billingCodeProper();
  // The transfer mark is already removed: a stored 5 in a WIP entry becomes 1 and counts as
  // non-billable.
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

bool ListPrinter::PrintDetail(const ListEntry& e, int64_t record,
                              const std::vector<std::string_view>& lines) {
  ReportLine& line = line_;
  line.Text(1, labels_.client);
  char date[8] = {e.date[0], e.date[1], '/', e.date[2], e.date[3], '/', e.date[4], e.date[5]};
  line.Text(14, std::string_view(date, 8));
  char buffer[32];
  if (o_.fee()) {
    // Timekeeper as 3 digits, category right-aligned in 4.
    std::string_view keeper = digitsText(e.timekeeper, 3, '0', buffer);
    char both[32];
    // The first text is copied out before the second call reuses the buffer. Timekeeper 7 and
    // category 12 give 007 followed by two blanks and 12.
    size_t used = std::min<size_t>(keeper.size(), 20);
    std::memcpy(both, keeper.data(), used);
    std::string_view category = digitsText(e.category, 4, ' ', buffer);
    size_t more = std::min<size_t>(category.size(), 32 - used);
    std::memcpy(both + used, category.data(), more);
    line.Text(24, std::string_view(both, used + more));
  } else {
    line.Text(27, std::string_view(&e.costKind, 1));
  }
  int64_t code = e.billingCodeProper();
  // The usual values, source B, tax code 0, billing code 0 and rate code 0, print as blanks so
  // that exceptions stand out. Of a longer billing code only the last digit fits.
  char flags[10] = {blankWhen(e.sourceCode, 'B'),
                    ' ',
                    ' ',
                    e.holdStatus,
                    ' ',
                    blankWhen(e.taxCode, '0'),
                    ' ',
                    code == 0 ? ' ' : static_cast<char>('0' + code % 10),
                    ' ',
                    blankWhen(e.rateCode, '0')};
  line.Text(33, std::string_view(flags, 10));
  line.Text(44, digitsText(e.transactionCode, 4, ' ', buffer));
  if (o_.fee()) {
    line.Number(48, e.hourlyRate, 8, 2);
    line.Number(56, e.hours, 12, 2);
  } else {
    line.Text(51, std::string_view(e.statementNumber, 4));
  }
  line.Number(68, e.amount, 12, 2);
  // Writes the entry's text but leaves the line open, because in 132 columns the first description
  // line continues on it.
  line.Flush();

  // The lines after the entry: its description (and the client's name) and, for a transferred
  // entry, its own client number marked " OLD".
  bool wide = o_.wide == 'Y';
  int d = wide ? 78 : 0;
  std::vector<Item>& items = items_;
  items.clear();
  for (std::string_view text : lines) items.push_back({d + 3, text});
  if (o_.printClientName == 'Y' && e.clientRecordNumber != 0) {
    // Kept in a member because the item stores a view of the text and is printed further down.
    clientName_ = Lookups().ClientName(e, record);
    items.push_back({d + 5, clientName_});
  }
  std::string old = o_.transferred() ? data::formatClientNumber(e.clientNumber, decimals_) + " OLD"
                                     : std::string();

  if (!wide) {
    out_.EndLine();
    if (!old.empty()) {
      out_.PrintText(1, old);
      out_.EndLine();
    }
    for (const Item& item : items) {
      if (!target_.Page(kWhenFull)) return false;
      out_.PrintText(item.column, item.text);
      out_.EndLine();
    }
    return true;
  }
  // 132 columns: the first item continues the entry line, the " OLD" text starts the second
  // line and the second item shares it.
  bool lineOpen = true;
  // A transferred entry with two items prints the first beside the entry, then the old number and
  // the second item together on the next line. With one item or none, the old number is still
  // pending after the loop and gets a line of its own.
  for (const Item& item : items) {
    if (!lineOpen) {
      if (!target_.Page(kWhenFull)) return false;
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
    if (!target_.Page(kWhenFull)) return false;
    out_.PrintText(1, old);
    out_.EndLine();
  }
  return true;
}

// ---- Total blocks ----

std::string_view ListPrinter::BlockLabel(std::string_view lead, int key) {
  // The returned view points into label_ and holds until the next call.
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
      l += digitsText(labels_.code, 3, ' ', buffer);
      break;
    case 4:
      l += "FOR ";
      l += settings_.timekeeperNoun;
      l += " # ";
      l += digitsText(labels_.timekeeper, 3, '0', buffer);
      break;
    default:
      l += "FOR CATEGORY # ";
      l += digitsText(labels_.category, 3, ' ', buffer);
      break;
  }
  return l;
}

void ListPrinter::FigureLine(int column, std::string_view label, double hours, double amount) {
  line_.Text(column, label);
  if (o_.fee()) line_.Number(56, hours, 12, 2);
  line_.Number(68, amount, 12, 2);
  line_.Flush();
  out_.EndLine();
}

bool ListPrinter::Close(int level) {
  if (!target_.Poll()) return false;
  Totals& t = levels_[level];
  bool detail = o_.detail();
  bool same = o_.secondaryIsPrimary();
  // A silent level prints nothing but still passes its totals up. Level 1 is silent when there are
  // no subtotals; without headings a detail list prints no blocks and a summary at most its level
  // 1 blocks.
  bool silent = (level == 1 && same) || (!headings_ && (detail || level > 1));
  if (!silent) {
    // A rule is drawn under figures printed above it. In a summary, level 1 has none, nor has
    // level 2 when the subtotals were left out.
    bool separator = !(!headings_ || (!detail && level == 1) || (!detail && level == 2 && same));
    if (separator) {
      if (!target_.Page(kWhenFull)) return false;
      char c = level == 1 ? '-' : '=';
      char buffer[48];
      if (o_.fee()) {
        std::string_view hours = separatorFor(t.hoursSum(), c, buffer);
        // Aligned right to end where the figures end: hours fill columns 56 to 67 and amounts 68
        // to 79.
        line_.Text(68 - static_cast<int>(hours.size()), hours);
      }
      std::string_view amounts = separatorFor(t.amountSum(), c, buffer);
      line_.Text(80 - static_cast<int>(amounts.size()), amounts);
      line_.Flush();
      out_.EndLine();
    }
    if (!target_.Page(kWhenFewerThanSixLeft)) return false;
    if (level == 3) {
      line_.Text(6, "GRAND TOTALS");
    } else if (level == 2) {
      line_.Text(6, BlockLabel("TOTAL ", o_.primaryOrder));
    } else {
      // Adding 1 turns the secondary numbering into that of BlockLabel, so 1 becomes 2, the date.
      // An order of 0 does not get here, as level 1 is then silent.
      line_.Text(11, BlockLabel("SUBTOTAL ", o_.secondaryOrder + 1));
    }
    bool fee = o_.fee();
    FigureLine(46, "BILLABLE", t.billableHours, t.billableAmount);
    if (t.nonBillableAmount != 0 || (fee && t.nonBillableHours != 0))
      FigureLine(42, "NON-BILLABLE", t.nonBillableHours, t.nonBillableAmount);
    // Progress figures and payments are left out of this sum: billable 100, non-billable 40 and
    // progress 25 give a TOTAL of 140.
    if (headings_ && (t.billableAmount != 0 || (fee && t.billableHours != 0)))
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
  // Collects a copy of the group's totals when a list was supplied, silent or not; it must come
  // before the reset below.
  if (level == 2 && closedTotals_) closedTotals_->push_back(t);
  // Level 3 is the top and has nowhere to pass its totals. Closing level 2 before level 1 would
  // leave the last subtotal out of its group and carry it into the next.
  if (level <= 2) t.addInto(levels_[level + 1]);
  t = Totals{};
  return true;
}

}  // namespace mx::translist
