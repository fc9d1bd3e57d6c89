#include "translist/report_line.h"

namespace mx::translist {

void ReportLine::Flush() {
  if (!line_.empty()) {
    if (first_ != std::string::npos)
      out_.PrintText(static_cast<int>(first_) + 1, std::string_view(line_).substr(first_));
    line_.clear();
    first_ = std::string::npos;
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
    if (first_ == std::string::npos) first_ = line_.find_first_not_of(' ', at);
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
    if (appendReportNumber(line_, value, width, decimals)) {
      if (first_ == std::string::npos) first_ = line_.find_first_not_of(' ', at);
      return;
    }
    line_.resize(before);
  }
  PassThrough();
  out_.PrintNumber(column, value, static_cast<float>(width) + static_cast<float>(decimals) / 10);
}

}  // namespace mx::translist
