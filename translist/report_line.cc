/*
 * Composes one report line in line_ and hands it over from its first non-blank character. Text and
 * Number extend the buffer while an item starts at or after size_; otherwise PassThrough flushes
 * and sends items straight to out_. That mode lasts until the next Flush, so Flush has to come
 * before the line is ended.
 */
#include "translist/report_line.h"

#include <algorithm>
#include <cstring>

namespace mx::translist {

void ReportLine::Flush() {
  if (size_ > 0) {
    // Text "  AB" at column 5 gives first_ 6 and size_ 8, so "AB" is printed at column 7; a line
    // of blanks prints nothing.
    if (first_ != std::string::npos)
      out_.PrintText(static_cast<int>(first_) + 1,
                     std::string_view(line_.data() + first_, size_ - first_));
    // Room's gaps rely on blanks beyond size_.
    std::memset(line_.data(), ' ', size_);
    size_ = 0;
    first_ = std::string::npos;
  }
  direct_ = false;
}

void ReportLine::PassThrough() {
  Flush();
  // Set after Flush, which clears it.
  direct_ = true;
}

char* ReportLine::Room(size_t at, size_t count) {
  if (line_.size() < at + count) line_.resize(std::max(at + count, 2 * line_.size()), ' ');
  return line_.data() + at;
}

void ReportLine::Text(int column, std::string_view text) {
  size_t at = static_cast<size_t>(column < 1 ? 1 : column) - 1;
  if (!direct_ && at >= size_) {
    char* place = Room(at, text.size());
    std::memcpy(place, text.data(), text.size());
    size_ = at + text.size();
    if (first_ == std::string::npos) {
      size_t blank = text.find_first_not_of(' ');
      if (blank != std::string_view::npos) first_ = at + blank;
    }
    return;
  }
  PassThrough();
  out_.PrintText(column, text);
}

void ReportLine::Number(int column, double value, int width, int decimals) {
  size_t at = static_cast<size_t>(column < 1 ? 1 : column) - 1;
  if (!direct_ && at >= size_ && width > 0) {
    char* place = Room(at, static_cast<size_t>(width));
    if (putReportNumber(place, value, width, decimals)) {
      size_ = at + static_cast<size_t>(width);
      if (first_ == std::string::npos) {
        std::string_view field(place, static_cast<size_t>(width));
        first_ = at + field.find_first_not_of(' ');  // a field that fits is never all blanks
      }
      return;
    }
    // The failed attempt must leave no characters beyond size_.
    std::memset(place, ' ', static_cast<size_t>(width));
  }
  PassThrough();
  // Width 10 with 2 decimals is passed as 10.2.
  out_.PrintNumber(column, value, static_cast<float>(width) + static_cast<float>(decimals) / 10);
}

}  // namespace mx::translist
