/*
 * Asks for the client to work on and stores the choice in the run. The typed text is looked up as
 * a number or a name, and the browse keys step through the client lists instead. Each lookup
 * returns a Found, and deleted clients are never selected. SelectClient() repeats the prompt until
 * a client is found or the user confirms the end, and ClientPrompt carries the text from one call
 * to the next.
 */
#include "writeoff/client_selection.h"

#include <cctype>
#include <cmath>

#include "datafiles/coding.h"
#include "datafiles/transactions.h"
#include "writeoff/writeoff.h"

namespace mx::writeoff {

namespace {

using data::ClientOrder;
using data::ClientSearchResult;

constexpr int kPromptRow = 400;
constexpr int kInput = 413;
constexpr int kWidth = 12;
constexpr int kNameAt = 427;
// A name cut to 33 characters fills 427 to 459, so the number can stand right behind it. Keep this
// in step with the cut in SelectClient().
constexpr int kNumberAt = 460;
constexpr int kReAt = 527;
constexpr int kHelpAt = 2325;
constexpr const char* kHelp = "F3 - Back up, F4 - Advance";

FieldSpec clientField(const std::string& value) {
  FieldSpec f;
  f.position = kInput;
  f.type = kTypeA;
  f.length = kWidth;
  f.value = value;
  return f;
}

// Steps on from a deleted client in the same direction until one that is not deleted.
ClientSearchResult passDeleted(const data::RecordFile& master, ClientSearchResult result,
                               ClientOrder order, bool forward) {
  // The guard is told of every step, because links that ran in a circle through deleted clients
  // would otherwise keep this loop going.
  data::ChainGuard guard(
      master, order == ClientOrder::kNumber ? "client number order" : "client name order");
  while (result.found && result.client.isDeleted()) {
    int64_t from = result.record;
    result = data::BrowseClient(master, from, order, forward);
    if (result.found) guard.visit(result.record, from);
  }
  return result;
}

// The first client of an order: the index's first entry, then back along the list to its head
// (the index need only be approximately complete).
ClientSearchResult firstClient(data::ClientIndex& index, const data::RecordFile& master) {
  // An empty index gives a result that is not found.
  if (index.entryCount() < 1) return {};
  int64_t record = index.ReadIndexEntry(1).record;
  master.checkPointer(record, "index entry 1");
  ClientOrder order = index.order();
  data::ChainGuard guard(
      master, order == ClientOrder::kNumber ? "PreviousInNumberOrder" : "PreviousInNameOrder");
  // If the index starts at client 20 while 10 and 15 are linked before it, the walk goes to 15,
  // then 10, and stops there. The client reached may be a deleted one; byBrowsing() steps past it.
  for (;;) {
    ClientSearchResult back = data::BrowseClient(master, record, order, false);
    if (!back.found) break;
    guard.visit(back.record, record);
    record = back.record;
  }
  ClientSearchResult result;
  result.found = true;
  result.record = record;
  result.client = data::ReadClient(master, record);
  return result;
}

// How the client was looked up, which decides where SelectClient() shows the number and what it
// remembers for the next prompt.
enum class Lookup { kNumber, kName, kBrowseNumber, kBrowseName };

struct Found {
  bool found = false;
  const char* message = nullptr;  // when not found; nullptr: ask again without one
  ClientSearchResult result;
};

// Expects the number already scaled to its stored form. A deleted client counts as not on file;
// unlike the name search, this does not move on to a neighbour.
Found byNumber(WriteOffRun& run, double stored) {
  Found f;
  f.result = data::SearchClientNumber(run.files.keyIndex(), run.files.master(), stored);
  f.found = f.result.found && !f.result.client.isDeleted();
  if (!f.found) f.message = "NOT ON FILE";
  return f;
}

// Searches with the first 8 characters in capitals, so longer texts that agree in those 8 find the
// same client. If the hit is deleted, the next one in name order that is not deleted is taken.
Found byName(WriteOffRun& run, const std::string& text) {
  std::string prefix = text.substr(0, 8);
  // The cast to unsigned char is needed because toupper is undefined for negative character
  // values.
  for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Found f;
  f.result = data::SearchClientName(run.files.nameIndex(), run.files.master(), prefix);
  f.result = passDeleted(run.files.master(), f.result, ClientOrder::kName, true);
  f.found = f.result.found;
  if (!f.found) f.message = "END OF SEARCH";
  return f;
}

// Steps from the client selected in the run, not from the typed text, which has merely chosen the
// order. Going back with nothing selected leaves the result empty and ends in "END OF SEARCH".
Found byBrowsing(WriteOffRun& run, ClientOrder order, bool forward) {
  data::RecordFile& master = run.files.master();
  Found f;
  if (run.clientRecord > 0) {
    f.result = data::BrowseClient(master, run.clientRecord, order, forward);
  } else if (forward) {
    // Nothing selected yet: F4 starts at the first client.
    f.result = firstClient(
        order == ClientOrder::kNumber ? run.files.keyIndex() : run.files.nameIndex(), master);
  }
  f.result = passDeleted(master, f.result, order, forward);
  f.found = f.result.found;
  if (!f.found) f.message = "END OF SEARCH";
  return f;
}

// Escape at the prompt: "END" in the field, then Enter ends the client loop and the erase key
// returns to the prompt; other keys are ignored.
bool ConfirmEnd(WriteOffRun& run) {
  // The blanks pad "END" to the full field width and so wipe out what was typed there.
  run.screen.PrintValueAt(kInput, "END" + std::string(kWidth - 3, ' '));
  Terminal& terminal = run.screen.terminal();
  for (;;) {
    Key key = terminal.readKey();
    if (key.code == 13) return true;
    if (!key.extended() && key.code == run.settings.keyBackspace) {
      run.screen.ClearLine(kInput, kWidth);
      return false;
    }
  }
}

}  // namespace

// Accepts digits and points and ignores blanks: "12.5" is a number, "12A" is a name, and a text of
// blanks alone is not a number.
bool isClientNumberText(const std::string& text) {
  bool any = false;
  for (char c : text) {
    if (c == ' ') continue;
    if (c != '.' && (c < '0' || c > '9')) return false;
    any = true;
  }
  return any;
}

SelectionOutcome SelectClient(WriteOffRun& run, ClientPrompt& prompt) {
  Screen& screen = run.screen;
  screen.ClearScreen();
  screen.DrawTitleFrame("< WRITE OFF " + run.noun + " >");
  screen.PrintAt(kPromptRow, run.noun + ":");
  for (;;) {
    screen.PrintAt(kHelpAt, kHelp);
    FieldSpec field = clientField(prompt.lastEntry);
    field.allowEscape = true;
    field.allowBrowse = true;
    FieldResult r = run.editor.EditField(field);
    if (r.escape) {
      if (ConfirmEnd(run)) return SelectionOutcome::kEndOfRun;
      continue;
    }
    if (r.backUp) continue;
    std::string text = data::trimRight(r.text);

    Lookup kind;
    Found found;
    run.trap.at(location::kSearchClient);
    if (r.browse != 0) {
      // An empty field browses in number order.
      bool byNumberOrder = text.empty() || isClientNumberText(text);
      kind = byNumberOrder ? Lookup::kBrowseNumber : Lookup::kBrowseName;
      found =
          byBrowsing(run, byNumberOrder ? ClientOrder::kNumber : ClientOrder::kName, r.browse == 1);
    } else if (text.empty()) {
      continue;
    } else if (isClientNumberText(text)) {
      // Scales the entry by the key's decimals: with two decimals, 12.5 becomes 1250. Adding 0.5
      // before floor absorbs small binary errors in the product.
      double stored = std::floor(numericValue(text) * std::pow(10.0, run.keyDecimals) + 0.5);
      if (stored == 0) continue;
      kind = Lookup::kNumber;
      found = byNumber(run, stored);
    } else if (r.untouched && run.clientRecord > 0 && text == prompt.foundWith) {
      // The name shown unchanged: the client found with it, again by its number.
      kind = Lookup::kName;
      // A new name search would return the first match, even if the user had browsed on to a later
      // client under the same text. Searching by number stays with the current client and reads
      // its record again.
      found = byNumber(run, run.client.clientNumber());
    } else {
      kind = Lookup::kName;
      found = byName(run, text);
    }

    screen.ClearLine(kNameAt, 53);
    screen.ClearLine(kReAt, 53);
    if (r.browse == 0) prompt.lastEntry = text;  // asked again with what was typed
    if (!found.found) {
      if (found.message != nullptr) {
        screen.PrintValueAt(kNameAt, found.message);
        screen.Bell();
      }
      continue;
    }

    const data::ClientRecord& client = found.result.client;
    std::string number = data::formatClientNumber(client.clientNumber(), run.keyDecimals);
    if (kind == Lookup::kNumber || kind == Lookup::kBrowseNumber) {
      prompt.lastEntry = number;
      // The field now shows a number, so no name may count as the text the client was found with.
      prompt.foundWith.clear();
      screen.PrintValueAt(kInput, number);
    } else {
      prompt.foundWith = text;
      screen.PrintValueAt(kNumberAt, number);
    }
    std::string name = client.clientName();
    // After a typed number the full name fits, since the number stands in the input field and not
    // behind the name.
    if (kind != Lookup::kNumber) name = name.substr(0, 33);
    screen.PrintValueAt(kNameAt, name);
    screen.PrintValueAt(kReAt, client.reDescription());
    screen.ClearLine(kHelpAt, static_cast<int>(std::string(kHelp).size()));

    // Must come before clientRecord is overwritten, or the change of client would go unnoticed.
    // Choosing the same client again keeps the statement position; another client starts at its
    // ledger head.
    if (found.result.record != run.clientRecord) run.statementPosition = client.ledgerHead();
    run.clientRecord = found.result.record;
    run.client = client;
    return SelectionOutcome::kSelected;
  }
}

}  // namespace mx::writeoff
