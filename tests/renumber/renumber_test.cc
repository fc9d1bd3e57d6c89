// The renumbering screen: a client's number changed in every file, the index upkeep of the
// client's new place, the browse rules, and what the screen refuses.
#include "tests/renumber/renumber_fixture.h"

namespace mx::renumber::testing {
namespace {

using fixture::Allocation;
using fixture::Cost;
using fixture::Rate;
using fixture::Statement;

// The texts appear on screen row `row` in this order, each at a later wait for a key than the one
// before.
void expectShownInOrder(const RecordingTerminal& terminal, int row,
                        const std::vector<std::string>& texts) {
  size_t wait = 0;
  for (const std::string& text : texts) {
    while (wait < terminal.screensAtWait.size() &&
           terminal.rowAtWait(wait, row).find(text) == std::string::npos)
      ++wait;
    ASSERT_LT(wait, terminal.screensAtWait.size()) << "not shown in order: " << text;
    ++wait;
  }
}

// Old number, new number, confirmation "Y", then Escape at the old-number field.
void renumberKeys(RecordingTerminal& terminal, const std::string& from, const std::string& to) {
  terminal.press(
      {"N", keys::kEnter, from, keys::kEnter, to, keys::kEnter, "Y", keys::kEnter, keys::kEscape});
}

// Client 2.00 becomes 3.50: its master record, every record of its chains and its archived fees
// and costs take the number, a fee transferred to it from 3.00 keeps 3.00, the other clients'
// records are untouched; the rate file is put back in order before the menu.
TEST_F(RenumberTest, ChangesTheNumberInEveryFile) {
  clientsNumbered({100, 200, 300, 400});
  firm.fees = {{.client = 100, .amount = 1},
               {.client = 200, .amount = 2},
               {.client = 300, .billingCode = 4, .amount = 3, .transferredTo = 200},
               {.client = 200, .amount = 4}};
  firm.costs = {{.client = 200, .amount = 5}, {.client = 400, .amount = 6}};
  firm.ledger = {Statement{.client = 200, .feesBilled = 10, .feesDue = 10},
                 Statement{.client = 100, .feesBilled = 20, .feesDue = 20}};
  firm.allocations = {{.client = 200}, {.client = 300}};
  firm.rates = {{.client = 100, .entries = {{"A", 1}}},
                {.client = 200, .entries = {{"B", 2}}},
                {.client = 300, .entries = {{"C", 3}}},
                {.client = 400, .entries = {{"D", 4}}}};
  firm.feeArchive = {
      {.client = 200, .description = {"2.00 ARCHIVED"}}, {.client = 100}, {.client = 200}};
  firm.costArchive = {{.client = 400}, {.client = 200}};
  firm.write();
  renumberKeys(terminal(), "2", "3.5");
  runProgram();

  EXPECT_EQ(client(2).clientNumber(), 350);
  EXPECT_EQ(client(3).nextInNumberOrder(), 2);
  EXPECT_EQ(client(2).nextInNumberOrder(), 4);
  std::vector<double> fees, costs;
  for (int64_t r = 1; r <= 4; ++r) fees.push_back(numberOf("qvfee.dta", 74, r));
  EXPECT_EQ(fees, (std::vector<double>{100, 350, 300, 350}));
  EXPECT_EQ(numberOf("qvexp.dta", 65, 1), 350);
  EXPECT_EQ(numberOf("qvexp.dta", 65, 2), 400);
  EXPECT_EQ(numberOf("qvledger.dta", 234, 2), 350);
  EXPECT_EQ(numberOf("qvledger.dta", 234, 3), 100);
  EXPECT_EQ(numberOf("qvpymt.dta", 123, 2), 350);
  EXPECT_EQ(numberOf("qvpymt.dta", 123, 3), 300);
  EXPECT_EQ(numberOf("qvbillto.dta", 183, 2), 350);
  // Archive rows (77 bytes, header first): the client number as text with its point in the
  // first 12 characters; description rows ("D") stay as they are.
  auto archiveTexts = [&](const std::string& file) {
    std::string bytes = firm.readText(file);
    std::vector<std::string> texts;
    for (size_t at = 77; at + 77 <= bytes.size(); at += 77) texts.push_back(bytes.substr(at, 12));
    return texts;
  };
  EXPECT_EQ(
      archiveTexts("qvfarch.dta"),
      (std::vector<std::string>{"        3.50", "D       2.00", "        1.00", "        3.50"}));
  EXPECT_EQ(archiveTexts("qvcarch.dta"),
            (std::vector<std::string>{"        4.00", "        3.50"}));
  EXPECT_NE(
      terminal().rowWhenShown("NUMBER CHANGE COMPLETED", 12).find("CLIENT NUMBER CHANGE COMPLETED"),
      std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvclrate.new")));
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvsort07.dta")));
  std::vector<double> rates;
  for (int64_t r = 2; r <= 5; ++r) rates.push_back(numberOf("qvclrate.dta", 176, r));
  EXPECT_EQ(rates, (std::vector<double>{100, 300, 350, 400}));
  expectConsistent({{100, 1}, {350, 2}, {300, 3}, {400, 4}});
}

// The index after the client's move, for each kind of new place.
TEST_F(RenumberTest, IndexUpkeepOfTheNewPlace) {
  struct Case {
    const char* name;
    std::vector<int64_t> numbers;
    std::vector<bool> listed;
    const char* from;
    const char* to;
    std::vector<std::pair<double, int64_t>> entries;   // the key index afterwards
    std::vector<std::pair<int64_t, int64_t>> clients;  // number and record, all found
    std::vector<bool> indexed{};                       // in qvclient.key (default: all)
  };
  const Case cases[] = {
      {"only client", {100}, {true}, "1", "7", {{700, 1}}, {{700, 1}}},
      {"only listed client among unlinked records",
       {100, 300, 200},
       {false, true, false},
       "3",
       "0.5",
       {{50, 2}},
       {{50, 2}}},
      {"first to above the last",
       {100, 200, 300, 400},
       {true, true, true, true},
       "1",
       "9",
       {{200, 2}, {200, 2}, {300, 3}, {900, 1}},
       {{200, 2}, {300, 3}, {400, 4}, {900, 1}}},
      {"last to below the first",
       {100, 200, 300, 400},
       {true, true, true, true},
       "4",
       "0.5",
       {{50, 4}, {200, 2}, {300, 3}, {300, 3}},  // 1.00 lives only in the list now
       {{50, 4}, {100, 1}, {200, 2}, {300, 3}}},
      {"between two clients: the index is not written for the new place",
       {100, 200, 300, 400},
       {true, true, true, true},
       "2",
       "3.5",
       {{100, 1}, {300, 3}, {300, 3}, {400, 4}},
       {{100, 1}, {300, 3}, {350, 2}, {400, 4}}},
      {"two clients change places",
       {100, 200},
       {true, true},
       "1",
       "3",
       {{200, 2}, {300, 1}},
       {{200, 2}, {300, 1}}},
      {"a middle client while the index holds only the first client",
       {100, 200, 300},
       {true, true, true},
       "2",
       "1.5",
       {{100, 1}},
       {{100, 1}, {150, 2}, {300, 3}},
       {true, false, false}},
      {"to the first place while the first client is missing from the index",
       {100, 200, 300},
       {true, true, true},
       "3",
       "0.5",
       {{50, 3}, {200, 2}},
       {{50, 3}, {100, 1}, {200, 2}},
       {false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    firm.clients.clear();
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      firm.clients.push_back({.number = c.numbers[i],
                              .name = "CLIENT " + std::to_string(c.numbers[i]),
                              .deleted = !c.listed[i],
                              .listed = c.listed[i],
                              .inKeyIndex = c.indexed.empty() || c.indexed[i],
                              .billTo = c.listed[i]});
    }
    firm.write();
    freshTerminal();
    renumberKeys(terminal(), c.from, c.to);
    runProgram();
    std::vector<std::pair<double, int64_t>> entries;
    for (int64_t n = 1; n <= static_cast<int64_t>(c.entries.size()); ++n) {
      data::IndexEntry e = keyEntry(n);
      entries.push_back({e.number, e.record});
    }
    EXPECT_EQ(entries, c.entries);
    expectConsistent(c.clients);
  }
}

// F3/F4 before any search, at the end of the list, after a miss; an empty index.
TEST_F(RenumberTest, BrowseRules) {
  clientsNumbered({100, 200, 300});
  firm.write();
  terminal().press({"N", keys::kEnter,
                    keys::kF4,             // 1: the first client
                    keys::kF4, keys::kF4,  // 2, 3: the last
                    keys::kF4,             // 4: END OF SEARCH
                    keys::kF4,             // 5: the last again
                    keys::kF4,             // 6: END OF SEARCH again
                    "1.5", keys::kEnter,   // 7: DOES NOT EXIST
                    keys::kF3,             // 8: the next larger, 2.00
                    keys::kEscape});
  runProgram();
  expectShownInOrder(terminal(), 5,
                     {"C100", "C300", "*** END OF SEARCH", "C300", "*** END OF SEARCH",
                      "*** CLIENT DOES NOT EXIST", "C200"});

  firm.clients.clear();
  firm.write();
  freshTerminal();
  terminal().press({"N", keys::kEnter, keys::kF3, keys::kEscape});
  runProgram();
  expectShownInOrder(terminal(), 5, {"*** END OF SEARCH"});
}

// "N" at the confirmation changes nothing and offers the old number again; a new number on
// file is refused; after a completed renumbering Enter at the hidden old number misses, and F4
// then shows the client with the next larger number.
TEST_F(RenumberTest, RefusalsAndTheFieldsAfterARenumbering) {
  clientsNumbered({100, 200, 300});
  firm.write();
  Bytes before = firm.read("qvclient.dta");
  terminal().press({"N", keys::kEnter, "2", keys::kEnter, "3", keys::kEnter,  // ALREADY EXISTS
                    "2.5", keys::kEnter, "N", keys::kEnter,                   // nothing changes
                    keys::kEscape});
  runProgram();
  EXPECT_EQ(firm.read("qvclient.dta"), before);
  EXPECT_NE(terminal().rowWhenShown("ALREADY EXISTS", 8).find("*** CLIENT ALREADY EXISTS"),
            std::string::npos);
  std::string offered = terminal().rowAtWait(terminal().screensAtWait.size() - 1, 5);
  EXPECT_NE(offered.find("2.00"), std::string::npos) << offered;

  freshTerminal();
  terminal().press({"N", keys::kEnter, "2", keys::kEnter, "2.5", keys::kEnter, "Y", keys::kEnter,
                    keys::kEnter,  // the hidden old number, 2.00, is no longer on file
                    keys::kF4, keys::kEscape});
  runProgram();
  expectShownInOrder(terminal(), 12, {"CLIENT NUMBER CHANGE COMPLETED"});
  std::string completed = terminal().rowWhenShown("NUMBER CHANGE COMPLETED", 5, false);
  EXPECT_EQ(completed.find("2.00"), std::string::npos) << completed;  // hidden
  // The next larger number than 2.00 is the renumbered client itself.
  expectShownInOrder(terminal(), 5, {"*** CLIENT DOES NOT EXIST", "2.50        C200"});
  expectConsistent({{100, 1}, {250, 2}, {300, 3}});
}

}  // namespace
}  // namespace mx::renumber::testing
