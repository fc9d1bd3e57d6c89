// The menu program's customisation file mxcustom.dta (in the current directory): 6 lines of
// comma-separated items (1; 1 + 13; 9; 5; 17; 23). The third item of line 2 is the client key
// length x 10 as digits ("62" for 6.2); every other item belongs to the menu program. The file is
// kept as the lines it was read as, so that a rewrite carries every other item over unchanged,
// with its quotes, blanks and line ends; only the key-length item is replaced.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mx::data {

class CustomisationFile {
 public:
  // The file's lines; nothing when it does not exist. A file that exists but cannot be read
  // fails naming it.
  static std::optional<CustomisationFile> Read(const std::string& path);

  // The key length of the third item of line 2, when it is 1 to 3 digits giving 3.0 to 12.9.
  std::optional<float> keyLength() const;
  // Replaces the third item of line 2 with the digits of the whole part of length x 10 + 0.5;
  // false when line 2 has fewer than three items.
  bool setKeyLength(float length);

  // Writes the lines (each with the line end it was read with, else "\n") to `path` + ".new",
  // syncs it and renames it over `path` (framework/rewrite_backup.h).
  void Write(const std::string& path) const;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  struct ItemSpan {
    size_t begin, end;
  };
  // The items of a line split at commas outside double quotes.
  static std::vector<ItemSpan> itemsOf(const std::string& line);

  std::vector<std::string> lines_;    // without their line ends
  std::vector<std::string> endings_;  // "\r\n", "\n" or "" (a last line without one)
};

// The key length of the file at `path`, if it exists and holds one.
std::optional<float> customisationKeyLength(const std::string& path);

}  // namespace mx::data
