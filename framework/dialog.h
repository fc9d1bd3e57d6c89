// The option dialogs of the programs: a table of questions asked in order. Each question has its
// skip rule (whether it is asked with the answers given so far), the answer it stands for when it
// is not asked, and its place on the screen. A question ends with a Flow: answered (the next
// question that is asked), back (the question asked before it), again (refused: asked anew),
// to a named question (N at "OK? (Y/N):" starts over), done, or leave (escape). The answers live
// in the program's options structure, so that they are the defaults of the next dialog.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/field_editor.h"
#include "framework/prompts.h"
#include "framework/report_output.h"
#include "framework/screen.h"

namespace mx {

// Where a dialog goes after a question.
class Flow {
 public:
  enum class Kind { kNext, kBack, kAgain, kTo, kDone, kLeave };

  static Flow Next() { return Flow(Kind::kNext); }
  static Flow Back() { return Flow(Kind::kBack); }
  static Flow Again() { return Flow(Kind::kAgain); }
  static Flow To(int question) { return Flow(Kind::kTo, question); }
  static Flow Done() { return Flow(Kind::kDone); }
  static Flow Leave() { return Flow(Kind::kLeave); }

  Kind kind() const { return kind_; }
  int target() const { return target_; }
  bool answered() const { return kind_ == Kind::kNext; }

 private:
  explicit Flow(Kind kind, int target = 0) : kind_(kind), target_(target) {}
  Kind kind_;
  int target_;
};

// How the field editor's exit flags end a question: escape leaves, back-up goes back, anything
// else answers it (a field that allows browsing or F5 looks at those exits itself).
Flow flowOf(const FieldResult& result);
Flow flowOf(const DateEntry& entry);
Flow flowOf(const FrequencyResult& result);
// The answer of "OK? (Y/N):": Y goes on, N goes where `onNo` says.
Flow flowOf(YesNo answer, Flow onNo);

// A span of one screen row: `length` characters from a position code.
struct ScreenPlace {
  int position = 0;
  int length = 0;  // 0: no place of its own
};

// One row of a dialog's table, declared as
//   Question(kWide).at({1126, 32}).onlyWhen(rule).otherwise(answer).asks(prompt and field)
struct Question {
  explicit Question(int id) : id(id) {}
  Question& at(ScreenPlace where) {
    place = where;
    return *this;
  }
  Question& onlyWhen(std::function<bool()> rule) {
    asked = std::move(rule);
    return *this;
  }
  Question& otherwise(std::function<void()> answer) {
    skipped = std::move(answer);
    return *this;
  }
  Question& asks(std::function<Flow()> question) {
    ask = std::move(question);
    return *this;
  }

  int id;                         // the program's name for it, for Flow::To; unique in the table
  ScreenPlace place;              // blanked before the question is asked and when it is skipped
  std::function<bool()> asked;    // the skip rule; none: always asked
  std::function<void()> skipped;  // the answer a question that is not asked stands for
  std::function<Flow()> ask;      // shows the prompt, edits the answer, says where to go
};

enum class DialogEnd {
  kDone,       // answered to the end, or Flow::Done
  kLeft,       // Flow::Leave (escape)
  kBackedOut,  // back-up from the first question asked
};

class Dialog {
 public:
  Dialog(Screen& screen, std::vector<Question> questions);

  // Asks from the first question of the table, or from the question `first`.
  DialogEnd Run();
  DialogEnd Run(int first);

 private:
  size_t indexOf(int id) const;
  void Blank(const Question& question);

  Screen& screen_;
  std::vector<Question> questions_;
};

// The destination dialog of the report output as a question.
Flow AskDestination(ReportOutput& output, int base, bool allowBack, bool allowEscape);

// A whole-number answer: its field type, width and range, and what fills the width on the left
// of the value it starts from (an "N" field shows that text as it is).
struct WholeNumber {
  std::string_view type = kTypeN;
  int width = 3;
  double minimum = 1;
  double maximum = 999;
  char fill = ' ';
};

// The answers of the field editor as questions end: each shows its prompt at `promptAt`, then
// edits the answer at `answerAt`, starting from the value it holds, and stores it on acceptance.
class DialogFields {
 public:
  DialogFields(Screen& screen, const Settings& settings);

  FieldEditor& editor() { return editor_; }
  Screen& screen() { return screen_; }

  // One letter of `allowed` (folded to upper case); `value` 0 starts from an empty field.
  Flow Letter(int promptAt, std::string_view prompt, int answerAt, char& value,
              std::string_view allowed, bool allowEscape = false);
  // One digit of `allowed`, held as a number.
  Flow Digit(int promptAt, std::string_view prompt, int answerAt, int& value,
             std::string_view allowed);
  // A whole number in its width.
  Flow Number(int promptAt, std::string_view prompt, int answerAt, int& value,
              const WholeNumber& field);
  // Any numeric field as `field` describes it (its value included); `scaled` gets its scaled
  // value.
  Flow Scaled(int promptAt, std::string_view prompt, const FieldSpec& field, double& scaled);
  // An amount of type "AD" and `length` width.decimals, held scaled (cents for 10.2).
  Flow Amount(int promptAt, std::string_view prompt, int answerAt, double& scaled, float length);
  // A client number in its stored, scaled form (type "AD" of ClientKeyLength); one below
  // `minimum` rings the bell and is asked again.
  Flow Client(int promptAt, std::string_view prompt, int answerAt, double& value,
              double minimum = 0, bool allowEscape = false);
  // A date of three linked fields (prompts.h); the text form is "MM/DD/YY" or "MMDDYY".
  Flow Date(int promptAt, std::string_view prompt, int answerAt, DateParts& date);
  Flow Date(int promptAt, std::string_view prompt, int answerAt, std::string& date);
  // The billing-frequency selection (prompts.h) at a position code.
  Flow Frequency(int position, FrequencySelection& selection);

 private:
  Screen& screen_;
  const Settings& settings_;
  FieldEditor editor_;
};

}  // namespace mx
