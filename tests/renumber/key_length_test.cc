// The key-length conversion: the number rules, the dialog's refusals, every file converted (the
// index in whole blocks), the customisation file, the backup folder, and a conversion cut off by
// a crash restored at the next start.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "framework/rewrite_backup.h"
#include "menu/menu.h"
#include "renumber/conversion.h"
#include "renumber/key_length_rules.h"
#include "tests/renumber/renumber_fixture.h"

namespace mx::renumber::testing {
namespace {

using fixture::ArchiveEntry;
using fixture::Cost;
using fixture::Statement;

TEST(KeyLengthRulesTest, NumbersAndArchiveTexts) {
  struct Case {
    int oldDecimals, newDecimals;
    char zeros;
    double stored, converted;
    const char* archive;
    const char* archiveConverted;
  } cases[] = {
      {2, 3, 'B', 12345, 123045, "      123.45", "     123.045"},
      {2, 3, 'E', 12345, 123450, "      123.45", "     123.450"},
      {0, 2, 'E', 123, 12300, "         123", "      123.00"},
      {0, 2, 'B', 123, 12300, "         123", "      123.00"},
      {1, 3, 'B', 99999, 9999009, "      9999.9", "    9999.009"},
      {2, 4, 'E', 999999999999, 99999999999900, "    12345.67", "  12345.6700"},
  };
  for (const Case& c : cases) {
    KeyLengthChange change{c.oldDecimals, c.newDecimals, c.zeros};
    EXPECT_EQ(ConvertNumber(c.stored, change), c.converted) << c.stored << c.zeros;
    EXPECT_EQ(ConvertArchiveNumber(c.archive, change), c.archiveConverted) << c.archive;
  }
}

TEST(KeyLengthRulesTest, AcceptedKeyLengths) {
  struct Case {
    float k;
    bool accepted;
    int digits, decimals;
  } cases[] = {{7.3f, true, 7, 3},   {3.2f, false, 3, 2},   {3.1f, true, 3, 1}, {2.9f, false, 2, 9},
               {12.9f, true, 12, 9}, {13.0f, false, 13, 0}, {8.0f, true, 8, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(acceptableKeyLength(c.k), c.accepted) << c.k;
    KeyLength split = splitNewKeyLength(c.k);
    EXPECT_EQ(split.digits, c.digits) << c.k;
    EXPECT_EQ(split.decimals, c.decimals) << c.k;
  }
}

class KeyLengthTest : public RenumberTest {
 protected:
  // Clients 1.00, 2.00, ... with a fee, a cost, a statement, an allocation and a rate each, and
  // one archived fee and cost per client.
  void firmOf(int clients) {
    firm.clients.clear();
    firm.fees.clear();
    firm.costs.clear();
    firm.ledger.clear();
    firm.allocations.clear();
    firm.rates.clear();
    firm.feeArchive.clear();
    firm.costArchive.clear();
    for (int i = 1; i <= clients; ++i) {
      int64_t number = 100 * i + 1;  // 1.01, 2.01, ...
      firm.clients.push_back({.number = number, .name = "K" + std::to_string(1000 + i)});
      firm.fees.push_back({.client = number, .amount = i});
      firm.costs.push_back({.client = number, .amount = i});
      firm.ledger.push_back(Statement{.client = number, .feesBilled = i, .feesDue = i});
      firm.allocations.push_back({.client = number});
      firm.rates.push_back({.client = number, .entries = {{"A", i}}});
      firm.feeArchive.push_back({.client = number, .description = {"ARCHIVED"}});
      firm.costArchive.push_back({.client = number});
    }
    firm.write();
    writeCustomisation("62");
  }

  // Answers the dialog: Y, the key length, the zero position when asked, OK, then "OK".
  void convert(const std::string& length, const std::string& zeros) {
    terminal().press({"Y", keys::kEnter, length, keys::kEnter});
    if (!zeros.empty()) terminal().press({zeros, keys::kEnter});
    terminal().press({"Y", keys::kEnter, "OK", keys::kEnter});
    runProgram();
  }

  std::vector<std::string> backupFolders() const {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(firm.dir())) {
      std::string name = e.path().filename().string();
      if (name.rfind("backup-", 0) == 0) found.push_back(name);
    }
    return found;
  }
};

// Every file converted, B and E, for an index of 32 entries (two full blocks, nothing written
// after them) and of 20 (a full block, then 4 entries and blanks); a rate record past the
// header's count as well.
TEST_F(KeyLengthTest, ConvertsEveryFile) {
  struct Case {
    int clients;
    const char* zeros;
    double first;         // client 1.01 converted
    const char* archive;  // its archive text converted
  } cases[] = {{32, "B", 1001, "       1.001"}, {20, "E", 1010, "       1.010"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clients);
    firm.settings.clientKeyLength = 6.2f;
    firm.unusedFill = '#';           // so that the blanks after the last entry show
    firm.rateCount = c.clients - 1;  // the last rate record lies past the count
    firmOf(c.clients);
    Bytes keyBefore = firm.read("qvclient.key");
    if (c.clients == 32) {  // a stale record after the last block stays as it was
      Bytes stale(256, '#');
      keyBefore.insert(keyBefore.end(), stale.begin(), stale.end());
      fixture::writeBytes(firm.path("qvclient.key"), keyBefore);
    }
    freshTerminal();
    convert("7.3", c.zeros);
    firm.settings.clientKeyLength = 7.3f;

    EXPECT_EQ(client(1).clientNumber(), c.first);
    EXPECT_EQ(numberOf("qvfee.dta", 74, 1), c.first);
    EXPECT_EQ(numberOf("qvexp.dta", 65, 1), c.first);
    EXPECT_EQ(numberOf("qvledger.dta", 234, 2), c.first);
    EXPECT_EQ(numberOf("qvpymt.dta", 123, 2), c.first);
    EXPECT_EQ(numberOf("qvbillto.dta", 183, 1), c.first);
    EXPECT_EQ(numberOf("qvclrate.dta", 176, 2), c.first);
    // The rebuild of the rate file takes in the records past the count: they are converted too.
    EXPECT_EQ(numberOf("qvclrate.dta", 176, c.clients + 1), client(c.clients).clientNumber());
    Bytes archive = firm.read("qvfarch.dta");
    EXPECT_EQ(std::string(archive.begin() + 77, archive.begin() + 77 + 12), c.archive);
    EXPECT_EQ(archive[2 * 77], 'D');  // its description row untouched
    Bytes costArchive = firm.read("qvcarch.dta");
    EXPECT_EQ(std::string(costArchive.begin() + 77, costArchive.begin() + 77 + 12), c.archive);

    Bytes key = firm.read("qvclient.key");
    ASSERT_EQ(key.size(), keyBefore.size());
    EXPECT_TRUE(std::equal(key.begin(), key.begin() + 256, keyBefore.begin()));  // the header
    if (c.clients == 32) {
      EXPECT_TRUE(std::equal(key.begin() + 3 * 256, key.end(), keyBefore.begin() + 3 * 256));
    } else {
      EXPECT_EQ(Bytes(key.begin() + 2 * 256 + 4 * 16, key.end()), Bytes(12 * 16, ' '));
    }
    data::IndexEntry last = keyEntry(c.clients);
    EXPECT_EQ(last.record, c.clients);
    std::vector<std::pair<int64_t, int64_t>> all;
    for (int r = 1; r <= c.clients; ++r)
      all.push_back({static_cast<int64_t>(client(r).clientNumber()), r});
    expectConsistent(all);

    std::string custom = firm.readText("mxcustom.dta");
    EXPECT_NE(custom.find("1,MENU,73,\"A, B\",4\n"), std::string::npos) << custom;
    std::vector<std::string> folders = backupFolders();
    ASSERT_EQ(folders.size(), 1u);
    std::string folder = firm.path(folders[0]);
    EXPECT_FALSE(std::filesystem::exists(folder + "/IN-PROGRESS"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/MANIFEST"));
    EXPECT_EQ(fixture::readBytes(folder + "/qvclient.key"), keyBefore);
    EXPECT_TRUE(std::filesystem::exists(folder + "/current-mxcustom.dta") ||
                std::filesystem::exists(folder + "/mxcustom.dta"));
    std::filesystem::remove_all(folder);
  }
}

// The data directory is shared by the firm's users: every converted file, the rebuilt rate file,
// the customisation file and each backup copy keeps the permissions of the file it replaces or
// copies (not those of the converting user's defaults), and a link left at the name of a
// converted copy leads its bytes to no other file.
TEST_F(KeyLengthTest, ConvertedFilesKeepTheirPermissionsAndNoneIsWrittenThroughALink) {
  namespace fs = std::filesystem;
  firmOf(3);
  std::map<std::string, fs::perms> modes;
  int n = 0;
  for (const auto& e : fs::directory_iterator(firm.dir())) {
    // Group and others get what a firm sharing its files by group may give them.
    fs::perms mode = ++n % 2 ? fs::perms(0660) : fs::perms(0640);
    fs::permissions(e.path(), mode);
    modes[e.path().filename().string()] = mode;
  }
  const std::string other = firm.path("elsewhere.txt");
  fixture::writeBytes(other, Bytes(20, 0xEE));
  fs::create_symlink(other, firm.path("qvfee.dta") + ".cnv");
  convert("7.3", "B");

  EXPECT_EQ(fixture::readBytes(other), Bytes(20, 0xEE));
  EXPECT_FALSE(fs::is_symlink(firm.path("qvfee.dta")));
  firm.settings.clientKeyLength = 7.3f;
  EXPECT_EQ(numberOf("qvfee.dta", 74, 1), 1001);
  std::vector<std::string> folders = backupFolders();
  ASSERT_EQ(folders.size(), 1u);
  for (const auto& [name, mode] : modes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::status(firm.path(name)).permissions(), mode);
    fs::path copy = fs::path(firm.path(folders[0])) / name;
    if (fs::exists(copy)) {
      EXPECT_EQ(fs::status(copy).permissions(), mode);
    }
  }
  EXPECT_TRUE(fs::exists(fs::path(firm.path(folders[0])) / "qvfee.dta"));
}

// The passes over the chained files show no counter: they still let the screen catch up with
// the last client number shown (a held repaint), at every block of each of their passes.
TEST_F(KeyLengthTest, PassesWithoutACounterKeepTheScreenCurrent) {
  firmOf(3);
  DataFileNames names = buildDataFileNames(firm.settings, "01");
  std::vector<std::string> events;
  std::vector<std::string> files = WriteConvertedFiles(
      names, {2, 3, 'B'},
      [&](ConversionStep step, int64_t) {
        events.push_back(step == ConversionStep::kClients ? "client" : "other");
      },
      [&] { events.push_back("working"); });
  RemoveConvertedFiles(files);
  auto lastClient = std::find(events.rbegin(), events.rend(), "client").base();
  auto firstOther = std::find(lastClient, events.end(), "other");
  // Two passes over the fee, cost, allocation and ledger files, one over the bill-to file.
  EXPECT_GE(std::count(lastClient, firstOther, "working"), 9);
}

// No decimals added: no data file is touched, the customisation file gets the new length.
TEST_F(KeyLengthTest, SameDecimalsOnlyRewriteTheCustomisationFile) {
  firmOf(3);
  Bytes master = firm.read("qvclient.dta"), fee = firm.read("qvfee.dta");
  convert("7.2", "");
  EXPECT_EQ(firm.read("qvclient.dta"), master);
  EXPECT_EQ(firm.read("qvfee.dta"), fee);
  EXPECT_NE(firm.readText("mxcustom.dta").find("1,MENU,72,"), std::string::npos);
  EXPECT_TRUE(backupFolders().empty());
}

// After a conversion mxcustom.dta holds the firm's key length, and the settings file still the
// old one. A program started directly (not through the menu) takes the key length of
// mxcustom.dta in its current directory, as the menu does: with the settings file's 6.2 it would
// read 7.3 numbers with two decimals, and a second conversion from "6.2" would convert every
// number again.
TEST_F(KeyLengthTest, AProgramStartedDirectlyTakesTheKeyLengthOfTheCustomisationFile) {
  firmOf(3);
  writeCustomisation("73");
  std::string ini = firm.path("direct.ini"), keys = firm.path("direct.keys");
  std::ofstream(ini) << formatSettings(firm.settings);  // ClientKeyLength 6.2
  std::ofstream(keys) << "Y<ENTER>";
  std::string command = "cd '" + firm.dir() + "' && '" + MX_BIN_DIR + "/mxrenum' --settings '" +
                        ini + "' --keys '" + keys + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string screen;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) screen.append(buffer, n);
  int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << screen;  // waiting at the new key length
  EXPECT_NE(screen.find("OLD KEY LENGTH:   7.3"), std::string::npos) << screen;
}

// Refused with the bell and asked again: 3.2 (no integer digit left), fewer decimals (6.1), a
// length the client numbers do not fit (5.3 for client 12.01); then Escape leaves everything.
TEST_F(KeyLengthTest, RefusedKeyLengths) {
  firm.clients = {{.number = 1201, .name = "BIG"}};
  firm.write();
  writeCustomisation("62");
  Bytes master = firm.read("qvclient.dta");
  terminal().press({"Y", keys::kEnter, "3.2", keys::kEnter, "6.1", keys::kEnter, "5.3",
                    keys::kEnter, "B", keys::kEnter, "Y", keys::kEnter, keys::kEscape});
  runProgram();
  EXPECT_GE(terminal().bellCount(), 3);
  EXPECT_NE(terminal().rowWhenShown("FEWER DECIMALS", 14).find("MAY NOT HAVE FEWER DECIMALS"),
            std::string::npos);
  EXPECT_NE(terminal().rowWhenShown("DO NOT FIT", 14).find("*** CLIENT NUMBERS DO NOT FIT"),
            std::string::npos);
  EXPECT_EQ(firm.read("qvclient.dta"), master);
  EXPECT_NE(firm.readText("mxcustom.dta").find("1,MENU,62,"), std::string::npos);
  EXPECT_TRUE(backupFolders().empty());
}

// Every file the conversion changes (mxcustom.dta included), by name.
std::map<std::string, Bytes> convertedFiles(const fixture::Firm& firm) {
  std::map<std::string, Bytes> files;
  for (const auto& e : std::filesystem::directory_iterator(firm.dir())) {
    std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.find("LOCK") == std::string::npos)
      files[name] = firm.read(name);
  }
  return files;
}

// A crash after any step of the conversion that changes a file (each copy of the backup, its
// MANIFEST, each file replaced, mxcustom.dta written, the backup finished), and then a crash at
// any step of the restore that the next start of the menu makes: at the menu's next start the
// files and the key length it reads agree, all as before with 6.2 or all as after with 7.3.
TEST_F(KeyLengthTest, ACrashAtAnyStepLeavesTheFilesAndTheKeyLengthAgreeing) {
  firmOf(3);
  const std::map<std::string, Bytes> before = convertedFiles(firm);
  auto startAgain = [&] {
    for (const std::string& folder : backupFolders())
      std::filesystem::remove_all(firm.path(folder));
    for (const auto& [name, bytes] : convertedFiles(firm))
      if (!before.count(name)) std::filesystem::remove(firm.path(name));
    for (const auto& [name, bytes] : before) fixture::writeBytes(firm.path(name), bytes);
  };
  // Runs `work` in a child process that ends at its k-th step (k = 0: never); false when the
  // work ended before.
  auto crashAt = [](int k, const std::function<void()>& work) {
    pid_t child = ::fork();
    if (child == 0) {
      int steps = 0;
      setRewriteStepHook([&](const std::string&) {
        if (++steps == k) ::_exit(0);
      });
      try {
        work();
      } catch (...) {
      }
      ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  auto runConversion = [&] {
    freshTerminal();
    convert("7.3", "B");
  };
  // The menu's start: the restore, then the key length it hands to the programs.
  auto menuStart = [&] {
    Settings settings = firm.settings;
    VirtualTerminal screenTerminal;
    screenTerminal.press(keys::kEnter);
    Screen screen(screenTerminal, settings);
    EXPECT_TRUE(menu::completeSettingsBlock(screen, settings, "mxcustom.dta"));
    return settings.clientKeyLength;
  };

  std::vector<std::string> steps;
  setRewriteStepHook([&](const std::string& step) { steps.push_back(step); });
  runConversion();
  setRewriteStepHook(nullptr);
  const std::map<std::string, Bytes> after = convertedFiles(firm);
  ASSERT_NE(after.at("mxcustom.dta"), before.at("mxcustom.dta"));
  ASSERT_GT(steps.size(), 20u);

  int befores = 0, restoreCrashes = 0;
  for (size_t k = 1; k <= steps.size(); ++k) {
    SCOPED_TRACE("crash after " + steps[k - 1]);
    startAgain();
    ASSERT_TRUE(crashAt(static_cast<int>(k), runConversion));
    // The last step of the conversion that leaves the backup to restore, once more with a crash
    // at each step of the restore.
    bool lastToRestore = k < steps.size() && steps[k].rfind("removed ", 0) == 0;
    for (int j = 1; lastToRestore && crashAt(j, [&] { menuStart(); }); ++j) ++restoreCrashes;
    float keyLength = menuStart();
    std::map<std::string, Bytes> now = convertedFiles(firm);
    for (const std::string& folder : backupFolders())
      EXPECT_FALSE(std::filesystem::exists(firm.path(folder + "/IN-PROGRESS")));
    if (now == before) {
      EXPECT_FLOAT_EQ(keyLength, 6.2f);
      ++befores;
    } else {
      EXPECT_TRUE(now == after) << "the files are neither all before nor all after";
      EXPECT_FLOAT_EQ(keyLength, 7.3f);
    }
  }
  EXPECT_GT(restoreCrashes, 10);  // one for each file restored
  EXPECT_GT(befores, 10);
  EXPECT_LT(befores, static_cast<int>(steps.size()));  // the crashes after the commit stand
}

// A conversion cut off after some files were replaced: the next program start restores every
// file from the backup folder and says so. While the converting process lives, nothing is
// restored.
TEST_F(KeyLengthTest, InterruptedConversionIsRestoredAtTheNextStart) {
  firmOf(3);
  Bytes master = firm.read("qvclient.dta"), custom = firm.read("mxcustom.dta");
  std::vector<std::string> files = {firm.path("qvclient.dta"), "mxcustom.dta"};
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  if (child == 0) {
    RewriteBackup backup(firm.dir() + "/", firm.dir() + "/", files, 1700000000);
    backup.Create();
    fixture::writeBytes(firm.path("qvclient.dta"), Bytes(710, 'X'));  // half converted
    fixture::writeBytes(firm.path("qvclient.dta.cnv"), Bytes(710, 'Y'));
    char c = 0;
    (void)!::write(ready[1], &c, 1);
    (void)!::read(release[0], &c, 1);
    ::_exit(0);  // dies without finishing
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_TRUE(RestoreInterruptedRewrites(firm.dir() + "/", firm.dir() + "/", {}).empty());
  ASSERT_EQ(::write(release[1], &c, 1), 1);
  ::waitpid(child, nullptr, 0);

  terminal().press({keys::kEnter});  // the message's key; then back to the menu
  runProgram();
  EXPECT_EQ(terminal().screensAtWait.size(), 1u);  // the program itself did not run
  EXPECT_NE(
      terminal().rowWhenShown("UNFINISHED KEY-LENGTH CHANGE", 10).find("RESTORED FROM backup-"),
      std::string::npos);
  EXPECT_EQ(firm.read("qvclient.dta"), master);
  EXPECT_EQ(firm.read("mxcustom.dta"), custom);
  EXPECT_FALSE(std::filesystem::exists(firm.path("qvclient.dta.cnv")));
  std::vector<std::string> folders = backupFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(firm.path(folders[0] + "/IN-PROGRESS")));
  expectConsistent({{101, 1}, {201, 2}, {301, 3}});
}

}  // namespace
}  // namespace mx::renumber::testing
