// Recently read records of a file, kept by record number in a fixed number of slots, so that the
// ledger records a client's scan read are not read again when its entries are printed: memory
// stays at `slots` records whatever a client's ledger size (a record whose slot was taken since
// is simply read again). The file must not change during the report (reports only read).
#pragma once

#include <cstdint>
#include <vector>

#include "datafiles/record_file.h"

namespace mx::clientreports {

template <class R>
class RecordCache {
 public:
  RecordCache(const data::RecordFile& file, size_t slots)
      : file_(file), records_(slots), numbers_(slots, 0) {}

  const R& read(int64_t n) {
    size_t slot = static_cast<size_t>(n) % records_.size();
    if (numbers_[slot] != n) {
      records_[slot] = file_.read<R>(n);
      numbers_[slot] = n;
    }
    return records_[slot];
  }

 private:
  const data::RecordFile& file_;
  std::vector<R> records_;
  std::vector<int64_t> numbers_;
};

}  // namespace mx::clientreports
