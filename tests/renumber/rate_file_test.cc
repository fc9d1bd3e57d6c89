// The client rate file after a renumbering: its record found by the binary search and renumbered,
// then the whole file rebuilt in client order (runs of 180 merged), dropping the records without
// rates and with impossible numbers, keeping two records of one client in their order and taking
// in the records past the header's count.
#include "datafiles/client_rate.h"
#include "tests/renumber/renumber_fixture.h"

namespace mx::renumber::testing {
namespace {

using fixture::Rate;

TEST_F(RenumberTest, RateFileIsRebuiltInClientOrder) {
  std::vector<int64_t> numbers;
  for (int64_t i = 1; i <= 400; ++i) numbers.push_back(100 * i);
  numbers.push_back(150);  // the clients of the rate records past the count
  numbers.push_back(50);
  clientsNumbered(numbers);
  firm.rates.push_back({.client = 0, .entries = {{"Z", 9}}});  // dropped: no such number
  for (int64_t i = 1; i <= 400; ++i) {
    firm.rates.push_back({.client = 100 * i, .entries = {{"R", i}}});
    if (i == 7) firm.rates.push_back({.client = 700, .entries = {{"S", 70}}});  // kept second
    if (i == 8) firm.rates.push_back({.client = 800});                          // no rates: dropped
  }
  firm.rateCount = static_cast<int64_t>(firm.rates.size());
  firm.rates.push_back({.client = 150, .entries = {{"P", 1}}});  // past the count: taken in
  firm.rates.push_back({.client = 50, .entries = {{"P", 2}}});
  firm.write();
  terminal().press({"N", keys::kEnter, "1", keys::kEnter, "450", keys::kEnter, "Y", keys::kEnter,
                    keys::kEscape});
  runProgram();

  data::RecordFile rates(firm.path("qvclrate.dta"), 176, data::Access::kReadOnly);
  ASSERT_EQ(rates.recordCount(), 404);
  EXPECT_EQ(data::ReadRateCount(rates), 403);
  std::vector<std::pair<double, std::string>> got;
  for (int64_t r = 2; r <= 404; ++r) {
    data::RateRecord rate = data::ReadRateRecord(rates, r);
    got.push_back({rate.clientNumber(), rate.entryCode(1)});
  }
  std::vector<std::pair<double, std::string>> expected = {{50, "P  "}, {150, "P  "}};
  for (int64_t i = 2; i <= 400; ++i) {
    expected.push_back({100.0 * i, "R  "});
    if (i == 7) expected.push_back({700, "S  "});
  }
  expected.push_back({45000, "R  "});  // the renumbered client, last
  EXPECT_EQ(got, expected);
  std::vector<std::pair<int64_t, int64_t>> clients = {{45000, 1}, {200, 2}, {40000, 400}};
  expectConsistent(clients);
}

// Several clients renumbered in one run: every rate record of each client takes its new number,
// although the file is out of order after the first change (a binary search for 2.00 would
// meet 0.50 in the middle and miss it), and a client's second rate record moves with the first.
TEST_F(RenumberTest, EveryRateRecordOfEachRenumberedClientMoves) {
  clientsNumbered({100, 200, 300, 400, 500});
  firm.rates = {{.client = 100, .entries = {{"A", 1}}}, {.client = 200, .entries = {{"B", 2}}},
                {.client = 300, .entries = {{"C", 3}}}, {.client = 400, .entries = {{"D", 4}}},
                {.client = 500, .entries = {{"E", 5}}}, {.client = 500, .entries = {{"F", 6}}}};
  firm.write();
  terminal().press({"N", keys::kEnter, "3",          keys::kEnter, ".5", keys::kEnter,
                    "Y", keys::kEnter, "2",          keys::kEnter, "6",  keys::kEnter,
                    "Y", keys::kEnter, "5",          keys::kEnter, "7",  keys::kEnter,
                    "Y", keys::kEnter, keys::kEscape});
  runProgram();

  data::RecordFile rates(firm.path("qvclrate.dta"), 176, data::Access::kReadOnly);
  EXPECT_EQ(data::ReadRateCount(rates), 6);
  std::vector<std::pair<double, std::string>> got;
  for (int64_t r = 2; r <= rates.recordCount(); ++r) {
    data::RateRecord rate = data::ReadRateRecord(rates, r);
    got.push_back({rate.clientNumber(), rate.entryCode(1)});
  }
  EXPECT_EQ(
      got, (std::vector<std::pair<double, std::string>>{
               {50, "C  "}, {100, "A  "}, {400, "D  "}, {600, "B  "}, {700, "E  "}, {700, "F  "}}));
  expectConsistent({{100, 1}, {600, 2}, {50, 3}, {400, 4}, {700, 5}});
}

// A rebuild cut off by a crash leaves the renumbered rate records out of order (they were
// committed with their clients) and its work files behind: the next start of the program
// rebuilds the file before anything else, even when the user then leaves at once.
TEST_F(RenumberTest, RateFileLeftOutOfOrderIsRebuiltAtTheNextStart) {
  clientsNumbered({100, 200, 300});
  firm.rates = {{.client = 100, .entries = {{"A", 1}}},
                {.client = 350, .entries = {{"C", 3}}},  // client 3.00, renumbered to 3.50
                {.client = 200, .entries = {{"B", 2}}}};
  firm.clients[2].number = 350;
  firm.write();
  fixture::writeBytes(firm.path("qvclrate.new"), Bytes(176 * 2, 'x'));
  terminal().press({keys::kEscape});
  runProgram();

  data::RecordFile rates(firm.path("qvclrate.dta"), 176, data::Access::kReadOnly);
  std::vector<double> got;
  for (int64_t r = 2; r <= rates.recordCount(); ++r)
    got.push_back(data::ReadRateRecord(rates, r).clientNumber());
  EXPECT_EQ(got, (std::vector<double>{100, 200, 350}));
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvclrate.new")));
  expectConsistent({{100, 1}, {200, 2}, {350, 3}});
}

// A header count of 0: the rate file is neither searched nor rebuilt.
TEST_F(RenumberTest, EmptyRateFileIsLeftAlone) {
  clientsNumbered({100, 200});
  firm.rates = {{.client = 100, .entries = {{"A", 1}}}};
  firm.rateCount = 0;
  firm.write();
  Bytes before = firm.read("qvclrate.dta");
  terminal().press(
      {"N", keys::kEnter, "1", keys::kEnter, "3", keys::kEnter, "Y", keys::kEnter, keys::kEscape});
  runProgram();
  EXPECT_EQ(firm.read("qvclrate.dta"), before);
  expectConsistent({{200, 2}, {300, 1}});
}

}  // namespace
}  // namespace mx::renumber::testing
