// What the verification lists (of entries, of adjustments, of write-offs) share: their print
// options at the start (printer, continuous pages, form feeds, no display, headings; 132 columns
// when the printer has compressed codes), the questions they begin with (the destination at row
// 4, "PRINT 132 COLUMNS?" at row 6 for printer-ready output only, "OK? (Y/N):" at row 8), the
// printer's normal codes after a wide list, and the question that deletes the verification file.
#pragma once

#include <string_view>
#include <vector>

#include "framework/dialog.h"
#include "framework/report_output.h"

namespace mx {

// Sets the start options; returns the wide answer ('Y' or 'N').
char initialVerificationListOptions(ReportOutput& out, const Settings& settings);

// The three questions, with ids from `firstId` on; N at OK asks the destination again, and with
// `escapeAtOk` the escape key there leaves the dialog.
std::vector<Question> verificationListQuestions(ReportOutput& out, DialogFields& fields, char& wide,
                                                int firstId, bool escapeAtOk = true);

// The end of a list that ran to its end: a wide list sets the printer back to its normal codes
// also when no page went out (the report's end sends them after its form feed otherwise).
void resetWidePrinter(ReportOutput& out, const Settings& settings, bool wide);

// The delete question at row 4 (the answer at column 53): true for Y; escape and N are false,
// back-up asks again.
bool AskDeleteVerificationList(DialogFields& fields, std::string_view prompt);

}  // namespace mx
