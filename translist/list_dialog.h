// The dialog of the transaction file list: the framed title, the destination dialog at row 4 and
// the questions of rows 6 to 22, each at its fixed position, with its skip rule and the back-up
// path to the question asked before. It fills ListOptions (whose values are the defaults shown).
#pragma once

#include "framework/report_output.h"
#include "framework/shell.h"
#include "translist/list_options.h"

namespace mx::translist {

enum class DialogOutcome { kRun, kMenu };

DialogOutcome AskListOptions(Shell& shell, ReportOutput& output, ListOptions& options);

}  // namespace mx::translist
