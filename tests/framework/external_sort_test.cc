// The shared external sort on its own: the work-file layout of fixed and variable records, runs
// and restarts per group, equal keys in the order the runs and the merge give, text keys, merges
// in stages, and a work file left behind by a crash.
#include "framework/external_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "datafiles/sort_records.h"
#include "framework/virtual_terminal.h"
#include "tests/datafiles/fixtures.h"

namespace mx {
namespace {

using data::MbfDoubleKey;
using data::RecordNumberSort;
using data::testing::Bytes;
using data::testing::mbfDouble;
using data::testing::readBytes;
using data::testing::slice;
struct ReturnedToMenu {};

class ExternalSortTest : public ::testing::Test {
 protected:
  ExternalSortTest()
      : path_(std::filesystem::temp_directory_path().string() + "/mx_sort_" +
              std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dta"),
        screen_(terminal_, settings_),
        trap_(screen_, settings_, [] { throw ReturnedToMenu{}; }) {}
  ~ExternalSortTest() override { std::filesystem::remove(path_); }

  // The 16-byte record of a number key and a record number.
  static Bytes keyAndRecord(int64_t key, int64_t record) {
    Bytes b = mbfDouble(key);
    Bytes r = mbfDouble(record);
    b.insert(b.end(), r.begin(), r.end());
    return b;
  }

  std::string path_;
  Settings settings_;
  VirtualTerminal terminal_;
  Screen screen_;
  ErrorTrap trap_;
};

struct Pair {
  int64_t key;
  int64_t record;
  bool operator==(const Pair&) const = default;
};

// What the runs and their merge give: ascending keys, equal keys in the order they were added.
std::vector<Pair> stablySorted(std::vector<Pair> pairs) {
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& a, const Pair& b) { return a.key < b.key; });
  return pairs;
}

std::vector<Pair> drain(RecordNumberSort<MbfDoubleKey>& sort) {
  std::vector<Pair> out;
  double key;
  int64_t record;
  while (sort.Next(key, record)) out.push_back({int64_t(key), record});
  return out;
}

TEST_F(ExternalSortTest, RunsOf180StartAgainForEachGroupAndKeepEqualKeysInRunOrder) {
  RecordNumberSort<MbfDoubleKey> sort(path_, trap_, Location{1}, Location{2}, 180);

  // Group 1: 181 entries over five keys, so that equal keys lie in both runs.
  std::vector<Pair> group1;
  for (int64_t i = 1; i <= 181; ++i) group1.push_back({1260101000000 + (i * 37) % 5, i});
  for (const Pair& p : group1) sort.Add(double(p.key), p.record);
  sort.FinishRuns();
  EXPECT_EQ(sort.runsWritten(), 2u);
  // Records 1-180: the first 180 entries in key order; record 181: the last entry.
  Bytes file = readBytes(path_);
  ASSERT_EQ(file.size(), 181u * 16);
  std::vector<Pair> run1 = stablySorted({group1.begin(), group1.begin() + 180});
  for (size_t r = 0; r < 180; ++r)
    EXPECT_EQ(slice(file, 16, long(r) + 1, 0, 16), keyAndRecord(run1[r].key, run1[r].record)) << r;
  EXPECT_EQ(slice(file, 16, 181, 0, 16), keyAndRecord(group1[180].key, 181));
  EXPECT_EQ(drain(sort), stablySorted(group1));

  // Group 2 starts again at record 1 of the work file.
  sort.Restart();
  std::vector<Pair> group2;
  for (int64_t i = 1; i <= 200; ++i) group2.push_back({300 - i, 1000 + i});
  for (const Pair& p : group2) sort.Add(double(p.key), p.record);
  sort.FinishRuns();
  EXPECT_EQ(sort.count(), 200);
  EXPECT_EQ(sort.runsWritten(), 2u);
  EXPECT_EQ(slice(readBytes(path_), 16, 1, 0, 16), keyAndRecord(120, 1180));
  EXPECT_EQ(drain(sort), stablySorted(group2));

  // Group 3 fits in one run.
  sort.Restart();
  for (const Pair& p : {Pair{5, 1}, Pair{3, 2}, Pair{5, 3}, Pair{3, 4}}) sort.Add(p.key, p.record);
  sort.FinishRuns();
  EXPECT_EQ(drain(sort), (std::vector<Pair>{{3, 2}, {3, 4}, {5, 1}, {5, 3}}));

  sort.Remove();
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(ExternalSortTest, TextKeysOf22CharactersInRunsOf100) {
  using Text = TextKey<22>;
  RecordNumberSort<Text> sort(path_, trap_, Location{1}, Location{2}, 100);
  // Keys in scrambled order; a letter of code page 437 above 127 (0x80) sorts after "Z".
  std::vector<std::string> keys;
  for (int i = 0; i < 250; ++i) {
    char kind = "ACD\x80Z"[(i * 7) % 5];
    char text[23];
    std::snprintf(text, sizeof text, "%c%03d  260115%5d%5d", kind, (i * 13) % 40, i + 1, i % 7);
    keys.push_back(text);
  }
  for (size_t i = 0; i < keys.size(); ++i) sort.Add(Text::Of(keys[i]), int64_t(i) + 1);
  sort.FinishRuns();
  EXPECT_EQ(sort.runsWritten(), 3u);

  // 30-byte records: the key, then the record number; run 2 starts at record 101.
  Bytes file = readBytes(path_);
  ASSERT_EQ(file.size(), 250u * 30);
  std::vector<size_t> run2(100);
  for (size_t i = 0; i < 100; ++i) run2[i] = 100 + i;
  std::sort(run2.begin(), run2.end(), [&](size_t a, size_t b) {
    return std::lexicographical_compare(keys[a].begin(), keys[a].end(), keys[b].begin(),
                                        keys[b].end(),
                                        [](char x, char y) { return uint8_t(x) < uint8_t(y); });
  });
  Bytes expected(keys[run2[0]].begin(), keys[run2[0]].end());
  Bytes number = mbfDouble(int64_t(run2[0]) + 1);
  expected.insert(expected.end(), number.begin(), number.end());
  EXPECT_EQ(slice(file, 30, 101, 0, 30), expected);

  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return std::memcmp(a.data(), b.data(), 22) < 0;
  });
  Text::Key key;
  int64_t record;
  size_t n = 0;
  while (sort.Next(key, record)) {
    ASSERT_LT(n, sorted.size());
    EXPECT_EQ(std::string(key.text.data(), 22), sorted[n]) << n;
    EXPECT_EQ(keys[size_t(record) - 1], sorted[n]) << n;
    ++n;
  }
  EXPECT_EQ(n, keys.size());
  EXPECT_EQ(std::string(key.text.data(), 1), "\x80");
  sort.Remove();
}

TEST_F(ExternalSortTest, MoreRunsThanOneMergeTakesAreMergedInStagesKeepingEqualKeysInOrder) {
  // Runs of 7 and merges of 3: 143 runs take four stages; the runs are read through windows of
  // a few records. Variable payloads: the record number as text.
  ExternalSort<MbfDoubleKey> sort(
      path_, trap_, Location{1}, Location{2},
      {.runLength = 7, .payloadBytes = kVariablePayload, .fanIn = 3, .bufferBytes = 64});
  std::vector<Pair> in;
  std::mt19937 random(3);
  for (int64_t i = 1; i <= 1000; ++i) in.push_back({int64_t(random() % 13) - 6, i});
  for (const Pair& p : in) sort.Add(double(p.key), std::to_string(p.record));
  sort.FinishRuns();
  EXPECT_EQ(sort.runsWritten(), 143u);
  std::vector<Pair> out;
  double key;
  std::string_view payload;
  while (sort.Next(key, payload)) out.push_back({int64_t(key), std::stoll(std::string(payload))});
  EXPECT_EQ(out, stablySorted(in));
}

TEST_F(ExternalSortTest, VariableRecordsAreKeyLengthAndPayload) {
  ExternalSort<MbfDoubleKey> sort(path_, trap_, Location{1}, Location{2},
                                  {.runLength = 2, .payloadBytes = kVariablePayload});
  sort.Add(9, "NINE");
  sort.Add(4, "");
  sort.Add(1, std::string(300, 'x'));
  sort.FinishRuns();
  Bytes expected = mbfDouble(4);
  for (uint8_t b : Bytes{0, 0, 0, 0}) expected.push_back(b);
  Bytes nine = mbfDouble(9);
  expected.insert(expected.end(), nine.begin(), nine.end());
  for (uint8_t b : Bytes{4, 0, 0, 0, 'N', 'I', 'N', 'E'}) expected.push_back(b);
  Bytes one = mbfDouble(1);
  expected.insert(expected.end(), one.begin(), one.end());
  for (uint8_t b : Bytes{44, 1, 0, 0}) expected.push_back(b);  // 300
  expected.insert(expected.end(), 300, 'x');
  EXPECT_EQ(readBytes(path_), expected);
  double key;
  std::string_view payload;
  ASSERT_TRUE(sort.Next(key, payload));
  EXPECT_EQ(key, 1);
  EXPECT_EQ(payload, std::string(300, 'x'));
  ASSERT_TRUE(sort.Next(key, payload));
  EXPECT_EQ(payload, "");
  ASSERT_TRUE(sort.Next(key, payload));
  EXPECT_EQ(payload, "NINE");
  EXPECT_FALSE(sort.Next(key, payload));
}

TEST_F(ExternalSortTest, AWorkFileLeftBehindByACrashIsReplacedAndDeleted) {
  // Longer than what the sort writes, and not made of whole records.
  data::testing::writeBytes(path_, Bytes(10001, 0xEE));
  RecordNumberSort<MbfDoubleKey> sort(path_, trap_, Location{1}, Location{2}, 3);
  for (int64_t i = 1; i <= 5; ++i) sort.Add(double(10 - i), i);
  sort.FinishRuns();
  EXPECT_EQ(readBytes(path_).size(), 5u * 16);
  EXPECT_EQ(drain(sort), (std::vector<Pair>{{5, 5}, {6, 4}, {7, 3}, {8, 2}, {9, 1}}));
  sort.Remove();
  EXPECT_FALSE(std::filesystem::exists(path_));

  // A group that fits in one run never writes the file; the leftover is still deleted.
  data::testing::writeBytes(path_, Bytes(100, 0xEE));
  RecordNumberSort<MbfDoubleKey> small(path_, trap_, Location{1}, Location{2}, 3);
  small.Add(2.0, 1);
  small.Add(1.0, 2);
  small.FinishRuns();
  EXPECT_EQ(readBytes(path_).size(), 100u);
  EXPECT_EQ(drain(small), (std::vector<Pair>{{1, 2}, {2, 1}}));
  small.Remove();
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// The work file lies in the data directory, which every user of the firm can write: a link put
// at its name leads the sort to no other file.
TEST_F(ExternalSortTest, ALinkAtTheWorkFilesNameIsReplacedNeverWrittenThrough) {
  std::string other = path_ + ".other";
  data::testing::writeBytes(other, Bytes(40, 0xEE));
  std::filesystem::create_symlink(other, path_);
  RecordNumberSort<MbfDoubleKey> sort(path_, trap_, Location{1}, Location{2}, 3);
  for (int64_t i = 1; i <= 5; ++i) sort.Add(double(10 - i), i);
  sort.FinishRuns();
  EXPECT_FALSE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(readBytes(path_).size(), 5u * 16);
  EXPECT_EQ(drain(sort), (std::vector<Pair>{{5, 5}, {6, 4}, {7, 3}, {8, 2}, {9, 1}}));
  sort.Remove();
  EXPECT_EQ(readBytes(other), Bytes(40, 0xEE));
  std::filesystem::remove(other);
}

// A program that leaves for the menu through the trap (an error screen, Escape at a printer that
// is not ready) deletes the work file it was sorting through; the normal end deletes it anyway.
TEST_F(ExternalSortTest, TheWorkFileGoesWhenTheTrapClosesTheFilesOnTheWayToTheMenu) {
  RecordNumberSort<MbfDoubleKey> sort(path_, trap_, Location{1}, Location{2}, 3);
  for (int64_t i = 1; i <= 5; ++i) sort.Add(double(i), i);
  sort.FinishRuns();
  ASSERT_TRUE(std::filesystem::exists(path_));
  trap_.CloseAllFiles();
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST(OrderedBits, OrderAsTheDoublesAndGiveThemBack) {
  std::vector<double> values = {-1e300, -7.25, -1, -0.001, 0, 1e-300, 0.5, 3, 12.49, 12.5, 1e15};
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(fromOrderedBits(orderedBits(values[i])), values[i]);
    if (i > 0) {
      EXPECT_LT(orderedBits(values[i - 1]), orderedBits(values[i])) << values[i];
    }
  }
  EXPECT_EQ(orderedBits(-0.0), orderedBits(0.0));
}

}  // namespace
}  // namespace mx
