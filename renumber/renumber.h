// MXRENUM, the renumbering utility: gives a client a new number throughout the data files, or
// converts every client number to a new key length; after a run that renumbered a client with
// rates, it puts the client rate file back in client-number order (and at its start, when a
// crash cut that rebuild off). run() is the program body handed to StartProgram.
#pragma once

#include "framework/error_trap.h"
#include "framework/shell.h"

namespace mx::renumber {

void run(Shell& shell);

// Location numbers of the program's failing steps (shown on the error screen).
namespace location {
inline constexpr Location kReadRateCount{100};
inline constexpr Location kLock{110};
inline constexpr Location kOpenFiles{200};
inline constexpr Location kSearchClient{210};
inline constexpr Location kRenumberClient{220};
inline constexpr Location kCommitRenumbering{230};
inline constexpr Location kCloseFiles{240};
inline constexpr Location kCheckConversion{300};
inline constexpr Location kBackUpFiles{310};
inline constexpr Location kConvertClients{320};
inline constexpr Location kConvertKeyIndex{330};
inline constexpr Location kConvertRates{340};
inline constexpr Location kConvertArchives{350};
inline constexpr Location kReplaceFiles{360};
inline constexpr Location kRewriteCustomisation{370};
inline constexpr Location kReorganiseRates{400};
inline constexpr Location kWriteSortFile{410};
inline constexpr Location kReadSortFile{420};
inline constexpr Location kReplaceRateFile{430};
static_assert(distinctLocations({kReadRateCount, kLock, kOpenFiles, kSearchClient, kRenumberClient,
                                 kCommitRenumbering, kCloseFiles, kCheckConversion, kBackUpFiles,
                                 kConvertClients, kConvertKeyIndex, kConvertRates, kConvertArchives,
                                 kReplaceFiles, kRewriteCustomisation, kReorganiseRates,
                                 kWriteSortFile, kReadSortFile, kReplaceRateFile}));
}  // namespace location

}  // namespace mx::renumber
