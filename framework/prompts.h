// The prompts the programs share, built on the field editor: the date entry (month, day and year
// as three linked fields), the billing-frequency selection (all clients, one frequency, or all but
// one frequency), "OK? (Y/N):" and "PRINT ANOTHER ...? (Y/N):".
#pragma once

#include <string>
#include <string_view>

#include "framework/dates.h"
#include "framework/field_editor.h"
#include "framework/screen.h"

namespace mx {

struct DateEntry {
  DateParts parts;
  std::string text;  // "MM/DD/YY"
  bool backUp = false;
  bool escape = false;
};

// Edits a date at a position code: month at P, day at P + 3, year at P + 6, the two "/" in the
// prompt colour. Escape is possible only at the month and only with `allowEscape`. On back-up or
// escape the parts hold what the fields held when the user left.
DateEntry EnterDate(FieldEditor& editor, Screen& screen, int position, const DateParts& start,
                    bool allowEscape = false);

struct FrequencySelection {
  std::string choice = "3";  // "1" one frequency, "2" all but one frequency, "3" all clients
  std::string frequency;     // one letter A to Z
};

struct FrequencyResult {
  FrequencySelection selection;
  bool backUp = false;
};

// Asks the selection at a position code, starting from `current`.
FrequencyResult SelectFrequency(FieldEditor& editor, Screen& screen, int position,
                                const FrequencySelection& current);

// Whether a client with the given billing frequency is taken by the selection.
bool frequencySelects(const FrequencySelection& selection, std::string_view billingFrequency);

enum class YesNo { kYes, kNo, kBack, kEscape };

// "OK? (Y/N):" at a position code, the answer one blank after it (or at `answerPosition`),
// starting from `start` (0: empty). Escape only with `allowEscape`.
YesNo AskOk(FieldEditor& editor, int position, char start = 0, bool allowEscape = true,
            int answerPosition = 0);

// "PRINT ANOTHER " + `what` + "? (Y/N):" at a position code, the answer one blank after it,
// default N. True for Y; N and escape give false, back-up asks again.
bool AskPrintAnother(FieldEditor& editor, int position, std::string_view what);

}  // namespace mx
