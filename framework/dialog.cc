/*
 * Runs a table of questions as an index loop: each question's callback returns a Flow, and that
 * Flow picks the next index or ends the dialog. The flowOf overloads turn the results of the field
 * editor and prompts into Flows. The DialogFields methods use them to edit one answer, and write
 * it back to the caller's variable only when the Flow is an answered one. Back-up or escape
 * therefore leaves the earlier answer in place.
 */
#include "framework/dialog.h"

#include <cmath>
#include <stdexcept>

namespace mx {

// Escape is tested first, so it wins if both flags are set.
Flow flowOf(const FieldResult& result) {
  if (result.escape) return Flow::Leave();
  if (result.backUp) return Flow::Back();
  return Flow::Next();
}

Flow flowOf(const DateEntry& entry) {
  if (entry.escape) return Flow::Leave();
  if (entry.backUp) return Flow::Back();
  return Flow::Next();
}

// Looks at back-up alone, so a frequency question never ends its dialog with Leave.
Flow flowOf(const FrequencyResult& result) { return result.backUp ? Flow::Back() : Flow::Next(); }

Flow flowOf(YesNo answer, Flow onNo) {
  switch (answer) {
    case YesNo::kYes:
      return Flow::Next();
    case YesNo::kNo:
      return onNo;
    case YesNo::kBack:
      return Flow::Back();
    // Breaks to the return below the switch, which also gives a value outside the enumerators a
    // defined result.
    case YesNo::kEscape:
      break;
  }
  return Flow::Leave();
}

// ---------------------------------------------------------------------------------------------
// Dialog

Dialog::Dialog(Screen& screen, std::vector<Question> questions)
    : screen_(screen), questions_(std::move(questions)) {}

// Linear search by id. An unknown id throws instead of returning an index, so callers can use the
// result unchecked.
size_t Dialog::indexOf(int id) const {
  for (size_t i = 0; i < questions_.size(); ++i)
    if (questions_[i].id == id) return i;
  throw std::logic_error("dialog: no question " + std::to_string(id));
}

void Dialog::Blank(const Question& question) {
  if (question.place.length > 0) screen_.ClearLine(question.place.position, question.place.length);
}

// The empty table is caught here because questions_[0] needs at least one element.
DialogEnd Dialog::Run() { return questions_.empty() ? DialogEnd::kDone : Run(questions_[0].id); }

DialogEnd Dialog::Run(int first) {
  // The questions answered on the way to the current one, so that back-up returns to the one
  // asked last before it whatever the skip rules passed over.
  std::vector<size_t> answered;
  size_t at = indexOf(first);
  while (at < questions_.size()) {
    const Question& question = questions_[at];
    // The rule runs each time the loop reaches the question, so it sees the current answers. A
    // skipped question never enters `answered`; if back-up lands on one whose rule has since
    // turned false, the loop moves forward again.
    if (question.asked && !question.asked()) {
      if (question.skipped) question.skipped();
      Blank(question);
      ++at;
      continue;
    }
    Blank(question);
    Flow flow = question.ask();
    switch (flow.kind()) {
      case Flow::Kind::kNext:
        answered.push_back(at);
        ++at;
        break;
      // `at` and the history stay as they are, so the same question is blanked and asked once
      // more.
      case Flow::Kind::kAgain:
        break;
      case Flow::Kind::kBack:
        // After Run(first) this also ends the dialog when the table has questions before `first`,
        // since none of them was asked.
        if (answered.empty()) return DialogEnd::kBackedOut;
        at = answered.back();
        answered.pop_back();
        break;
      case Flow::Kind::kTo: {
        size_t target = indexOf(flow.target());
        // A forward jump counts the current question as answered; a jump back or to itself does
        // not. The loop below then drops entries at or after the target, keeping `answered` in
        // ascending order. With {0, 1, 3} answered and a jump from 4 to 1, {0} remains, so back-up
        // from 1 goes to 0.
        if (target > at) answered.push_back(at);
        while (!answered.empty() && answered.back() >= target) answered.pop_back();
        at = target;
        break;
      }
      case Flow::Kind::kDone:
        return DialogEnd::kDone;
      case Flow::Kind::kLeave:
        return DialogEnd::kLeft;
    }
  }
  return DialogEnd::kDone;
}

Flow AskDestination(ReportOutput& output, int base, bool allowBack, bool allowEscape) {
  ReportOutput::DialogResult result = output.ChooseDestination(base, allowBack, allowEscape);
  if (result.escape) return Flow::Leave();
  if (result.backUp) return Flow::Back();
  return Flow::Next();
}

// ---------------------------------------------------------------------------------------------
// DialogFields

DialogFields::DialogFields(Screen& screen, const Settings& settings)
    : screen_(screen), settings_(settings), editor_(screen, settings) {}

Flow DialogFields::Letter(int promptAt, std::string_view prompt, int answerAt, char& value,
                          std::string_view allowed, bool allowEscape) {
  screen_.PrintAt(promptAt, prompt);
  FieldSpec field;
  field.position = answerAt;
  field.allowEscape = allowEscape;
  // A zero char would otherwise make a string of length one, not an empty one.
  std::string answer = value == 0 ? std::string() : std::string(1, value);
  FieldResult result = editor_.AskLetter(field, answer, allowed);
  Flow flow = flowOf(result);
  if (flow.answered()) value = answer[0];
  return flow;
}

Flow DialogFields::Digit(int promptAt, std::string_view prompt, int answerAt, int& value,
                         std::string_view allowed) {
  // A value outside 0 to 9 has no single digit and starts as a blank: 7 gives '7', 12 gives ' '.
  char digit = value >= 0 && value <= 9 ? static_cast<char>('0' + value) : ' ';
  Flow flow = Letter(promptAt, prompt, answerAt, digit, allowed);
  // The subtraction holds only while `allowed` lists nothing but digits.
  if (flow.answered()) value = digit - '0';
  return flow;
}

Flow DialogFields::Number(int promptAt, std::string_view prompt, int answerAt, int& value,
                          const WholeNumber& number) {
  FieldSpec field;
  field.position = answerAt;
  field.type = std::string(number.type);
  field.length = static_cast<float>(number.width);
  field.value = std::to_string(value);
  // Pads on the left only: 5 in width 3 with fill '0' becomes "005". Text already as wide or wider
  // is left uncut.
  if (static_cast<int>(field.value.size()) < number.width)
    field.value.insert(0, static_cast<size_t>(number.width) - field.value.size(), number.fill);
  field.minimum = number.minimum;
  field.maximum = number.maximum;
  double scaled = value;
  Flow flow = Scaled(promptAt, prompt, field, scaled);
  if (flow.answered()) value = static_cast<int>(scaled);
  return flow;
}

Flow DialogFields::Scaled(int promptAt, std::string_view prompt, const FieldSpec& field,
                          double& scaled) {
  screen_.PrintAt(promptAt, prompt);
  FieldResult result = editor_.EditField(field);
  Flow flow = flowOf(result);
  if (flow.answered()) scaled = result.scaled;
  return flow;
}

Flow DialogFields::Amount(int promptAt, std::string_view prompt, int answerAt, double& scaled,
                          float length) {
  FieldSpec field;
  field.position = answerAt;
  field.type = kTypeAD;
  field.length = length;
  // Rounded to a whole number first, because to_string of a double would add six decimals: 1250.0
  // gives "1250".
  field.value = std::to_string(static_cast<long long>(std::llround(scaled)));
  return Scaled(promptAt, prompt, field, scaled);
}

Flow DialogFields::Client(int promptAt, std::string_view prompt, int answerAt, double& value,
                          double minimum, bool allowEscape) {
  screen_.PrintAt(promptAt, prompt);
  // The field is rebuilt on each pass from `value`, which a refused entry has not changed, so the
  // retry starts from the old number.
  for (;;) {
    FieldSpec field;
    field.position = answerAt;
    field.type = kTypeAD;
    field.length = settings_.clientKeyLength;
    field.value = std::to_string(static_cast<long long>(std::llround(value)));
    field.allowEscape = allowEscape;
    FieldResult result = editor_.EditField(field);
    Flow flow = flowOf(result);
    // Back-up and escape return before the minimum is checked, so the user can get out without a
    // valid number.
    if (!flow.answered()) return flow;
    if (result.scaled >= minimum) {
      value = result.scaled;
      return flow;
    }
    screen_.Bell();
  }
}

Flow DialogFields::Date(int promptAt, std::string_view prompt, int answerAt, DateParts& date) {
  screen_.PrintAt(promptAt, prompt);
  DateEntry entry = EnterDate(editor_, screen_, answerAt, date);
  Flow flow = flowOf(entry);
  if (flow.answered()) date = entry.parts;
  return flow;
}

// Works on a parsed copy through the overload above; the caller's text is rewritten in dateText's
// form only on acceptance.
Flow DialogFields::Date(int promptAt, std::string_view prompt, int answerAt, std::string& date) {
  DateParts parts = datePartsOf(date);
  Flow flow = Date(promptAt, prompt, answerAt, parts);
  if (flow.answered()) date = dateText(parts);
  return flow;
}

Flow DialogFields::Frequency(int position, FrequencySelection& selection) {
  FrequencyResult result = SelectFrequency(editor_, screen_, position, selection);
  Flow flow = flowOf(result);
  if (flow.answered()) selection = result.selection;
  return flow;
}

}  // namespace mx
