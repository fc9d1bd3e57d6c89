// A write-combining buffer in front of the report output for one line: texts and numbers placed
// left to right are composed in memory and handed to PrintText in one call, which places the
// same characters as the column-by-column PrintText and PrintNumber calls would, without their
// per-item work. An item that would not simply extend the line (one left of the text already
// placed, or a number too wide for its field, which PrintNumber puts on a line of its own) goes
// to the report output as it is, after what was composed, and so does the rest of the line.
#pragma once

#include <string>
#include <string_view>

#include "framework/report_output.h"

namespace mx::translist {

// PrintNumber's text for `value` (rounded to whole units) in `width` with `decimals`; false when
// the number needs `width` characters or more, where PrintNumber changes the line. The report
// output's own formatting, so that composed lines and PrintNumber cannot differ.
using mx::appendReportNumber;

class ReportLine {
 public:
  explicit ReportLine(ReportLines& out) : out_(out) {}

  void Text(int column, std::string_view text);
  void Number(int column, double value, int width, int decimals);
  // Hands over what is composed (the line is not ended).
  void Flush();

 private:
  void PassThrough();
  // `count` characters of the buffer from `at`, blanks until written.
  char* Room(size_t at, size_t count);

  ReportLines& out_;
  // The composed characters from column 1 are the first size_ characters; the buffer beyond
  // them is kept blank, so that a gap costs nothing.
  std::string line_ = std::string(256, ' ');
  size_t size_ = 0;
  size_t first_ = std::string::npos;  // the first non-blank character
  bool direct_ = false;               // the rest of the line goes straight to the output
};

}  // namespace mx::translist
