// The fictional firm of the demo generator: its size, its calendar, and the small tables that
// stay in memory (timekeepers, levels, categories, transaction codes, clients with their numbers,
// names and list order). The large files (entries, ledger) are streamed by demo_generator.cc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo_random.h"

namespace mx::demo {

enum class FirmSize { kSmall, kMedium, kLarge };

struct DemoOptions {
  std::string directory;  // absolute, without the trailing separator
  FirmSize size = FirmSize::kSmall;
  uint64_t seed = 1;
  float keyLength = 6.2f;
  int terminal = 1;
};

struct FirmCounts {
  int clients;
  int64_t feeEntries;
  int64_t costEntries;
  int64_t feeArchiveEntries;
  int64_t costArchiveEntries;
  int timekeepers;  // MaxTimekeeperNumber: records in qvempl.dta
  int categories;   // MaxCategoryNumber
};
FirmCounts countsFor(FirmSize size);

inline constexpr const char* kFirmName = "HARTWELL BRANDT & OKAFOR LLP";
inline constexpr const char* kTodayDate = "122226";  // fixed, so that reports are reproducible
inline constexpr int kFiscalYearStartMonth = 1;
inline constexpr int kWindowMonths = 18;  // entries are dated over the 18 months before today

// The firm's calendar: month index 0 is the month 18 months before today's month, index 18 is the
// current month (not billed yet); billed months are 0 to 17.
struct Calendar {
  int64_t today;        // day number of TodayDate
  int64_t windowStart;  // first day entries may carry
  int startYear, startMonth;
  int monthIndex(int64_t day) const;
  int64_t monthFirstDay(int index) const;
  int64_t monthLastDay(int index) const;
  int calendarMonth(int index) const;  // 1..12
  int calendarYear(int index) const;
  // The fiscal-year block (0..11) of a month index, or -1 when the month is outside the current
  // fiscal year.
  int fiscalBlock(int index) const;
};
Calendar firmCalendar();
inline constexpr int kCurrentMonth = kWindowMonths;  // index of today's month
inline constexpr int kMonths = kWindowMonths + 1;

struct Level {
  std::string name;
};

struct Timekeeper {
  int number;
  std::string name;  // "*" first for a number not in use
  std::string initials;
  int level;         // 1..9
  int64_t rates[3];  // cents per hour of rate codes 1..3
  bool inUse;
};

struct Category {
  int number;
  std::string name;
  bool inUse;
};

enum class CodeKind { kUnused, kFee, kDescriptionOnly, kExpense, kAdvance, kPayment };

struct DescriptionText {
  std::string text;
  int fillInColumn;  // 0..47: the user types after that column; 48 and more: on the next line
};

struct TransactionCode {
  int number;
  CodeKind kind;
  char type;                           // "*" unused, "4" description only, else a type digit
  std::string abbreviation;            // three characters, unique
  std::vector<DescriptionText> lines;  // the standard description, first line first
};

struct Client {
  int record = 0;            // in qvclient.dta
  int64_t storedNumber = 0;  // number x 10^decimals
  std::string name, nameKey, reDescription;
  std::string street, city, phone;
  int primary = 1, secondary = 1, originating = 1;
  int category = 1;
  char billingFrequency = 'M';
  char progressBilling = 'N';
  std::string markerCode = "N";
  char billingMethod = '1';
  char flatFeeOption = 'N';
  int64_t flatFeeAmount = 0;
  bool taxable = false;
  bool financeCharges = false;
  bool unappliedRetainer = false;
  bool deleted = false;
  uint64_t weight = 1;  // share of the firm's entries
  // List order (record numbers, 0 at the ends), filled by buildFirm.
  int nextByNumber = 0, previousByNumber = 0, nextByName = 0, previousByName = 0;
};

struct Firm {
  DemoOptions options;
  FirmCounts counts;
  Calendar calendar;
  int keyDigits = 6, keyDecimals = 2;
  std::vector<Level> levels;            // 9
  std::vector<Timekeeper> timekeepers;  // index = number - 1
  std::vector<Category> categories;     // index = number - 1
  std::vector<TransactionCode> codes;   // index = number - 1
  std::vector<Client> clients;          // index = record - 1
  std::vector<int> numberOrder;         // active client records in number order
  std::vector<int> nameOrder;           // active client records in name order
  // Codes by kind, for picking.
  std::vector<int> feeCodes, descriptionCodes, expenseCodes, advanceCodes, paymentCodes;
  std::vector<int> activeTimekeepers, activeCategories;
  int writeOffCode = 0;  // lowest description-only code
  const Client& client(int record) const { return clients[record - 1]; }
  const Timekeeper& timekeeper(int number) const { return timekeepers[number - 1]; }
  const TransactionCode& code(int number) const { return codes[number - 1]; }
  int maxTransactionCode() const { return static_cast<int>(codes.size()); }
};

// The key length as width.decimals; throws std::invalid_argument when it is not one the suite
// accepts (3.0 to 12.9, at least one integer digit besides the point).
void splitKeyLength(float keyLength, int& digits, int& decimals);

// Builds the firm's tables; throws std::invalid_argument when the key length cannot number the
// clients of the size.
Firm buildFirm(const DemoOptions& options);

// "      123.01": the client number as text right-aligned in 12 characters with its point.
std::string clientNumberText(int64_t stored, int decimals);

}  // namespace mx::demo
