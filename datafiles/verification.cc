#include "datafiles/verification.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "framework/failure.h"

namespace mx::data {

VerificationRecord VerificationRecord::blankHeader() {
  VerificationRecord h(' ');
  h.setVerificationCount(0);
  h.clearChanges();
  return h;
}

RecordFile openEntryVerificationFile(const std::string& path) {
  return RecordFile(path, VerificationRecord::kRecordSize, Access::kReadWrite, Creation::kCreate);
}

namespace {

VerificationRecord readHeader(const RecordFile& file) {
  if (file.recordCount() < 1) return VerificationRecord::blankHeader();
  VerificationRecord header = file.read<VerificationRecord>(1);
  checkedHeaderCount(header, VerificationRecord::kHeaderFields[0], file.path());
  return header;
}

}  // namespace

int64_t readVerificationCount(const RecordFile& file) {
  return readHeader(file).verificationCount();
}

VerificationRecord readVerificationRecord(const RecordFile& file, int64_t i) {
  return file.read<VerificationRecord>(i + 1);
}

void emptyVerificationList(RecordFile& file) {
  VerificationRecord header = file.recordCount() >= 1 ? file.read<VerificationRecord>(1)
                                                      : VerificationRecord::blankHeader();
  header.setVerificationCount(0);
  file.rewrite(1, header);
}

void appendVerificationRecord(RecordFile& file, VerificationRecord& record) {
  VerificationRecord header = readHeader(file);
  int64_t n = header.verificationCount() + 1;
  if (file.recordCount() < 1) file.write(1, header);
  file.write(n + 1, record);
  header.setVerificationCount(n);
  file.rewrite(1, header);
}

AdjustmentVerificationWriter::AdjustmentVerificationWriter(std::string path)
    : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "ab");
  if (!file_) throw failureFromErrno(errno, path_);
}

AdjustmentVerificationWriter::~AdjustmentVerificationWriter() {
  if (file_) std::fclose(file_);
}

void AdjustmentVerificationWriter::writeLine(std::string_view line) {
  if (!file_) throw Failure(kBadFileNumber, path_, "file is not open");
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
      std::fwrite("\r\n", 1, 2, file_) != 2 || std::fflush(file_) != 0) {
    throw failureFromErrno(errno ? errno : EIO, path_);
  }
}

void AdjustmentVerificationWriter::close() {
  if (file_) {
    int rc = std::fclose(file_);
    file_ = nullptr;
    if (rc != 0) throw failureFromErrno(errno, path_);
  }
}

uint64_t adjustmentVerificationSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    throw failureFromErrno(errno, path);
  }
  return static_cast<uint64_t>(st.st_size);
}

bool adjustmentVerificationIsEmpty(const std::string& path) {
  return adjustmentVerificationSize(path) < 2;
}

std::vector<std::string> readAdjustmentVerificationLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw failureFromErrno(errno ? errno : ENOENT, path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool isAdjustmentClientLine(std::string_view line) {
  return parseDecimal(line.substr(0, line.size() < 12 ? line.size() : 12)) > 0;
}

void deleteAdjustmentVerificationFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw failureFromErrno(errno, path);
}

}  // namespace mx::data
