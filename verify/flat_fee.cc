/*
 * Brings the selected fees of flat fee clients to their agreed amount, for a range of client
 * numbers and a choice of billing frequencies. Each pass of the main loop asks for the range,
 * walks the client master along its number-order chain and hands each client whose total differs
 * to one shared Adjuster. That object stays open over all passes and is closed before the
 * verification list is printed. The files opened here are read-only; changes go through the
 * Adjuster.
 */
#include "verify/flat_fee.h"

#include <cmath>
#include <optional>

#include "datafiles/record_file.h"
#include "datafiles/transactions.h"
#include "framework/dialog.h"
#include "verify/adjustment.h"
#include "verify/adjustment_list.h"
#include "verify/verify.h"

namespace mx::verify {

namespace {

// Rounds to a whole unit, halves upward: 12500.5 becomes 12501. The scan's comparison and the
// request's newTotal both use it, so they agree on the target.
double flatFeeTotal(const data::ClientRecord& client) {
  return std::floor(client.flatFeeAmount() + 0.5);
}

class FlatFee {
 public:
  explicit FlatFee(Shell& shell)
      : shell_(shell),
        screen_(shell.screen()),
        settings_(shell.settings()),
        trap_(shell.trap()),
        fields_(shell.screen(), shell.settings()),
        noun_(settings_.clientNoun),
        nounLength_(static_cast<int>(noun_.size())),
        end_(data::highestClientNumber(shell.constants().clientKeyDigits,
                                       shell.constants().clientKeyDecimals)) {}

  void Run();

 private:
  enum Step { kBegin, kEnd, kFrequency, kConfirm };

  void DrawScreen() {
    screen_.ClearScreen();
    screen_.DrawTitleFrame("< ADJUST FLAT FEE " + noun_ + "S >");
  }
  std::vector<Question> Questions();
  void AdjustRange(Adjuster& adjuster);
  int64_t FirstClient();
  bool TaskComplete();  // false on escape

  Shell& shell_;
  Screen& screen_;
  const Settings& settings_;
  ErrorTrap& trap_;
  DialogFields fields_;
  const std::string& noun_;
  // Initialised from noun_, so it must stay declared after it.
  int nounLength_;
  std::optional<data::ClientIndex> keyIndex_;
  data::RecordFile master_, fee_;

  double begin_ = 0;  // the lowest number: the first client of the key index
  // Starts at the highest possible client number, so the untouched defaults cover the whole file.
  double end_;
  FrequencySelection frequency_;
};

std::vector<Question> FlatFee::Questions() {
  return {
      Question(kBegin).asks([this] {
        Flow flow =
            fields_.Client(500, "BEGINNING " + noun_ + ":", 512 + nounLength_, begin_, 0, true);
        // Nothing comes before the first question, so back-up asks it again.
        return flow.kind() == Flow::Kind::kBack ? Flow::Again() : flow;
      }),
      Question(kEnd).asks([this] {
        return fields_.Client(540, "ENDING " + noun_ + ":", 549 + nounLength_, end_, begin_);
      }),
      Question(kFrequency).asks([this] { return fields_.Frequency(700, frequency_); }),
      Question(kConfirm).asks([this] {
        YesNo ok = AskOk(fields_.editor(), 900, 0, false, 912);
        // A "no" returns to the first question with the values entered so far still in place.
        if (ok == YesNo::kNo) screen_.ClearLine(900, 80);
        return flowOf(ok, Flow::To(kBegin));
      }),
  };
}

// Gives the record where the walk starts, or 0 when there is none. With clients 10, 20 and 30, a
// beginning of 15 is not found and yields its successor, 20.
int64_t FlatFee::FirstClient() {
  if (begin_ == 0) {
    return keyIndex_->entryCount() >= 1 ? keyIndex_->ReadIndexEntry(1).record : 0;
  }
  data::ClientSearchResult found = data::SearchClientNumber(*keyIndex_, master_, begin_);
  return found.found ? found.record : found.successor;
}

void FlatFee::AdjustRange(Adjuster& adjuster) {
  // The count of the whole index, not of the chosen range.
  const int64_t clients = trap_.run(
      location::kFlatFeeScan, [&] { return keyIndex_->ReadIndexHeader().clientRecordCount(); });
  const std::string total = "TOTAL " + noun_ + "S:";
  screen_.PrintAt(1200, total);
  screen_.PrintValueAt(1200 + static_cast<int>(total.size()),
                       signedNumberText(static_cast<long>(clients)) + " ");
  screen_.PrintAt(1249, "ADJUSTED RECORDS: ");
  screen_.PrintValueAt(1267, "0");

  EntryTest test;
  test.kind = EntryKind::kFees;
  test.fee = flatFeeSelects;
  AdjustmentRequest request;
  request.test = test;
  FrequencySelection frequency = frequency_;
  // Holds its own copy of the frequency and repeats the scan's eligibility test for the Adjuster.
  request.eligible = [frequency](const data::ClientRecord& c) {
    return isFlatFeeClient(c, frequency);
  };
  request.newTotal = [](double, const data::ClientRecord& c) { return flatFeeTotal(c); };

  int64_t adjusted = 0;
  trap_.at(location::kFlatFeeScan);
  int64_t record = FirstClient();
  data::ChainGuard guard(master_, "NextInNumberOrder");
  // Stays 0 for the first record, which no chain pointer led to.
  int64_t from = 0;
  while (record != 0) {
    guard.visit(record, from);
    data::ClientRecord client = data::ReadClient(master_, record);
    double number = client.clientNumber();
    // The chain runs in number order, so the first number past the end finishes the walk.
    if (number > end_) break;
    if (number >= begin_ && isFlatFeeClient(client, frequency_)) {
      ChainSelection selection = SelectChain(fee_, client.feeHead(), test);
      // Clients without selected fees are passed over, as are those whose fees already add up to
      // the flat fee; neither is counted as adjusted.
      if (!selection.empty() && flatFeeTotal(client) != selection.totals.total) {
        request.clientRecord = record;
        if (adjuster.Adjust(request).adjusted) {
          ++adjusted;
          screen_.PrintValueAt(1266, signedNumberText(static_cast<long>(adjusted)) + " ");
        }
        trap_.at(location::kFlatFeeScan);
      }
    }
    from = record;
    record = client.nextInNumberOrder();
  }
}

// Accepts only "OK" or "ok" and asks again after anything else. The message fills 41 columns from
// 1400, so the field follows directly at 1441.
bool FlatFee::TaskComplete() {
  screen_.PrintAt(1400, "TASK COMPLETE - ENTER 'OK' TO CONTINUE...");
  for (;;) {
    FieldSpec field;
    field.position = 1441;
    field.type = kTypeA;
    field.length = 2.0f;
    field.allowEscape = true;
    FieldResult result = fields_.editor().EditField(field);
    if (result.escape) return false;
    if (result.text == "OK" || result.text == "ok") return true;
  }
}

void FlatFee::Run() {
  const DataFileNames& names = shell_.files();
  trap_.run(location::kOpenAdjustmentFiles, [&] {
    keyIndex_.emplace(names.clientKey, data::IndexKind::kNumber, data::Access::kReadOnly);
    master_ = data::RecordFile(names.clientMaster, data::ClientRecord::kRecordSize,
                               data::Access::kReadOnly);
    fee_ = data::RecordFile(names.fee, data::FeeEntry::kRecordSize, data::Access::kReadOnly);
  });
  Adjuster adjuster(shell_, names.adjustmentVerification);
  for (;;) {
    DrawScreen();
    if (Dialog(screen_, Questions()).Run() != DialogEnd::kDone) break;
    AdjustRange(adjuster);
    // An escape here ends the function just as one in the dialog does; "OK" offers another range,
    // with the previous answers kept in the members.
    if (!TaskComplete()) break;
  }
  // Comes before the list, which prints the adjustment verification file and may delete it.
  adjuster.Close();
  keyIndex_.reset();
  master_.close();
  fee_.close();
  AdjustmentVerificationList(shell_, AdjustmentKind::kFlatFee);
}

}  // namespace

// All four conditions must hold: not deleted, billing method '0', a flat fee option other than
// 'N', and a billing frequency among those chosen.
bool isFlatFeeClient(const data::ClientRecord& client, const FrequencySelection& frequency) {
  return !client.isDeleted() && client.billingMethod() == '0' && client.flatFeeOption() != 'N' &&
         frequencySelects(frequency, std::string(1, client.billingFrequency()));
}

void FlatFeeFunction(Shell& shell) { FlatFee(shell).Run(); }

}  // namespace mx::verify
