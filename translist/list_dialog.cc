#include "translist/list_dialog.h"

#include <cmath>
#include <string>

#include "framework/field_editor.h"
#include "framework/prompts.h"

namespace mx::translist {

namespace {

enum class Flow { kNext, kBack, kMenu };

// The questions in the order they are asked.
enum Step {
  kListStyle,
  kTransferredOnly,
  kListFile,
  kCostKind,
  kUseBeginDate,
  kBeginDate,
  kUseEndDate,
  kEndDate,
  kBeginClient,
  kEndClient,
  kBeginCode,
  kEndCode,
  kPrintDescriptions,
  kWide,
  kPrintClientName,
  kBeginTimekeeper,
  kEndTimekeeper,
  kBeginCategory,
  kEndCategory,
  kPrimaryOrder,
  kSecondaryOrder,
  kSource,
  kIncludeClass,
  kDateBasis,
  kBillable,
  kHold,
  kConfirm,
  kStepCount
};

// The part of its row a question occupies: from its prompt to the next question of the row (or
// the end of the row). Blanked before the prompt is shown and when the question is skipped.
struct Segment {
  int start;  // position code
  int length;
};

class ListDialog {
 public:
  ListDialog(Shell& shell, ReportOutput& output, ListOptions& options)
      : shell_(shell),
        screen_(shell.screen()),
        settings_(shell.settings()),
        editor_(shell.screen(), shell.settings()),
        output_(output),
        o_(options) {}

  DialogOutcome Run() {
    screen_.ClearScreen();
    screen_.DrawTitleFrame("< TRANSACTION FILE LIST >");
    for (;;) {
      ReportOutput::DialogResult d = output_.ChooseDestination(400, false, true);
      if (d.escape) return DialogOutcome::kMenu;
      Flow flow = Questions();
      if (flow == Flow::kMenu) return DialogOutcome::kMenu;
      if (flow == Flow::kNext) return DialogOutcome::kRun;
      // kBack: out of the first question, or N at the confirmation: the destination again.
    }
  }

 private:
  // Runs the questions; kNext when confirmed, kBack to go to the destination dialog.
  Flow Questions() {
    int step = 0;
    while (step < kStepCount) {
      if (!Asked(step)) {
        Skip(step);
        ++step;
        continue;
      }
      Flow flow = Ask(step);
      if (flow == Flow::kMenu) return Flow::kMenu;
      if (flow == Flow::kNext) {
        if (step == kConfirm && !confirmed_) return Flow::kBack;
        ++step;
        continue;
      }
      // Back to the question asked before.
      int previous = step - 1;
      while (previous >= 0 && !Asked(previous)) --previous;
      if (previous < 0) return Flow::kBack;
      step = previous;
    }
    return Flow::kNext;
  }

  bool Asked(int step) const {
    switch (step) {
      case kCostKind:
        return !o_.fee();
      case kBeginDate:
        return o_.useBeginDate == 'Y';
      case kEndDate:
        return o_.useEndDate == 'Y';
      case kPrintDescriptions:
        return o_.detail();
      case kWide:
        return o_.printDescriptions == 'Y' && output_.printerReady();
      case kPrintClientName:
        return o_.wide == 'Y';
      case kBeginTimekeeper:
      case kEndTimekeeper:
      case kBeginCategory:
      case kEndCategory:
        return o_.fee();
      case kIncludeClass:
      case kBillable:
        return !o_.transferred();
      case kDateBasis:
        return o_.includeClass == 3 && (o_.primaryOrder == 2 || o_.secondaryOrder == 1);
      case kHold:
        return !o_.transferred() &&
               (o_.includeClass == 1 || o_.includeClass == 4 || o_.includeClass == 5);
      default:
        return true;
    }
  }

  void Skip(int step) {
    switch (step) {
      case kPrintDescriptions:
        o_.printDescriptions = 'N';
        break;
      case kWide:
        o_.wide = 'N';
        break;
      case kPrintClientName:
        o_.printClientName = 'N';
        break;
      case kIncludeClass:
        o_.includeClass = 1;
        break;
      case kDateBasis:
        o_.dateBasis = 'T';
        break;
      case kBillable:
        o_.billableFilter = 'A';
        break;
      case kHold:
        o_.holdFilter = 'B';
        break;
      default:
        break;
    }
    // A date shares its place with its Y/N question, which stays shown.
    if (step == kBeginDate || step == kEndDate) return;
    Segment s = SegmentOf(step);
    screen_.ClearLine(s.start, s.length);
  }

  Segment SegmentOf(int step) const {
    switch (step) {
      case kListStyle:
        return {600, 37};
      case kTransferredOnly:
        return {637, 43};
      case kListFile:
        return {700, 37};
      case kCostKind:
        return {737, 43};
      case kUseBeginDate:
      case kBeginDate:
        return {800, 37};
      case kUseEndDate:
      case kEndDate:
        return {837, 43};
      case kBeginClient:
        return {900, 37};
      case kEndClient:
        return {937, 43};
      case kBeginCode:
        return {1000, 37};
      case kEndCode:
        return {1037, 43};
      case kPrintDescriptions:
        return {1100, 26};
      case kWide:
        return {1126, 32};
      case kPrintClientName:
        return {1158, 22};
      case kBeginTimekeeper:
        return {1200, 40};
      case kEndTimekeeper:
        return {1240, 40};
      case kBeginCategory:
        return {1300, 40};
      case kEndCategory:
        return {1340, 40};
      case kPrimaryOrder:
        return {1400, 80};
      case kSecondaryOrder:
        return {1500, 80};
      case kSource:
        return {1600, 80};
      case kIncludeClass:
        return {1700, 80};
      case kDateBasis:
        return {1800, 80};
      case kBillable:
        return {1900, 80};
      case kHold:
        return {2000, 80};
      default:
        return {2200, 80};
    }
  }

  void ShowPrompt(int step, int position, const std::string& prompt) {
    Segment s = SegmentOf(step);
    screen_.ClearLine(s.start, s.length);
    screen_.PrintAt(position, prompt);
  }

  Flow Letter(int step, int promptAt, const std::string& prompt, int answerAt, char& value,
              std::string_view allowed, bool allowEscape = false) {
    ShowPrompt(step, promptAt, prompt);
    FieldSpec f;
    f.position = answerAt;
    f.allowEscape = allowEscape;
    std::string answer = value == 0 ? std::string() : std::string(1, value);
    FieldResult r = editor_.AskLetter(f, answer, allowed);
    if (r.escape) return Flow::kMenu;
    if (r.backUp) return Flow::kBack;
    value = answer[0];
    return Flow::kNext;
  }

  // A digit answer held as a number (orders, source, class).
  Flow Digit(int step, int promptAt, const std::string& prompt, int answerAt, int& value,
             std::string_view allowed) {
    char c = static_cast<char>('0' + value);
    if (value < 0 || value > 9) c = ' ';
    Flow flow = Letter(step, promptAt, prompt, answerAt, c, allowed);
    if (flow == Flow::kNext) value = c - '0';
    return flow;
  }

  // A 3-digit number from `minimum` to `maximum`, shown right-aligned ("  1").
  Flow Number(int step, int promptAt, const std::string& prompt, int answerAt, int& value,
              int minimum, int maximum) {
    ShowPrompt(step, promptAt, prompt);
    FieldSpec f;
    f.position = answerAt;
    f.type = kTypeAD;
    f.length = 3;
    f.value = std::to_string(value);
    f.minimum = minimum;
    f.maximum = maximum;
    FieldResult r = editor_.EditField(f);
    if (r.backUp) return Flow::kBack;
    value = static_cast<int>(r.scaled);
    return Flow::kNext;
  }

  // A client number in the stored, scaled form, not below `minimum`.
  Flow Client(int step, int promptAt, const std::string& prompt, int answerAt, double& value,
              double minimum) {
    ShowPrompt(step, promptAt, prompt);
    for (;;) {
      FieldSpec f;
      f.position = answerAt;
      f.type = kTypeAD;
      f.length = settings_.clientKeyLength;
      f.value = std::to_string(static_cast<long long>(std::llround(value)));
      FieldResult r = editor_.EditField(f);
      if (r.backUp) return Flow::kBack;
      if (r.scaled < minimum) {
        screen_.Bell();
        continue;
      }
      value = r.scaled;
      return Flow::kNext;
    }
  }

  Flow Date(int position, DateParts& date) {
    DateEntry d = EnterDate(editor_, screen_, position, date);
    if (d.backUp) return Flow::kBack;
    date = d.parts;
    return Flow::kNext;
  }

  Flow Ask(int step) {
    const std::string& client = settings_.clientNoun;
    const std::string& keeper = settings_.timekeeperNoun;
    int clientLength = static_cast<int>(client.size());
    int keeperLength = static_cast<int>(keeper.size());
    switch (step) {
      case kListStyle:
        return Letter(step, 600, "DETAIL OR SUMMARY? (D/S):", 626, o_.listStyle, "DS");
      case kTransferredOnly:
        return Letter(step, 637, "TRANSFERRED TRANSACTIONS ONLY? (Y/N):", 675, o_.transferredOnly,
                      "YN");
      case kListFile:
        return Letter(step, 700, "FEE OR COST LIST? (F/C):", 725, o_.listFile, "FC");
      case kCostKind:
        return Letter(step, 737, "EXPENSES, ADVANCES OR BOTH? (E/A/B): ", 774, o_.costKindFilter,
                      "EAB");
      case kUseBeginDate:
        return Letter(step, 800, "BEGINNING DATE? (Y/N):", 823, o_.useBeginDate, "YN");
      case kBeginDate:
        ShowPrompt(step, 800, "BEGINNING DATE:");
        return Date(816, o_.beginDate);
      case kUseEndDate:
        return Letter(step, 837, "ENDING DATE? (Y/N):", 857, o_.useEndDate, "YN");
      case kEndDate:
        ShowPrompt(step, 837, "ENDING DATE:");
        for (;;) {
          Flow flow = Date(850, o_.endDate);
          if (flow != Flow::kNext) return flow;
          if (o_.useBeginDate != 'Y' || dateKeyOf(o_.endDate) >= dateKeyOf(o_.beginDate))
            return flow;
          screen_.Bell();
        }
      case kBeginClient: {
        double before = o_.beginClient;
        Flow flow =
            Client(step, 900, "BEGINNING " + client + ":", 912 + clientLength, o_.beginClient, 0);
        if (flow == Flow::kNext && o_.beginClient != before) o_.endClient = o_.beginClient;
        return flow;
      }
      case kEndClient:
        return Client(step, 937, "ENDING " + client + ":", 946 + clientLength, o_.endClient,
                      o_.beginClient);
      case kBeginCode:
        return Number(step, 1000, "BEGINNING TRANS CODE:", 1022, o_.beginCode, 1,
                      settings_.maxTransactionCode);
      case kEndCode:
        return Number(step, 1037, "ENDING TRANS CODE:", 1056, o_.endCode, o_.beginCode,
                      settings_.maxTransactionCode);
      case kPrintDescriptions:
        return Letter(step, 1100, "PRINT DESC? (Y/N):", 1119, o_.printDescriptions, "YN");
      case kWide:
        return Letter(step, 1126, "PRINT 132 COLUMNS? (Y/N): ", 1152, o_.wide, "YN");
      case kPrintClientName:
        return Letter(step, 1158, "PRINT NAME? (Y/N): ", 1177, o_.printClientName, "YN");
      case kBeginTimekeeper:
        return Number(step, 1200, "BEGINNING " + keeper + ":", 1212 + keeperLength,
                      o_.beginTimekeeper, 1, settings_.maxTimekeeperNumber);
      case kEndTimekeeper:
        return Number(step, 1240, "ENDING " + keeper + ":", 1249 + keeperLength, o_.endTimekeeper,
                      o_.beginTimekeeper, settings_.maxTimekeeperNumber);
      case kBeginCategory:
        return Number(step, 1300, "BEGINNING CATEGORY:", 1320, o_.beginCategory, 1,
                      settings_.maxCategoryNumber);
      case kEndCategory:
        return Number(step, 1340, "ENDING CATEGORY:", 1357, o_.endCategory, o_.beginCategory,
                      settings_.maxCategoryNumber);
      case kPrimaryOrder: {
        std::string prompt =
            o_.fee() ? "PRIMARY ORDER? (1-" + client + ",2-DATE,3-TCODE,4-" + keeper + ",5-CAT):"
                     : "PRIMARY ORDER? (1-" + client + ",2-DATE,3-TCODE):";
        return Digit(step, 1400, prompt, 1400 + static_cast<int>(prompt.size()) + 1,
                     o_.primaryOrder, o_.fee() ? "12345" : "123");
      }
      case kSecondaryOrder: {
        std::string prompt =
            o_.fee() ? "SECONDARY ORDER? (0-NONE,1-DATE,2-TCODE,3-" + keeper + ",4-CAT):"
                     : std::string("SECONDARY ORDER? (0-NONE,1-DATE,2-TCODE):");
        return Digit(step, 1500, prompt, 1500 + static_cast<int>(prompt.size()) + 1,
                     o_.secondaryOrder, o_.fee() ? "01234" : "012");
      }
      case kSource:
        if (o_.fee())
          return Digit(step, 1600,
                       "SOURCE (1-All,2-Billing,3-Remote,4-Import Data,5-Case Mgmt):", 1661,
                       o_.sourceFilter, "12345");
        return Digit(step, 1600,
                     "SOURCE (1-All,2-Billing,3-Remote,4-Import Data,5-Trust,6-Accounts Payable):",
                     1676, o_.sourceFilter, "123456");
      case kIncludeClass:
        return Digit(step, 1700,
                     "INCLUDE? (1-WIP,2-UPDATED,3-ARCHIVE,4-WIP+UPDATED,5-WIP+ARCHIVE,6-DELETED):",
                     1776, o_.includeClass, "123456");
      case kDateBasis:
        return Letter(step, 1800, "SUBTOTAL BY STATEMENT DATE OR TRANSACTION DATE? (S/T):", 1855,
                      o_.dateBasis, "ST");
      case kBillable:
        return Letter(step, 1900, "BILLABLE, NON-BILLABLE OR ALL? (B/N/A):", 1940,
                      o_.billableFilter, "BNA");
      case kHold:
        return Letter(step, 2000, "INCLUDE HOLD, PRINT OR BOTH? (H/P/B): ", 2038, o_.holdFilter,
                      "HPB");
      default: {
        char answer = 0;
        Flow flow = Letter(step, 2200, "OK? (Y/N):", 2211, answer, "YN", true);
        confirmed_ = answer == 'Y';
        return flow;
      }
    }
  }

  Shell& shell_;
  Screen& screen_;
  const Settings& settings_;
  FieldEditor editor_;
  ReportOutput& output_;
  ListOptions& o_;
  bool confirmed_ = false;
};

}  // namespace

DialogOutcome AskListOptions(Shell& shell, ReportOutput& output, ListOptions& options) {
  return ListDialog(shell, output, options).Run();
}

}  // namespace mx::translist
