// The destination dialog of the report output, kept apart from the rest because it alone needs
// the field editor.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "framework/field_editor.h"
#include "framework/report_output.h"

namespace mx {

namespace {

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The test of the report file path: open for random access and close, outside the error trap.
// A file the test had to create is removed again: the report creates it when it is written, and
// a dialog left with Escape, or a report never written, leaves nothing the user did not ask for.
bool pathCanBeOpened(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(path.c_str());
      return true;
    }
    // Created meanwhile by another process, or a link to a missing file: opened as it is.
    if (errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

ReportOutput::DialogResult ReportOutput::ChooseDestination(int base, bool allowBack,
                                                           bool allowEscape) {
  FieldEditor editor(screen_, settings_);
  auto askLetter = [&](int position, char& letter, std::string_view allowed, bool escape) {
    FieldSpec field;
    field.position = position;
    field.type = kTypeA;
    field.length = 1;
    field.allowEscape = escape;
    std::string answer(1, letter);
    FieldResult result = editor.AskLetter(field, answer, allowed);
    if (!result.left() && !answer.empty()) letter = answer[0];
    return result;
  };
  if (options_.reportFileName.empty()) options_.reportFileName = shell_.constants().reportFileName;

  enum class Step { kDestination, kPath, kFormFeed, kDisplay, kHeadings, kPages };
  Step step = Step::kDestination;
  for (;;) {
    switch (step) {
      case Step::kDestination: {
        screen_.PrintAt(base, "DISPLAY, PRINT OR SAVE TO A FILE? (D/P/S):" + blanks(35));
        FieldResult r = askLetter(base + 43, options_.destination, "DPS", allowEscape);
        if (r.escape) return {false, true};
        if (r.backUp) {
          if (allowBack) return {true, false};
          break;
        }
        char d = options_.destination;
        if (d == 'S') {
          options_.previousDestination = 'S';
          step = Step::kPath;
        } else {
          options_.display = d == 'D' ? 'Y' : 'N';
          if (d != options_.previousDestination) {
            options_.pageMode = d == 'D' ? 'S' : 'C';
            options_.previousDestination = d;
          }
          options_.headings = 'Y';
          options_.formFeed = 'N';
          step = Step::kPages;
        }
        break;
      }
      case Step::kPath: {
        screen_.PrintAt(base, "PATH & FILENAME: " + blanks(60));
        FieldSpec field;
        field.position = base + 17;
        field.type = kTypeA;
        field.length = static_cast<float>(kMaxPathLength);
        field.value = options_.reportFileName;
        FieldResult r = editor.EditField(field);
        if (r.backUp) {
          screen_.ClearLine(2332, 20);  // a path refused before is no longer asked
          step = Step::kDestination;
          break;
        }
        if (r.left()) break;
        options_.reportFileName = normaliseReportFileName(r.text);
        field.value = options_.reportFileName;
        editor.ShowField(field);
        options_.pageMode = 'C';
        if (!pathCanBeOpened(reportFilePath(options_.reportFileName, settings_.dataDirectory))) {
          screen_.PrintValueAt(2332, "INVALID FILE PATH");
          break;
        }
        screen_.ClearLine(2332, 20);
        step = Step::kFormFeed;
        break;
      }
      case Step::kFormFeed: {
        screen_.PrintAt(base + 58, "FORM FEED? (Y/N):");
        FieldResult r = askLetter(base + 76, options_.formFeed, "YN", false);
        step = r.backUp ? Step::kPath : Step::kDisplay;
        break;
      }
      case Step::kDisplay: {
        screen_.PrintAt(base + 58, "DISPLAY? (Y/N):" + blanks(5));
        FieldResult r = askLetter(base + 74, options_.display, "YN", false);
        step = r.backUp ? Step::kFormFeed : Step::kHeadings;
        break;
      }
      case Step::kHeadings: {
        screen_.PrintAt(base + 58, "HEADINGS? (Y/N):" + blanks(4));
        FieldResult r = askLetter(base + 75, options_.headings, "YN", false);
        if (r.backUp) {
          step = Step::kDisplay;
          break;
        }
        trap_.setDestination(options_.destination);
        return {};
      }
      case Step::kPages: {
        screen_.PrintAt(base, "CONTINUOUS OR SINGLE PAGES? (C/S):" + blanks(35));
        FieldResult r = askLetter(base + 35, options_.pageMode, "CS", false);
        if (r.backUp) {
          step = Step::kDestination;
          break;
        }
        bool printer = options_.destination == 'P';
        screen_.PrintAt(base, printer ? "PRINT " : "DISPLAY ");
        if (options_.pageMode == 'S') {
          screen_.Print("SINGLE PAGES" + blanks(40));
        } else {
          screen_.Print("CONTINUOUS PAGES" + blanks(13));
          if (printer) {
            screen_.UseValueColour();
            screen_.Print("< PREPARE THE PRINTER >" + blanks(20));
            screen_.UsePromptColour();
          } else {
            screen_.Print(blanks(40));
          }
        }
        trap_.setDestination(options_.destination);
        return {};
      }
    }
  }
}

}  // namespace mx
