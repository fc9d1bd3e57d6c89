// The run options of the transaction file list (the answers of its dialog, kept as the defaults
// of the next list), the entry form the list works on (fee, cost and archived entries alike), the
// selection rules and the sort keys. Pure data and rules: no files, no screen.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "datafiles/coding.h"
#include "datafiles/transactions.h"
#include "framework/dates.h"
#include "framework/external_sort.h"
#include "framework/settings.h"

namespace mx::translist {

struct ListOptions {
  char listStyle = 'D';        // 'D' detail, 'S' summary
  char transferredOnly = 'N';  // 'Y': transferred entries only
  char listFile = 'C';         // 'F' fee list, 'C' cost list
  char costKindFilter = 'B';   // 'E' expenses, 'A' advances, 'B' both
  char useBeginDate = 'N';
  DateParts beginDate;  // MM, DD, YY
  char useEndDate = 'N';
  DateParts endDate;
  double beginClient = 0;  // stored, scaled form
  double endClient = 0;
  int beginCode = 1;
  int endCode = 0;
  char printDescriptions = 'Y';
  char wide = 'Y';
  char printClientName = 'Y';
  int beginTimekeeper = 1;
  int endTimekeeper = 0;
  int beginCategory = 1;
  int endCategory = 0;
  int primaryOrder = 1;    // 1 client, 2 date, 3 transaction code, 4 timekeeper, 5 category
  int secondaryOrder = 1;  // 0 none, 1 date, 2 transaction code, 3 timekeeper, 4 category
  int sourceFilter = 1;    // 1 all, else the letter at that position of " BRDC" / " BRDTA"
  int includeClass = 1;    // 1 WIP, 2 updated, 3 archive, 4 WIP+updated, 5 WIP+archive, 6 deleted
  char dateBasis = 'T';    // 'S' statement date, 'T' transaction date (archive entries)
  char billableFilter = 'A';  // 'B' billable, 'N' non-billable, 'A' all
  char holdFilter = 'B';      // 'H' hold, 'P' print, 'B' both

  bool fee() const { return listFile == 'F'; }
  bool detail() const { return listStyle == 'D'; }
  bool transferred() const { return transferredOnly == 'Y'; }
  bool readsWip() const { return includeClass != 3; }
  bool readsArchive() const { return includeClass == 3 || includeClass == 5; }
  bool statementDates() const { return dateBasis == 'S'; }
  // No subtotals: no secondary key, or the secondary key is the primary one.
  bool secondaryIsPrimary() const {
    return secondaryOrder == 0 || secondaryOrder == primaryOrder - 1;
  }
};

// The options of the first list of a program run: the documented defaults, with the dates taken
// from TodayDate (monthToToday) and the ranges ending at the settings' maxima.
ListOptions initialListOptions(const Settings& settings, int clientKeyDigits,
                               int clientKeyDecimals);

// ["TRANSFERRED " | "DELETED "] + "DETAIL" | "SUMMARY" + " FEE|COST TRANSACTION FILE LIST".
std::string listTitle(const ListOptions& options);
// "FROM mm/dd/yy" and/or " THRU mm/dd/yy" with the limits in use (the blank before THRU stays
// with an ending date alone); empty when none is.
std::string dateRangeLine(const ListOptions& options);

// One entry as the list sees it, whichever file it came from.
struct ListEntry {
  double clientNumber = 0;
  int64_t timekeeper = 0;
  char date[6] = {' ', ' ', ' ', ' ', ' ', ' '};  // MMDDYY
  int64_t dateKey = 0;
  int64_t billingCode = 0;  // as stored (transfer mark included for WIP entries)
  char rateCode = ' ';
  int64_t transactionCode = 0;
  char entryType = ' ';
  double hours = 0;
  double amount = 0;
  char holdStatus = ' ';
  char taxCode = ' ';
  double hourlyRate = 0;
  int64_t category = 0;
  int64_t firstDescriptionLine = 0;
  int64_t clientRecordNumber = 0;
  char deletedFlag = ' ';
  char sourceCode = ' ';
  char statementNumber[4] = {' ', ' ', ' ', ' '};
  char costKind = ' ';
  bool archived = false;  // from qvfarch.dta / qvcarch.dta

  bool transferred() const { return !archived && billingCode > 3; }
  // Archive entries carry no transfer mark: their code is taken as stored.
  int64_t billingCodeProper() const { return transferred() ? billingCode - 4 : billingCode; }
};

// All fields, or (`amounts` false) all but the hours, amount and rate, which the selection and
// the sort keys do not use.
ListEntry toListEntry(const data::FeeEntry& entry, bool amounts = true);
ListEntry toListEntry(const data::CostEntry& entry, bool amounts = true);

// The selection rules. They read an entry's fields through calls, so that they run on a
// ListEntry (ListEntryFields) as well as on a WIP record where it lies (WipRecordFields), where
// each field is decoded only when the tests before it passed: the one-byte fields first (hold
// status, deleted flag, billing code, source, cost kind), then the date, the client number and
// the digit fields.
class EntrySelection {
 public:
  explicit EntrySelection(const ListOptions& options);

  // The tests every entry must pass (billable, date, client, transaction code, cost kind,
  // timekeeper, category, source).
  template <class Fields>
  bool Common(const Fields& e) const;
  // The selection of a WIP entry: hold, transfer and life-cycle class, then the common tests.
  template <class Fields>
  bool Wip(const Fields& e) const;

 private:
  const ListOptions& o_;
  int64_t beginDateKey_;
  int64_t endDateKey_;
  char sourceLetter_ = 0;         // SourceFilter other than 1: the letter required
  bool sourceMatchable_ = false;  // false when SourceFilter names no letter
};

struct ListEntryFields {
  const ListEntry& e;
  bool archived() const { return e.archived; }
  char holdStatus() const { return e.holdStatus; }
  char deletedFlag() const { return e.deletedFlag; }
  int64_t billingCode() const { return e.billingCode; }
  char sourceCode() const { return e.sourceCode; }
  char costKind() const { return e.costKind; }
  int64_t dateKey() const { return e.dateKey; }
  double clientNumber() const { return e.clientNumber; }
  int64_t transactionCode() const { return e.transactionCode; }
  int64_t timekeeper() const { return e.timekeeper; }
  int64_t category() const { return e.category; }
};

// A fee or cost entry of the WIP file (data::FeeEntry or data::CostEntry).
template <class Record>
struct WipRecordFields {
  static constexpr bool kFee = std::is_same_v<Record, data::FeeEntry>;
  const Record& r;
  bool archived() const { return false; }
  char holdStatus() const { return r.holdStatus(); }
  char deletedFlag() const { return r.deletedFlag(); }
  int64_t billingCode() const { return r.billingCode(); }
  char sourceCode() const { return r.sourceCode(); }
  char costKind() const {
    if constexpr (kFee)
      return ' ';
    else
      return r.costKind();
  }
  int64_t dateKey() const { return data::entryDateKey(r); }
  double clientNumber() const { return r.clientNumber(); }
  int64_t transactionCode() const { return r.transactionCode(); }
  int64_t timekeeper() const {
    if constexpr (kFee)
      return r.timekeeperNumber();
    else
      return 0;
  }
  int64_t category() const {
    if constexpr (kFee)
      return r.categoryNumber();
    else
      return 0;
  }
};

template <class Fields>
bool EntrySelection::Common(const Fields& e) const {
  if (o_.billableFilter == 'B' || o_.billableFilter == 'N') {
    int64_t stored = e.billingCode();
    int64_t code = !e.archived() && stored > 3 ? stored - 4 : stored;
    if (o_.billableFilter == 'B' && code != 0 && code != 3) return false;
    if (o_.billableFilter == 'N' && code != 1 && code != 2) return false;
  }
  if (o_.sourceFilter > 1 && (!sourceMatchable_ || e.sourceCode() != sourceLetter_)) return false;
  if (!o_.fee() && (o_.costKindFilter == 'E' || o_.costKindFilter == 'A') &&
      e.costKind() != o_.costKindFilter)
    return false;
  if (o_.useBeginDate == 'Y' || o_.useEndDate == 'Y') {
    int64_t key = e.dateKey();
    if (o_.useBeginDate == 'Y' && key < beginDateKey_) return false;
    if (o_.useEndDate == 'Y' && key > endDateKey_) return false;
  }
  double client = e.clientNumber();
  if (client < o_.beginClient || client > o_.endClient) return false;
  int64_t code = e.transactionCode();
  if (code < o_.beginCode || code > o_.endCode) return false;
  if (o_.fee()) {
    int64_t timekeeper = e.timekeeper();
    if (timekeeper < o_.beginTimekeeper || timekeeper > o_.endTimekeeper) return false;
    int64_t category = e.category();
    if (category < o_.beginCategory || category > o_.endCategory) return false;
  }
  return true;
}

template <class Fields>
bool EntrySelection::Wip(const Fields& e) const {
  char hold = e.holdStatus();
  int c = o_.includeClass;
  if (c == 1 || c == 4 || c == 5) {
    if (o_.holdFilter == 'H' && hold != 'H') return false;
    if (o_.holdFilter == 'P' && hold == 'H') return false;
  }
  bool done = hold == 'D';
  bool inClass;
  switch (c) {
    case 1:
      inClass = !done || o_.transferred();
      break;
    case 2:
      inClass = done && e.deletedFlag() != 'Y';
      break;
    case 4:
      inClass = e.deletedFlag() != 'Y';
      break;
    case 5:
      inClass = !done;
      break;
    case 6:
      inClass = done && e.deletedFlag() == 'Y';
      break;
    default:
      inClass = false;
      break;
  }
  if (!inClass) return false;
  if (o_.transferred() != (e.billingCode() >= 4)) return false;
  return Common(e);
}

// The same rules on a ListEntry, one entry at a time.
inline bool passesCommonTests(const ListEntry& entry, const ListOptions& options) {
  return EntrySelection(options).Common(ListEntryFields{entry});
}
inline bool selectsWipEntry(const ListEntry& entry, const ListOptions& options) {
  return EntrySelection(options).Wip(ListEntryFields{entry});
}
// The selection of an archive entry: the common tests only.
inline bool selectsArchiveEntry(const ListEntry& entry, const ListOptions& options) {
  return passesCommonTests(entry, options);
}

// The two sort keys of a selected entry. Key 2 = S x 10^8 + F x 10^7 + R, F 1 for the WIP file
// and 7 for the archive; record numbers above 9 999 999 do not fit and fail.
struct SortEntry {
  double key1 = 0;
  double key2 = 0;
  bool operator<(const SortEntry& other) const {
    return key1 < other.key1 || (key1 == other.key1 && key2 < other.key2);
  }
};
inline constexpr int kWipFile = 1;
inline constexpr int kArchiveFile = 7;
inline constexpr int64_t kHighestSortRecord = 9999999;
// Of any form of the entry that EntrySelection takes (ListEntryFields, WipRecordFields).
template <class Fields>
SortEntry sortEntryOf(const Fields& entry, const ListOptions& options, int file, int64_t record);
inline SortEntry sortEntryOf(const ListEntry& entry, const ListOptions& options, int file,
                             int64_t record) {
  return sortEntryOf(ListEntryFields{entry}, options, file, record);
}
struct SortKey2Parts {
  int64_t secondary;
  int file;
  int64_t record;
};
SortKey2Parts splitSortKey2(double key2);

// The keys as the list's sort work file holds them: SortKey1 and SortKey2 as MBF doubles (16
// bytes), each record followed by the entry's payload. In memory they are kept as unsigned
// integers in the order of the doubles, which compare faster.
struct ListSortKeys {
  struct Key {
    uint64_t key1 = 0;
    uint64_t key2 = 0;
    bool operator<(const Key& other) const {
      return key1 < other.key1 || (key1 == other.key1 && key2 < other.key2);
    }
  };
  static constexpr size_t kBytes = 16;
  static void Write(const Key& key, char* out) {
    data::encodeMbfDouble(fromOrderedBits(key.key1), reinterpret_cast<uint8_t*>(out));
    data::encodeMbfDouble(fromOrderedBits(key.key2), reinterpret_cast<uint8_t*>(out + 8));
  }
  static Key Read(const char* in) {
    return {orderedBits(data::decodeMbfDouble(reinterpret_cast<const uint8_t*>(in))),
            orderedBits(data::decodeMbfDouble(reinterpret_cast<const uint8_t*>(in + 8)))};
  }
  static Key Of(const SortEntry& entry) {
    return {orderedBits(entry.key1), orderedBits(entry.key2)};
  }
  static SortEntry EntryOf(const Key& key) {
    return {fromOrderedBits(key.key1), fromOrderedBits(key.key2)};
  }
};

[[noreturn]] void failSortRecord(const ListOptions& options, int64_t record);

template <class Fields>
SortEntry sortEntryOf(const Fields& e, const ListOptions& o, int file, int64_t record) {
  if (record < 1 || record > kHighestSortRecord) failSortRecord(o, record);
  SortEntry s;
  switch (o.primaryOrder) {
    case 1:
      s.key1 = e.clientNumber();
      break;
    case 2:
      s.key1 = static_cast<double>(e.dateKey());
      break;
    case 3:
      s.key1 = static_cast<double>(e.transactionCode());
      break;
    case 4:
      s.key1 = static_cast<double>(e.timekeeper());
      break;
    default:
      s.key1 = static_cast<double>(e.category());
      break;
  }
  int64_t secondary;
  switch (o.secondaryOrder) {
    case 2:
      secondary = e.transactionCode();
      break;
    case 3:
      secondary = e.timekeeper();
      break;
    case 4:
      secondary = e.category();
      break;
    default:
      secondary = e.dateKey();
      break;
  }
  s.key2 = static_cast<double>(secondary) * 100000000.0 + static_cast<double>(file) * 10000000.0 +
           static_cast<double>(record);
  return s;
}

}  // namespace mx::translist
