// The renumbering screen: the old number (typed, or browsed to with F3/F4), the new number, the
// confirmation, and the change as one update unit under the write-off lock, client after client.
#include <cmath>
#include <optional>

#include "datafiles/client.h"
#include "framework/prompts.h"
#include "framework/text.h"
#include "framework/update_unit.h"
#include "renumber/renumber.h"
#include "renumber/renumber_run.h"
#include "renumber/renumbering.h"

namespace mx::renumber {

namespace {

using data::ClientSearchResult;
using data::SearchMode;

// Positions read as row times 100 plus column: 518 is row 5, column 18, behind the prompt that
// Draw prints from 500.
constexpr int kOldNumberAt = 518;
constexpr int kNewNumberAt = 818;
constexpr int kNameAt = 532;
constexpr int kReAt = 632;
constexpr int kAlreadyExistsAt = 840;
constexpr int kConfirmAt = 1000;
constexpr int kStatusAt = 1200;
constexpr int kHelpAt = 2325;

// Rounding to a whole number first gives text without a decimal part: 12301 becomes "12301", where
// std::to_string on the double itself would give "12301.000000".
std::string storedText(double number) {
  return std::to_string(static_cast<long long>(std::llround(number)));
}

enum class Step { kDraw, kOpen, kOldNumber, kNewNumber, kConfirm, kChange, kLeave };

// Runs the dialog as a loop in which each step method returns the step to run next. OldNumber,
// NewNumber and Change use files_ without testing it, so they may be entered only between Open and
// the next Close. That is why Confirm and Change go back to kOpen, not to kOldNumber, once they
// have closed the files.
class RenumberDialog {
 public:
  explicit RenumberDialog(RenumberRun& run) : run_(run), screen_(run.screen) {}

  void Run() {
    run_.HoldLock();
    FirstClient();
    Step step = Step::kDraw;
    while (step != Step::kLeave) {
      switch (step) {
        case Step::kDraw:
          step = Draw();
          break;
        case Step::kOpen:
          step = Open();
          break;
        case Step::kOldNumber:
          step = OldNumber();
          break;
        case Step::kNewNumber:
          step = NewNumber();
          break;
        case Step::kConfirm:
          step = Confirm();
          break;
        case Step::kChange:
          step = Change();
          break;
        case Step::kLeave:
          break;
      }
    }
    Close();
    // Runs only after Close has released the dialog's own rate file, and once for the whole run
    // however many clients were changed.
    if (run_.ratesChanged) ReorganiseRateFile(run_);
  }

 private:
  FieldSpec NumberField(int position, double value, bool hidden) const {
    FieldSpec f;
    f.position = position;
    f.type = kTypeD;
    f.length = run_.settings.clientKeyLength;
    f.value = storedText(value);
    f.hideValue = hidden;
    return f;
  }

  // The head of the number-order list, taken once from index entry 1.
  void FirstClient() {
    run_.trap.run(location::kOpenFiles, [&] {
      data::ClientIndex keys(run_.names.clientKey, data::IndexKind::kNumber,
                             data::Access::kReadOnly);
      // Record 0 stands for no client: with an empty index, Browse has nowhere to go and reports
      // the end of the search.
      nearest_ = keys.entryCount() > 0 ? keys.ReadIndexEntry(1).record : 0;
    });
  }

  Step Draw() {
    Close();
    screen_.ClearScreen();
    screen_.DrawTitleFrame(run_.title, 100);
    screen_.PrintAt(500, "OLD " + run_.noun + " #:" + std::string(50, ' '));
    screen_.PrintAt(800, "NEW " + run_.noun + " #:");
    hideOld_ = hideNew_ = true;
    return Step::kOpen;
  }

  Step Open() {
    run_.trap.run(location::kOpenFiles, [&] { files_.emplace(run_.names, run_.ratesPresent); });
    return Step::kOldNumber;
  }

  void Close() {
    run_.trap.run(location::kCloseFiles, [&] { files_.reset(); });
  }

  // Only a typed number that is found leads on to the new number. F3 and F4 just put the client
  // they reach into run_.oldNumber and ask again, with that number as the field's value.
  Step OldNumber() {
    for (;;) {
      screen_.PrintAt(kHelpAt, "F3 - Back up, F4 - Advance" + std::string(10, ' '));
      FieldSpec field = NumberField(kOldNumberAt, run_.oldNumber, hideOld_);
      field.allowEscape = true;
      field.allowBrowse = true;
      FieldResult r = run_.editor.EditField(field);
      if (r.backUp) return Step::kDraw;
      if (r.escape) return Step::kLeave;
      screen_.ClearLine(kStatusAt, 50);
      if (r.browse == 0 && r.scaled == 0) continue;
      std::optional<ClientSearchResult> shown =
          r.browse == 0 ? Search(r.scaled) : Browse(r.browse == 1);
      hideOld_ = false;
      if (!shown) continue;
      ShowClient(*shown);
      if (r.browse != 0) {
        run_.oldNumber = shown->client.clientNumber();
        continue;
      }
      return Step::kNewNumber;
    }
  }

  // A typed number: the client found, or nothing after the message.
  std::optional<ClientSearchResult> Search(double number) {
    // Stored before the search, so a number that misses is offered again for correction. After a
    // hit it is the number that Change looks for in the archives and the rate records.
    run_.oldNumber = number;
    ClientSearchResult r = run_.trap.run(location::kSearchClient, [&] {
      return data::SearchClientNumber(files_->keys, files_->master, number);
    });
    lastStepFound_ = r.found;
    if (r.found) {
      current_ = r.record;
      return r;
    }
    // The nearest client above the number, else the last one.
    nearest_ = r.successor != 0 ? r.successor : r.predecessor;
    NotFound("*** " + run_.noun + " DOES NOT EXIST" + std::string(22, ' '));
    return std::nullopt;
  }

  // F4 (forward) or F3 from the current client, or to the nearest client after a miss.
  std::optional<ClientSearchResult> Browse(bool forward) {
    ClientSearchResult r;
    if (lastStepFound_) {
      r = run_.trap.run(location::kSearchClient, [&] {
        return data::SearchClientNumber(files_->keys, files_->master, 0,
                                        forward ? SearchMode::kAdvance : SearchMode::kBackUp,
                                        current_);
      });
      // Running off either end keeps the client just left as the target, so the next F3 or F4
      // shows it again instead of reporting the end a second time.
      if (!r.found) nearest_ = current_;
    } else if (nearest_ != 0) {
      // The direction plays no part here: with clients 200 and 300 on file, a typed 250 misses,
      // and F3 and F4 both show 300. The same path shows the first client when browsing starts
      // before any search.
      r = run_.trap.run(location::kSearchClient, [&] {
        ClientSearchResult at;
        at.found = true;
        at.record = nearest_;
        at.client = data::ReadClient(files_->master, nearest_);
        return at;
      });
    }
    lastStepFound_ = r.found;
    if (r.found) {
      current_ = r.record;
      return r;
    }
    // The 17 characters and 30 blanks make up the 47 columns that ShowClient fills with a name, so
    // nothing of a longer name stays behind the message.
    NotFound("*** END OF SEARCH" + std::string(30, ' '));
    return std::nullopt;
  }

  void NotFound(const std::string& message) {
    screen_.Bell();
    screen_.UseValueColour();
    screen_.MoveTo(kNameAt);
    screen_.Print(message);
    screen_.ClearLine(600, 80);
    screen_.UsePromptColour();
  }

  void ShowClient(const ClientSearchResult& found) {
    screen_.ClearLine(kHelpAt, 35);
    run_.editor.ShowField(NumberField(kOldNumberAt, found.client.clientNumber(), false));
    screen_.PrintAt(kNameAt, fixedWidth(found.client.clientName(), 47));
    screen_.PrintAt(kReAt, fixedWidth(found.client.reDescription(), 47));
    // Change works on this record. Browsing sets it too, but the typed number that leads to
    // kNewNumber is shown last and so decides it.
    clientRecord_ = found.record;
  }

  Step NewNumber() {
    for (;;) {
      FieldResult r = run_.editor.EditField(NumberField(kNewNumberAt, run_.newNumber, hideNew_));
      if (r.backUp) {
        hideOld_ = false;
        return Step::kOldNumber;
      }
      // The old number is turned away here because the search below would find the client itself
      // and report that it already exists.
      if (r.scaled == 0 || r.scaled == run_.oldNumber) continue;
      run_.newNumber = r.scaled;
      ClientSearchResult there = run_.trap.run(location::kSearchClient, [&] {
        return data::SearchClientNumber(files_->keys, files_->master, r.scaled);
      });
      hideNew_ = false;
      if (there.found) {
        screen_.Bell();
        screen_.PrintValueAt(kAlreadyExistsAt, "*** " + run_.noun + " ALREADY EXISTS");
        continue;
      }
      screen_.ClearLine(kAlreadyExistsAt, 30);
      return Step::kConfirm;
    }
  }

  Step Confirm() {
    YesNo answer = AskOk(run_.editor, kConfirmAt);
    switch (answer) {
      case YesNo::kBack:
        return Step::kNewNumber;
      case YesNo::kEscape:
        return Step::kLeave;
      case YesNo::kNo:
        // The answer No starts over with the files opened afresh; both numbers stay in the run and
        // are offered again.
        Close();
        hideOld_ = false;
        return Step::kOpen;
      case YesNo::kYes:
        return Step::kChange;
    }
    return Step::kConfirm;
  }

  // The client's number changes everywhere, all or nothing.
  Step Change() {
    screen_.PrintAt(kStatusAt, "CHANGING " + run_.noun + " NUMBER" + std::string(20, ' '));
    int64_t record = clientRecord_;
    double oldNumber = run_.oldNumber;
    double newNumber = run_.newNumber;
    bool rateChanged = false;
    int decimals = splitClientKeyLength(run_.settings.clientKeyLength).decimals;
    UpdateUnit unit(run_.shell);
    // The master record and the chains are reached through the record number, which the change
    // leaves as it is, while the archives and the rate file have to be searched for the old
    // number.
    RunUpdateUnit(run_.trap, location::kRenumberClient, location::kCommitRenumbering, unit, [&] {
      RenumberClient(*files_, record, newNumber);
      RewriteClientChains(*files_, record, newNumber);
      RenumberArchivedEntries(*files_, oldNumber, newNumber, decimals);
      rateChanged = files_->rates && RenumberRateRecord(*files_->rates, oldNumber, newNumber);
    });
    // Set but not cleared here, since a later client without rate records must not cancel the
    // reorganisation that an earlier one made necessary.
    if (rateChanged) run_.ratesChanged = true;
    Close();
    screen_.PrintValueAt(kStatusAt, run_.noun + " NUMBER CHANGE COMPLETED" + std::string(20, ' '));
    screen_.ClearLine(kOldNumberAt, 62);
    screen_.ClearLine(600, 80);
    screen_.ClearLine(kNewNumberAt, 25);
    screen_.ClearLine(kConfirmAt, 25);
    hideOld_ = hideNew_ = true;
    return Step::kOpen;
  }

  RenumberRun& run_;
  Screen& screen_;
  std::optional<RenumberFiles> files_;
  bool hideOld_ = true;
  bool hideNew_ = true;
  // Chooses the way Browse goes: from current_ when true, to nearest_ when false. The search for
  // the new number leaves it alone, so after a change browsing goes on from the renumbered client.
  bool lastStepFound_ = false;
  int64_t current_ = 0;       // the client most recently read by a search or browse step
  int64_t nearest_ = 0;       // where F3/F4 go after a miss or the end of the list
  int64_t clientRecord_ = 0;  // the client found under the old number
};

}  // namespace

void RenumberScreen(RenumberRun& run) { RenumberDialog(run).Run(); }

}  // namespace mx::renumber
