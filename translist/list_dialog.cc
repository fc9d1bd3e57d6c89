/*
 * Asks for the options of a transaction list one question at a time and writes the answers into
 * the caller's ListOptions. AskListOptions builds a ListDialog, whose Run draws the frame and
 * gives Dialog a table of questions, made of a screen place, a condition, the values to set when
 * the condition fails and the closure that asks. Conditions and closures share the options, so a
 * later question depends on the answers before it and the order of the table matters. Screen
 * positions are row times 100 plus column: 637 is row 6, column 37.
 */
#include "translist/list_dialog.h"

#include <string>

#include "framework/dialog.h"

namespace mx::translist {

namespace {

// The questions in the order they are asked.
enum Step {
  // The values identify the entries of the table in Questions() and serve as jump targets, as
  // kDestination does for kConfirm.
  kDestination,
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
};

// Each question's place is the part of its row from its prompt to the next question of the row
// (or the end of the row).
class ListDialog {
 public:
  ListDialog(Shell& shell, ReportOutput& output, ListOptions& options)
      : screen_(shell.screen()),
        settings_(shell.settings()),
        fields_(shell.screen(), shell.settings()),
        output_(output),
        o_(options) {}

  DialogOutcome Run() {
    screen_.ClearScreen();
    screen_.DrawTitleFrame("< TRANSACTION FILE LIST >");
    // The closures in the table hold this object's address, so the dialog has to finish while the
    // ListDialog still exists; running it inside Run ensures that.
    Dialog dialog(screen_, Questions());
    return dialog.Run() == DialogEnd::kDone ? DialogOutcome::kRun : DialogOutcome::kMenu;
  }

 private:
  std::vector<Question> Questions() {
    // These references are local, but the closures that need a noun capture it by value and so own
    // a copy after Questions() has returned.
    const std::string& client = settings_.clientNoun;
    const std::string& keeper = settings_.timekeeperNoun;
    const int clientLength = static_cast<int>(client.size());
    const int keeperLength = static_cast<int>(keeper.size());
    // Evaluated whenever a question is considered, not when the table is built, so backing up and
    // changing the list file or the transferred answer changes which later questions apply.
    auto fee = [this] { return o_.fee(); };
    auto notTransferred = [this] { return !o_.transferred(); };
    // Shared shape of the code, timekeeper and category fields. The ending questions take their
    // own copy and raise its minimum to the beginning value.
    auto number = [](int maximum) { return WholeNumber{kTypeAD, 3, 1, double(maximum)}; };
    return {
        Question(kDestination).asks([this] { return AskDestination(output_, 400, false, true); }),
        Question(kListStyle).at({600, 37}).asks([this] {
          return fields_.Letter(600, "DETAIL OR SUMMARY? (D/S):", 626, o_.listStyle, "DS");
        }),
        Question(kTransferredOnly).at({637, 43}).asks([this] {
          return fields_.Letter(637, "TRANSFERRED TRANSACTIONS ONLY? (Y/N):", 675,
                                o_.transferredOnly, "YN");
        }),
        Question(kListFile).at({700, 37}).asks([this] {
          return fields_.Letter(700, "FEE OR COST LIST? (F/C):", 725, o_.listFile, "FC");
        }),
        Question(kCostKind).at({737, 43}).onlyWhen([this] { return !o_.fee(); }).asks([this] {
          // On a fee list the old answer stays in costKindFilter without harm, because the
          // selection tests the cost kind on cost lists only. The timekeeper and category ranges
          // are likewise left alone on a cost list, where the selection does not read them.
          return fields_.Letter(737, "EXPENSES, ADVANCES OR BOTH? (E/A/B): ", 774,
                                o_.costKindFilter, "EAB");
        }),
        Question(kUseBeginDate).at({800, 37}).asks([this] {
          return fields_.Letter(800, "BEGINNING DATE? (Y/N):", 823, o_.useBeginDate, "YN");
        }),
        // A date takes the place of its Y/N question, which stays shown when the date is not
        // asked: no place of its own.
        Question(kBeginDate).onlyWhen([this] { return o_.useBeginDate == 'Y'; }).asks([this] {
          // The Y/N prompt takes 22 columns and the date prompt 15, so without clearing, the tail
          // of the longer one would remain. The width of 37 stops short of the ending date's half
          // of the row.
          screen_.ClearLine(800, 37);
          return fields_.Date(800, "BEGINNING DATE:", 816, o_.beginDate);
        }),
        Question(kUseEndDate).at({837, 43}).asks([this] {
          return fields_.Letter(837, "ENDING DATE? (Y/N):", 857, o_.useEndDate, "YN");
        }),
        Question(kEndDate).onlyWhen([this] { return o_.useEndDate == 'Y'; }).asks([this] {
          screen_.ClearLine(837, 43);
          Flow flow = fields_.Date(837, "ENDING DATE:", 850, o_.endDate);
          // The order check applies only to a given answer and only when a beginning date is in
          // use. Equal dates pass, which gives a one-day range.
          if (!flow.answered() || o_.useBeginDate != 'Y' ||
              dateKey(o_.endDate) >= dateKey(o_.beginDate))
            return flow;
          screen_.Bell();  // before the beginning date
          return Flow::Again();
        }),
        Question(kBeginClient).at({900, 37}).asks([this, client, clientLength] {
          double before = o_.beginClient;
          Flow flow =
              fields_.Client(900, "BEGINNING " + client + ":", 912 + clientLength, o_.beginClient);
          // A new beginning makes the range a single client by default: changing 0 to 120 sets the
          // ending to 120 too. An unchanged beginning leaves the ending alone, so the initial
          // range over the whole file survives.
          if (flow.answered() && o_.beginClient != before) o_.endClient = o_.beginClient;
          return flow;
        }),
        Question(kEndClient).at({937, 43}).asks([this, client, clientLength] {
          return fields_.Client(937, "ENDING " + client + ":", 946 + clientLength, o_.endClient,
                                o_.beginClient);
        }),
        Question(kBeginCode).at({1000, 37}).asks([this, number] {
          return fields_.Number(1000, "BEGINNING TRANS CODE:", 1022, o_.beginCode,
                                number(settings_.maxTransactionCode));
        }),
        Question(kEndCode).at({1037, 43}).asks([this, number] {
          WholeNumber field = number(settings_.maxTransactionCode);
          // Read at the moment of asking, so a beginning code changed on the way back moves the
          // lower limit and the range cannot be entered upside down.
          field.minimum = o_.beginCode;
          return fields_.Number(1037, "ENDING TRANS CODE:", 1056, o_.endCode, field);
        }),
        Question(kPrintDescriptions)
            .at({1100, 26})
            .onlyWhen([this] { return o_.detail(); })
            .otherwise([this] { o_.printDescriptions = 'N'; })
            .asks([this] {
              // A summary list sets this answer to N, which fails the condition of the 132-column
              // question and sets wide to N, which in turn sets the client name to N. The three
              // questions must stay in this order for the chain to work.
              return fields_.Letter(1100, "PRINT DESC? (Y/N):", 1119, o_.printDescriptions, "YN");
            }),
        Question(kWide)
            .at({1126, 32})
            .onlyWhen([this] { return o_.printDescriptions == 'Y' && output_.printerReady(); })
            .otherwise([this] { o_.wide = 'N'; })
            .asks([this] {
              return fields_.Letter(1126, "PRINT 132 COLUMNS? (Y/N): ", 1152, o_.wide, "YN");
            }),
        Question(kPrintClientName)
            .at({1158, 22})
            .onlyWhen([this] { return o_.wide == 'Y'; })
            .otherwise([this] { o_.printClientName = 'N'; })
            .asks([this] {
              return fields_.Letter(1158, "PRINT NAME? (Y/N): ", 1177, o_.printClientName, "YN");
            }),
        Question(kBeginTimekeeper)
            .at({1200, 40})
            .onlyWhen(fee)
            .asks([this, keeper, keeperLength, number] {
              return fields_.Number(1200, "BEGINNING " + keeper + ":", 1212 + keeperLength,
                                    o_.beginTimekeeper, number(settings_.maxTimekeeperNumber));
            }),
        Question(kEndTimekeeper)
            .at({1240, 40})
            .onlyWhen(fee)
            .asks([this, keeper, keeperLength, number] {
              WholeNumber field = number(settings_.maxTimekeeperNumber);
              field.minimum = o_.beginTimekeeper;
              return fields_.Number(1240, "ENDING " + keeper + ":", 1249 + keeperLength,
                                    o_.endTimekeeper, field);
            }),
        Question(kBeginCategory).at({1300, 40}).onlyWhen(fee).asks([this, number] {
          return fields_.Number(1300, "BEGINNING CATEGORY:", 1320, o_.beginCategory,
                                number(settings_.maxCategoryNumber));
        }),
        Question(kEndCategory).at({1340, 40}).onlyWhen(fee).asks([this, number] {
          WholeNumber field = number(settings_.maxCategoryNumber);
          field.minimum = o_.beginCategory;
          return fields_.Number(1340, "ENDING CATEGORY:", 1357, o_.endCategory, field);
        }),
        // The orders and sources offered depend on the list file; the answer follows the prompt.
        Question(kPrimaryOrder).at({1400, 80}).asks([this, client, keeper] {
          std::string prompt =
              o_.fee() ? "PRIMARY ORDER? (1-" + client + ",2-DATE,3-TCODE,4-" + keeper + ",5-CAT):"
                       : "PRIMARY ORDER? (1-" + client + ",2-DATE,3-TCODE):";
          // The prompt length varies with the nouns, so the answer column is computed: with the
          // noun CLIENT the cost prompt has 41 characters and the answer goes to 1442, one blank
          // after it.
          return fields_.Digit(1400, prompt, 1400 + static_cast<int>(prompt.size()) + 1,
                               o_.primaryOrder, o_.fee() ? "12345" : "123");
        }),
        Question(kSecondaryOrder).at({1500, 80}).asks([this, keeper] {
          // These numbers run one below those of the primary order: date is 1 here and 2 there.
          // ListOptions::secondaryIsPrimary relies on that offset, as does the subtotal label.
          // With 0 the entries still sort by date within the primary key.
          std::string prompt =
              o_.fee() ? "SECONDARY ORDER? (0-NONE,1-DATE,2-TCODE,3-" + keeper + ",4-CAT):"
                       : std::string("SECONDARY ORDER? (0-NONE,1-DATE,2-TCODE):");
          return fields_.Digit(1500, prompt, 1500 + static_cast<int>(prompt.size()) + 1,
                               o_.secondaryOrder, o_.fee() ? "01234" : "012");
        }),
        Question(kSource).at({1600, 80}).asks([this] {
          // The digit is a position in the letter strings of EntrySelection, so 5 means C on a fee
          // list and T on a cost list. The prompts, the digits allowed and those strings must
          // change together.
          if (o_.fee())
            return fields_.Digit(
                1600, "SOURCE (1-All,2-Billing,3-Remote,4-Import Data,5-Case Mgmt):", 1661,
                o_.sourceFilter, "12345");
          return fields_.Digit(
              1600,
              "SOURCE (1-All,2-Billing,3-Remote,4-Import Data,5-Trust,6-Accounts Payable):", 1676,
              o_.sourceFilter, "123456");
        }),
        Question(kIncludeClass)
            .at({1700, 80})
            .onlyWhen(notTransferred)
            .otherwise([this] { o_.includeClass = 1; })
            .asks([this] {
              // A transferred list forces class 1 because the selection reads the class in any
              // case, and class 1 is the one that lets transferred entries through whatever their
              // hold status.
              return fields_.Digit(
                  1700,
                  "INCLUDE? (1-WIP,2-UPDATED,3-ARCHIVE,4-WIP+UPDATED,5-WIP+ARCHIVE,6-DELETED):",
                  1776, o_.includeClass, "123456");
            }),
        Question(kDateBasis)
            .at({1800, 80})
            .onlyWhen([this] {
              // Date is 2 as primary order but 1 as secondary order. Class 5 also reads the
              // archive but is not asked, so it falls back to transaction dates.
              return o_.includeClass == 3 && (o_.primaryOrder == 2 || o_.secondaryOrder == 1);
            })
            .otherwise([this] { o_.dateBasis = 'T'; })
            .asks([this] {
              return fields_.Letter(1800,
                                    "SUBTOTAL BY STATEMENT DATE OR TRANSACTION DATE? (S/T):", 1855,
                                    o_.dateBasis, "ST");
            }),
        Question(kBillable)
            .at({1900, 80})
            .onlyWhen(notTransferred)
            .otherwise([this] { o_.billableFilter = 'A'; })
            .asks([this] {
              // Reset to A on a transferred list, since the selection would otherwise still apply
              // an earlier B or N.
              return fields_.Letter(1900, "BILLABLE, NON-BILLABLE OR ALL? (B/N/A):", 1940,
                                    o_.billableFilter, "BNA");
            }),
        Question(kHold)
            .at({2000, 80})
            .onlyWhen([this] {
              // Classes 1, 4 and 5 are those for which EntrySelection::Wip applies the hold
              // filter.
              return !o_.transferred() &&
                     (o_.includeClass == 1 || o_.includeClass == 4 || o_.includeClass == 5);
            })
            .otherwise([this] { o_.holdFilter = 'B'; })
            .asks([this] {
              return fields_.Letter(2000, "INCLUDE HOLD, PRINT OR BOTH? (H/P/B): ", 2038,
                                    o_.holdFilter, "HPB");
            }),
        // N: the destination again, every answer kept as its default.
        Question(kConfirm).at({2200, 80}).asks([this] {
          return flowOf(AskOk(fields_.editor(), 2200), Flow::To(kDestination));
        }),
    };
  }

  Screen& screen_;
  const Settings& settings_;
  DialogFields fields_;
  ReportOutput& output_;
  // The caller's object, changed as the dialog goes: values set before a return to the menu are
  // not rolled back.
  ListOptions& o_;
};

}  // namespace

DialogOutcome AskListOptions(Shell& shell, ReportOutput& output, ListOptions& options) {
  return ListDialog(shell, output, options).Run();
}

}  // namespace mx::translist
