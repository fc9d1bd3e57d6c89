/*
 * Client rate records sit behind a count record, so the first client is record 2. Reads and writes
 * go straight to a record number, while the order check scans the clients in sequence and stops at
 * the first drop.
 */
#include "datafiles/client_rate.h"

#include <algorithm>

#include "framework/failure.h"

namespace mx::data {

size_t RateRecord::entryOffset(int k) {
  if (k < 1 || k > kRateEntries) {
    throw Failure(kBadRecordNumber, "client rate record", "rate entry " + std::to_string(k));
  }
  // Entry 24 starts at 8 + 7 * 23 = 169 and ends exactly at the 176-byte record size.
  return kFirstEntryOffset + kEntrySize * static_cast<size_t>(k - 1);
}

RateRecord RateRecord::blank() {
  RateRecord r(' ');
  r.setClientNumber(0);
  for (int k = 1; k <= kRateEntries; ++k) r.setEntry(k, "", 0);
  r.clearChanges();
  return r;
}

RateRecord RateRecord::header(int64_t count) {
  RateRecord h(' ');
  h.setRateCount(count);
  return h;
}

int64_t ReadRateCount(const RecordFile& file) {
  if (file.recordCount() < 1) return 0;
  return file.read<RateRecord>(1).rateCount();
}

RateRecord ReadRateRecord(const RecordFile& file, int64_t n) { return file.read<RateRecord>(n); }

void WriteRateRecord(RecordFile& file, int64_t n, RateRecord& record) { file.rewrite(n, record); }

bool RateRecordIsEmpty(const RateRecord& record) {
  for (int k = 1; k <= kRateEntries; ++k) {
    if (record.entryCode(k) != "   ") return false;
  }
  return true;
}

bool RateRecordsInOrder(const RecordFile& file) {
  // A count of 5 makes record 6 the last, unless the file ends sooner.
  int64_t last = std::min(ReadRateCount(file) + 1, file.recordCount());
  if (last < 3) return true;
  SequentialReader reader(file, 2, last);
  bool first = true;
  double previous = 0;
  while (reader.next()) {
    double number = reader.record<RateRecord>().clientNumber();
    // Equal neighbouring numbers pass.
    if (!first && number < previous) return false;
    first = false;
    previous = number;
  }
  return true;
}

}  // namespace mx::data
