// Byte-level helpers for test fixtures: raw file bytes, records built at the offsets of a layout
// table, and MBF encoders of whole numbers written independently of datafiles/coding, so that
// fixture bytes never come from the code under test. The scratch directory comes with them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/failure.h"
#include "tests/support/scratch_dir.h"

namespace mx::fixture {

using Bytes = std::vector<uint8_t>;

inline void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// MBF bytes of a whole number: v = (2^55 + m) * 2^(E - 184) with E = 128 + bit length of v.
inline Bytes mbfDouble(int64_t value) {
  Bytes b(8, 0);
  if (value == 0) return b;
  bool negative = value < 0;
  uint64_t v = negative ? uint64_t(-value) : uint64_t(value);
  int bits = 64 - __builtin_clzll(v);
  uint64_t significand = v << (56 - bits);  // top bit at 55
  for (int i = 0; i < 7; ++i) b[size_t(i)] = uint8_t(significand >> (8 * i));
  b[6] = uint8_t((b[6] & 0x7f) | (negative ? 0x80 : 0));
  b[7] = uint8_t(128 + bits);
  return b;
}

// MBF single of a whole number (exact up to 2^24).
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

// Decimal text right-aligned in `width` with blanks on the left (a count field).
inline std::string countText(int64_t value, size_t width) {
  std::string t = std::to_string(value);
  return t.size() >= width ? t : std::string(width - t.size(), ' ') + t;
}

// Decimal digits with leading zeros in `width`.
inline std::string zeroDigits(int64_t value, size_t width) {
  std::string t = std::to_string(value);
  return t.size() >= width ? t : std::string(width - t.size(), '0') + t;
}

// `text` cut or blank-padded to `width`.
inline std::string padded(const std::string& text, size_t width) {
  std::string t = text.substr(0, width);
  return t + std::string(width - t.size(), ' ');
}

// A record under construction: bytes placed at the offsets of a layout table.
class RecordBuilder {
 public:
  explicit RecordBuilder(size_t size, uint8_t fill = ' ') : bytes_(size, fill) {}
  RecordBuilder& text(size_t offset, const std::string& t) {
    inRecord(offset, t.size());
    std::memcpy(bytes_.data() + offset, t.data(), t.size());
    return *this;
  }
  // `t` blank-padded or cut to `width`.
  RecordBuilder& field(size_t offset, size_t width, const std::string& t) {
    return text(offset, padded(t, width));
  }
  RecordBuilder& character(size_t offset, char c) {
    bytes_[offset] = uint8_t(c);
    return *this;
  }
  RecordBuilder& raw(size_t offset, const Bytes& b) {
    inRecord(offset, b.size());
    std::memcpy(bytes_.data() + offset, b.data(), b.size());
    return *this;
  }
  RecordBuilder& fill(size_t offset, size_t width, uint8_t value) {
    inRecord(offset, width);
    std::memset(bytes_.data() + offset, value, width);
    return *this;
  }
  RecordBuilder& dbl(size_t offset, int64_t v) { return raw(offset, mbfDouble(v)); }
  RecordBuilder& sgl(size_t offset, int64_t v) { return raw(offset, mbfSingle(v)); }
  RecordBuilder& count(size_t offset, size_t width, int64_t v) {
    return text(offset, fitted(countText(v, width), width));
  }
  // A number that does not fit its field is a mistake of the test (a character given for a
  // digit, say): it throws rather than run into the next field.
  RecordBuilder& digits(size_t offset, size_t width, int64_t v) {
    return text(offset, fitted(zeroDigits(v, width), width));
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  void inRecord(size_t offset, size_t width) const {
    if (offset + width > bytes_.size())
      throw std::out_of_range("bytes " + std::to_string(offset) + "-" +
                              std::to_string(offset + width - 1) + " lie outside a record of " +
                              std::to_string(bytes_.size()));
  }
  static const std::string& fitted(const std::string& t, size_t width) {
    if (t.size() > width)
      throw std::invalid_argument("\"" + t + "\" does not fit a field of " + std::to_string(width));
    return t;
  }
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

}  // namespace mx::fixture
