// What the write-off program works out for a selected client before anything is written: the
// billed, due and writable totals of the seven categories over the client's statements, the
// unapplied payments, the work in process, and from them the write-off status with its message
// lines; and the summary table that shows it (rows 9 to 19, messages on rows 20 to 22).
#pragma once

#include <array>
#include <string>

#include "datafiles/client.h"
#include "datafiles/ledger.h"
#include "framework/screen.h"
#include "writeoff/working_files.h"

namespace mx::writeoff {

inline constexpr size_t kCategoryCount = 7;
using CategoryAmounts = std::array<double, kCategoryCount>;  // cents, in DueCategory order

inline size_t indexOf(data::DueCategory category) { return static_cast<size_t>(category); }
double sumOf(const CategoryAmounts& amounts);

// Fees due and fee tax due of a progress statement are not written off with the entire balance.
bool excludedOnProgressStatement(data::DueCategory category);

enum class WriteOffStatus { kWarning = -1, kClear = 0, kBlocked = 1, kNothingToWriteOff = 2 };

struct ClientSummary {
  CategoryAmounts billed{};
  CategoryAmounts due{};
  CategoryAmounts writable{};  // positive dues, progress fees and fee tax left out
  double progressFees = 0;     // fees billed on progress statements
  // Unapplied parts of the payment entries, by kind.
  double unappliedRegular = 0;   // "R"
  double unappliedFees = 0;      // "F"
  double unappliedExpenses = 0;  // "C" with "E"
  double unappliedAdvances = 0;  // "C" otherwise
  bool workInProcess = false;
  bool negativeDue = false;

  WriteOffStatus status = WriteOffStatus::kClear;
  // Unbilled work or unapplied payments: the path prompt then offers "N".
  bool blockedByWorkOrPayments = false;
  std::array<std::string, 3> messages;  // rows 20, 21, 22; "" when a row has none

  double totalWritable() const { return sumOf(writable); }
  bool blocked() const {
    return status == WriteOffStatus::kBlocked || status == WriteOffStatus::kNothingToWriteOff;
  }
  bool anyMessage() const;
};

// Walks the cost and fee chains (for work in process) and the ledger chain of the client at
// `clientRecord`, and sets the status and messages. `noun` is ClientNoun.
ClientSummary ComputeClientSummary(WorkingFiles& files, int64_t clientRecord,
                                   const data::ClientRecord& client, const std::string& noun);

// Fails with damaged data unless a chain head read from client record `clientRecord` (field
// `field`) is 0 or a record of `file`.
void CheckChainHead(const data::RecordFile& file, int64_t head, int64_t clientRecord,
                    const char* field);

// An amount in cents as the picture "########.##": 11 characters, right-aligned.
std::string amountText(double cents);

// The summary table on rows 9 to 19 and the message lines on rows 20 to 22.
void ShowClientSummary(Screen& screen, const ClientSummary& summary);
// The message lines again in the value colour, each padded to 78 characters; a warning's third
// line begins with a blinking "WARNING: ".
void ShowSummaryMessages(Screen& screen, const ClientSummary& summary, bool emphasised);

}  // namespace mx::writeoff
