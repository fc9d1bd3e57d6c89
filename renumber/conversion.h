// The conversion of the data files to a new client key length, file by file as streams: each
// file is read in large blocks and its converted copy written beside it as name + ".cnv"
// (framework/rewrite_backup.h), with no whole file in memory; ReplaceConvertedFiles then renames
// the copies over the originals. Only the client numbers change:
//   qvclient.dta   ClientNumber of records 1 to ClientRecordCount;
//   qvfee.dta, qvexp.dta, qvpymt.dta, qvledger.dta, qvbillto.dta: the client number of every
//                  record on a client's chain, which gets its client's converted number (a
//                  transferred fee or cost entry converts the number it holds, the client it
//                  left); records on no chain are copied as they are. The chains are followed in
//                  memory from the next pointers of a first pass (8 bytes a record);
//   qvclient.key   the keys of entries 1 to EntryCount, rewritten in whole blocks, the rest of
//                  the last block blank;
//   qvclrate.dta   the client number of records 2 to the end of the file (when the count is
//                  above 0): the rebuild of the file takes in the records past the count;
//   qvfarch.dta, qvcarch.dta: the 12-character number of records 2 to count + 1 that are not
//                  description rows.
// Every other byte, records past the counts (but those of the rate file) and bytes after the
// last whole record included, is copied unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/settings.h"
#include "renumber/key_length_rules.h"

namespace mx::renumber {

// Progress of the conversion: the step and the count of its counter.
enum class ConversionStep { kClients, kKeyIndex, kRates, kFeeArchive, kCostArchive };
using ConversionProgress = std::function<void(ConversionStep, int64_t)>;
// Called after every block of every pass, also of the passes that show no counter (the chained
// files), so that the screen can show what the last counter held back (Terminal::refreshIfDue).
using Working = std::function<void()>;

// The data files the conversion changes (those that exist and hold something to convert), in
// conversion order.
std::vector<std::string> FilesToConvert(const DataFileNames& names);

// The largest converted ClientNumber of the clients that are not deleted (0 when there is none).
double HighestConvertedNumber(const DataFileNames& names, const KeyLengthChange& change);

// Writes the converted copy of every file of FilesToConvert; returns their originals' paths.
std::vector<std::string> WriteConvertedFiles(const DataFileNames& names,
                                             const KeyLengthChange& change,
                                             const ConversionProgress& progress,
                                             const Working& working);
// Renames every converted copy over its original and syncs the directories.
void ReplaceConvertedFiles(const std::vector<std::string>& originals);
// Deletes converted copies left behind.
void RemoveConvertedFiles(const std::vector<std::string>& originals) noexcept;

}  // namespace mx::renumber
