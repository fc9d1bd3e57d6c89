/*
 * Prints the adjustment verification file as a paged report and then, depending on the settings,
 * offers to delete it. Run first deals with an empty file, then calls Print, which asks for the
 * options, copies the file line by line to out_ and reports whether the list was completed. The
 * wide_ answer ties the parts together: it sets the heading columns and the page width, and
 * decides whether client lines are shortened.
 */
#include "verify/adjustment_list.h"

#include <vector>

#include "datafiles/verification.h"
#include "framework/dates.h"
#include "framework/dialog.h"
#include "framework/report_output.h"
#include "framework/text.h"
#include "framework/verification_lists.h"
#include "verify/verify.h"

namespace mx::verify {

namespace {

class AdjustmentList {
 public:
  AdjustmentList(Shell& shell, AdjustmentKind kind)
      : shell_(shell),
        screen_(shell.screen()),
        settings_(shell.settings()),
        trap_(shell.trap()),
        kind_(kind),
        path_(kind == AdjustmentKind::kWriteUpDown ? shell.files().writeUpVerification
                                                   : shell.files().adjustmentVerification),
        out_(shell, report_profile::kVerificationLists),
        fields_(shell.screen(), shell.settings()) {
    wide_ = initialVerificationListOptions(out_, settings_);
  }

  void Run() {
    bool empty = trap_.run(location::kPrintAdjustmentList,
                           [&] { return data::adjustmentVerificationIsEmpty(path_); });
    // With nothing to list, the file is deleted without a dialog or a question.
    if (empty) {
      Delete();
      return;
    }
    bool escaped = !Print();
    const bool optionN = settings_.verificationListOption == "N";
    // With option "N" the delete question comes only after a completed list with destination 'P'.
    // With any other option it comes even when the user left the dialog or the list.
    if (optionN && escaped) return;
    DrawScreen();
    if (optionN && out_.options().destination != 'P') return;
    if (AskDeleteVerificationList(fields_, "DO YOU WANT TO DELETE THE VERIFICATION LIST? (Y/N): "))
      Delete();
  }

 private:
  bool wide() const { return wide_ == 'Y'; }
  std::string title() const {
    return kind_ == AdjustmentKind::kWriteUpDown
               ? "< PRINT WRITE-UP/WRITE-DOWN VERIFICATION LIST >"
               : "< PRINT FLAT FEE " + settings_.clientNoun + " ADJUSTMENT VERIFICATION LIST >";
  }
  void DrawScreen() {
    screen_.ClearScreen();
    screen_.DrawTitleFrame(title());
  }
  void Delete() {
    trap_.run(location::kDeleteAdjustmentList,
              [&] { data::deleteAdjustmentVerificationFile(path_); });
  }
  bool AskOptions();
  bool Print();  // false when the user left the dialog or the list
  void HeadingLines();

  Shell& shell_;
  Screen& screen_;
  const Settings& settings_;
  ErrorTrap& trap_;
  AdjustmentKind kind_;
  std::string path_;
  ReportOutput out_;
  DialogFields fields_;
  char wide_ = 'N';
};

// Any end other than kDone makes Print return false, which Run treats as escaped.
bool AdjustmentList::AskOptions() {
  return Dialog(screen_, verificationListQuestions(out_, fields_, wide_, 0)).Run() ==
         DialogEnd::kDone;
}

void AdjustmentList::HeadingLines() {
  const std::string& noun = settings_.clientNoun;
  // The captions end where the amounts end: "OLD TOTAL" from 66 ends at 74, the last column of the
  // old total, and from 41 it ends at 49, where shortening moves that column.
  const int amounts = wide() ? 66 : 41;
  out_.EndLine();
  out_.PrintText(1, rightAligned(noun, 12));
  out_.PrintText(14, "NAME/DESCRIPTION");
  out_.PrintText(amounts, "OLD TOTAL    NEW TOTAL   WRITE UP/DOWN");
  out_.EndLine();
  // One dash for each character of the noun, aligned like the noun itself.
  out_.PrintText(1, rightAligned(std::string(noun.size(), '-'), 12));
  out_.PrintText(14, "----------------");
  out_.PrintText(amounts, "---------    ---------   -------------");
  out_.EndLine();
}

bool AdjustmentList::Print() {
  DrawScreen();
  if (!AskOptions()) return false;
  std::string heading = kind_ == AdjustmentKind::kWriteUpDown
                            ? "MIRVALEX WRITE-UP/WRITE-DOWN VERIFICATION LIST:   "
                            : "MIRVALEX FLAT FEE CLIENT ADJUSTMENT VERIFICATION LIST:   ";
  out_.SetHeading(ReportHeading::TitleAtLeft(heading, slashedDate(settings_.todayDate),
                                             wide() ? 132 : 79, wide() ? 96 : 71)
                      .withLines([this] { HeadingLines(); }));
  out_.OpenReportOutput();
  if (out_.displaying()) screen_.ClearScreen();
  trap_.at(location::kPrintAdjustmentList);
  data::AdjustmentVerificationReader reader(path_);
  std::string line;
  while (reader.next(line)) {
    // Page number 0 means no page has been started, so the first line brings out the first
    // heading. Later the check comes before printing, so a new page starts only when another line
    // needs it.
    if (out_.pageNumber() == 0 || out_.lineCount() > out_.linesPerPage()) {
      out_.NewPage();
      // Starting a page can itself end in an escape, so the line is not printed then.
      if (out_.escaped()) break;
    }
    out_.PollInterrupt();
    if (out_.escaped()) break;
    // Only client lines carry the amount columns that must move; the other lines are printed as
    // they stand.
    if (!wide() && data::isAdjustmentClientLine(line)) line = shortenedClientLine(line);
    out_.PrintText(1, line);
    out_.EndLine();
  }
  // Reached after an escape too, so that an interrupted list also resets the printer and finishes
  // the report.
  resetWidePrinter(out_, settings_, wide());
  return !out_.FinishReport().aborted;
}

}  // namespace

// Drops columns 39 to 63, the last 25 of the name field. A full client line of 103 characters
// becomes 78, within the narrow width of 79, and the old total moves from 65-74 to 40-49. A line
// of 63 characters or fewer keeps at most its first 38.
std::string shortenedClientLine(const std::string& line) {
  return line.substr(0, 38) + (line.size() > 63 ? line.substr(63) : std::string());
}

void AdjustmentVerificationList(Shell& shell, AdjustmentKind kind) {
  AdjustmentList(shell, kind).Run();
}

}  // namespace mx::verify
