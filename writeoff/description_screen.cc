#include "writeoff/description_screen.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "datafiles/code_tables.h"
#include "framework/dates.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "writeoff/entry_screens.h"
#include "writeoff/writeoff.h"

namespace mx::writeoff {

namespace {

constexpr int kHelpLine = 2325;
constexpr int kCodeMessage = 925;  // after the code and its abbreviation
constexpr int kCodeMessageWidth = 55;
constexpr int kEmbedPrompt = 2200;
constexpr const char* kNotOnFile = "** NOT ON FILE **";
constexpr const char* kOnlyTypeFour = "ONLY TYPE 4 (DESC ONLY) TRANSACTIONS ARE ALLOWED.";
constexpr int kLineWidth = 50;
constexpr size_t kOk = 13;  // the field number of the "OK? (Y/N):"

std::vector<int> linePositions() {
  std::vector<int> positions;
  for (int k = 1; k < kDescriptionScreen.fieldCount; ++k)
    positions.push_back(kDescriptionScreen.fields[static_cast<size_t>(k)].inputPosition);
  return positions;
}

std::string threeDigits(int code) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d", code);
  return text;
}

// The code a typed text names: a number when it holds only digits, points and blanks, else an
// abbreviation (its first three characters in upper case) looked up in the key file; 0 when it
// is not on file.
int typedCode(WorkingFiles& files, const std::string& text, bool& abbreviation) {
  abbreviation = text.find_first_not_of("0123456789. ") != std::string::npos;
  if (!abbreviation) return static_cast<int>(numericValue(text));
  std::string key = fixedWidth(text.substr(0, 3), 3);
  for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return static_cast<int>(
      data::findCodeByAbbreviation(files.transactionCodeKey(), key).value_or(0));
}

// F4 goes up while the number is at most the highest code, F3 down while it is at least 1.
int stepCode(int code, int direction, int highest) {
  if (direction > 0) return code <= highest ? code + 1 : code;
  return code >= 1 ? code - 1 : code;
}

// The words of a description line, each with the blank that follows it; the blanks that end the
// line end its words.
std::vector<std::string> wordsOf(const std::string& line) {
  std::string text = fixedWidth(line, kLineWidth);
  std::vector<std::string> words;
  for (size_t at = 0; text.find_first_not_of(' ', at) != std::string::npos;) {
    size_t blank = text.find(' ', at);
    size_t end = blank == std::string::npos ? text.size() : blank + 1;
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

DescriptionScreen::DescriptionScreen(WriteOffRun& run)
    : run_(run), lines_(run.screen, run.settings, linePositions(), kLineWidth) {}

void DescriptionScreen::Clear() {
  for (size_t k = 0; k < lines_.count(); ++k) lines_.SetValue(k, "");
  loadedCode_ = 0;
  codeFirstLine_.clear();
  placementLine_ = 0;
  placementOffset_ = 0;
}

int DescriptionScreen::code() const { return static_cast<int>(numericValue(run_.transactionCode)); }

std::vector<std::string> DescriptionScreen::lines() const {
  std::vector<std::string> out;
  for (size_t k = 0; k < lines_.lastNonBlank(); ++k) out.push_back(lines_.value(k));
  return out;
}

DescriptionScreen::Outcome DescriptionScreen::Run(const StatementAmounts& statement) {
  Draw(statement);
  size_t field = 0;
  for (;;) {
    if (field == 0) {
      if (!EnterCode()) {
        lines_.ResetCarried();
        return Outcome::kBackToAmounts;
      }
      field = placementLine_ + 1;
      lines_.CarryCursor(placementOffset_);
      continue;
    }
    if (field < kOk) {
      field = EditLine(field);
      continue;
    }
    lines_.ResetCarried();
    run_.screen.ClearLine(kHelpLine, 55);
    YesNo answer = AskOk(run_.editor, kDescriptionScreen.okPosition, 'Y', false);
    run_.screen.ClearLine(kDescriptionScreen.okPosition, 80);
    if (answer == YesNo::kYes) return Outcome::kConfirmed;
    field = answer == YesNo::kNo ? 0 : lines_.lastNonBlank();
  }
}

void DescriptionScreen::Draw(const StatementAmounts& statement) {
  Screen& screen = run_.screen;
  for (int row = 6; row <= 24; ++row) screen.ClearLine(100 * row, 80);
  screen.PrintAt(600, "WRITE OFF DATE:");
  screen.PrintValueAt(616, slashedDate(run_.writeOffDate));
  screen.PrintAt(649, "STATEMENT #: ");
  screen.PrintValueAt(673, statementNumberText(statement.number()));
  screen.PrintAt(700, "STMT DATE:");
  screen.PrintValueAt(716, slashedDate(statement.date()));
  screen.PrintAt(749, "TOTAL WRITE OFF:");
  screen.PrintValueAt(766, amountText(statement.totalWriteOff()));
  ShowLabels(screen, kDescriptionScreen);
  run_.editor.ShowField(entryFieldSpec(kDescriptionScreen.fields[0], run_.transactionCode));
  lines_.ShowAll();
}

void DescriptionScreen::ShowHelp(const char* help) {
  run_.screen.ClearLine(kHelpLine, 55);
  run_.screen.PrintAt(kHelpLine, help);
}

bool DescriptionScreen::EnterCode() {
  Screen& screen = run_.screen;
  WorkingFiles& files = run_.files;
  const int highest = run_.settings.maxTransactionCode;
  const EntryField& codeField = kDescriptionScreen.fields[0];
  ShowHelp("F3 - Back up, F4 - Advance");
  std::string value = run_.transactionCode;
  for (;;) {
    FieldSpec field = entryFieldSpec(codeField, value);
    field.allowBrowse = true;
    FieldResult r = run_.editor.EditField(field);
    if (r.backUp) return false;
    run_.trap.at(location::kReadTransactionCode);
    const int direction = r.browse == 1 ? 1 : r.browse == 2 ? -1 : 0;
    bool abbreviation = false;
    int code = direction != 0 ? stepCode(static_cast<int>(numericValue(value)), direction, highest)
                              : typedCode(files, r.text, abbreviation);
    std::optional<data::TransactionCodeRecord> record;
    const char* message = nullptr;
    for (;;) {
      if (code < 1 || code > highest) {
        message = kNotOnFile;
        break;
      }
      record = data::readTransactionCode(files.transactionCode(), code);
      bool fits = record && record->isDescriptionOnly();
      if (fits) break;
      if (direction != 0) {
        code = stepCode(code, direction, highest);
        continue;
      }
      message = record ? kOnlyTypeFour : kNotOnFile;
      break;
    }
    // A typed code that is refused stays as typed, for correcting; a code reached by F3/F4 or
    // accepted shows as its number.
    value = message && direction == 0 ? r.text : threeDigits(code);
    run_.editor.ShowField(entryFieldSpec(codeField, value));
    if (message) {
      screen.Bell();
      screen.PrintValueAt(kCodeMessage, fixedWidth(message, kCodeMessageWidth));
      continue;
    }
    screen.ClearLine(kCodeMessage, kCodeMessageWidth);
    screen.PrintValueAt(codeField.inputPosition + 6,
                        abbreviation ? record->codeAbbreviation() : std::string("   "));
    run_.transactionCode = value;
    if (code != loadedCode_) LoadDescription(code);
    return true;
  }
}

void DescriptionScreen::LoadDescription(int code) {
  WorkingFiles& files = run_.files;
  std::vector<data::StandardLine> description = data::standardDescriptionLines(
      files.transactionCode(), files.transactionCodeDescription(), code);
  size_t loaded = std::min(description.size(), lines_.count());
  for (size_t k = 0; k < lines_.count(); ++k)
    lines_.SetValue(k, k < loaded ? description[k].text : "");
  codeFirstLine_ = lines_.value(0);
  // The last line loaded says where its variable part is typed: after the column it names, or
  // (48 and more) at the start of the line after it.
  placementLine_ = 0;
  placementOffset_ = 0;
  if (loaded > 0) {
    int64_t column = description[loaded - 1].fillInColumn;
    if (column < 48) {
      placementLine_ = loaded - 1;
      placementOffset_ = static_cast<int>(std::max<int64_t>(column, 0));
    } else {
      placementLine_ = std::min(loaded, lines_.count() - 1);
    }
  }
  loadedCode_ = code;
  lines_.ShowAll();
}

size_t DescriptionScreen::EditLine(size_t field) {
  ShowHelp("F2 - Embed Tcode, F4 - Skip a line");
  const size_t line = field - 1;
  FieldSpec lineField = entryFieldSpec(kDescriptionScreen.fields[field], "");
  lineField.allowBrowse = true;
  lineField.allowEscape = true;
  lineField.allowF2 = true;
  // Backing up from the last line does not keep its edit.
  const bool lastLine = line + 1 == lines_.count();
  FieldResult r = lines_.Edit(line, lineField, !lastLine);
  if (r.f2) return Embed(line) + 1;
  if (r.escape) return kOk;
  if (r.backUp || r.browse == 2) {
    lines_.ResetCarried();
    return field - 1;
  }
  if (r.enter && lines_.isBlank(line)) {
    // Enter on a blank line ends the description there.
    for (size_t k = line; k < lines_.count(); ++k) {
      lines_.SetValue(k, "");
      lines_.Show(k);
    }
    return kOk;
  }
  return field + 1;  // Enter, F4, or the line filled by typing
}

size_t DescriptionScreen::Embed(size_t line) {
  Screen& screen = run_.screen;
  const int cursor = lines_.lastCursor();
  const std::string before = lines_.lastBuffer();
  screen.ClearLine(kEmbedPrompt, 80);
  screen.PrintAt(kEmbedPrompt, "ENTER TRANS CODE: ");
  std::string typed;
  for (;;) {
    FieldSpec field;
    field.position = kEmbedPrompt + 18;
    field.type = kTypeA;
    field.length = 3;
    field.value = typed;
    field.allowEscape = true;
    FieldResult r = run_.editor.EditField(field);
    if (r.backUp || r.escape) {
      lines_.SetValue(line, before);
      lines_.Show(line);
      screen.ClearLine(kEmbedPrompt, 80);
      lines_.CarryCursor(cursor);
      return line;
    }
    typed = r.text;
    run_.trap.at(location::kReadTransactionCode);
    bool abbreviation = false;
    int code = typedCode(run_.files, r.text, abbreviation);
    bool onFile = code >= 1 && code <= run_.settings.maxTransactionCode &&
                  data::readTransactionCode(run_.files.transactionCode(), code);
    if (!onFile) {
      screen.Bell();
      screen.PrintValueAt(kEmbedPrompt + 25, std::string(kNotOnFile) + std::string(25, ' '));
      continue;
    }
    screen.ClearLine(kEmbedPrompt, 80);
    return InsertDescription(code, line, cursor);
  }
}

size_t DescriptionScreen::InsertDescription(int code, size_t line, int cursor) {
  WorkingFiles& files = run_.files;
  std::vector<std::string> words;
  for (const data::StandardLine& l : data::standardDescriptionLines(
           files.transactionCode(), files.transactionCodeDescription(), code)) {
    for (std::string& word : wordsOf(l.text)) words.push_back(std::move(word));
  }
  const size_t first = line;
  auto c = static_cast<size_t>(cursor);
  std::string text = lines_.value(line);
  for (const std::string& word : words) {
    // A word that would reach the last character of the line goes to the start of the next;
    // past the last line the insertion stops.
    bool fits = true;
    while (c + word.size() >= static_cast<size_t>(kLineWidth)) {
      if (line + 1 >= lines_.count()) {
        fits = false;
        break;
      }
      lines_.SetValue(line, text);
      text = lines_.value(++line);
      c = 0;
    }
    if (!fits) break;
    text.replace(c, word.size(), word);
    c += word.size();
  }
  // The rest of the line up to its 49th character is blanked; the 50th is never written.
  if (c < static_cast<size_t>(kLineWidth - 1))
    text.replace(c, kLineWidth - 1 - c, kLineWidth - 1 - c, ' ');
  lines_.SetValue(line, text);
  for (size_t k = first; k <= line; ++k) lines_.Show(k);
  lines_.CarryCursor(static_cast<int>(c));
  return line;
}

}  // namespace mx::writeoff
