// The small report the report output tests print: "ITEM n" lines with n x 1000 + 5 cents, on
// pages of 4 printer lines (3 items a page) or 5 screen lines, ending as the client reports do.
#pragma once

#include <string>
#include <vector>

#include "framework/report_output.h"

namespace mx::testing {

inline constexpr ReportProfile kSmallPages{4, 5, NormalCodesAtEnd::kAlways, FinalPause::kWhenShown,
                                           true};

// `items` lines under the heading "TEST REPORT" of 01/02/24 centred in `width`, the amount at
// column 10; the page checked before each line and Escape polled before each item.
inline ReportOutput::FinishResult printItems(ReportOutput& out, int items, int width = 50,
                                             const std::vector<std::string>& workFiles = {}) {
  out.SetHeading("TEST REPORT", "01/02/24", width);
  out.OpenReportOutput();
  for (int i = 1; i <= items; ++i) {
    out.PollInterrupt();
    if (out.escaped()) break;
    if (out.pageNumber() == 0 || out.lineCount() > out.linesPerPage()) {
      out.NewPage();
      if (out.escaped()) break;
    }
    out.PrintText(1, "ITEM " + std::to_string(i));
    out.PrintNumber(10, i * 1000 + 5, 8.2f);
    out.EndLine();
  }
  return out.FinishReport(workFiles);
}

// Two items printed with PrinterNormalCodes ESC @, left margin 2 and top margin 1: the codes and
// the margin line, the heading (title centred in 50 at column 20, "PAGE: 1" ending at column 50,
// the firm's name at 19, each moved by the margin), the items, the closing form feed and codes.
inline const std::string kTwoItemsPrinted =
    "\x1b@\r\n"
    "  DATE: 01/02/24     TEST REPORT             PAGE: 1\r\n"
    "                    SMITH & JONES\r\n"
    "  ITEM 1      10.05\r\n"
    "  ITEM 2      20.05\r\n"
    "\f\x1b@";

}  // namespace mx::testing
