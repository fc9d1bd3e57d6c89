// MXVERWRT: the fee entry verification list (MenuChoice 1), the cost/payment entry verification
// list (2), both one after the other (5), the write-up/write-down of fees and costs (3) and the
// flat fee client adjustment (4). run() is the program body handed to StartProgram; it returns
// when the function is done, and StartProgram then returns to the menu program.
#pragma once

#include "framework/error_trap.h"
#include "framework/shell.h"

namespace mx::verify {

void run(Shell& shell);

// Location numbers of the program's failing steps (shown on the error screen).
namespace location {
inline constexpr Location kOpenEntryList{100};
inline constexpr Location kReadVerificationRecord{110};
inline constexpr Location kReadListEntry{120};
inline constexpr Location kWriteSortRun{130};
inline constexpr Location kReadSortRun{140};
inline constexpr Location kPrintListEntry{150};
inline constexpr Location kEmptyEntryList{160};
inline constexpr Location kOpenAdjustmentFiles{200};
inline constexpr Location kFindClient{210};
inline constexpr Location kComputeTotal{220};
inline constexpr Location kLock{230};
inline constexpr Location kAdjustEntries{240};
inline constexpr Location kCommitAdjustment{250};
inline constexpr Location kAppendVerificationBlock{260};
inline constexpr Location kUnlock{270};
inline constexpr Location kFlatFeeScan{300};
inline constexpr Location kPrintAdjustmentList{400};
inline constexpr Location kDeleteAdjustmentList{410};
}  // namespace location

static_assert(distinctLocations(
    {location::kOpenEntryList, location::kReadVerificationRecord, location::kReadListEntry,
     location::kWriteSortRun, location::kReadSortRun, location::kPrintListEntry,
     location::kEmptyEntryList, location::kOpenAdjustmentFiles, location::kFindClient,
     location::kComputeTotal, location::kLock, location::kAdjustEntries,
     location::kCommitAdjustment, location::kAppendVerificationBlock, location::kUnlock,
     location::kFlatFeeScan, location::kPrintAdjustmentList, location::kDeleteAdjustmentList}));

}  // namespace mx::verify
