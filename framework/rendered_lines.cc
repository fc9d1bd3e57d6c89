/*
 * Builds report lines in memory as one byte string plus segments that adjoin, each beginning where
 * the one before it ends.
 */
#include "framework/rendered_lines.h"

#include <algorithm>

namespace mx {

void RenderedLines::Clear() {
  bytes_.clear();
  column_ = 1;
  segments_.clear();
  current_ = {0, 0, 0, 0};
}

void RenderedLines::PrintText(int column, std::string_view text) {
  int at = std::max(column, 1) + layout_.leftMargin;
  // A text left of the current column starts a new line, which is not added to the segment's
  // count; EndLine and nothing else counts lines.
  if (column_ > at) {
    bytes_.append(layout_.lineEnd);
    column_ = 1;
  }
  bytes_.append(static_cast<size_t>(at - column_), ' ');
  bytes_.append(text);
  column_ = at + static_cast<int>(text.size());
}

void RenderedLines::EndLine() {
  bytes_.append(layout_.lineEnd);
  column_ = 1;
  ++current_.lines;
}

void RenderedLines::Checkpoint(int rule) {
  current_.end = bytes_.size();
  segments_.push_back(current_);
  current_ = {rule, 0, bytes_.size(), bytes_.size()};
}

const std::vector<RenderedLines::Segment>& RenderedLines::Finish() {
  current_.end = bytes_.size();
  segments_.push_back(current_);
  return segments_;
}

}  // namespace mx
