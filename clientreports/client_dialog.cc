/*
 * Asks for the options of the client reports on the screen and stores the answers in the caller's
 * ClientReportOptions. A short-lived ClientDialog draws the title frame and gives a list of
 * questions to a Dialog, which runs them. A question holds its place on the screen, possibly a
 * condition, and a function that asks it. Conditions, prompts and limits are worked out when a
 * question's turn comes, so they follow the answers given before it.
 */
#include "clientreports/client_dialog.h"

#include "framework/dialog.h"
#include "framework/text.h"

namespace mx::clientreports {

namespace {

// The questions in the order they are asked.
enum Step {
  // These name the questions for jumps, as in Flow::To(kDestination) after the last one. A new
  // question needs its value here and its entry at the matching place in Questions().
  kDestination,
  kWide,
  kReportDate,
  kUseBeginDate,
  kBeginDate,
  kEndDate,
  kRole,
  kBeginTimekeeper,
  kEndTimekeeper,
  kTimekeeperOrder,
  kClientOrder,
  kBeginName,
  kEndName,
  kBeginClient,
  kEndClient,
  kNewPage,
  kFrequency,
  kLedgerOrSummary,
  kGroup,
  kSubtotal,
  kConfirm,
};

// Questions that share a row with the question before them (a beginning date over its Y/N
// question, the timekeeper range over the role, the names over the client order) blank the row
// themselves when they are asked; a place of their own would erase the earlier question when
// they are skipped.
class ClientDialog {
 public:
  ClientDialog(Shell& shell, ReportOutput& output, ClientReportOptions& options)
      : screen_(shell.screen()),
        settings_(shell.settings()),
        fields_(shell.screen(), shell.settings()),
        output_(output),
        o_(options) {}

  // The frame must be drawn first, since the questions write only their own parts of the screen.
  // An end other than kDone leads back to the menu, and answers already stored stay in the
  // options.
  DialogOutcome Run() {
    DrawScreen();
    Dialog dialog(screen_, Questions());
    return dialog.Run() == DialogEnd::kDone ? DialogOutcome::kRun : DialogOutcome::kMenu;
  }

 private:
  void DrawScreen() {
    screen_.ClearScreen();
    screen_.DrawTitleFrame(dialogTitle(o_, settings_));
  }

  // An 8-character name, upper-cased and shown again.
  Flow Name(int promptAt, std::string_view prompt, int answerAt, std::string& name) {
    // Works on the caller's string only after an answer: when the question is left some other way,
    // the name keeps its old value.
    screen_.PrintAt(promptAt, prompt);
    FieldSpec field;
    field.position = answerAt;
    field.type = kTypeA;
    field.length = 8;
    field.value = name;
    FieldResult result = fields_.editor().EditField(field);
    Flow flow = flowOf(result);
    if (!flow.answered()) return flow;
    name = upperCased(result.text);
    // Cut or filled with blanks to 8, so that names compare at equal length: SMITH becomes SMITH
    // and three blanks. The checks for a changed beginning name and for an ending name before it
    // rely on this.
    name.resize(8, ' ');
    field.value = name;
    fields_.editor().ShowField(field);
    return flow;
  }

  // The functions run after this method has returned, so they capture the nouns and their lengths
  // by value. What they take from `this` is read when they run.
  std::vector<Question> Questions() {
    const std::string& client = settings_.clientNoun;
    const std::string& keeper = settings_.timekeeperNoun;
    const int c = static_cast<int>(client.size());
    const int n = static_cast<int>(keeper.size());
    auto ledger = [this] { return o_.ledgerMode(); };
    auto alphabetical = [this] { return o_.alphabetical(); };
    // Called inside the questions, so that the ending timekeeper's lower limit is the beginning
    // number just answered.
    auto timekeeper = [this](int minimum) {
      return WholeNumber{kTypeAD, 3, double(minimum), double(settings_.maxTimekeeperNumber)};
    };
    // A position is the row times 100 plus the column, so 740 is column 40 of row 7. Answers stand
    // one blank after their prompt, moved by the noun's length: with a noun of 6 letters,
    // BEGINNING, the noun and a colon fill 1100 to 1116, and the answer is at 1112 + 6 = 1118. A
    // changed prompt needs its answer position changed too.
    return {
        Question(kDestination).asks([this] { return AskDestination(output_, 400, false, true); }),
        Question(kWide)
            .at({500, 80})
            .onlyWhen([this] { return o_.ledgerMode() && output_.printerReady(); })
            .otherwise([this] { o_.wide = 'N'; })
            .asks([this] {
              // When this is skipped, `wide` is set to N, so that a Y from an earlier round does
              // not outlast a change of destination.
              return fields_.Letter(500, "PRINT 132 COLUMNS? (Y/N):", 526, o_.wide, "YN");
            }),
        Question(kReportDate).at({600, 80}).asks([this] {
          return fields_.Date(600, "REPORT DATE:", 614, o_.reportDate);
        }),
        Question(kUseBeginDate).at({700, 40}).asks([this] {
          return fields_.Letter(700, "BEGINNING DATE? (Y/N):", 723, o_.useBeginDate, "YN");
        }),
        Question(kBeginDate).onlyWhen([this] { return o_.beginDateUsed(); }).asks([this] {
          // Only the left half of the row: the right half, from 740, belongs to the ending date.
          screen_.ClearLine(700, 40);
          return fields_.Date(700, "BEGINNING DATE:", 716, o_.beginDate);
        }),
        // With a beginning date, an ending date before it is refused.
        Question(kEndDate).at({740, 40}).asks([this] {
          // Edited in a copy, so that a refused date does not reach the options and the old one is
          // offered again. An ending date equal to the beginning date passes.
          DateParts ending = o_.endDate;
          Flow flow = fields_.Date(740, "ENDING DATE:", 753, ending);
          if (!flow.answered()) return flow;
          if (o_.beginDateUsed() && dateKey(ending) < dateKey(o_.beginDate)) {
            screen_.Bell();
            return Flow::Again();
          }
          o_.endDate = ending;
          return flow;
        }),
        Question(kRole).at({800, 80}).asks([this, keeper, n] {
          return fields_.Letter(800, "PRIMARY, SECONDARY, OR ORIGINATING " + keeper + "? (P/S/O):",
                                846 + n, o_.role, "PSO");
        }),
        Question(kBeginTimekeeper).at({800, 80}).asks([this, keeper, n, timekeeper] {
          // The role was answered just before and changes the length of the prompt, so the word is
          // fetched now and its length moves the answer.
          std::string role = roleWord(o_.role);
          int r = static_cast<int>(role.size());
          return fields_.Number(800, "BEGINNING " + role + keeper + ":", 812 + r + n,
                                o_.beginTimekeeper, timekeeper(1));
        }),
        Question(kEndTimekeeper).at({840, 40}).asks([this, keeper, n, timekeeper] {
          std::string role = roleWord(o_.role);
          int r = static_cast<int>(role.size());
          return fields_.Number(840, "ENDING " + role + keeper + ":", 849 + r + n, o_.endTimekeeper,
                                timekeeper(o_.beginTimekeeper));
        }),
        Question(kTimekeeperOrder).at({940, 40}).asks([this, keeper, n] {
          return fields_.Letter(940, keeper + " ORDER? (Y/N):", 955 + n, o_.timekeeperOrder, "YN");
        }),
        Question(kClientOrder).at({1000, 80}).asks([this, client, c] {
          return fields_.Letter(1000,
                                "NUMERICAL OR ALPHABETICAL " + client + " ORDER? (N/A):", 1041 + c,
                                o_.clientOrder, "NA");
        }),
        // A changed beginning name becomes the ending name too.
        Question(kBeginName).onlyWhen(alphabetical).asks([this] {
          // Clears the whole row, since the client order question it replaces may reach into the
          // right half.
          screen_.ClearLine(1000, 80);
          std::string before = o_.beginName;
          Flow flow = Name(1000, "BEGINNING NAME:", 1016, o_.beginName);
          // Only a changed name is carried over. Confirming the old name in a second round keeps
          // the ending name chosen before.
          if (flow.answered() && o_.beginName != before) o_.endName = o_.beginName;
          return flow;
        }),
        Question(kEndName).onlyWhen(alphabetical).asks([this] {
          screen_.ClearLine(1040, 40);
          std::string ending = o_.endName;
          Flow flow = Name(1040, "ENDING NAME:", 1053, ending);
          if (!flow.answered()) return flow;
          // beginName has been through Name() by now, so both sides are upper case and 8 long, and
          // plain string order decides. Equal names pass, giving a range of one name.
          if (ending < o_.beginName) {
            screen_.Bell();
            return Flow::Again();
          }
          o_.endName = ending;
          return flow;
        }),
        Question(kBeginClient).at({1100, 40}).asks([this, client, c] {
          // Asked in alphabetical order too, so a name range does not replace the number range. As
          // with the names, a new beginning number becomes the ending number and an unchanged one
          // leaves it alone.
          double before = o_.beginClient;
          Flow flow = fields_.Client(1100, "BEGINNING " + client + ":", 1112 + c, o_.beginClient);
          if (flow.answered() && o_.beginClient != before) o_.endClient = o_.beginClient;
          return flow;
        }),
        Question(kEndClient).at({1140, 40}).asks([this, client, c] {
          return fields_.Client(1140, "ENDING " + client + ":", 1149 + c, o_.endClient,
                                o_.beginClient);
        }),
        Question(kNewPage).at({1200, 80}).onlyWhen(ledger).asks([this, client, c] {
          // This prompt ends in a blank of its own: 11 characters, the noun and 23 more put the
          // answer directly after it, at 1234 plus the noun's length.
          return fields_.Letter(1200, "BEGIN EACH " + client + " ON A NEW PAGE? (Y/N): ", 1234 + c,
                                o_.newPagePerClient, "YN");
        }),
        Question(kFrequency).at({1300, 80}).asks([this] {
          return fields_.Frequency(1300, o_.frequency);
        }),
        Question(kLedgerOrSummary).at({1400, 80}).onlyWhen(ledger).asks([this] {
          return fields_.Letter(1400, "LEDGER OR SUMMARY? (L/S):", 1426, o_.ledgerOrSummary, "LS");
        }),
        Question(kGroup).at({1500, 40}).onlyWhen(ledger).asks([this] {
          return fields_.Letter(1500, "GROUP BY CLIENT? (Y/N):", 1524, o_.groupByClient, "YN");
        }),
        Question(kSubtotal)
            .at({1540, 40})
            .onlyWhen([this] { return o_.ledgerMode() && o_.groupByClient != 'Y'; })
            .otherwise([this] { o_.subtotalByClient = 'N'; })
            .asks([this] {
              // Grouping and subtotals exclude each other: after a Y to grouping, or outside
              // ledger mode, this is skipped and the subtotal answer becomes N.
              return fields_.Letter(1540, "SUBTOTAL BY CLIENT? (Y/N):", 1567, o_.subtotalByClient,
                                    "YN");
            }),
        // N: all over again on a fresh screen, the answers as defaults.
        Question(kConfirm).at({1800, 80}).asks([this] {
          YesNo ok = AskOk(fields_.editor(), 1800, 0, true);
          // Drawn before the jump back, because the rows below still show the old answers and a
          // question skipped in the new round might not blank its row.
          if (ok == YesNo::kNo) DrawScreen();
          return flowOf(ok, Flow::To(kDestination));
        }),
    };
  }

  Screen& screen_;
  const Settings& settings_;
  DialogFields fields_;
  ReportOutput& output_;
  ClientReportOptions& o_;
};

}  // namespace

// With the noun CLIENT, outside ledger mode, this gives "< CLIENT PRODUCTIVITY REPORT >".
std::string dialogTitle(const ClientReportOptions& options, const Settings& settings) {
  return "< " + settings.clientNoun +
         (options.ledgerMode() ? " LEDGER & BILLING SUMMARY REPORTS >" : " PRODUCTIVITY REPORT >");
}

// `options` goes in as the defaults and comes out with the answers. It may be partly changed even
// when the outcome is kMenu, so a caller that needs the old values must keep a copy.
DialogOutcome AskClientReportOptions(Shell& shell, ReportOutput& output,
                                     ClientReportOptions& options) {
  return ClientDialog(shell, output, options).Run();
}

}  // namespace mx::clientreports
