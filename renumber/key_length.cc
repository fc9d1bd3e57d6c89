// The key-length dialog and the conversion of every file to the new key length, under the
// write-off lock and with the dated backup folder of framework/rewrite_backup.h.
#include <cmath>
#include <ctime>
#include <optional>

#include "datafiles/client.h"
#include "datafiles/customisation.h"
#include "framework/prompts.h"
#include "framework/rewrite_backup.h"
#include "renumber/conversion.h"
#include "renumber/key_length_rules.h"
#include "renumber/renumber.h"
#include "renumber/renumber_run.h"

namespace mx::renumber {

namespace {

// Screen positions are row x 100 + column, so 1400 is the start of row 14. The zero question, the
// refusals and the backup messages share that row and overwrite one another.
constexpr int kMessageAt = 1400;
constexpr int kDoneAt = 2200;

// The length in tenths, as a field value. It is rounded because a single-precision length may lie
// just under its decimal value: 4.1 is held as 4.0999999, and cutting off its tenfold would give
// 40 instead of 41.
std::string tenths(float length) {
  return std::to_string(std::lround(static_cast<double>(length) * 10.0));
}

FieldSpec keyLengthField(int position, float value) {
  FieldSpec f;
  f.position = position;
  f.type = kTypeD;
  f.length = 4.1f;
  f.value = tenths(value);
  return f;
}

// Asks for the new length and the place of the added zeros, then checks, backs up and converts.
// The answers are kept in the RenumberRun, so they serve as the defaults when a question is asked
// again.
class KeyLengthDialog {
 public:
  explicit KeyLengthDialog(RenumberRun& run)
      : run_(run), screen_(run.screen), old_(splitClientKeyLength(run.settings.clientKeyLength)) {
    // Zero means that no length has been entered yet in this run, so the current one is offered
    // first.
    if (run_.lastKeyLength == 0) run_.lastKeyLength = run_.settings.clientKeyLength;
  }

  // Steps through length, zeros and OK until Convert succeeds. Escape at the length or at the OK
  // leaves with no file changed; the completion prompt appears only after a conversion.
  void Run() {
    ShowWarning();
    enum class Step { kLength, kZeros, kOk } step = Step::kLength;
    for (;;) {
      if (step == Step::kLength) {
        if (!AskKeyLength()) return;
        step = Step::kZeros;
      } else if (step == Step::kZeros) {
        step = AskZeroPosition() ? Step::kOk : Step::kLength;
      } else {
        YesNo answer = AskOk(run_.editor, 1600);
        if (answer == YesNo::kEscape) return;
        if (answer == YesNo::kBack) {
          // Back-up returns to the zero question only if it was really asked. With no added
          // decimals AskZeroPosition returns true at once, and the user would land on the OK
          // prompt again instead of going back.
          step = change_.addedDecimals() > 0 ? Step::kZeros : Step::kLength;
          continue;
        }
        if (answer == YesNo::kNo) {
          step = Step::kLength;
          continue;
        }
        if (Convert()) break;
        step = Step::kLength;  // refused: the message stands, the length is asked again
      }
    }
    AskTaskComplete();
  }

 private:
  void ShowWarning() {
    screen_.MoveTo(500);
    screen_.UsePromptColourBlink();
    screen_.Print("WARNING");
    screen_.UsePromptColour();
    screen_.Print(" - It is important to back up your data prior to running this program.");
    screen_.PrintAt(610, "If the re-numbering process is interrupted for any reason, it will");
    screen_.PrintAt(710, "be necessary to restore your data files and rerun this program.");
    screen_.PrintAt(810, "NOTE: Do not use your current backup disks!  Back up using new disks.");
    screen_.PrintAt(1000, "OLD KEY LENGTH: " + std::string(50, ' '));
    run_.editor.ShowField(keyLengthField(1017, run_.settings.clientKeyLength));
  }

  bool AskKeyLength() {
    for (;;) {
      screen_.PrintAt(1200, "ENTER THE NEW KEY LENGTH: ");
      FieldSpec field = keyLengthField(1226, run_.lastKeyLength);
      field.allowEscape = true;
      FieldResult r = run_.editor.EditField(field);
      if (r.escape) return false;
      if (r.backUp) continue;
      // The field delivers tenths, so 73 becomes 7.3. The entry is remembered before it is
      // checked, and a rejected one is therefore offered again for correction.
      float k = static_cast<float>(r.scaled / 10.0);
      run_.lastKeyLength = k;
      if (!acceptableKeyLength(k)) {
        screen_.Bell();
        continue;
      }
      newLength_ = splitNewKeyLength(k);
      // Only the decimals go into the change, because stored numbers depend on them alone. The new
      // number of digits matters later, when Convert checks that the highest number fits.
      change_.oldDecimals = old_.decimals;
      change_.newDecimals = newLength_.decimals;
      // Fewer decimals would drop digits of the client numbers: refused.
      if (change_.addedDecimals() < 0) {
        Refuse("*** THE NEW KEY LENGTH MAY NOT HAVE FEWER DECIMALS");
        continue;
      }
      return true;
    }
  }

  // False on back-up.
  bool AskZeroPosition() {
    // Without added decimals there are no zeros to place. The question is skipped and its row
    // cleared of an earlier question or refusal.
    if (change_.addedDecimals() <= 0) {
      screen_.ClearLine(kMessageAt, 60);
      return true;
    }
    screen_.PrintAt(kMessageAt, "ADD ZEROS TO BEGINNING OR END OF DECIMAL DIGITS? (B/E):" +
                                    std::string(5, ' '));
    std::string answer(1, run_.zeroPosition);
    FieldSpec field;
    field.position = 1456;
    FieldResult r = run_.editor.AskLetter(field, answer, "BE");
    if (r.backUp) return false;
    run_.zeroPosition = answer[0];
    change_.zeroPosition = run_.zeroPosition;
    return true;
  }

  void Refuse(const std::string& message) {
    screen_.Bell();
    screen_.ClearLine(kMessageAt, 80);
    screen_.PrintValueAt(kMessageAt, message);
  }

  // Checks, backs up, converts and rewrites the customisation file; false when refused.
  bool Convert() {
    // The lock is taken before the files are read, so that the numbers checked are the ones
    // converted later. Trying again after a refusal is harmless, since HoldLock returns at once
    // when the lock is already held.
    run_.HoldLock();
    change_.zeroPosition = run_.zeroPosition;
    std::optional<data::CustomisationFile> custom;
    double highest = 0;
    run_.trap.run(location::kCheckConversion, [&] {
      custom = data::CustomisationFile::Read(run_.names.customisation);
      highest = HighestConvertedNumber(run_.names, change_);
    });
    // The new length is set in the copy in memory first. If it has no place there, the run stops
    // before a data file is touched; the file itself is written at the end.
    if (!custom || !custom->setKeyLength(run_.lastKeyLength)) {
      Refuse("*** THE KEY LENGTH CANNOT BE WRITTEN TO MXCUSTOM.DTA");
      return false;
    }
    // The highest number is compared in its converted form: with one decimal added to two, 12345
    // (123.45) has become 123045 or 123450.
    if (highest > data::highestClientNumber(newLength_.digits, newLength_.decimals)) {
      Refuse("*** " + run_.noun + " NUMBERS DO NOT FIT THE NEW KEY LENGTH");
      return false;
    }
    // With equal decimals every stored number would convert to itself, so only the key length in
    // the customisation file is rewritten, without a backup.
    if (change_.addedDecimals() == 0) {
      RewriteCustomisationFile(*custom);
      return true;
    }
    std::vector<std::string> files = FilesToConvert(run_.names);
    // The customisation file is not converted but is rewritten below, so the backup has to hold it
    // too.
    files.push_back(run_.names.customisation);
    RewriteBackup backup(run_.settings.dataDirectory, run_.settings.archiveDirectory, files,
                         std::time(nullptr));
    SpaceShortage shortage;
    // Room is checked before the first copy is made, so a shortage is still an ordinary refusal
    // and the user can go back to the length.
    bool room = run_.trap.run(location::kBackUpFiles, [&] { return backup.HasRoom(shortage); });
    if (!room) {
      Refuse("*** NOT ENOUGH DISK SPACE FOR THE BACKUP: " + megabytes(shortage.needed) +
             " NEEDED, " + megabytes(shortage.available) + " FREE");
      return false;
    }
    screen_.PrintAt(kMessageAt, "BACKING UP THE DATA FILES..." + std::string(32, ' '));
    screen_.terminal().flush();  // the copies take a while and print nothing
    run_.trap.run(location::kBackUpFiles, [&] { backup.Create(); });
    screen_.PrintAt(kMessageAt, "BACKUP: " + backup.folder() + std::string(20, ' '));
    // The copies are all written before the first original is replaced, so a failure in this step
    // leaves the originals as they were. One trap location covers all the files, not just the
    // clients.
    std::vector<std::string> originals = run_.trap.run(location::kConvertClients, [&] {
      return WriteConvertedFiles(
          run_.names, change_, [&](ConversionStep step, int64_t n) { ShowProgress(step, n); },
          [&] { screen_.terminal().refreshIfDue(); });
    });
    // The converted files and the new key length belong together: numbers with three decimals read
    // as having two would be wrong. The customisation file therefore follows directly, and the
    // backup is finished only after both.
    run_.trap.run(location::kReplaceFiles, [&] { ReplaceConvertedFiles(originals); });
    RewriteCustomisationFile(*custom);
    run_.trap.run(location::kBackUpFiles, [&] { backup.Finish(); });
    return true;
  }

  void RewriteCustomisationFile(const data::CustomisationFile& custom) {
    run_.trap.run(location::kRewriteCustomisation, [&] { custom.Write(run_.names.customisation); });
  }

  // Rounds up to whole megabytes: 1 byte gives 1 MB and 1,048,577 bytes give 2 MB.
  static std::string megabytes(uint64_t bytes) {
    return std::to_string((bytes + (uint64_t{1} << 20) - 1) >> 20) + " MB";
  }

  // Prints the caption when the step changes, and after that only the count, since this is called
  // over and over during the conversion.
  void ShowProgress(ConversionStep step, int64_t n) {
    int nounLength = static_cast<int>(run_.noun.size());
    if (step != shownStep_) {
      shownStep_ = step;
      switch (step) {
        case ConversionStep::kClients:
          screen_.PrintAt(1600, "CONVERTING " + run_.noun + " RECORD #:");
          break;
        case ConversionStep::kKeyIndex:
          screen_.PrintAt(1600, "CONVERTING " + run_.noun + " KEY FILE RECORD #:");
          break;
        case ConversionStep::kRates:
          screen_.PrintAt(1800, "CHANGING CLIENT RATE REC #: ");
          break;
        case ConversionStep::kFeeArchive:
          screen_.PrintAt(1900, "CHANGING FEE ARCHIVE REC #: ");
          break;
        case ConversionStep::kCostArchive:
          screen_.PrintAt(2000, "CHANGING COST ARCHIVE REC #: ");
          break;
      }
    }
    int at = 0;
    switch (step) {
      case ConversionStep::kClients:
        // The caption is 21 characters plus the noun, so the count starts one blank after it: for
        // CLIENT at 1628. The key file caption is 9 characters longer, hence 1631. A changed
        // caption needs its position changed as well.
        at = 1622 + nounLength;
        break;
      case ConversionStep::kKeyIndex:
        at = 1631 + nounLength;
        break;
      case ConversionStep::kRates:
        at = 1828;
        break;
      case ConversionStep::kFeeArchive:
        at = 1928;
        break;
      case ConversionStep::kCostArchive:
        at = 2028;
        break;
    }
    screen_.PrintValueAt(at, progressCounterText(static_cast<long>(n)));
  }

  // Repeats the prompt until OK, in either case, or escape; back-up and other text ask again.
  void AskTaskComplete() {
    for (;;) {
      screen_.PrintAt(kDoneAt, "TASK COMPLETE - ENTER 'OK' TO CONTINUE..." + std::string(10, ' '));
      FieldSpec field;
      field.position = 2242;
      field.type = kTypeA;
      field.length = 2;
      field.allowEscape = true;
      FieldResult r = run_.editor.EditField(field);
      if (r.escape) return;
      if (r.backUp) continue;
      std::string text = r.text;
      for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
      if (text == "OK") return;
    }
  }

  RenumberRun& run_;
  Screen& screen_;
  ClientKeySplit old_;
  KeyLength newLength_;
  // Filled in stages: the decimals by AskKeyLength, the zero position by AskZeroPosition and again
  // by Convert.
  KeyLengthChange change_;
  // Empty until the first progress call, so that the first step prints its caption too.
  std::optional<ConversionStep> shownStep_;
};

}  // namespace

void ChangeKeyLength(RenumberRun& run) { KeyLengthDialog(run).Run(); }

}  // namespace mx::renumber
