// The multi-field prompts the report programs share, built on the field editor: the date entry
// (month, day and year as three linked fields) and the billing-frequency selection (all clients,
// one frequency, or all but one frequency).
#pragma once

#include <string>
#include <string_view>

#include "framework/field_editor.h"
#include "framework/screen.h"

namespace mx {

// Two digits each.
struct DateParts {
  std::string month;
  std::string day;
  std::string year;
};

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

}  // namespace mx
