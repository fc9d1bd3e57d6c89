// MXTLIST: the transaction file list (MenuChoice 1) and the recap of hours report (any other
// choice). run() is the program body handed to StartProgram; it returns when the user is done,
// and StartProgram then returns to the menu program.
#pragma once

#include "framework/shell.h"
#include "translist/list_report.h"

namespace mx::translist {

void run(Shell& shell, const Tuning& tuning);
inline void run(Shell& shell) { run(shell, Tuning{}); }

// Location numbers of the program's failing steps (shown on the error screen).
namespace location {
inline constexpr Location kOpenListFiles{100};
inline constexpr Location kReadIndexHeader{110};
inline constexpr Location kReadArchiveCount{120};
inline constexpr Location kSelectWip{200};
inline constexpr Location kSelectArchive{210};
inline constexpr Location kWriteSortRun{300};
inline constexpr Location kReadSortRun{310};
inline constexpr Location kReadListEntry{400};
inline constexpr Location kReadArchiveEntry{410};
inline constexpr Location kReadDescription{420};
inline constexpr Location kReadClientName{430};
inline constexpr Location kReadStandardDescription{440};
inline constexpr Location kOpenRecapFiles{500};
inline constexpr Location kRecapPass{510};
inline constexpr Location kReadTimekeeperName{520};
}  // namespace location

static_assert(distinctLocations(
    {location::kOpenListFiles, location::kReadIndexHeader, location::kReadArchiveCount,
     location::kSelectWip, location::kSelectArchive, location::kWriteSortRun,
     location::kReadSortRun, location::kReadListEntry, location::kReadArchiveEntry,
     location::kReadDescription, location::kReadClientName, location::kReadStandardDescription,
     location::kOpenRecapFiles, location::kRecapPass, location::kReadTimekeeperName}));

}  // namespace mx::translist
