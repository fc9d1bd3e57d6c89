// The data files of a write-off run, opened together for the client loop and opened afresh
// around every update, so that counts and chain pointers written by other workstations are
// current. Code tables and the period log are read only; everything else is opened read-write.
#pragma once

#include <optional>

#include "datafiles/client.h"
#include "datafiles/record_file.h"
#include "framework/settings.h"

namespace mx::writeoff {

class WorkingFiles {
 public:
  explicit WorkingFiles(const DataFileNames& names);

  // Closes every file and opens it again (re-reading the index headers).
  void Reopen();
  void Close();
  bool isOpen() const { return keyIndex_.has_value(); }

  data::ClientIndex& keyIndex() { return *keyIndex_; }
  data::ClientIndex& nameIndex() { return *nameIndex_; }
  data::RecordFile& master() { return master_; }
  data::RecordFile& fee() { return fee_; }
  data::RecordFile& cost() { return cost_; }
  data::RecordFile& feeDescription() { return feeDescription_; }
  data::RecordFile& ledger() { return ledger_; }
  data::RecordFile& allocation() { return allocation_; }
  data::RecordFile& billTo() { return billTo_; }
  data::RecordFile& transactionCode() { return transactionCode_; }
  data::RecordFile& transactionCodeKey() { return transactionCodeKey_; }
  data::RecordFile& transactionCodeDescription() { return transactionCodeDescription_; }
  data::RecordFile& timekeeperHistory() { return timekeeperHistory_; }
  data::RecordFile& categoryHistory() { return categoryHistory_; }
  // This terminal's write-off verification file, created empty when missing.
  data::RecordFile& verification() { return verification_; }

  const DataFileNames& names() const { return names_; }

 private:
  DataFileNames names_;
  std::optional<data::ClientIndex> keyIndex_, nameIndex_;
  data::RecordFile master_, fee_, cost_, feeDescription_, ledger_, allocation_, billTo_;
  data::RecordFile transactionCode_, transactionCodeKey_, transactionCodeDescription_;
  data::RecordFile timekeeperHistory_, categoryHistory_, verification_;
};

}  // namespace mx::writeoff
