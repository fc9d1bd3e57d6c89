// The records of the programs' sort work files that order record numbers: a key, then the
// record number as an MBF double (16 bytes with a number key, 30 with a 22-character text key).
// RecordNumberSort is the shared external sort (framework/external_sort.h) with that payload;
// MbfDoubleKey is a number key written as an MBF double.
#pragma once

#include <cstdint>
#include <string>

#include "datafiles/coding.h"
#include "framework/external_sort.h"

namespace mx::data {

struct MbfDoubleKey {
  using Key = double;
  static constexpr size_t kBytes = kMbfDoubleSize;
  static void Write(double key, char* out) {
    encodeMbfDouble(key, reinterpret_cast<uint8_t*>(out));
  }
  static double Read(const char* in) {
    return decodeMbfDouble(reinterpret_cast<const uint8_t*>(in));
  }
};

template <SortKeyCodec Codec>
class RecordNumberSort {
 public:
  using Key = typename Codec::Key;

  // `runLength` records per run; `fanIn` runs per merge (more are merged in stages).
  RecordNumberSort(std::string path, ErrorTrap& trap, Location writeStep, Location readStep,
                   size_t runLength, size_t fanIn = SortShape{}.fanIn)
      : sort_(std::move(path), trap, writeStep, readStep,
              SortShape{.runLength = runLength, .payloadBytes = kMbfDoubleSize, .fanIn = fanIn}) {}

  void Add(const Key& key, int64_t record) {
    char number[kMbfDoubleSize];
    encodeMbfDouble(static_cast<double>(record), reinterpret_cast<uint8_t*>(number));
    sort_.Add(key, std::string_view(number, kMbfDoubleSize));
  }
  void FinishRuns() { sort_.FinishRuns(); }
  // The record number is -1 when the stored number is not a whole record number.
  bool Next(Key& key, int64_t& record) {
    std::string_view number;
    if (!sort_.Next(key, number)) return false;
    record =
        recordNumberFromDouble(decodeMbfDouble(reinterpret_cast<const uint8_t*>(number.data())));
    return true;
  }
  void Restart() { sort_.Restart(); }
  void Remove() { sort_.Remove(); }
  int64_t count() const { return sort_.count(); }
  size_t runsWritten() const { return sort_.runsWritten(); }
  const std::string& path() const { return sort_.path(); }

 private:
  ExternalSort<Codec> sort_;
};

}  // namespace mx::data
