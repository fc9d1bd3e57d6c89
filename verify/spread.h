// The arithmetic of the amount adjustments, shared by the write-up/write-down and the flat fee
// adjustment: which entries of a client are selected (SelectEntry and the flat fee test), their
// selection totals, and SpreadNewTotal, which gives the selected entries new amounts in
// proportion to their old ones so that they add up to a new total. Pure functions on entry
// values; adjustment.h applies them to the files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/transactions.h"
#include "framework/dates.h"

namespace mx::verify {

enum class EntryKind { kFees, kCosts };

// What the spread reads of one selected entry (cents, hundredths of an hour, cents per hour).
struct SpreadEntry {
  double amount = 0;
  double hours = 0;
  double rate = 0;
};

// The selection totals of one client: n, T, H and S.
struct SelectionTotals {
  int64_t count = 0;         // n
  double total = 0;          // T: the amounts
  double hours = 0;          // H (fees)
  double standardValue = 0;  // S (fees): hours x rate of each entry, rounded half up
};

// An entry's standard value: Hours x HourlyRate rounded half up (in the units of the two fields).
double standardValue(const SpreadEntry& entry);
SelectionTotals totalsOf(const std::vector<SpreadEntry>& entries, EntryKind kind);

// The new amounts of the selected entries, in their chain order, for the new total N (cents):
// each entry's base (its amount; N itself when every amount and standard value is 0; its standard
// value when only the amounts are 0) times the factor, rounded half up. The rounding remainder goes
// to the holder, the last entry with a positive base (the first entry when none is positive).
// A remainder larger than the holder's amount leaves the holder at 0 and takes the rest from the
// entries before it, the last first, so that the amounts always add up to N.
std::vector<double> spreadNewTotal(const std::vector<SpreadEntry>& entries, EntryKind kind,
                                   double newTotal);

// The answers of the write-up/write-down dialog that SelectEntry tests.
struct WriteUpSelection {
  EntryKind kind = EntryKind::kFees;
  char costKind = 'B';  // 'E' expenses, 'A' advances, 'B' both
  int beginCode = 1, endCode = 999;
  int beginTimekeeper = 1, endTimekeeper = 999;
  int beginCategory = 1, endCategory = 999;
  bool useBeginDate = false, useEndDate = false;
  DateParts beginDate, endDate;
  bool adjustHeld = true;  // entries on hold are adjusted
};

// SelectEntry: billable, not negative, still in process, neither a payment, a description-only,
// a progress nor a type "9" entry, on hold only when asked, and within the ranges.
bool selectEntry(const data::FeeEntry& entry, const WriteUpSelection& selection);
bool selectEntry(const data::CostEntry& entry, const WriteUpSelection& selection);

// The flat fee adjustment's test: billable, not negative, neither description-only nor progress,
// neither on hold nor out of process; any date.
bool flatFeeSelects(const data::FeeEntry& entry);

// The change of a percentage p on the total T: the integer part of (|p| / 100 x T + 0.5); the new
// total is T minus it for a negative p, else T plus it.
double percentageNewTotal(double total, double percent);

}  // namespace mx::verify
