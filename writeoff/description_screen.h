// The description screen of a statement write-off: the description-only transaction code (by
// number or abbreviation, F3/F4 stepping over codes not in use and codes of other types), its
// standard description loaded into the twelve description lines with the cursor placed where
// the code expects further text, the lines edited with the description-line editor, F2 embedding
// another code's text, and the final "OK? (Y/N):".
#pragma once

#include <string>
#include <vector>

#include "writeoff/description_lines.h"
#include "writeoff/statement_amounts.h"
#include "writeoff/write_off_run.h"

namespace mx::writeoff {

class DescriptionScreen {
 public:
  explicit DescriptionScreen(WriteOffRun& run);

  // A statement was loaded: the lines and the code they came from are cleared.
  void Clear();

  enum class Outcome { kConfirmed, kBackToAmounts };
  // Draws the screen for `statement` and edits it until "Y" at its "OK? (Y/N):" or a back-up
  // from the code field.
  Outcome Run(const StatementAmounts& statement);

  // What the commit takes: the code (the run's transaction code), lines 1 to the last that is
  // not blank, and the code's own first line.
  int code() const;
  std::vector<std::string> lines() const;
  const std::string& codeFirstLine() const { return codeFirstLine_; }

 private:
  void Draw(const StatementAmounts& statement);
  void ShowHelp(const char* help);
  bool EnterCode();
  void LoadDescription(int code);
  // The next field: 0 the code, 1-12 the lines, 13 the "OK? (Y/N):".
  size_t EditLine(size_t field);
  size_t Embed(size_t line);
  // Inserts the code's description at the cursor; returns the line where editing goes on.
  size_t InsertDescription(int code, size_t line, int cursor);

  WriteOffRun& run_;
  DescriptionLines lines_;
  int loadedCode_ = 0;  // the code whose standard description is in the lines (0: none)
  std::string codeFirstLine_;
  size_t placementLine_ = 0;  // where the loaded description expects further text
  int placementOffset_ = 0;
};

}  // namespace mx::writeoff
