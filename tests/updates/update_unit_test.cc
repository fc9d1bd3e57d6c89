#include "framework/update_unit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <random>

#include "datafiles/record_file.h"
#include "tests/report/report_fixture.h"
#include "tests/updates/sample_firm.h"

namespace mx::testing {
namespace {

using data::Access;
using data::Creation;
using data::RecordFile;
using data::testing::readBytes;

template <size_t N>
struct Raw : data::FixedRecord<N> {
  explicit Raw(uint8_t fill = 0) : data::FixedRecord<N>(fill) {}
};

TEST(PendingWritesTest, ReadsBackWhatEveryMixOfOverlappingWritesLeft) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<int> model(300, -1);  // -1: no pending byte
    PendingWrites writes;
    for (int w = 0; w < 12; ++w) {
      size_t offset = random() % 260;
      size_t size = 1 + random() % 40;
      std::vector<uint8_t> bytes(size);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
      writes.put(offset, bytes.data(), size);
      for (size_t i = 0; i < size; ++i) model[offset + i] = bytes[i];
    }
    std::vector<uint8_t> seen(300, 0xEE);
    writes.patch(0, seen.data(), seen.size());
    size_t end = 0;
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(seen[i], model[i] < 0 ? 0xEE : model[i]) << "round " << round << " byte " << i;
      if (model[i] >= 0) end = i + 1;
    }
    EXPECT_EQ(writes.end(), end);
    for (auto it = writes.extents().begin(); it != writes.extents().end(); ++it) {
      auto next = std::next(it);
      if (next != writes.extents().end()) {
        EXPECT_LT(it->first + it->second.size(), next->first) << "extents touch or overlap";
      }
    }
  }
}

class UpdateUnitTest : public ::testing::Test {
 protected:
  void SetUp() override { firm.write(sampleFirmFiles()); }
  FirmDir firm;
};

TEST_F(UpdateUnitTest, WritesStayInTheUnitUntilCommitAndReadsSeeThem) {
  auto before = firm.read();
  {
    UpdateUnit unit(firm.journal());
    RecordFile fee(firm.file("qvfee.dta"), 74, Access::kReadWrite);
    Raw<74> record(0x41);
    fee.write(2, record);
    fee.append(record);
    EXPECT_EQ(fee.recordCount(), 4);  // the append counts
    // Another handle of the same file sees them too, also through the block reader.
    RecordFile again(firm.file("qvfee.dta"), 74, Access::kReadOnly);
    EXPECT_EQ(again.read<Raw<74>>(4).bytes(), record.bytes());
    data::SequentialReader reader(again, 1, 4);
    int seen = 0;
    while (reader.next()) seen += reader.data()[0] == 0x41;
    EXPECT_EQ(seen, 2);
    // Work files are outside the unit.
    RecordFile work(firm.file("qvsort07.dta"), 74, Access::kReadWrite, Creation::kTruncate);
    work.write(1, record);
    EXPECT_EQ(readBytes(firm.file("qvsort07.dta")).size(), 74u);
    std::filesystem::remove(firm.file("qvsort07.dta"));

    EXPECT_EQ(firm.read(), before);
    unit.Commit();
    EXPECT_TRUE(unit.committed());
    EXPECT_FALSE(firm.has("qvjrnl07.dta"));
    EXPECT_EQ(UpdateUnit::active(), nullptr);
  }
  Bytes fee = readBytes(firm.file("qvfee.dta"));
  ASSERT_EQ(fee.size(), 4u * 74);
  EXPECT_EQ(fee[74], 0x41);
  EXPECT_EQ(fee[3 * 74], 0x41);
}

TEST_F(UpdateUnitTest, CommitGivesWhatTheSameWritesGiveWithoutAUnit) {
  auto after = sampleFirmAfter();
  {
    UpdateUnit unit(firm.journal());
    sampleUnitLogic(firm.dir());
    unit.Commit();
  }
  EXPECT_EQ(firm.read(), after);
  MxcheckResult check = runMxcheck(firm.dir());
  EXPECT_EQ(check.exitCode, 0) << check.output;

  // The stale record past the fee count was overwritten by the new entry, which the old last
  // entry links; the counts grew by one entry and two description lines.
  Bytes fee = after["qvfee.dta"];
  ASSERT_EQ(fee.size(), 3u * 74);
  EXPECT_EQ(std::string(fee.begin() + 2 * 74 + 19, fee.begin() + 2 * 74 + 22), "900");
  EXPECT_EQ(data::testing::slice(fee, 74, 2, 52, 8), data::testing::mbfDouble(3));
  Bytes key = after["qvclient.key"];
  EXPECT_EQ(std::string(key.begin() + 16, key.begin() + 32), countField(3) + countField(2));
  Bytes ledger = after["qvledger.dta"];
  EXPECT_EQ(std::string(ledger.begin(), ledger.begin() + 8), countField(2));
  EXPECT_EQ(ledger.size(), 3u * 234);
  Bytes verification = after["qvover07.dta"];
  EXPECT_EQ(std::string(verification.begin(), verification.begin() + 8), countField(1));
  EXPECT_EQ(verification.size(), 2u * 74);
}

TEST_F(UpdateUnitTest, AUnitDroppedBeforeItsCommitLeavesTheFilesAlone) {
  auto before = firm.read();
  {
    UpdateUnit unit(firm.journal());
    sampleUnitLogic(firm.dir());
  }
  EXPECT_EQ(firm.read(), before);
  EXPECT_EQ(UpdateUnit::active(), nullptr);
  {
    UpdateUnit unit(firm.journal());
    sampleUnitLogic(firm.dir());
    unit.Discard();  // the logic starts again: nothing of its first run survives
    sampleUnitLogic(firm.dir());
    unit.Commit();
  }
  EXPECT_EQ(firm.read(), sampleFirmAfter());
}

// A crash at every changing call of the commit, whole or torn, or a power cut there, then the
// start-up of the next program: the files are all as before or all as after the unit.
TEST_F(UpdateUnitTest, ACrashAtAnyWriteLeavesTheBeforeOrTheAfterState) {
  auto before = firm.read();
  auto after = sampleFirmAfter();
  int changes = 0;
  {
    auto counting = std::make_shared<FaultyIo>();
    UpdateUnit unit(firm.journal(), nullptr, counting);
    sampleUnitLogic(firm.dir());
    unit.Commit();
    changes = counting->changes();
  }
  ASSERT_GT(changes, 15);
  for (auto fault :
       {FaultyIo::Fault::kCrash, FaultyIo::Fault::kTornCrash, FaultyIo::Fault::kPowerCut}) {
    int befores = 0;
    for (int k = 1; k <= changes; ++k) {
      SCOPED_TRACE("crash at change " + std::to_string(k));
      firm.write(before);
      {
        UpdateUnit unit(firm.journal(), nullptr, std::make_shared<FaultyIo>(fault, k));
        sampleUnitLogic(firm.dir());
        EXPECT_THROW(unit.Commit(), SimulatedCrash);
      }
      std::vector<JournalRecovery> recovered = RollBackHotJournals(firm.dir());
      for (const JournalRecovery& r : recovered) EXPECT_FALSE(r.incomplete);
      auto now = firm.read();
      std::filesystem::remove(firm.file("qvjrnl07.new"));
      ASSERT_TRUE(now == before || now == after);
      EXPECT_FALSE(firm.has("qvjrnl07.dta"));
      befores += now == before;
    }
    // The last crash comes after the commit point (a power cut there may undo the deletion of
    // the journal, and with it the unit).
    if (fault != FaultyIo::Fault::kPowerCut) {
      EXPECT_LT(befores, changes);
    }
    EXPECT_GT(befores, 5);
  }
}

// An append is a part of its unit, also to the one file outside the data directories a unit may
// change, its terminal's flat fee verification file (in another directory, the current one of the
// program): a crash at any write and the rollback leave the data files and that file all as before
// or all as after the unit, and a commit resumed after a failed write appends the bytes once. The
// safety rule holds for the rest: a unit that appends to any other file outside fails before any
// write.
TEST_F(UpdateUnitTest, AnAppendIsAPartOfTheUnit) {
  FirmDir current;
  const std::string told = current.file("qvaver07.dta");
  const Bytes oldText{'O', 'L', 'D', '\r', '\n'};
  auto state = [&] {
    auto files = firm.read();
    files["(appended)"] = readBytes(told);
    return files;
  };
  auto restore = [&] {
    firm.write(sampleFirmFiles());
    data::testing::writeBytes(told, oldText);
  };
  auto logic = [&](UpdateUnit& unit) {
    sampleUnitLogic(firm.dir());
    unit.Append(told, "NEW\r\n");
    unit.Append(told, "BLOCK\r\n");
  };
  restore();
  const auto before = state();
  int changes = 0;
  {
    auto counting = std::make_shared<FaultyIo>();
    UpdateUnit unit(firm.journal(), nullptr, counting);
    logic(unit);
    unit.Commit();
    changes = counting->changes();
  }
  const auto after = state();
  const std::string text = "OLD\r\nNEW\r\nBLOCK\r\n";
  EXPECT_EQ(after.at("(appended)"), Bytes(text.begin(), text.end()));

  int befores = 0;
  for (int k = 1; k <= changes; ++k) {
    SCOPED_TRACE("change " + std::to_string(k));
    restore();
    {
      UpdateUnit unit(firm.journal(), nullptr,
                      std::make_shared<FaultyIo>(FaultyIo::Fault::kTornCrash, k));
      logic(unit);
      EXPECT_THROW(unit.Commit(), SimulatedCrash);
    }
    RollBackHotJournals(firm.dir());
    std::filesystem::remove(firm.file("qvjrnl07.new"));
    auto now = state();
    ASSERT_TRUE(now == before || now == after);
    befores += now == before;

    restore();
    {
      UpdateUnit unit(firm.journal(), nullptr,
                      std::make_shared<FaultyIo>(FaultyIo::Fault::kMediaError, k));
      logic(unit);
      EXPECT_EQ(data::testing::failureOf([&] { unit.Commit(); }), kDiskMediaError);
      unit.Commit();
    }
    EXPECT_EQ(state(), after);
  }
  EXPECT_GT(befores, 5);
  EXPECT_LT(befores, changes);

  restore();
  {
    // Cut off at the last sync of a data file: the journal is hot.
    UpdateUnit unit(firm.journal(), nullptr,
                    std::make_shared<FaultyIo>(FaultyIo::Fault::kCrash, changes - 2));
    logic(unit);
    EXPECT_THROW(unit.Commit(), SimulatedCrash);
  }
  EXPECT_NE(state(), before);
  EXPECT_EQ(RollBackHotJournals(firm.dir()).size(), 1u);
  EXPECT_EQ(state(), before);
  // Another terminal's flat fee verification file, any other file outside, or one by the right
  // name that is a link to another file.
  std::filesystem::create_directory(current.file("linked"));
  std::filesystem::create_symlink(current.file("notes.txt"), current.file("linked/qvaver07.dta"));
  for (const char* name : {"qvaver08.dta", "notes.txt", "linked/qvaver07.dta"}) {
    SCOPED_TRACE(name);
    UpdateUnit unit(firm.journal());
    sampleUnitLogic(firm.dir());
    unit.Append(current.file(name), "NEW\r\n");
    EXPECT_EQ(data::testing::failureOf([&] { unit.Commit(); }), kPathFileAccessError);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(readBytes(current.file(name)), Bytes{});
  }
}

class UnitRetryTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    firm.write(sampleFirmFiles());
    before = firm.read();
    after = sampleFirmAfter();
    auto io = std::make_shared<FaultyIo>();
    {
      UpdateUnit unit(firm.journal(), nullptr, io);
      sampleUnitLogic(firm.dir());
      unit.Commit();
    }
    changes = io->changes();
  }
  // Runs the sample unit through the trap with `fault` at change k.
  void runWithFault(FaultyIo::Fault fault, int k) {
    firm.write(before);
    auto io = std::make_shared<FaultyIo>(fault, k);
    UpdateUnit unit(firm.journal(), &shell().trap(), io);
    RunUpdateUnit(shell().trap(), Location{100}, Location{200}, unit,
                  [&] { sampleUnitLogic(firm.dir()); });
  }
  FirmDir firm;
  std::map<std::string, Bytes> before, after;
  int changes = 0;
};

TEST_F(UnitRetryTest, ARetriedWriteResumesTheCommitAndDoublesNothing) {
  for (int k = 1; k <= changes; ++k) {
    SCOPED_TRACE("failure at change " + std::to_string(k));
    terminal.press({"x"});
    size_t waits = terminal.screensAtWait.size();
    runWithFault(k % 2 ? FaultyIo::Fault::kFailure : FaultyIo::Fault::kMediaError, k);
    ASSERT_EQ(terminal.screensAtWait.size(), waits + 1);  // the retry prompt, once
    EXPECT_NE(terminal.screensAtWait.back().find("PRINTER NOT READY"), std::string::npos);
    EXPECT_EQ(firm.read(), after);
    EXPECT_FALSE(firm.has("qvjrnl07.dta"));
  }
}

TEST_F(UnitRetryTest, EscapeAtTheRetryPromptOrAFatalFailureRollsTheUnitBack) {
  for (int k = 1; k <= changes; ++k) {
    SCOPED_TRACE("failure at change " + std::to_string(k));
    bool escape = k % 2 == 1;
    terminal.press({escape ? std::string(1, char(settings.keyEscape)) : std::string("x")});
    int menuStartsBefore = menuStarts;
    EXPECT_THROW(runWithFault(escape ? FaultyIo::Fault::kFailure : FaultyIo::Fault::kDiskFull, k),
                 ReturnedToMenu);
    EXPECT_EQ(menuStarts, menuStartsBefore + 1);
    auto now = firm.read();
    // Only a failure after the journal is gone comes after the commit point.
    EXPECT_TRUE(now == (k == changes ? after : before));
    EXPECT_FALSE(firm.has("qvjrnl07.dta"));
    EXPECT_EQ(UpdateUnit::active(), nullptr);
  }
}

TEST_F(UnitRetryTest, ARollBackThatFailsLeavesTheJournalHotForTheNextStart) {
  int k = changes / 2;  // among the writes of the data
  terminal.press({std::string(1, char(settings.keyEscape))});
  EXPECT_THROW(runWithFault(FaultyIo::Fault::kDeadDisk, k), ReturnedToMenu);
  EXPECT_NE(firm.read(), before);
  EXPECT_TRUE(isHotJournal(firm.journal()));
  EXPECT_EQ(RollBackHotJournals(firm.dir()).size(), 1u);
  EXPECT_EQ(firm.read(), before);
}

TEST_F(UnitRetryTest, ARecoverableFailureInTheUnitsLogicRunsItAgainOnAFreshUnit) {
  firm.write(before);
  terminal.press({"x"});
  int runs = 0;
  UpdateUnit unit(firm.journal(), &shell().trap());
  RunUpdateUnit(shell().trap(), Location{100}, Location{200}, unit, [&] {
    sampleUnitLogic(firm.dir());
    if (++runs == 1) throw Failure(kDeviceTimeout, "qvledger.dta", "device timeout");
  });
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(firm.read(), after);  // one write-off entry, one fee entry: not two
}

// A journal written by hand from its layout: one file, `name`, of old size 148, and the old 8
// bytes at offset 126 (fee record 2, NextClientEntry: 0).
Bytes handWrittenJournal(const std::string& name) {
  auto le = [](uint64_t v, int width) {
    Bytes b;
    for (int i = 0; i < width; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return b;
  };
  auto crc = [&](const Bytes& b) { return le(crc32_z(0, b.data(), b.size()), 4); };
  Bytes body = concat({le(name.size(), 2), Bytes(name.begin(), name.end()), le(148, 8), le(0, 4),
                       le(74 + 52, 8), le(8, 4), data::testing::mbfDouble(0)});
  uint64_t total = 32 + body.size() + 4;
  Bytes header =
      concat({Bytes{'M', 'X', 'J', 'R', 'N', 'L', '1', '\n'}, le(1, 4), le(1, 4), le(total, 8)});
  header = concat({header, crc(header), le(0, 4)});
  return concat({header, body, crc(body)});
}

// The data file gets its old bytes back and its old size; the same journal cut short or damaged
// is dropped and the data left alone; one that names a file elsewhere is refused, but for its
// terminal's flat fee verification file, by its full path wherever it lies, as the plain file of
// that name (not through a link), and left out when it is gone.
TEST_F(UpdateUnitTest, AHotJournalIsRolledBackACutOffOneDroppedAForeignOneRefused) {
  Bytes journal = handWrittenJournal("qvfee.dta");
  Bytes fee = readBytes(firm.file("qvfee.dta"));  // three records, record 2 ends the chain
  Bytes damaged = fee;
  damaged[74 + 52 + 7] = 0x99;        // record 2 NextClientEntry changed
  damaged.resize(3 * 74 + 40, 0x55);  // and the file grown
  Bytes restored(fee.begin(), fee.begin() + 148);
  FirmDir elsewhere;
  const std::vector<std::string> files = {firm.file("qvfee.dta"), elsewhere.file("qvfee.dta"),
                                          elsewhere.file("qvaver07.dta"),
                                          elsewhere.file("qvaver08.dta")};
  std::filesystem::create_directory(elsewhere.file("linked"));
  std::filesystem::create_symlink(elsewhere.file("qvfee.dta"),
                                  elsewhere.file("linked/qvaver07.dta"));
  std::filesystem::create_directory(elsewhere.file("fifo"));
  ASSERT_EQ(::mkfifo(elsewhere.file("fifo/qvaver07.dta").c_str(), 0666), 0);
  // A name of the data directory that anyone may have made a link to a file of another directory.
  std::filesystem::create_symlink(files[1], firm.file("qvlinked.dta"));
  struct Case {
    const char* name;
    Bytes journal;
    std::string restores;  // the file given back its old bytes; empty: none
    int failure;
    bool incomplete;
  };
  Bytes cut(journal.begin(), journal.end() - 5);
  Bytes flipped = journal;
  flipped[40] ^= 1;
  const Case cases[] = {
      {"whole", journal, files[0], 0, false},
      {"cut off", cut, "", 0, true},
      {"damaged", flipped, "", 0, true},
      {"another directory", handWrittenJournal(files[1]), "", kBadRecordNumber, false},
      {"a way out", handWrittenJournal("../" + firm.dir().substr(5) + "qvfee.dta"), "",
       kBadRecordNumber, false},
      {"its flat fee file elsewhere", handWrittenJournal(files[2]), files[2], 0, false},
      {"another terminal's", handWrittenJournal(files[3]), "", kBadRecordNumber, false},
      {"a link by that name", handWrittenJournal(elsewhere.file("linked/qvaver07.dta")), "",
       kBadRecordNumber, false},
      {"not a plain file", handWrittenJournal(elsewhere.file("fifo/qvaver07.dta")), "",
       kBadRecordNumber, false},
      {"its flat fee file gone", handWrittenJournal(elsewhere.file("gone/qvaver07.dta")), "", 0,
       false},
      {"a relative path", handWrittenJournal("./qvaver07.dta"), "", kBadRecordNumber, false},
      {"a link out of the data directory", handWrittenJournal("qvlinked.dta"), "", kBadRecordNumber,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& f : files) data::testing::writeBytes(f, damaged);
    data::testing::writeBytes(firm.journal(), c.journal);
    EXPECT_TRUE(isHotJournal(firm.journal()));
    if (c.failure != 0) {
      EXPECT_EQ(data::testing::failureOf([&] { RollBackHotJournals(firm.dir()); }), c.failure);
      EXPECT_TRUE(firm.has("qvjrnl07.dta"));
      std::filesystem::remove(firm.journal());
    } else {
      std::vector<JournalRecovery> done = RollBackHotJournals(firm.dir());
      ASSERT_EQ(done.size(), 1u);
      EXPECT_EQ(done[0].incomplete, c.incomplete);
      EXPECT_FALSE(firm.has("qvjrnl07.dta"));
    }
    for (const std::string& f : files) {
      EXPECT_EQ(readBytes(f), f == c.restores ? restored : damaged) << f;
    }
  }
  // The archive directory, when named, is one of the data directories, also through a link.
  data::testing::writeBytes(firm.journal(), handWrittenJournal(files[1]));
  EXPECT_EQ(RollBackHotJournals(firm.dir(), {elsewhere.dir()}).size(), 1u);
  EXPECT_EQ(readBytes(files[1]), restored);
  data::testing::writeBytes(files[1], damaged);
  data::testing::writeBytes(firm.journal(), handWrittenJournal("qvlinked.dta"));
  EXPECT_EQ(RollBackHotJournals(firm.dir(), {elsewhere.dir()}).size(), 1u);
  EXPECT_EQ(readBytes(files[1]), restored);
}

// Only a plain file by a journal's name is a journal: a pipe there (whose open would wait for a
// writer forever) or a link to a file elsewhere is neither read, rolled back nor deleted, and
// holds up no program start.
TEST_F(UpdateUnitTest, APipeOrALinkByAJournalsNameIsNoJournal) {
  FirmDir elsewhere;
  const Bytes fee = readBytes(firm.file("qvfee.dta"));
  Bytes damaged = fee;
  damaged[74 + 52 + 7] = 0x99;
  data::testing::writeBytes(firm.file("qvfee.dta"), damaged);
  const Bytes journal = handWrittenJournal("qvfee.dta");
  data::testing::writeBytes(elsewhere.file("journal"), journal);
  std::filesystem::create_symlink(elsewhere.file("journal"), firm.file("qvjrnl43.dta"));
  ASSERT_EQ(::mkfifo(firm.file("qvjrnl42.dta").c_str(), 0666), 0);
  ::alarm(10);  // a program start that waits for the pipe ends the test here
  for (const char* name : {"qvjrnl42.dta", "qvjrnl43.dta"})
    EXPECT_FALSE(isHotJournal(firm.file(name))) << name;
  EXPECT_TRUE(RollBackHotJournals(firm.dir()).empty());
  ::alarm(0);
  EXPECT_EQ(readBytes(firm.file("qvfee.dta")), damaged);
  EXPECT_EQ(readBytes(elsewhere.file("journal")), journal);
  EXPECT_TRUE(firm.has("qvjrnl42.dta"));
  EXPECT_TRUE(firm.has("qvjrnl43.dta"));
}

TEST_F(UpdateUnitTest, AUnitThatWritesOutsideTheDataDirectoriesFailsBeforeAnyWrite) {
  FirmDir elsewhere;
  elsewhere.write(sampleFirmFiles());
  auto before = elsewhere.read();
  {
    UpdateUnit unit(firm.journal());
    sampleUnitLogic(elsewhere.dir());
    EXPECT_EQ(data::testing::failureOf([&] { unit.Commit(); }), kPathFileAccessError);
    EXPECT_TRUE(elsewhere.read() == before);
    EXPECT_FALSE(firm.has("qvjrnl07.dta"));
  }
  // Nor through a link of the data directory: its journal could not name the file it changes.
  std::filesystem::remove(firm.file("qvledger.dta"));
  std::filesystem::create_symlink(elsewhere.file("qvledger.dta"), firm.file("qvledger.dta"));
  auto linked = firm.read();
  UpdateUnit unit(firm.journal());
  sampleUnitLogic(firm.dir());
  EXPECT_EQ(data::testing::failureOf([&] { unit.Commit(); }), kPathFileAccessError);
  EXPECT_TRUE(elsewhere.read() == before);
  EXPECT_TRUE(firm.read() == linked);
  EXPECT_FALSE(firm.has("qvjrnl07.dta"));
}

// Two programs of one terminal that take no write-off lock (NetworkSetting 0): the other one's
// journal, put there after this unit began, must survive this unit's commit; in its place the
// other unit could not be rolled back after a crash.
TEST_F(UpdateUnitTest, ACommitNeverPutsItsJournalInThePlaceOfAnotherProgramsOne) {
  auto before = firm.read();
  UpdateUnit unit(firm.journal());
  sampleUnitLogic(firm.dir());

  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t other = ::fork();
  if (other == 0) {
    int fd = ::open(firm.journal().c_str(), O_RDWR | O_CREAT, 0666);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    bool ok = fd >= 0 && ::write(fd, "MXJRNL1\n", 8) == 8 && ::fcntl(fd, F_SETLK, &lock) == 0;
    char c = ok ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) ::_exit(1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  Bytes otherJournal = readBytes(firm.journal());

  EXPECT_EQ(data::testing::failureOf([&] { unit.Commit(); }), kPermissionDenied);
  EXPECT_EQ(readBytes(firm.journal()), otherJournal);
  EXPECT_TRUE(firm.read() == before);

  ASSERT_EQ(::write(done[1], "x", 1), 1);
  ::waitpid(other, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// The journal is written under a temporary name in the data directory, which every user of the
// firm can write: a link put there (to a file of the user who commits) is removed, never written.
TEST_F(UpdateUnitTest, ALinkAtTheTemporaryJournalsNameIsRemovedNeverWrittenThrough) {
  FirmDir elsewhere;
  const std::string other = elsewhere.file("notes.txt");
  const std::string temporary = firm.file("qvjrnl07.new");
  const auto after = sampleFirmAfter();
  const std::pair<const char*, void (*)(const std::string&, const std::string&)> links[] = {
      {"symbolic link", [](const std::string& to,
                           const std::string& at) { std::filesystem::create_symlink(to, at); }},
      {"second name", [](const std::string& to, const std::string& at) {
         std::filesystem::create_hard_link(to, at);
       }}};
  for (const auto& [what, link] : links) {
    SCOPED_TRACE(what);
    firm.write(sampleFirmFiles());
    data::testing::writeBytes(other, Bytes(100, 0xEE));
    link(other, temporary);
    {
      UpdateUnit unit(firm.journal());
      sampleUnitLogic(firm.dir());
      unit.Commit();
    }
    EXPECT_EQ(readBytes(other), Bytes(100, 0xEE));
    EXPECT_TRUE(firm.read() == after);
    EXPECT_FALSE(firm.has("qvjrnl07.dta"));
    EXPECT_FALSE(std::filesystem::is_symlink(temporary));
  }
}

TEST(JournalStartUpTest, AProgramStartRollsBackAHotJournalAndSaysSo) {
  FirmDir firm;
  firm.write(sampleFirmFiles());
  auto before = firm.read();
  {
    UpdateUnit unit(firm.journal(), nullptr,
                    std::make_shared<FaultyIo>(FaultyIo::Fault::kCrash, 12));
    sampleUnitLogic(firm.dir());
    EXPECT_THROW(unit.Commit(), SimulatedCrash);
  }
  ASSERT_TRUE(isHotJournal(firm.journal()));
  ASSERT_NE(firm.read(), before);

  RecordingTerminal terminal;
  terminal.press({"x"});
  Settings settings;
  settings.dataDirectory = firm.dir();
  Shell shell(settings, "/etc/firm.ini", terminal);
  shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
  bool ran = false;
  EXPECT_THROW(StartProgram(shell, [&](Shell&) { ran = firm.read() == before; }), ReturnedToMenu);
  EXPECT_TRUE(ran);  // the program read the files as they were before the unit
  ASSERT_EQ(terminal.screensAtWait.size(), 1u);
  EXPECT_EQ(terminal.rowAtWait(0, 10).substr(0, 50),
            "...UNFINISHED UPDATE OF TERMINAL 07 ROLLED BACK...");
  EXPECT_FALSE(firm.has("qvjrnl07.dta"));
}

}  // namespace
}  // namespace mx::testing
