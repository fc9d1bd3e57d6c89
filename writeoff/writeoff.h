// MXWRTOFF, the write-off program: refuses to run while statements await updating, then lets the
// user select clients one after another and write off each one's entire open balance (then
// perhaps mark it inactive or delete it) or amounts of one statement, and at the end prints this
// terminal's write-off verification list. run() is the program body handed to StartProgram.
#pragma once

#include "framework/error_trap.h"
#include "framework/shell.h"

namespace mx::writeoff {

void run(Shell& shell);

// Location numbers of the program's failing steps (shown on the error screen).
namespace location {
inline constexpr Location kReadPeriodLog{100};
inline constexpr Location kOpenFiles{110};
inline constexpr Location kFindDefaultCode{120};
inline constexpr Location kReadLedgerCount{200};
inline constexpr Location kSearchClient{210};
inline constexpr Location kClientSummary{300};
inline constexpr Location kFindStatement{310};
inline constexpr Location kReadTransactionCode{320};
inline constexpr Location kLock{400};
inline constexpr Location kCommitEntireBalance{410};
inline constexpr Location kCommitStatement{420};
inline constexpr Location kMakeInactive{430};
inline constexpr Location kDeleteClient{440};
inline constexpr Location kUnlock{450};
inline constexpr Location kCommitWrites{460};
inline constexpr Location kReadVerificationCount{500};
inline constexpr Location kPrintVerificationList{510};
inline constexpr Location kDeleteVerificationFile{520};
static_assert(distinctLocations({kReadPeriodLog, kOpenFiles, kFindDefaultCode, kReadLedgerCount,
                                 kSearchClient, kClientSummary, kFindStatement,
                                 kReadTransactionCode, kLock, kCommitEntireBalance,
                                 kCommitStatement, kMakeInactive, kDeleteClient, kUnlock,
                                 kCommitWrites, kReadVerificationCount, kPrintVerificationList,
                                 kDeleteVerificationFile}));
}  // namespace location

}  // namespace mx::writeoff
