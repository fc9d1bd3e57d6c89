#include "datafiles/writeoff_verification.h"

namespace mx::data {

WriteOffVerificationRecord WriteOffVerificationRecord::blank() {
  WriteOffVerificationRecord r(0);
  r.setWriteOffDate("");
  r.setStatementNumber(0);
  r.clearChanges();
  return r;
}

WriteOffVerificationRecord WriteOffVerificationRecord::blankHeader() {
  WriteOffVerificationRecord h(' ');
  h.setVerificationCount(0);
  h.clearChanges();
  return h;
}

RecordFile openWriteOffVerificationFile(const std::string& path) {
  return RecordFile(path, WriteOffVerificationRecord::kRecordSize, Access::kReadWrite,
                    Creation::kCreate);
}

namespace {

WriteOffVerificationRecord readHeader(const RecordFile& file) {
  // An empty file is a list of none; a header cut short is missing.
  if (file.byteLength() == 0) return WriteOffVerificationRecord::blankHeader();
  if (file.recordCount() < 1) throw missingHeader(file, "header with the verification count");
  WriteOffVerificationRecord header = file.read<WriteOffVerificationRecord>(1);
  checkedHeaderCount(header, WriteOffVerificationRecord::kHeaderFields[0], file.path());
  return header;
}

}  // namespace

int64_t readWriteOffVerificationCount(const RecordFile& file) {
  return readHeader(file).verificationCount();
}

WriteOffVerificationRecord readWriteOffVerificationRecord(const RecordFile& file, int64_t i) {
  return file.read<WriteOffVerificationRecord>(i + 1);
}

int64_t WriteVerificationRecord(RecordFile& file, WriteOffVerificationRecord& record) {
  WriteOffVerificationRecord header = readHeader(file);
  // The record first, then the count that takes it in: repeated after a failure, the same record
  // is written again rather than a second one.
  int64_t n = header.verificationCount() + 1;
  if (file.recordCount() == 0) file.write(1, header);
  file.appendAfter(n, record);
  header.setVerificationCount(n);
  file.rewrite(1, header);
  return n + 1;
}

}  // namespace mx::data
