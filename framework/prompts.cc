/*
 * Asks the shared screen questions and turns the answers into small result structs. The
 * multi-field prompts are loops around FieldEditor: an accepted field moves forward, back-up moves
 * to the field before it, and back-up at the first field goes to the caller as a flag. Values are
 * kept in the result while the loops run, so a field that is asked again starts from its last
 * accepted answer. Field positions are the prompt's position plus its length and one blank, so a
 * changed prompt text moves its answer.
 */
#include "framework/prompts.h"

namespace mx {

namespace {

constexpr const char* kFrequencyPrompt = "SELECT FREQ (1-SPECIFIC,2-ALL BUT SPECIFIC,3-ALL):";
constexpr const char* kFrequencyLetterPrompt = "ENTER FREQ:";

FieldSpec twoDigits(int position, const char* type, const std::string& value) {
  FieldSpec f;
  f.position = position;
  f.type = type;
  f.length = 2;
  f.value = value;
  return f;
}

void ShowDate(FieldEditor& editor, Screen& screen, int position, const DateParts& parts) {
  editor.ShowField(twoDigits(position, kTypeSN, parts.month));
  screen.PrintAt(position + 2, "/");
  editor.ShowField(twoDigits(position + 3, kTypeSN, parts.day));
  screen.PrintAt(position + 5, "/");
  editor.ShowField(twoDigits(position + 6, kTypeN, parts.year));
}

// February gets 29 here because the day is asked before the year; EnterDate settles the leap year
// once the year is in.
int highestDay(int month) {
  switch (month) {
    case 2:
      return 29;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

// An "A" field of width 1, its answer folded to upper case and shown again.
FieldResult EditLetter(FieldEditor& editor, int position, const std::string& value) {
  FieldSpec f;
  f.position = position;
  f.type = kTypeA;
  f.length = 1;
  f.value = value;
  FieldResult r = editor.EditField(f);
  // Back-up or escape goes back as it came, with nothing folded or redrawn.
  if (r.left()) return r;
  r.text = foldedLetter(r.text);
  f.value = r.text;
  editor.ShowField(f);
  return r;
}

}  // namespace

DateEntry EnterDate(FieldEditor& editor, Screen& screen, int position, const DateParts& start,
                    bool allowEscape) {
  DateEntry entry;
  entry.parts = start;
  // An alias into the result, so accepted fields are already in place when the user leaves early.
  DateParts& d = entry.parts;
  for (;;) {
    ShowDate(editor, screen, position, d);
    enum { kMonth, kDay, kYear, kDone } step = kMonth;
    while (step != kDone) {
      if (step == kMonth) {
        FieldSpec f = twoDigits(position, kTypeSN, d.month);
        f.allowEscape = allowEscape;
        f.minimum = 1;
        f.maximum = 12;
        FieldResult r = editor.EditField(f);
        if (r.backUp || r.escape) {
          entry.backUp = r.backUp;
          entry.escape = r.escape;
          // Leaves the inner loop with step still at kMonth; the flags just set skip the February
          // check, and the date is redrawn and returned.
          break;
        }
        d.month = r.text;
        // Enter without typing keeps the whole date as it stands.
        step = r.untouched ? kDone : kDay;
      } else if (step == kDay) {
        FieldSpec f = twoDigits(position + 3, kTypeSN, d.day);
        f.minimum = 1;
        f.maximum = 31;
        FieldResult r = editor.EditField(f);
        if (r.backUp) {
          step = kMonth;
        } else if (r.scaled > highestDay(static_cast<int>(numericValue(d.month)))) {
          screen.Bell();  // asked again from the day it had before
        } else {
          d.day = r.text;
          step = kYear;
        }
      } else {
        FieldSpec f = twoDigits(position + 6, kTypeN, d.year);
        f.minimum = 0;
        f.maximum = 99;
        FieldResult r = editor.EditField(f);
        if (r.backUp) {
          step = kDay;
        } else {
          d.year = r.text;
          step = kDone;
        }
      }
    }
    // The February check, for a date being accepted (a date the user leaves is not checked, so
    // that back-up and escape always leave). Year 00 counts as a leap year.
    if (!entry.backUp && !entry.escape && numericValue(d.month) == 2 &&
        static_cast<long>(numericValue(d.year)) % 4 != 0 && numericValue(d.day) > 28) {
      // For 02/29/23, 23 % 4 is 3 and 29 is above 28, so the day becomes 28 and the entry restarts
      // at the month, where a plain Enter accepts 02/28/23.
      d.day = "28";
      screen.Bell();
      continue;
    }
    ShowDate(editor, screen, position, d);
    entry.text = d.month + "/" + d.day + "/" + d.year;
    return entry;
  }
}

FrequencyResult SelectFrequency(FieldEditor& editor, Screen& screen, int position,
                                const FrequencySelection& current) {
  FrequencyResult result;
  FrequencySelection& s = result.selection;
  s = current;
  screen.PrintAt(position, kFrequencyPrompt);
  for (;;) {
    FieldSpec f;
    // The prompt is 50 characters long, so + 51 leaves one blank before the digit; likewise the 11
    // characters of the letter prompt at + 60 put its field at + 72.
    f.position = position + 51;
    f.type = kTypeN;
    f.length = 1;
    f.value = s.choice;
    f.minimum = 1;
    f.maximum = 3;  // outside 1 to 3: the bell, and the field again
    FieldResult r = editor.EditField(f);
    if (r.backUp) {
      result.backUp = true;
      return result;
    }
    s.choice = r.text;
    if (s.choice == "3") {
      // Wipes a letter prompt and answer left from an earlier pass: 14 columns from + 60 reach
      // past the field at + 72. The letter itself stays in the selection.
      screen.ClearLine(position + 60, 14);
      return result;
    }
    screen.PrintAt(position + 60, kFrequencyLetterPrompt);
    for (;;) {
      FieldResult letter = EditLetter(editor, position + 72, s.frequency);
      // Ends the inner loop alone, so the choice is asked again.
      if (letter.backUp) break;
      char ch = letter.text[0];
      if (ch >= 'A' && ch <= 'Z') {
        s.frequency = letter.text;
        return result;
      }
      screen.Bell();
    }
  }
}

bool frequencySelects(const FrequencySelection& selection, std::string_view billingFrequency) {
  // A blank frequency on either side matches nothing, so such a client is left out by choice 1 and
  // taken by choice 2. With letter M, a client on M gives true for 1 and false for 2.
  bool same = !billingFrequency.empty() && !selection.frequency.empty() &&
              billingFrequency.front() == selection.frequency.front();
  if (selection.choice == "1") return same;
  if (selection.choice == "2") return !same;
  return true;
}

YesNo AskOk(FieldEditor& editor, int position, char start, bool allowEscape, int answerPosition) {
  static constexpr std::string_view kPrompt = "OK? (Y/N):";
  editor.screen().PrintAt(position, kPrompt);
  FieldSpec field;
  field.position =
      answerPosition != 0 ? answerPosition : position + static_cast<int>(kPrompt.size()) + 1;
  field.allowEscape = allowEscape;
  // A start of 0 must become an empty string, not a string holding one null character.
  std::string answer = start == 0 ? std::string() : std::string(1, start);
  FieldResult result = editor.AskLetter(field, answer, "YN");
  if (result.escape) return YesNo::kEscape;
  if (result.backUp) return YesNo::kBack;
  return answer == "Y" ? YesNo::kYes : YesNo::kNo;
}

bool AskPrintAnother(FieldEditor& editor, int position, std::string_view what) {
  std::string prompt = "PRINT ANOTHER " + std::string(what) + "? (Y/N):";
  editor.screen().PrintAt(position, prompt);
  FieldSpec field;
  field.position = position + static_cast<int>(prompt.size()) + 1;
  field.allowEscape = true;
  std::string answer = "N";
  for (;;) {
    FieldResult result = editor.AskLetter(field, answer, "YN");
    if (result.escape) return false;
    // Back-up falls through to the loop, as this question has no earlier field to return to.
    if (!result.left()) return answer == "Y";
  }
}

}  // namespace mx
