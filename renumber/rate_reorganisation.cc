// The client rate file put back in client-number order after renumberings: an external sort of
// (client number x 10,000,000 + record number) in runs of 180 through the per-terminal sort work
// file, the merge copying the records into qvclrate.new, which then replaces qvclrate.dta.
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "datafiles/client_rate.h"
#include "datafiles/sort_records.h"
#include "framework/failure.h"
#include "framework/rewrite_backup.h"
#include "renumber/renumber.h"
#include "renumber/renumber_run.h"

namespace mx::renumber {

namespace {

constexpr size_t kRunLength = 180;
// Leaves the lower seven digits of the key to the record number: client 123 in record 45 gives
// 1230000045. Records of one client thus keep their order in the file.
constexpr double kRecordFactor = 10'000'000.0;
constexpr double kHighestNumber = 1e12;

// Rate records without rates and with impossible client numbers are dropped.
bool kept(const data::RateRecord& rate) {
  if (data::RateRecordIsEmpty(rate)) return false;
  double number = rate.clientNumber();
  return number == std::floor(number) && number >= 1 && number <= kHighestNumber;
}

}  // namespace

// Sorts keys only, then fetches each record by its number and writes it to the new file. The old
// file is opened read-only and stays complete until the rename at the end.
void ReorganiseRateFile(RenumberRun& run) {
  Screen& screen = run.screen;
  screen.ClearScreen();
  screen.DrawTitleFrame("< ORGANIZING CLIENT RATE FILE >", 100);
  const std::string& path = run.names.clientRate;
  const std::string& newPath = run.names.clientRateNew;
  data::RecordFile rates, sorted;
  int64_t records = run.trap.run(location::kReorganiseRates, [&] {
    rates = data::RecordFile(path, data::RateRecord::kRecordSize, data::Access::kReadOnly);
    return rates.recordCount();
  });
  // Record 1 is the header, so fewer than two records means there is nothing to sort, and the file
  // is left as it is.
  if (records < 2) {
    screen.PrintAt(500, "NO RECORDS IN CLIENT RATE FILE...");
    return;
  }
  screen.MoveTo(400);
  screen.NewLine();
  screen.PrintAt(500, "FILE NAME");
  screen.PrintAt(521, "READING");
  screen.PrintAt(531, "WRITING");
  screen.PrintAt(600, "---------");
  screen.PrintAt(621, "-------");
  screen.PrintAt(631, "-------");
  screen.PrintAt(700, "CLIENT RATE");

  data::RecordNumberSort<data::MbfDoubleKey> sort(
      run.names.sortWork, run.trap, location::kWriteSortFile, location::kReadSortFile, kRunLength);
  run.trap.run(location::kReorganiseRates, [&] {
    sort.Restart();
    // Reads to the end of the file, not just to the count in the header, so records past the count
    // are taken in too.
    data::SequentialReader reader(rates, 2, records);
    while (reader.next()) {
      int64_t r = reader.recordNumber();
      screen.PrintValueAt(720, progressCounterText(static_cast<long>(r - 1)));
      data::RateRecord rate = reader.record<data::RateRecord>();
      if (kept(rate)) sort.Add(rate.clientNumber() * kRecordFactor + static_cast<double>(r), r);
    }
    sort.FinishRuns();
  });

  int64_t written = run.trap.run(location::kReorganiseRates, [&] {
    sorted = data::RecordFile(newPath, data::RateRecord::kRecordSize, data::Access::kReadWrite,
                              data::Creation::kTruncate, path);
    // The header says 0 until every record is copied, so a new file cut short claims no rates. The
    // true count is written last.
    data::RateRecord header = data::RateRecord::header(0);
    sorted.write(1, header);
    int64_t w = 0;
    double key = 0;
    int64_t s = 0;
    while (sort.Next(key, s)) {
      data::RateRecord rate = data::ReadRateRecord(rates, s);
      // The first record goes to record 2, behind the header.
      sorted.write(++w + 1, rate);
      screen.PrintValueAt(730, progressCounterText(static_cast<long>(w)));
    }
    header = data::RateRecord::header(w);
    sorted.write(1, header);
    return w;
  });
  (void)written;
  // The order matters: the new file is closed and synced before the rename, so that the old name
  // cannot lead to data not yet on disk, and the directory sync then makes the rename itself last.
  // The sort work file is removed only after that.
  run.trap.run(location::kReplaceRateFile, [&] {
    sorted.close();
    rates.close();
    SyncFile(newPath);
    if (std::rename(newPath.c_str(), path.c_str()) != 0) throw failureFromErrno(errno, path);
    SyncDirectoryOf(path);
    sort.Remove();
  });
}

}  // namespace mx::renumber
