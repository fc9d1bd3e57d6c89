// Test helpers for the data-file layer: a scratch directory, raw file bytes, and an MBF encoder of
// whole numbers written independently of datafiles/coding so that fixtures do not come from the
// code under test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/failure.h"

namespace mx::data::testing {

using Bytes = std::vector<uint8_t>;

// A fresh directory under the system temp folder, removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/mx_datafiles_XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// MBF bytes of a whole number: the value v = (2^55 + m) * 2^(E - 184) with E = 128 + bit length.
inline Bytes mbfDouble(int64_t value) {
  Bytes b(8, 0);
  if (value == 0) return b;
  bool negative = value < 0;
  uint64_t v = negative ? uint64_t(-value) : uint64_t(value);
  int bits = 64 - __builtin_clzll(v);
  uint64_t significand = v << (56 - bits);  // top bit at 55
  for (int i = 0; i < 7; ++i) b[i] = uint8_t(significand >> (8 * i));
  b[6] = uint8_t((b[6] & 0x7f) | (negative ? 0x80 : 0));
  b[7] = uint8_t(128 + bits);
  return b;
}

inline Bytes mbfSingle(int64_t value) {
  Bytes b(4, 0);
  if (value == 0) return b;
  bool negative = value < 0;
  uint64_t v = negative ? uint64_t(-value) : uint64_t(value);
  int bits = 64 - __builtin_clzll(v);
  uint64_t significand = bits <= 24 ? v << (24 - bits) : v >> (bits - 24);
  b[0] = uint8_t(significand);
  b[1] = uint8_t(significand >> 8);
  b[2] = uint8_t(((significand >> 16) & 0x7f) | (negative ? 0x80 : 0));
  b[3] = uint8_t(128 + bits);
  return b;
}

// A record under construction: bytes placed at the offsets of a layout table.
class RecordBuilder {
 public:
  explicit RecordBuilder(size_t size, uint8_t fill = ' ') : bytes_(size, fill) {}
  RecordBuilder& text(size_t offset, const std::string& t) {
    std::memcpy(bytes_.data() + offset, t.data(), t.size());
    return *this;
  }
  RecordBuilder& raw(size_t offset, const Bytes& b) {
    std::memcpy(bytes_.data() + offset, b.data(), b.size());
    return *this;
  }
  RecordBuilder& dbl(size_t offset, int64_t v) { return raw(offset, mbfDouble(v)); }
  RecordBuilder& sgl(size_t offset, int64_t v) { return raw(offset, mbfSingle(v)); }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// The failure number that `f` throws, 0 when it throws none.
template <class F>
int failureOf(F&& f) {
  try {
    f();
  } catch (const mx::Failure& failure) {
    return failure.number();
  }
  return 0;
}

// Overwrites bytes of a file in place, from `offset` on (a damaged copy of a fixture).
inline void patchBytes(const std::string& path, size_t offset, const Bytes& bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}
inline void patchText(const std::string& path, size_t offset, const std::string& text) {
  patchBytes(path, offset, Bytes(text.begin(), text.end()));
}

// The fatal screen of the error trap in two texts: the "ERROR # ..." line, and what failed (the
// lines after "Refer to the HELP Section ...", joined as the screen wrapped them).
struct ErrorScreen {
  std::string error;
  std::string detail;
};
inline ErrorScreen errorScreenOf(const std::string& screen) {
  auto trimmed = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
  ErrorScreen e;
  std::istringstream rows(screen);
  bool inDetail = false;
  for (std::string row; std::getline(rows, row);) {
    if (row.rfind("ERROR #", 0) == 0) e.error = trimmed(row);
    if (row.rfind("DEPRESS ANY KEY", 0) == 0) break;
    if (inDetail) e.detail += row;
    if (row.rfind("Refer to the HELP Section", 0) == 0) inDetail = true;
  }
  e.detail = trimmed(e.detail.substr(std::min(e.detail.find_first_not_of(' '), e.detail.size())));
  return e;
}

inline Bytes concat(const std::vector<Bytes>& records) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

// Bytes [offset, offset + width) of record n (1-based) of a file image.
inline Bytes slice(const Bytes& file, size_t recordSize, int64_t n, size_t offset, size_t width) {
  size_t start = size_t(n - 1) * recordSize + offset;
  return Bytes(file.begin() + long(start), file.begin() + long(start + width));
}

}  // namespace mx::data::testing
