// A small firm for the update tests, on the shared firm builder: one client with two fee
// entries (and a stale third record past the fee count), one statement in the ledger, an empty
// write-off verification file; and a sample update unit over it that touches six files the way a
// statement write-off does; and the I/O layer that fails or crashes at a chosen write.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "datafiles/client.h"
#include "datafiles/ledger.h"
#include "datafiles/transactions.h"
#include "datafiles/writeoff_verification.h"
#include "framework/update_unit.h"
#include "tests/datafiles/fixtures.h"
#include "tests/support/firm.h"
#include "tests/support/mxcheck.h"
#include "tests/updates/faulty_io.h"

namespace mx::testing {

using data::testing::Bytes;
using data::testing::concat;

inline std::string countField(int64_t n) {
  std::string t = std::to_string(n);
  return std::string(8 - t.size(), ' ') + t;
}

// The data files of the sample firm, by name.
inline std::map<std::string, Bytes> sampleFirmFiles() {
  fixture::Firm firm;
  firm.clients = {{.number = 10010, .name = "ABBOTT & SONS", .primary = 7, .category = 3}};
  firm.fees = {{.client = 10010, .timekeeper = 7, .code = 11, .hours = 150, .amount = 22500},
               {.client = 10010, .timekeeper = 7, .code = 12, .hours = 50, .amount = 7500}};
  firm.ledger = {fixture::Statement{.client = 10010,
                                    .date = "123125",
                                    .feesBilled = 8000,
                                    .feesDue = 8000,
                                    .expensesBilled = 3000,
                                    .expensesDue = 3000}};
  firm.write();
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::directory_iterator(firm.dir())) {
    files[entry.path().filename().string()] = data::testing::readBytes(entry.path().string());
  }
  // A stale fee entry past the fee count (an entry program died before it counted it), and the
  // terminal's write-off verification file, empty.
  Bytes& fee = files["qvfee.dta"];
  fee.insert(fee.end(), fee.begin(), fee.begin() + 74);
  files["qvover07.dta"] = {};
  return files;
}

class FirmDir {
 public:
  FirmDir() {
    static int count = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("mxu" + std::to_string(::getpid()) + "_" + std::to_string(++count));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~FirmDir() { std::filesystem::remove_all(path_); }
  FirmDir(const FirmDir&) = delete;
  FirmDir& operator=(const FirmDir&) = delete;

  // The directory with its trailing separator, as DataDirectory holds it.
  std::string dir() const { return path_.string() + "/"; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string journal() const { return file("qvjrnl07.dta"); }

  void write(const std::map<std::string, Bytes>& files) const {
    for (const auto& [name, bytes] : files) data::testing::writeBytes(file(name), bytes);
  }
  // Every data file as it is now (journals and lock files left out).
  std::map<std::string, Bytes> read() const {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      std::string name = entry.path().filename().string();
      if (name.rfind("qvjrnl", 0) == 0 || name.find("LOCK") != std::string::npos) continue;
      files[name] = data::testing::readBytes(entry.path().string());
    }
    return files;
  }
  bool has(const std::string& name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path path_;
};

// One statement write-off in miniature, written with the ordinary data-file operations: the
// statement's fees due to 0, a write-off ledger entry after it, the verification record, two
// description lines and a description-only fee entry linked after the client's last one, the
// client record and the two headers.
inline void sampleUnitLogic(const std::string& dir) {
  using namespace mx::data;
  RecordFile master(dir + "qvclient.dta", ClientRecord::kRecordSize, Access::kReadWrite);
  ClientIndex keyIndex(dir + "qvclient.key", IndexKind::kNumber, Access::kReadWrite);
  RecordFile fee(dir + "qvfee.dta", FeeEntry::kRecordSize, Access::kReadWrite);
  RecordFile descriptions(dir + "qvfdesc1.dta", DescriptionLine::kRecordSize, Access::kReadWrite);
  RecordFile ledger(dir + "qvledger.dta", LedgerRecord::kRecordSize, Access::kReadWrite);
  RecordFile verification = openWriteOffVerificationFile(dir + "qvover07.dta");

  ClientRecord client = ReadClient(master, 1);
  LedgerRecord ledgerHeader = readLedgerHeader(ledger);
  LedgerRecord statement = ledger.read<LedgerRecord>(2);
  statement.setDue(DueCategory::kFees, 0);
  ledger.rewrite(2, statement);
  LedgerRecord entry =
      makeWriteOffEntry(client.clientNumber(), "010225", DueCategory::kFees, 1, 8000);
  appendLedgerRecord(ledger, ledgerHeader, client, entry);
  writeLedgerHeader(ledger, ledgerHeader);

  WriteOffVerificationRecord record = WriteOffVerificationRecord::blank();
  record.setClientRecord(1);
  record.setWriteOffDate("010225");
  record.setAmount(DueCategory::kFees, 8000);
  record.setStatementNumber(1);
  WriteVerificationRecord(verification, record);

  FeeEntry writeOff = FeeEntry::blank();
  writeOff.setClientNumber(client.clientNumber());
  writeOff.setTimekeeperNumber(client.primaryTimekeeper());
  writeOff.setEntryDate("010170");
  writeOff.setTransactionCode(900);
  writeOff.setEntryType('4');
  writeOff.setHoldStatus('P');
  writeOff.setClientRecordNumber(1);
  writeOff.setSourceCode('B');
  writeOff.setFirstDescriptionLine(
      appendDescriptionLines(descriptions, keyIndex.header(), {"WRITE-OFF OF FEES", "AS AGREED"}));
  appendFeeEntry(fee, keyIndex.header(), client, writeOff);
  WriteClient(master, 1, client);
  keyIndex.WriteIndexHeader();
}

// The sample firm after the sample unit, written without a unit: what a commit must give.
inline std::map<std::string, Bytes> sampleFirmAfter() {
  FirmDir reference;
  reference.write(sampleFirmFiles());
  sampleUnitLogic(reference.dir());
  return reference.read();
}

}  // namespace mx::testing
