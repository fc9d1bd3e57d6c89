/*
 * Exercises RecordFile, SequentialReader and followChain on small files written byte by byte into
 * a scratch directory. The file tests open with a record size, an access mode and sometimes a
 * creation mode, then compare what is read or left on disk with the image that was put there. The
 * reader and chain tests work on top of an open RecordFile and check the order of the records and
 * where the walk stops. Record numbers start at 1, and a Failure carries a number to branch on,
 * the path as subject and a detail text naming the record.
 */
#include "datafiles/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "framework/failure.h"
#include "tests/datafiles/fixtures.h"

namespace mx::data {
namespace {

using testing::Bytes;
using testing::ScratchDir;

// A 10-byte test layout: a double at 0, a 2-character text at 8.
class TenByteRecord : public FixedRecord<10> {
 public:
  using FixedRecord::FixedRecord;
  double value() const { return mbfDouble(0); }
  void setValue(double v) { setMbfDouble(0, v); }
  std::string tag() const { return text(8, 2); }
  void setTag(const std::string& t) { setText(8, 2, t); }
  int64_t next() const { return pointer(0); }
};

// Byte i holds (i * 7 + 3) modulo 256, so a read from a wrong offset shows: with 10-byte records,
// record 2 starts at index 10 with 73. The values repeat after 256 bytes, which makes records 128
// apart equal; comparing contents alone can't tell those two from each other.
Bytes pattern(size_t records, size_t size) {
  Bytes b(records * size);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

using testing::failureOf;

TEST(RecordFileTest, MissingFilesAndPaths) {
  ScratchDir dir;
  // The temporary lives only inside the lambda, and failureOf turns what its constructor throws
  // into the failure number.
  EXPECT_EQ(failureOf([&] { RecordFile(dir.file("none.dta"), 10, Access::kReadOnly); }),
            kFileNotFound);
  // Here the directory itself is absent, which is reported apart from a missing file in an
  // existing directory.
  EXPECT_EQ(failureOf([&] { RecordFile(dir.file("nodir/none.dta"), 10, Access::kReadOnly); }),
            kPathNotFound);
  RecordFile created(dir.file("new.dta"), 10, Access::kReadWrite, Creation::kCreate);
  EXPECT_EQ(created.recordCount(), 0);
  // A pipe by a data file's name, whose open would wait for a writer forever, is no data file.
  ASSERT_EQ(::mkfifo(dir.file("pipe.dta").c_str(), 0666), 0);
  ::alarm(10);
  // The alarm set above is pending during both opens: if one blocks, SIGALRM's default action ends
  // the process after ten seconds instead of letting the run hang. The alarm(0) after the loop
  // cancels it, so it can't strike a later test.
  for (Access access : {Access::kReadOnly, Access::kReadWrite}) {
    EXPECT_EQ(failureOf([&] { RecordFile(dir.file("pipe.dta"), 10, access); }),
              kPathFileAccessError);
  }
  ::alarm(0);
  // That this open fails is settled at the top of the test; the catch adds that the subject is the
  // full path as it was passed in.
  try {
    RecordFile(dir.file("none.dta"), 10, Access::kReadOnly);
  } catch (const Failure& f) {
    EXPECT_EQ(f.subject(), dir.file("none.dta"));
  }
}

TEST(RecordFileTest, PermissionDenied) {
  // Root bypasses the permission bits, so the open below would succeed for it and the test would
  // fail without a defect.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchDir dir;
  testing::writeBytes(dir.file("locked.dta"), pattern(1, 10));
  ::chmod(dir.file("locked.dta").c_str(), 0);
  EXPECT_EQ(failureOf([&] { RecordFile(dir.file("locked.dta"), 10, Access::kReadOnly); }),
            kPermissionDenied);
}

TEST(RecordFileTest, ReadsRecordsFromOneAndFailsPastTheEnd) {
  ScratchDir dir;
  Bytes image = pattern(3, 10);
  image.resize(25);  // record 3 cut short
  testing::writeBytes(dir.file("f.dta"), image);
  RecordFile file(dir.file("f.dta"), 10, Access::kReadOnly);
  // The count is the number of whole records: 25 bytes / 10 rounds down to 2, and the five bytes
  // left over do not count.
  EXPECT_EQ(file.recordCount(), 2);
  TenByteRecord r = file.read<TenByteRecord>(2);
  EXPECT_EQ(Bytes(r.data(), r.data() + 10), testing::slice(image, 10, 2, 0, 10));
  // Record 3 begins inside the file at byte 20 but has five bytes of ten; record 4 begins beyond
  // the end at byte 30. Both give the same failure, while 0 is no record number at all and gets
  // another.
  EXPECT_EQ(failureOf([&] { file.read<TenByteRecord>(3); }), kInputPastEnd);
  EXPECT_EQ(failureOf([&] { file.read<TenByteRecord>(4); }), kInputPastEnd);
  EXPECT_EQ(failureOf([&] { file.read<TenByteRecord>(0); }), kBadRecordNumber);
  try {
    file.read<TenByteRecord>(9);
  } catch (const Failure& f) {
    EXPECT_EQ(f.subject(), dir.file("f.dta"));
    EXPECT_NE(f.detail().find("record 9"), std::string::npos) << f.detail();
  }
}

TEST(RecordFileTest, RewriteChangesOnlyTheChangedFields) {
  ScratchDir dir;
  Bytes image = pattern(2, 10);
  testing::writeBytes(dir.file("f.dta"), image);
  RecordFile file(dir.file("f.dta"), 10, Access::kReadWrite);
  // From here r holds the record as it was before the other change. Writing its ten bytes back
  // whole would restore the old double.
  TenByteRecord r = file.read<TenByteRecord>(2);
  // Another workstation changes the double after our read; our rewrite of the tag keeps it.
  {
    RecordFile other(dir.file("f.dta"), 10, Access::kReadWrite);
    TenByteRecord o = other.read<TenByteRecord>(2);
    o.setValue(42);
    other.rewrite(2, o);
  }
  r.setTag("AB");
  file.rewrite(2, r);
  // A rewrite that succeeded clears the change marks, so a second one would not put the tag down
  // again.
  EXPECT_FALSE(r.changed());
  Bytes after = testing::readBytes(dir.file("f.dta"));
  Bytes expected = image;
  Bytes fortyTwo = testing::mbfDouble(42);
  // Record 2 starts at byte 10 of the file, so its double covers bytes 10 to 17 and its tag bytes
  // 18 and 19.
  std::copy(fortyTwo.begin(), fortyTwo.end(), expected.begin() + 10);
  expected[18] = 'A';
  expected[19] = 'B';
  EXPECT_EQ(after, expected);
}

TEST(RecordFileTest, WritesAppendsAndRefusesGaps) {
  ScratchDir dir;
  RecordFile file(dir.file("f.dta"), 10, Access::kReadWrite, Creation::kCreate);
  TenByteRecord r(' ');
  r.setValue(5);
  EXPECT_EQ(file.append(r), 1);
  EXPECT_EQ(file.append(r), 2);
  // With two records on file, a write to 4 would leave record 3 undefined and is refused. A write
  // to 3, the count plus one, is accepted and makes the file grow.
  EXPECT_EQ(failureOf([&] { file.write(4, r); }), kBadRecordNumber);
  file.write(3, r);
  EXPECT_EQ(file.recordCount(), 3);
  RecordFile readOnly(dir.file("f.dta"), 10, Access::kReadOnly);
  EXPECT_EQ(failureOf([&] { readOnly.write(1, r); }), kBadFileMode);
  // Three records of ten bytes: neither refused write left anything behind.
  EXPECT_EQ(testing::readBytes(dir.file("f.dta")).size(), 30u);
}

TEST(RecordFileTest, TruncateEmptiesAWorkFile) {
  ScratchDir dir;
  testing::writeBytes(dir.file("w.dta"), pattern(5, 10));
  RecordFile file(dir.file("w.dta"), 10, Access::kReadWrite, Creation::kTruncate);
  EXPECT_EQ(file.recordCount(), 0);
}

// The data directory is writable by every user of the firm: a link at the name of a file the
// program creates never makes it empty or create another file. A link to a file that exists
// still leads a shared file (created when missing) to it.
TEST(RecordFileTest, AFileCreatedOrEmptiedNeverGoesThroughALinkToAnotherFile) {
  ScratchDir dir;
  const std::string other = dir.file("other.dta");
  const std::string missing = dir.file("missing.dta");
  const std::string name = dir.file("w.dta");
  struct Case {
    const char* what;
    std::string target;
    Creation creation;
    int failure;      // 0: opened
    int64_t records;  // of the file opened
  };
  const Case cases[] = {
      {"work file, link to another file", other, Creation::kTruncate, 0, 0},
      {"work file, link to a missing file", missing, Creation::kTruncate, 0, 0},
      {"shared file, link to a missing file", missing, Creation::kCreate, kFileNotFound, 0},
      {"shared file, link to another file", other, Creation::kCreate, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::writeBytes(other, pattern(5, 10));
    // This takes away the link or file of the previous case, not the link's target, and does
    // nothing on the first pass. Without it create_symlink would fail on an existing name.
    std::filesystem::remove(name);
    std::filesystem::create_symlink(c.target, name);
    // The count is compared only when the open succeeds; a failing open leaves the lambda first,
    // so the records value of the third case is not used.
    int failure = failureOf([&] {
      RecordFile file(name, 10, Access::kReadWrite, c.creation);
      EXPECT_EQ(file.recordCount(), c.records);
    });
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(testing::readBytes(other), pattern(5, 10));
    EXPECT_FALSE(std::filesystem::exists(missing));
    // After a truncating open the name is a file of its own in place of the link, which is how the
    // target keeps its five records. is_symlink looks at the name itself and does not follow it.
    if (c.creation == Creation::kTruncate) {
      EXPECT_FALSE(std::filesystem::is_symlink(name));
    }
  }
}

TEST(SequentialReaderTest, ReadsEveryRecordAcrossBlocks) {
  ScratchDir dir;
  Bytes image = pattern(1000, 10);
  testing::writeBytes(dir.file("f.dta"), image);
  RecordFile file(dir.file("f.dta"), 10, Access::kReadOnly);
  // 64 bytes hold six whole records. Records 3 to 1000 are 998, so the reader needs 166 full
  // blocks and a last one of two records.
  SequentialReader reader(file, 3, 1000, 64);  // 6 records a block
  int64_t expected = 3;
  while (reader.next()) {
    ASSERT_EQ(reader.recordNumber(), expected);
    TenByteRecord r = reader.record<TenByteRecord>();
    ASSERT_EQ(Bytes(r.data(), r.data() + 10), testing::slice(image, 10, expected, 0, 10));
    ++expected;
  }
  EXPECT_EQ(expected, 1001);
  // A last record below the first is an empty range, not an error.
  SequentialReader empty(file, 1, 0);
  EXPECT_FALSE(empty.next());
}

TEST(SequentialReaderTest, FailsAtTheFirstRecordTheFileLacks) {
  ScratchDir dir;
  Bytes image = pattern(10, 10);
  image.resize(95);
  testing::writeBytes(dir.file("f.dta"), image);
  RecordFile file(dir.file("f.dta"), 10, Access::kReadOnly);
  // Blocks of four: 1 to 4, 5 to 8, then 9 to 12, of which the 95 bytes hold just record 9 whole.
  // Record 9 must still be handed out before the failure, and the failure must name record 10, not
  // the start of the block.
  SequentialReader reader(file, 1, 12, 40);
  int64_t seen = 0;
  try {
    while (reader.next()) seen = reader.recordNumber();
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kInputPastEnd);
    EXPECT_NE(f.detail().find("record 10"), std::string::npos) << f.detail();
  }
  EXPECT_EQ(seen, 9);
}

// Chain of 10-byte records whose double at offset 0 is the next record.
Bytes chainFile(const std::vector<int64_t>& next) {
  std::vector<Bytes> records;
  // The position in the list gives the record: the first number is the pointer stored in record 1,
  // and 0 ends a chain.
  for (int64_t n : next) records.push_back(testing::RecordBuilder(10).dbl(0, n).bytes());
  return testing::concat(records);
}

TEST(FollowChainTest, WalksLoopsAndStrayPointers) {
  ScratchDir dir;
  testing::writeBytes(dir.file("c.dta"), chainFile({3, 0, 2, 1, 99}));
  RecordFile file(dir.file("c.dta"), 10, Access::kReadOnly);
  // Record 1 points to 3, 3 to 2, and 2 holds 0. A head of 0 is an empty chain.
  EXPECT_EQ(followChain(file, 1, 0, "next"), (std::vector<int64_t>{1, 3, 2}));
  EXPECT_TRUE(followChain(file, 0, 0, "next").empty());
  // Bias: stored p means record p + 1, so head 3 -> record 4 (holds 1) -> record 2 (holds 0).
  EXPECT_EQ(followChain(file, 3, 0, "next", 1), (std::vector<int64_t>{4, 2}));
  try {
    // Record 5 points to 99 in a file of five records. The failure names the record that holds the
    // bad pointer, the field label passed by the caller, and the pointer's value.
    followChain(file, 5, 0, "NextEntry");
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kBadRecordNumber);
    EXPECT_EQ(f.subject(), dir.file("c.dta"));
    EXPECT_NE(f.detail().find("record 5 NextEntry"), std::string::npos) << f.detail();
    EXPECT_NE(f.detail().find("99"), std::string::npos) << f.detail();
  }
  // 1 to 2 to 3 and back to 1: the walk must notice the return, since no pointer here is out of
  // range.
  testing::writeBytes(dir.file("loop.dta"), chainFile({2, 3, 1}));
  RecordFile loop(dir.file("loop.dta"), 10, Access::kReadOnly);
  try {
    followChain(loop, 1, 0, "NextEntry");
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), kBadRecordNumber);
    EXPECT_NE(f.detail().find("loops"), std::string::npos) << f.detail();
  }
}

}  // namespace
}  // namespace mx::data
