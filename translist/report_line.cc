#include "translist/report_line.h"

#include <cmath>
#include <cstdint>

namespace mx::translist {

bool appendReportNumber(std::string& out, double value, int width, int decimals) {
  double units = std::floor(value + 0.5);
  bool negative = units < 0;
  double magnitude = negative ? -units : units;
  if (!(magnitude < 1e18) || decimals < 0 || decimals > 9 || width > 40) {
    // Rare: leave it to the report output's own formatting.
    int length = reportNumberLength(units, decimals);
    if (length >= width) return false;
    out += formatReportNumber(units, width, decimals);
    return true;
  }
  // Digits from the right, with the point before the last `decimals` digits and at least one
  // digit before the point, then the sign; blanks fill the field on the left.
  char text[64];
  char* p = text + sizeof text;
  uint64_t n = static_cast<uint64_t>(magnitude);
  int placed = 0;
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
    if (++placed == decimals) *--p = '.';
  } while (n != 0 || placed < decimals + 1);
  if (negative) *--p = '-';
  int size = static_cast<int>(text + sizeof text - p);
  if (size >= width) return false;
  out.append(static_cast<size_t>(width - size), ' ');
  out.append(p, static_cast<size_t>(size));
  return true;
}

void ReportLine::Flush() {
  if (!line_.empty()) {
    size_t first = line_.find_first_not_of(' ');
    if (first != std::string::npos)
      out_.PrintText(static_cast<int>(first) + 1, std::string_view(line_).substr(first));
    line_.clear();
  }
  direct_ = false;
}

void ReportLine::PassThrough() {
  Flush();
  direct_ = true;
}

void ReportLine::Text(int column, std::string_view text) {
  size_t at = static_cast<size_t>(column < 1 ? 1 : column) - 1;
  if (!direct_ && at >= line_.size()) {
    line_.append(at - line_.size(), ' ');
    line_.append(text);
    return;
  }
  PassThrough();
  out_.PrintText(column, text);
}

void ReportLine::Number(int column, double value, int width, int decimals) {
  size_t at = static_cast<size_t>(column < 1 ? 1 : column) - 1;
  if (!direct_ && at >= line_.size()) {
    size_t before = line_.size();
    line_.append(at - before, ' ');
    if (appendReportNumber(line_, value, width, decimals)) return;
    line_.resize(before);
  }
  PassThrough();
  out_.PrintNumber(column, value, static_cast<float>(width) + static_cast<float>(decimals) / 10);
}

}  // namespace mx::translist
