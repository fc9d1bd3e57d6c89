/*
 * Supplies the starting options and heading texts of the list, turns fee and cost records into the
 * common ListEntry, and prepares the values that the selection and sort templates in the header
 * work with. Both toListEntry overloads leave the archived mark unset, so a caller with an archive
 * entry sets it afterwards. splitSortKey2 undoes the packing done by sortEntryOf, and the two must
 * agree on the digit positions.
 */
#include "translist/list_options.h"

#include <cmath>

#include "datafiles/client.h"
#include "datafiles/coding.h"
#include "framework/failure.h"

namespace mx::translist {

namespace {}  // namespace

// The ending codes must be filled in here: their declared defaults of 0 lie below the beginnings
// of 1 and would select nothing. The dates are set although both use-date answers start as N, so
// that they are ready as defaults.
ListOptions initialListOptions(const Settings& settings, int clientKeyDigits,
                               int clientKeyDecimals) {
  ListOptions o;
  DateRange range = monthToToday(settings.todayDate);
  o.beginDate = range.begin;
  o.endDate = range.end;
  o.beginClient = 0;
  o.endClient = data::highestClientNumber(clientKeyDigits, clientKeyDecimals);
  o.endCode = settings.maxTransactionCode;
  o.endTimekeeper = settings.maxTimekeeperNumber;
  o.endCategory = settings.maxCategoryNumber;
  return o;
}

std::string listTitle(const ListOptions& o) {
  std::string title;
  if (o.transferred()) {
    title += "TRANSFERRED ";
  } else if (o.includeClass == 6) {
    title += "DELETED ";
  }
  title += o.detail() ? "DETAIL" : "SUMMARY";
  title += o.fee() ? " FEE TRANSACTION FILE LIST" : " COST TRANSACTION FILE LIST";
  return title;
}

std::string dateRangeLine(const ListOptions& o) {
  std::string line;
  if (o.useBeginDate == 'Y') line += "FROM " + dateText(o.beginDate);
  if (o.useEndDate == 'Y') line += " THRU " + dateText(o.endDate);
  return line;
}

ListEntry toListEntry(const data::FeeEntry& f, bool amounts) {
  ListEntry e;
  e.clientNumber = f.clientNumber();
  e.timekeeper = f.timekeeperNumber();
  const uint8_t* raw = f.data();
  for (int i = 0; i < 6; ++i)
    e.date[i] = static_cast<char>(raw[data::FeeEntry::field("EntryDate").offset + i]);
  e.dateKey = data::entryDateKey(f);
  e.billingCode = f.billingCode();
  e.rateCode = f.rateCode();
  e.transactionCode = f.transactionCode();
  e.entryType = f.entryType();
  // Without amounts the three figures stay 0, so such an entry must not reach the totals.
  if (amounts) {
    e.hours = f.hours();
    e.amount = f.amount();
    e.hourlyRate = f.hourlyRate();
  }
  e.holdStatus = f.holdStatus();
  e.taxCode = f.taxCode();
  e.category = f.categoryNumber();
  e.firstDescriptionLine = f.firstDescriptionLine();
  e.clientRecordNumber = f.clientRecordNumber();
  e.deletedFlag = f.deletedFlag();
  e.sourceCode = f.sourceCode();
  return e;
}

ListEntry toListEntry(const data::CostEntry& c, bool amounts) {
  ListEntry e;
  e.clientNumber = c.clientNumber();
  const uint8_t* raw = c.data();
  for (int i = 0; i < 6; ++i)
    e.date[i] = static_cast<char>(raw[data::CostEntry::field("EntryDate").offset + i]);
  e.dateKey = data::entryDateKey(c);
  e.billingCode = c.billingCode();
  e.rateCode = c.rateCode();
  e.transactionCode = c.transactionCode();
  e.entryType = c.entryType();
  if (amounts) e.amount = c.amount();
  e.holdStatus = c.holdStatus();
  e.taxCode = c.taxCode();
  e.firstDescriptionLine = c.firstDescriptionLine();
  e.clientRecordNumber = c.clientRecordNumber();
  e.deletedFlag = c.deletedFlag();
  // Taken by fixed position, bytes 51 to 54 counted from 0, not through a field lookup; a change
  // of record layout has to be followed here.
  for (int i = 0; i < 4; ++i) e.statementNumber[i] = static_cast<char>(raw[51 + i]);
  e.costKind = c.costKind();
  e.sourceCode = c.sourceCode();
  return e;
}

EntrySelection::EntrySelection(const ListOptions& options)
    : o_(options),
      beginDateKey_(dateKey(options.beginDate)),
      endDateKey_(dateKey(options.endDate)) {
  // Filter 5 picks index 4, which is C for fees and T for costs. Filter 6 exceeds the five fee
  // characters, so it stays unmatchable and rejects every entry of a fee list.
  if (options.sourceFilter > 1) {
    std::string_view letters = options.fee() ? " BRDC" : " BRDTA";
    sourceMatchable_ = static_cast<size_t>(options.sourceFilter) <= letters.size();
    if (sourceMatchable_) sourceLetter_ = letters[static_cast<size_t>(options.sourceFilter) - 1];
  }
}

void failSortRecord(const ListOptions& o, int64_t record) {
  throw Failure(kOverflow, o.fee() ? "qvfee.dta" : "qvexp.dta",
                "record " + std::to_string(record) + " is beyond the 9999999 the sort holds");
}

// Secondary 123, file 7 and record 42 are packed as 12370000042; this yields 123, the remainder
// 70000042, then 7 and 42. The result is exact while the key stays below 2^53.
SortKey2Parts splitSortKey2(double key2) {
  int64_t k = static_cast<int64_t>(key2);
  int64_t low = k % 100000000;
  return {k / 100000000, static_cast<int>(low / 10000000), low % 10000000};
}

}  // namespace mx::translist
