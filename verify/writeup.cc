/*
 * Runs a question dialog for one client at a time, totals the entries that match the answers, and
 * hands the change to an Adjuster, until the user leaves the dialog; then the verification list is
 * printed. Run() builds the questions anew for each client and acts on the members their lambdas
 * have filled. Selection() turns those members into one WriteUpSelection, and Test() wraps it as
 * the entry test. The previewed total and the adjustment both use Test(), so they go by the same
 * answers. The files are opened before the first dialog and closed before the list.
 */
#include "verify/writeup.h"

#include <optional>

#include "datafiles/client.h"
#include "datafiles/code_tables.h"
#include "datafiles/coding.h"
#include "framework/dialog.h"
#include "framework/text.h"
#include "verify/adjustment.h"
#include "verify/adjustment_list.h"
#include "verify/verify.h"

namespace mx::verify {

namespace {

constexpr const char* kTitle = "< WRITE-UP/WRITE-DOWN FEES AND COSTS >";

std::string threeDigits(int value) { return data::zeroPadded(value, 3); }

// Holds the answers and open files for one call of the function. Some answers survive from client
// to client as the next defaults; the others are set again while the dialog runs. The question
// lambdas capture this, so the object must outlive each Dialog built from them.
class WriteUp {
 public:
  explicit WriteUp(Shell& shell)
      : shell_(shell),
        screen_(shell.screen()),
        settings_(shell.settings()),
        trap_(shell.trap()),
        fields_(shell.screen(), shell.settings()) {
    // The upper ends start at the configured maxima instead of the struct's 999. The ranges
    // include both ends, so untouched answers take every number from 1 to the maximum.
    s_.endCode = settings_.maxTransactionCode;
    s_.endTimekeeper = settings_.maxTimekeeperNumber;
    s_.endCategory = settings_.maxCategoryNumber;
    // Both dates are filled in although the cut-off questions start at N. They serve as defaults
    // on the date fields, and selectEntry ignores them until the matching use flag is set.
    DateRange month = monthToToday(settings_.todayDate);
    s_.beginDate = month.begin;
    s_.endDate = month.end;
  }

  void Run();

 private:
  // Identifies the questions, and serves as the target of Flow::To when an answer jumps backwards.
  // Questions() lists them in this same order.
  enum Step {
    kClient,
    kKind,
    kCostKind,
    kBeginCode,
    kEndCode,
    kBeginTimekeeper,
    kEndTimekeeper,
    kBeginCategory,
    kEndCategory,
    kUseBeginDate,
    kBeginDate,
    kUseEndDate,
    kEndDate,
    kHold,
    kConfirm,
    kCompute,
    kByPercentage,
    kPercentage,
    kNewTotal,
    kConfirmAdjustment,
  };

  bool fees() const { return kind_ == 'F'; }
  void DrawScreen() {
    screen_.ClearScreen();
    screen_.DrawTitleFrame(kTitle);
  }
  std::vector<Question> Questions();
  Flow AskClient();
  Flow Compute();
  void ShowAmount(int position, double cents);
  WriteUpSelection Selection() const;
  EntryTest Test() const;

  Shell& shell_;
  Screen& screen_;
  const Settings& settings_;
  ErrorTrap& trap_;
  DialogFields fields_;
  // Optional because the index is opened in Run() under the error trap, not in the constructor.
  // AskClient() dereferences it, so it must be filled before the first dialog.
  std::optional<data::ClientIndex> keyIndex_;
  data::RecordFile master_;

  // Kept from client to client.
  WriteUpSelection s_;
  char kind_ = 'F';
  char useBeginDate_ = 'N', useEndDate_ = 'N';
  double client_ = 0;  // the client prompt is empty at first
  // True until one dialog has been completed; AskClient() uses it to decide on a redraw.
  bool firstClient_ = true;

  // The current client.
  char hold_ = 'Y';
  // Record number in the client master, set once a client that is not deleted has been found.
  // Compute() and the adjustment request depend on it.
  int64_t clientRecord_ = 0;
  // Total of the selected entries in cents, from Compute(). It is the base of the percentage and
  // what Run() compares the new total with.
  double total_ = 0;
  char byPercentage_ = 'N';
  double percentage_ = 0;
  double newTotal_ = 0;
};

// Copies the ranges, dates and cost kind from s_ and lays the letter answers over them. A new Y/N
// answer must be carried over here, or the entry test and the printed selection lines will not see
// it.
WriteUpSelection WriteUp::Selection() const {
  WriteUpSelection s = s_;
  s.kind = fees() ? EntryKind::kFees : EntryKind::kCosts;
  s.useBeginDate = useBeginDate_ == 'Y';
  s.useEndDate = useEndDate_ == 'Y';
  s.adjustHeld = hold_ == 'Y';
  return s;
}

// The lambdas hold their own copy of the selection, so a test already handed out does not change
// when the user answers questions for the next client. Both entry types get a test, whichever kind
// is chosen.
EntryTest WriteUp::Test() const {
  WriteUpSelection s = Selection();
  EntryTest test;
  test.kind = s.kind;
  test.fee = [s](const data::FeeEntry& e) { return selectEntry(e, s); };
  test.cost = [s](const data::CostEntry& e) { return selectEntry(e, s); };
  return test;
}

// Passes the cents as whole-number text. The cast drops fractions, which loses nothing as long as
// the amounts are whole cents, as the rounding in percentageNewTotal leaves them for a whole
// total.
void WriteUp::ShowAmount(int position, double cents) {
  FieldSpec field;
  field.position = position;
  field.type = kTypeD;
  field.length = 10.2f;
  field.value = std::to_string(static_cast<long long>(cents));
  fields_.editor().ShowField(field);
}

// Starts held entries at Y again for each client, then asks for the number. Leaving is passed on
// to the dialog, while going back empties the number and asks again. A zero, an unknown number or
// a deleted client also repeats the question, so the dialog moves on only with clientRecord_ set.
Flow WriteUp::AskClient() {
  hold_ = 'Y';
  const std::string& noun = settings_.clientNoun;
  Flow flow = fields_.Client(300, noun + ":", 313, client_, 0, true);
  if (flow.kind() == Flow::Kind::kLeave) return flow;
  if (flow.kind() == Flow::Kind::kBack) {
    client_ = 0;
    if (!firstClient_) DrawScreen();
    return Flow::Again();
  }
  if (client_ == 0) return Flow::Again();
  data::ClientSearchResult found = trap_.run(location::kFindClient, [&] {
    // The index stays open for the whole function, so its header is read afresh before each
    // search.
    keyIndex_->ReadIndexHeader();
    return data::SearchClientNumber(*keyIndex_, master_, client_);
  });
  if (!found.found || found.client.isDeleted()) {
    screen_.ClearLine(326, 54);
    screen_.PrintValueAt(326, "NOT ON FILE");
    screen_.Bell();
    return Flow::Again();
  }
  clientRecord_ = found.record;
  screen_.PrintValueAt(326, leftAligned(found.client.clientName(), 50));
  screen_.PrintValueAt(426, leftAligned(found.client.reDescription(), 50));
  return flow;
}

// Walks the client's fee or cost chain with the current test and stores the total for the
// questions that follow. The entry file is local to the lambda and read-only; nothing is changed
// at this stage.
Flow WriteUp::Compute() {
  screen_.PrintAt(1200, "< COMPUTING TOTAL > ");
  ChainSelection selection = trap_.run(location::kComputeTotal, [&] {
    // Reads the client again rather than keeping the record from AskClient(), so the walk starts
    // from the chain head as it stands now.
    data::ClientRecord client = data::ReadClient(master_, clientRecord_);
    const DataFileNames& names = shell_.files();
    data::RecordFile wip =
        fees()
            ? data::RecordFile(names.fee, data::FeeEntry::kRecordSize, data::Access::kReadOnly)
            : data::RecordFile(names.cost, data::CostEntry::kRecordSize, data::Access::kReadOnly);
    return SelectChain(wip, fees() ? client.feeHead() : client.costHead(), Test());
  });
  screen_.ClearLine(1200, 80);
  if (selection.empty()) {
    screen_.PrintValueAt(1200, "NO ENTRIES SELECTED IN THE RANGE(S) SPECIFIED");
    screen_.Bell();
    screen_.PauseForKey(true);  // the output is a file not displayed: the prompt shows
    screen_.ClearLine(1200, 80);
    // Returns to the kind question, not the client: the client stays chosen and the ranges can be
    // widened.
    return Flow::To(kKind);
  }
  total_ = selection.totals.total;
  screen_.PrintAt(1200, "BILLABLE TOTAL FOR " + settings_.clientNoun + ":");
  ShowAmount(1234, total_);
  return Flow::Next();
}

// Each question reads and writes members directly, so later questions see earlier answers: the
// ending ranges take their minimum from the beginning ones, and the onlyWhen conditions test the
// letters. The timekeeper and category questions are left out for costs, whose selectEntry does
// not look at those ranges.
std::vector<Question> WriteUp::Questions() {
  const std::string& keeper = settings_.timekeeperNoun;
  const int keeperLength = static_cast<int>(keeper.size());
  auto feesOnly = [this] { return fees(); };
  auto number = [](int minimum, int maximum) {
    return WholeNumber{kTypeN, 3, double(minimum), double(maximum), '0'};
  };
  return {
      Question(kClient).asks([this] { return AskClient(); }),
      Question(kKind).asks([this] {
        Flow flow = fields_.Letter(500, "FEES OR COSTS? (F/C):", 522, kind_, "FC");
        if (flow.kind() != Flow::Kind::kBack) return flow;
        // Redrawing removes the old client's name and the answers below it before another client
        // is asked for.
        DrawScreen();
        return Flow::To(kClient);
      }),
      Question(kCostKind).at({540, 38}).onlyWhen([this] { return !fees(); }).asks([this] {
        return fields_.Letter(540, "EXPENSES, ADVANCES OR BOTH? (E/A/B): ", 577, s_.costKind,
                              "EAB");
      }),
      Question(kBeginCode).asks([this, number] {
        return fields_.Number(600, "BEGINNING TRANS CODE:", 622, s_.beginCode,
                              number(1, settings_.maxTransactionCode));
      }),
      Question(kEndCode).asks([this, number] {
        // The beginning code is the minimum here, which keeps the range from being inverted: after
        // a beginning of 200, the ending code runs from 200 to the maximum. The timekeeper and
        // category questions work alike.
        return fields_.Number(640, "ENDING TRANS CODE:", 659, s_.endCode,
                              number(s_.beginCode, settings_.maxTransactionCode));
      }),
      Question(kBeginTimekeeper)
          .at({700, 40})
          .onlyWhen(feesOnly)
          .asks([this, keeper, keeperLength, number] {
            // The input position follows the length of the configured noun. With ten letters, the
            // prompt has 21 characters and fills 700 to 720, and the input starts at 722, one
            // blank after the colon.
            return fields_.Number(700, "BEGINNING " + keeper + ":", 712 + keeperLength,
                                  s_.beginTimekeeper, number(1, settings_.maxTimekeeperNumber));
          }),
      Question(kEndTimekeeper)
          .at({740, 40})
          .onlyWhen(feesOnly)
          .asks([this, keeper, keeperLength, number] {
            return fields_.Number(740, "ENDING " + keeper + ":", 749 + keeperLength,
                                  s_.endTimekeeper,
                                  number(s_.beginTimekeeper, settings_.maxTimekeeperNumber));
          }),
      Question(kBeginCategory).at({800, 40}).onlyWhen(feesOnly).asks([this, number] {
        return fields_.Number(800, "BEGINNING CATEGORY:", 820, s_.beginCategory,
                              number(1, settings_.maxCategoryNumber));
      }),
      Question(kEndCategory).at({840, 40}).onlyWhen(feesOnly).asks([this, number] {
        return fields_.Number(840, "ENDING CATEGORY:", 857, s_.endCategory,
                              number(s_.beginCategory, settings_.maxCategoryNumber));
      }),
      // A date takes the place of its question.
      Question(kUseBeginDate).at({900, 40}).asks([this] {
        return fields_.Letter(900, "BEGINNING CUT-OFF DATE? (Y/N):", 931, useBeginDate_, "YN");
      }),
      Question(kBeginDate).onlyWhen([this] { return useBeginDate_ == 'Y'; }).asks([this] {
        screen_.ClearLine(900, 40);
        return fields_.Date(900, "BEGINNING CUT-OFF DATE:", 924, s_.beginDate);
      }),
      Question(kUseEndDate).at({940, 40}).asks([this] {
        return fields_.Letter(940, "ENDING CUT-OFF DATE? (Y/N):", 968, useEndDate_, "YN");
      }),
      Question(kEndDate).onlyWhen([this] { return useEndDate_ == 'Y'; }).asks([this] {
        screen_.ClearLine(940, 40);
        // Edits a copy, so a refused date leaves the stored ending date as it was.
        DateParts date = s_.endDate;
        Flow flow = fields_.Date(940, "ENDING CUT-OFF DATE:", 961, date);
        if (!flow.answered()) return flow;
        // Compared only when a beginning date is in use. Equal dates pass, which selects a single
        // day.
        if (useBeginDate_ == 'Y' && dateKey(date) < dateKey(s_.beginDate)) {
          screen_.Bell();  // before the beginning date
          return Flow::Again();
        }
        s_.endDate = date;
        return flow;
      }),
      Question(kHold).at({1000, 80}).asks([this] {
        return fields_.Letter(1000, "DO YOU WANT ENTRIES ON 'HOLD' TO BE ADJUSTED? (Y/N):", 1053,
                              hold_, "YN");
      }),
      Question(kConfirm).at({1200, 80}).asks([this] {
        return flowOf(AskOk(fields_.editor(), 1200, 0, false, 1212), Flow::To(kClient));
      }),
      Question(kCompute).asks([this] { return Compute(); }),
      Question(kByPercentage).at({1400, 80}).asks([this] {
        // Starts at N each time, even if the last client was adjusted by percentage; the
        // percentage itself is kept as the default for its field.
        byPercentage_ = 'N';
        Flow flow = fields_.Letter(1400, "WRITE-UP/WRITE-DOWN BY PERCENTAGE? (Y/N): ", 1442,
                                   byPercentage_, "YN");
        if (flow.kind() != Flow::Kind::kBack) return flow;
        DrawScreen();
        return Flow::To(kClient);
      }),
      Question(kPercentage).onlyWhen([this] { return byPercentage_ == 'Y'; }).asks([this] {
        screen_.ClearLine(1400, 80);
        FieldSpec field;
        field.position = 1418;
        field.type = kTypeD;
        field.length = 3.0f;
        field.value = std::to_string(static_cast<long long>(percentage_));
        Flow flow = fields_.Scaled(1400, "ENTER PERCENTAGE:    %", field, percentage_);
        if (!flow.answered()) return flow;
        // The change is rounded half up, then added or subtracted. For a total of 12345 cents and
        // -10 percent, 1234.5 becomes 1235 and the new total is 11110.
        newTotal_ = percentageNewTotal(total_, percentage_);
        screen_.PrintAt(1424, "NEW TOTAL:");
        ShowAmount(1434, newTotal_);
        return flow;
      }),
      Question(kNewTotal).onlyWhen([this] { return byPercentage_ == 'N'; }).asks([this] {
        screen_.ClearLine(1400, 80);
        // Offers the old total as the default. Accepting it unchanged makes Run() skip the
        // adjustment.
        newTotal_ = total_;
        return fields_.Amount(1400, "ENTER NEW TOTAL:", 1434, newTotal_, 10.2f);
      }),
      // Back counts as N: the way to the new total again.
      Question(kConfirmAdjustment).at({1600, 80}).asks([this] {
        YesNo ok = AskOk(fields_.editor(), 1600, 0, false, 1612);
        // Done ends the dialog as kDone, which lets Run() go on to the adjustment.
        if (ok == YesNo::kYes) return Flow::Done();
        screen_.ClearLine(1600, 80);
        return Flow::To(kByPercentage);
      }),
  };
}

void WriteUp::Run() {
  const DataFileNames& names = shell_.files();
  // The function's output settings are a file, not displayed: a device message of the error
  // trap follows the screen's text.
  trap_.setDestination('S');
  trap_.run(location::kOpenAdjustmentFiles, [&] {
    keyIndex_.emplace(names.clientKey, data::IndexKind::kNumber, data::Access::kReadOnly);
    master_ = data::RecordFile(names.clientMaster, data::ClientRecord::kRecordSize,
                               data::Access::kReadOnly);
  });
  // One Adjuster serves all clients of this call, so it must stay open until the loop has ended.
  Adjuster adjuster(shell_, names.writeUpVerification);
  for (;;) {
    DrawScreen();
    // Any end other than kDone leaves the loop without adjusting the client being asked about;
    // clients finished earlier keep their adjustments.
    if (Dialog(screen_, Questions()).Run() != DialogEnd::kDone) break;
    firstClient_ = false;
    if (newTotal_ == total_) continue;  // nothing to change
    screen_.PrintAt(1600, "< ADJUSTING AMOUNTS > ");
    AdjustmentRequest request;
    request.clientRecord = clientRecord_;
    request.test = Test();
    if (byPercentage_ == 'Y') {
      double percentage = percentage_;
      // Works from the total the adjuster passes in, not from the one on the screen, so the
      // percentage always applies to that old total. The value is copied, so the function does not
      // depend on this object's members.
      request.newTotal = [percentage](double oldTotal, const data::ClientRecord&) {
        return percentageNewTotal(oldTotal, percentage);
      };
    } else {
      double newTotal = newTotal_;
      // A typed total is absolute: the old total passed in is ignored.
      request.newTotal = [newTotal](double, const data::ClientRecord&) { return newTotal; };
    }
    request.selectionLines = writeUpSelectionLines(Selection(), settings_.timekeeperNoun);
    adjuster.Adjust(request);
  }
  // The adjuster, the index and the master are all closed before the list function takes over the
  // verification file. The list is called even when no client was adjusted.
  adjuster.Close();
  keyIndex_.reset();
  master_.close();
  AdjustmentVerificationList(shell_, AdjustmentKind::kWriteUpDown);
}

}  // namespace

std::vector<std::string> writeUpSelectionLines(const WriteUpSelection& s,
                                               const std::string& timekeeperNoun) {
  // Thirteen blanks are the 5 leading blanks plus the 8 of the kind column, so the further lines
  // start under "TCODES". For fees with codes 1 to 999 the first line reads "FEE", padded to 8,
  // then "TCODES: 001 TO 999".
  const std::string indent(13, ' ');
  std::string kind = s.kind == EntryKind::kFees ? "FEE"
                     : s.costKind == 'E'        ? "EXP"
                     : s.costKind == 'A'        ? "ADV"
                                                : "EXP/ADV";
  std::vector<std::string> lines;
  lines.push_back("     " + leftAligned(kind, 8) + "TCODES: " + threeDigits(s.beginCode) + " TO " +
                  threeDigits(s.endCode));
  // One line covers either date or both. With only an ending date it reads "DATED THRU" and the
  // date.
  if (s.useBeginDate || s.useEndDate) {
    std::string dated = indent + "DATED";
    if (s.useBeginDate) dated += " FROM " + dateText(s.beginDate);
    if (s.useEndDate) dated += " THRU " + dateText(s.endDate);
    lines.push_back(dated);
  }
  if (s.kind == EntryKind::kFees) {
    lines.push_back(indent + timekeeperNoun + ": " + threeDigits(s.beginTimekeeper) + " TO " +
                    threeDigits(s.endTimekeeper));
    lines.push_back(indent + "CATEGORY: " + threeDigits(s.beginCategory) + " TO " +
                    threeDigits(s.endCategory));
  }
  return lines;
}

// The object lives for this call only, so every entry into the function starts with fresh
// defaults.
void WriteUpFunction(Shell& shell) { WriteUp(shell).Run(); }

}  // namespace mx::verify
