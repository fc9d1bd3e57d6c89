/*
 * Opens and closes the run's data files as one set. Reopen first closes whatever is open, then
 * opens each file under its configured name, so the same call serves the first opening and every
 * later refresh. The two client indexes live in optionals, and the presence of the first one
 * stands for the open state.
 */
#include "writeoff/working_files.h"

#include "datafiles/code_tables.h"
#include "datafiles/ledger.h"
#include "datafiles/productivity_history.h"
#include "datafiles/transactions.h"
#include "datafiles/writeoff_verification.h"

namespace mx::writeoff {

using data::Access;
using data::RecordFile;

// Only keeps the names. Reopen must run before keyIndex() or nameIndex() is used, as both
// dereference an optional that is empty until then.
WorkingFiles::WorkingFiles(const DataFileNames& names) : names_(names) {}

void WorkingFiles::Close() {
  // This makes isOpen() false and destroys the index, so references obtained from keyIndex() must
  // not be kept across a Close or Reopen.
  keyIndex_.reset();
  nameIndex_.reset();
  for (RecordFile* f : {&master_, &fee_, &cost_, &feeDescription_, &ledger_, &allocation_, &billTo_,
                        &transactionCode_, &transactionCodeKey_, &transactionCodeDescription_,
                        &timekeeperHistory_, &categoryHistory_, &verification_}) {
    f->close();
  }
}

void WorkingFiles::Reopen() {
  // On the first opening this also calls close() on files that were never opened.
  Close();
  const Access rw = Access::kReadWrite;
  keyIndex_.emplace(names_.clientKey, data::IndexKind::kNumber, rw);
  nameIndex_.emplace(names_.nameKey, data::IndexKind::kName, rw);
  master_ = RecordFile(names_.clientMaster, data::ClientRecord::kRecordSize, rw);
  fee_ = RecordFile(names_.fee, data::FeeEntry::kRecordSize, rw);
  cost_ = RecordFile(names_.cost, data::CostEntry::kRecordSize, rw);
  feeDescription_ = RecordFile(names_.feeDescription, data::DescriptionLine::kRecordSize, rw);
  ledger_ = RecordFile(names_.ledger, data::LedgerRecord::kRecordSize, rw);
  allocation_ = RecordFile(names_.allocation, data::AllocationRecord::kRecordSize, rw);
  billTo_ = RecordFile(names_.billTo, data::BillToRecord::kRecordSize, rw);
  const Access ro = Access::kReadOnly;
  transactionCode_ =
      RecordFile(names_.transactionCode, data::TransactionCodeRecord::kRecordSize, ro);
  transactionCodeKey_ =
      RecordFile(names_.transactionCodeKey, data::TransactionCodeKey::kRecordSize, ro);
  transactionCodeDescription_ =
      RecordFile(names_.transactionCodeDescription, data::StandardDescriptionLine::kRecordSize, ro);
  timekeeperHistory_ = RecordFile(names_.timekeeperHistory, data::MonthlyHistory::kRecordSize, rw);
  categoryHistory_ = RecordFile(names_.categoryHistory, data::MonthlyHistory::kRecordSize, rw);
  verification_ = data::openWriteOffVerificationFile(names_.writeOffVerification);
}

}  // namespace mx::writeoff
