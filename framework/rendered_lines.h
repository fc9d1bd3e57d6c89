// Report lines composed ahead of the report output, e.g. on a thread of their own: the bytes the
// output's channel would get for them (its left margin, its line ends, the line break before a
// text placed left of the one before), cut into segments at the points where the caller may
// start a new page. The caller hands each segment to ReportOutput::AppendRendered in order,
// after deciding by its rule whether a new page comes first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/report_output.h"

namespace mx {

class RenderedLines : public ReportLines {
 public:
  struct Segment {
    int rule;   // the caller's page rule, checked before the segment (0 for the first)
    int lines;  // lines ended in it
    size_t begin;
    size_t end;
  };

  explicit RenderedLines(ReportOutput::ChannelLayout layout) : layout_(layout) {}

  // Empties it for the next lines (its buffers kept).
  void Clear();

  void PrintText(int column, std::string_view text) override;
  void EndLine() override;
  // Ends the segment under way (at the start of a line); the next starts with `rule`.
  void Checkpoint(int rule);

  // Ends the segment under way and gives them all; called once, after the last line.
  const std::vector<Segment>& Finish();
  const std::vector<Segment>& Finished() const { return segments_; }
  std::string_view bytes(const Segment& segment) const {
    return std::string_view(bytes_).substr(segment.begin, segment.end - segment.begin);
  }

 private:
  ReportOutput::ChannelLayout layout_;
  std::string bytes_;
  int column_ = 1;
  std::vector<Segment> segments_;
  Segment current_{0, 0, 0, 0};
};

}  // namespace mx
