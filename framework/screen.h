// The screen routines every program shares: position codes (row x 100 + column offset), the two
// text colours, clearing, the framed title bar, the pause prompt and the progress counter.
// Every routine leaves the prompt colour in force, except the UseValueColour family.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/settings.h"
#include "framework/terminal.h"

namespace mx {

struct ScreenPosition {
  int row;
  int column;
};
// 545 -> row 5, column 46.
ScreenPosition positionFromCode(int code);

// The 7-column progress counter: the last 7 characters of 7 blanks and the number with its
// sign position (" 123" for 123).
std::string progressCounterText(long value);

// A number as signed decimal text with a blank in the sign position of positive numbers.
std::string signedNumberText(long value);

class Screen {
 public:
  Screen(Terminal& terminal, const Settings& settings);

  Terminal& terminal() { return terminal_; }

  void MoveTo(int positionCode);
  void UseValueColour();
  void UseValueColourNewLine();
  void UsePromptColour();
  void UsePromptColourNewLine();
  void UseValueColourBlink();
  void UsePromptColourBlink();
  void ClearScreen();
  // The title frame, 78 columns wide, at a position code (0 means 100); `height` rows in all.
  void DrawTitleFrame(std::string_view title, int positionCode = 100, int height = 2);
  // Discards waiting keys, shows "DEPRESS ANY KEY TO CONTINUE" at row 22 when `showPrompt`,
  // waits for a key other than code 31 and erases the prompt. Returns whether it was KeyEscape.
  bool PauseForKey(bool showPrompt);
  void ClearLine(int positionCode, int blanks);

  // Text at the cursor, and at a position code.
  void Print(std::string_view text) { terminal_.write(text); }
  void PrintAt(int positionCode, std::string_view text);
  // Text in the value colour at a position code, then back to the prompt colour.
  void PrintValueAt(int positionCode, std::string_view text);
  void NewLine() { terminal_.newLine(); }
  void Bell() { terminal_.bell(); }

 private:
  Terminal& terminal_;
  const Settings& settings_;
};

// The progress row of a long scan, row 22: "TOTAL RECORDS: " and the total, "PROCESSING RECORD
// #: " at column 24 and "RECORDS SELECTED: " at column 52, each number a progress counter in the
// value colour. The scan refreshes the counters when they reach a multiple of 10, shows both
// once more with their final values, and clears the row when it ends.
class ScanProgress {
 public:
  explicit ScanProgress(Screen& screen) : screen_(screen) {}

  // Blanks the row and shows the labels and the total.
  void Start(int64_t total);
  // Each shown when the count is a multiple of 10.
  void Processed(int64_t processed) {
    if (processed % 10 == 0) ShowProcessed(processed);
  }
  void Selected(int64_t selected) {
    if (selected % 10 == 0) ShowSelected(selected);
  }
  // Both as they stand (the first and the final values).
  void Show(int64_t processed, int64_t selected) {
    ShowProcessed(processed);
    ShowSelected(selected);
  }
  void Clear();

 private:
  void ShowProcessed(int64_t processed);
  void ShowSelected(int64_t selected);

  Screen& screen_;
};

}  // namespace mx
