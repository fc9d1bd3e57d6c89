// Whole runs of the write-up/write-down and the flat fee adjustment on the virtual terminal: the
// amounts written (and every other byte kept), the verification blocks, the adjustment
// verification lists, and mxcheck clean after every adjustment.
#include "verify/adjustment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/updates/faulty_io.h"
#include "tests/verify/verify_fixture.h"

namespace mx::verify::testing {
namespace {

using fixture::mbfDouble;
using fixture::padded;
using fixture::slice;

constexpr size_t kFeeSize = 74, kCostSize = 65;
constexpr size_t kFeeAmount = 31, kCostAmount = 20;

Fee fee(int64_t client, int64_t amount) {
  Fee f;
  f.client = client;
  f.amount = amount;
  f.hours = 100;
  f.rate = 10000;
  return f;
}

Cost cost(int64_t client, int64_t amount, char kind, const std::string& date) {
  Cost c;
  c.client = client;
  c.amount = amount;
  c.kind = kind;
  c.date = date;
  return c;
}

// The client line of a verification block: number, name, old and new totals and difference.
std::string clientLine(const std::string& number, const std::string& name, const std::string& old,
                       const std::string& updated, const std::string& change) {
  return placed({{13 - static_cast<int>(number.size()), number},
                 {14, padded(name, 50)},
                 {75 - static_cast<int>(old.size()), old},
                 {88 - static_cast<int>(updated.size()), updated},
                 {104 - static_cast<int>(change.size()), change}});
}

const std::string kIndent(13, ' ');

class Adjustment : public VerifyTest {
 protected:
  void SetUp() override {
    firm.unusedFill = '#';  // every byte no program interprets, to see that it survives
    firm.clients = {{.number = 100, .name = "ABLE & CO", .re = "GENERAL MATTERS"},
                    {.number = 200, .name = "BAKER LTD", .re = "ESTATE"}};
  }
  // Fees of one client, every range at its default, held entries adjusted, OK.
  void feeSelection(const std::string& client, const std::string& hold = "") {
    answer(terminal, {client, "F", "", "", "", "", "", "", "", "", hold, "Y"});
  }
  // The adjustment list saved without form feeds to REPORT07.TXT, then the delete question.
  void listToFile(const std::string& deleteAnswer = "N") {
    answer(terminal, {"S", "", "N", "N", "", ""});
    terminal.press(keys::kEnter);  // DEPRESS ANY KEY TO CONTINUE
    answer(terminal, {deleteAnswer});
  }
};

TEST_F(Adjustment, NewTotalSpreadOverFeesKeepsEveryOtherByte) {
  firm.fees = {fee(100, 10000), fee(200, 7000), fee(100, 5000), fee(100, 5000)};
  firm.write();
  const Bytes before = firm.read("qvfee.dta");
  feeSelection("1");
  answer(terminal, {"", "250", "Y"});  // not by percentage; 250.00; OK
  terminal.press(keys::kEscape);       // leaves at the next client prompt
  listToFile();
  run(3);

  EXPECT_EQ(terminal.rowWhenShown("BILLABLE TOTAL", 12),
            placed({{1, "BILLABLE TOTAL FOR CLIENT:"}, {35, "    200.00"}, {81, ""}}));
  EXPECT_EQ(terminal.rowWhenShown("BILLABLE TOTAL", 3).substr(0, 35),
            placed({{1, "CLIENT:"}, {14, "  1.00"}, {27, "ABLE & CO"}}));
  const int64_t amounts[] = {12500, 7000, 6250, 6250};  // factor 1.25, no remainder
  EXPECT_EQ(firm.read("qvfee.dta"), withField(before, kFeeSize, kFeeAmount, [&](int64_t n) {
              return mbfDouble(amounts[n - 1]);
            }));
  const std::string block = joined(
      {
          clientLine("1.00", "ABLE & CO", "200.00", "250.00", "50.00"),
          kIndent + "GENERAL MATTERS",
          "     FEE     TCODES: 001 TO 050",
          kIndent + "ATTORNEY: 001 TO 020",
          kIndent + "CATEGORY: 001 TO 010",
          "",
      },
      "\r\n");
  EXPECT_EQ(firm.readText("qvwver07.dta"), block);
  // The 80-column list: a client line keeps the name's first 25 characters, and its amounts
  // stand under the headings.
  EXPECT_EQ(report(), joined({
                          placed({{1, "MIRVALEX WRITE-UP/WRITE-DOWN VERIFICATION LIST:   06/15/26"},
                                  {71, "PAGE:  1"}}),
                          "",
                          placed({{7, "CLIENT"},
                                  {14, "NAME/DESCRIPTION"},
                                  {41, "OLD TOTAL    NEW TOTAL   WRITE UP/DOWN"}}),
                          placed({{7, "------"},
                                  {14, "----------------"},
                                  {41, "---------    ---------   -------------"}}),
                          placed({{9, "1.00"},
                                  {14, padded("ABLE & CO", 25)},
                                  {44, "200.00"},
                                  {57, "250.00"},
                                  {74, "50.00"}}),
                          kIndent + "GENERAL MATTERS",
                          "     FEE     TCODES: 001 TO 050",
                          kIndent + "ATTORNEY: 001 TO 020",
                          kIndent + "CATEGORY: 001 TO 010",
                          "",
                      }));
  EXPECT_FALSE(exists("qvjrnl07.dta"));
  expectConsistent();
}

TEST_F(Adjustment, PercentageOfSelectedExpensesFromACutOffDate) {
  Cost payment = cost(100, 5000, 'E', "060526");
  payment.type = '1';
  firm.costs = {cost(100, 10000, 'E', "060526"), cost(100, 2340, 'E', "061026"), payment,
                cost(100, 999, 'A', "060526"), cost(100, 777, 'E', "052026")};
  firm.write();
  const Bytes before = firm.read("qvexp.dta");
  // Costs, expenses, codes at their defaults, from the first of the month (offered), OK.
  answer(terminal, {"1", "C", "E", "", "", "Y", "", "", "", "Y"});
  answer(terminal, {"Y", "-10", "Y"});  // 10 % down: 123.40 less 12.34
  terminal.press(keys::kEscape);
  listToFile();
  run(3);

  EXPECT_EQ(terminal.rowWhenShown("NEW TOTAL:", 14), placed({{1, "ENTER PERCENTAGE:"},
                                                             {19, "-10%"},
                                                             {25, "NEW TOTAL:"},
                                                             {35, "    111.06"},
                                                             {81, ""}}));
  const int64_t amounts[] = {9000, 2106, 5000, 999, 777};
  EXPECT_EQ(firm.read("qvexp.dta"), withField(before, kCostSize, kCostAmount, [&](int64_t n) {
              return mbfDouble(amounts[n - 1]);
            }));
  EXPECT_EQ(firm.readText("qvwver07.dta"),
            joined(
                {
                    clientLine("1.00", "ABLE & CO", "123.40", "111.06", "-12.34"),
                    kIndent + "GENERAL MATTERS",
                    "     EXP     TCODES: 001 TO 050",
                    kIndent + "DATED FROM 06/01/26",
                    "",
                },
                "\r\n"));
  expectConsistent();
}

TEST_F(Adjustment, RefusalsAndNothingToChangeWriteNothing) {
  Fee held = fee(100, 4000);
  held.hold = 'H';
  firm.fees = {held};
  firm.write();
  const Bytes before = firm.read("qvfee.dta");
  answer(terminal, {"9"});       // not on file: asked again
  feeSelection("1", "N");        // the held entry left out: nothing selected
  terminal.press(keys::kEnter);  // after the message
  answer(terminal, {"F", "", "", "", "", "", "", "", "", "Y", "Y"});
  answer(terminal, {"", "", "Y"});  // the new total offered is the old one
  terminal.press(keys::kEscape);
  run(3);  // an empty verification file: no list, no question

  EXPECT_EQ(terminal.rowWhenShown("NOT ON FILE", 3).substr(26, 11), "NOT ON FILE");
  EXPECT_EQ(terminal.rowWhenShown("NO ENTRIES SELECTED", 12),
            placed({{1, "NO ENTRIES SELECTED IN THE RANGE(S) SPECIFIED"}, {81, ""}}));
  EXPECT_EQ(terminal.rowWhenShown("NO ENTRIES SELECTED", 22).substr(0, 27),
            "DEPRESS ANY KEY TO CONTINUE");
  EXPECT_EQ(firm.read("qvfee.dta"), before);
  EXPECT_FALSE(exists("qvwver07.dta"));
  for (const std::string& screen : terminal.screensAtWait)
    EXPECT_EQ(screen.find("DO YOU WANT TO DELETE"), std::string::npos);
}

TEST_F(Adjustment, EntriesAreReadAgainWhenTheyAreAdjusted) {
  firm.settings.networkSetting = "1";  // under the write-off lock
  firm.fees = {fee(100, 10000), fee(100, 5000), fee(100, 5000)};
  firm.write();
  // Another workstation raises the second entry to 100.00 while the new total is typed.
  bool changed = false;
  terminal.onWait = [&] {
    if (changed || terminal.screenText().find("ENTER NEW TOTAL") == std::string::npos) return;
    firm.patch("qvfee.dta", 2, kFeeAmount, mbfDouble(10000));
    changed = true;
  };
  feeSelection("1");
  answer(terminal, {"", "300", "Y"});
  terminal.press(keys::kEscape);
  listToFile("Y");
  run(3);

  ASSERT_TRUE(changed);
  // 300.00 over 100.00, 100.00 and 50.00.
  Bytes after = firm.read("qvfee.dta");
  EXPECT_EQ(slice(after, kFeeSize, 1, kFeeAmount, 8), mbfDouble(12000));
  EXPECT_EQ(slice(after, kFeeSize, 2, kFeeAmount, 8), mbfDouble(12000));
  EXPECT_EQ(slice(after, kFeeSize, 3, kFeeAmount, 8), mbfDouble(6000));
  EXPECT_NE(report().find(placed({{9, "1.00"},
                                  {14, padded("ABLE & CO", 25)},
                                  {44, "250.00"},
                                  {57, "300.00"},
                                  {74, "50.00"}})),
            std::string::npos);
  EXPECT_FALSE(exists("qvwver07.dta"));  // deleted on Y
  EXPECT_TRUE(exists("MXLOCK.DTA"));
  expectConsistent();
}

TEST_F(Adjustment, TwoRunsAppendToOneFileAndTheWideListShowsBoth) {
  firm.settings.printerCompressedCodes = "\x1bM";
  firm.fees = {fee(100, 1000), fee(200, 2000)};
  firm.write();
  feeSelection("1");
  answer(terminal, {"", "15", "Y"});
  terminal.press(keys::kEscape);
  listToFile("N");  // kept
  run(3);
  feeSelection("2");
  answer(terminal, {"", "10", "Y"});
  terminal.press(keys::kEscape);
  answer(terminal, {"S", "", "Y", "N", "", "", ""});  // form feeds, 132 columns
  terminal.press(keys::kEnter);
  answer(terminal, {"N"});
  run(3);

  std::string first = clientLine("1.00", "ABLE & CO", "10.00", "15.00", "5.00");
  std::string second = clientLine("2.00", "BAKER LTD", "20.00", "10.00", "-10.00");
  EXPECT_EQ(report(),
            "\x1bM" +
                joined(
                    {
                        placed({{1, "MIRVALEX WRITE-UP/WRITE-DOWN VERIFICATION LIST:   06/15/26"},
                                {96, "PAGE:  1"}}),
                        "",
                        placed({{7, "CLIENT"},
                                {14, "NAME/DESCRIPTION"},
                                {66, "OLD TOTAL    NEW TOTAL   WRITE UP/DOWN"}}),
                        placed({{7, "------"},
                                {14, "----------------"},
                                {66, "---------    ---------   -------------"}}),
                        first,
                        kIndent + "GENERAL MATTERS",
                        "     FEE     TCODES: 001 TO 050",
                        kIndent + "ATTORNEY: 001 TO 020",
                        kIndent + "CATEGORY: 001 TO 010",
                        "",
                        second,
                        kIndent + "ESTATE",
                        "     FEE     TCODES: 001 TO 050",
                        kIndent + "ATTORNEY: 001 TO 020",
                        kIndent + "CATEGORY: 001 TO 010",
                        "",
                    },
                    "\r\n") +
                "\f");
  expectConsistent();
}

// One client's adjustment with a crash at every write of its commit (whole, torn, or a power cut)
// and the start of the next program: the new amounts and the client's block in the flat fee
// verification file, which lies in the current directory, are both there or both absent. A
// failure at any write, retried, leaves both, the block once.
TEST_F(Adjustment, AmountsAndTheirBlockAreWrittenTogetherOrNotAtAll) {
  using mx::testing::FaultyIo;
  using mx::testing::SimulatedCrash;
  firm.fees = {fee(100, 30000), fee(100, 10000)};
  firm.write();
  std::filesystem::create_directory(firm.dir() + "/work");
  InDirectory here(firm.dir() + "/work");
  const std::string blockFile = firm.dir() + "/work/qvaver07.dta";
  auto adjust = [&](std::shared_ptr<UnitIo> io) {
    Shell shell(firm.settings, firm.path("mirvalex.ini"), terminal);
    shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
    shell.trap().InstallErrorTrap();
    Adjuster adjuster(shell, shell.files().adjustmentVerification, std::move(io));
    AdjustmentRequest request;
    request.clientRecord = 1;
    request.test = {EntryKind::kFees, flatFeeSelects, {}};
    request.newTotal = [](double, const data::ClientRecord&) { return 50000.0; };
    EXPECT_TRUE(adjuster.Adjust(request).adjusted);
    adjuster.Close();
  };
  auto text = [](const std::string& path) {
    Bytes b = fixture::readBytes(path);
    return std::string(b.begin(), b.end());
  };
  const Bytes before = firm.read("qvfee.dta");
  auto counting = std::make_shared<FaultyIo>();
  adjust(counting);
  const int changes = counting->changes();
  const Bytes after = firm.read("qvfee.dta");
  ASSERT_EQ(slice(after, kFeeSize, 1, kFeeAmount, 8), mbfDouble(37500));
  const std::string block = joined({clientLine("1.00", "ABLE & CO", "400.00", "500.00", "100.00"),
                                    kIndent + "GENERAL MATTERS", ""},
                                   "\r\n");
  ASSERT_EQ(text(blockFile), block);

  for (auto fault :
       {FaultyIo::Fault::kCrash, FaultyIo::Fault::kTornCrash, FaultyIo::Fault::kPowerCut}) {
    int befores = 0;
    for (int k = 1; k <= changes; ++k) {
      SCOPED_TRACE("crash at change " + std::to_string(k));
      fixture::writeBytes(firm.path("qvfee.dta"), before);
      std::filesystem::remove(blockFile);
      EXPECT_THROW(adjust(std::make_shared<FaultyIo>(fault, k)), SimulatedCrash);
      std::filesystem::remove(firm.path("qvjrnl07.new"));
      // What the crash left is rolled back by the next program's start (saying so, then waiting
      // for a key), or by the next update that takes the write-off lock.
      if (k % 2 == 1) {
        if (isHotJournal(firm.path("qvjrnl07.dta"))) terminal.press(keys::kEnter);
        fixture::RunToMenu(
            firm.settings, terminal, [](Shell&) {}, firm.path("mirvalex.ini"));
        EXPECT_EQ(terminal.keysLeft(), 0u);
      } else {
        Shell shell(firm.settings, firm.path("mirvalex.ini"), terminal);
        data::WriteOffLock lock(shell);
        int selector = 1;
        lock.LockFiles(1, selector);
        lock.UnlockFiles(1, selector);
      }
      Bytes amounts = firm.read("qvfee.dta");
      std::string blocks = text(blockFile);
      bool isBefore = amounts == before && blocks.empty();
      EXPECT_TRUE(isBefore || (amounts == after && blocks == block)) << blocks;
      befores += isBefore;
    }
    EXPECT_GT(befores, 0);
  }
  for (int k = 1; k <= changes; ++k) {
    SCOPED_TRACE("failure at change " + std::to_string(k));
    fixture::writeBytes(firm.path("qvfee.dta"), before);
    std::filesystem::remove(blockFile);
    terminal.press(keys::kEnter);  // PRINTER NOT READY ... DEPRESS ANY KEY: the write again
    adjust(std::make_shared<FaultyIo>(FaultyIo::Fault::kFailure, k));
    EXPECT_EQ(terminal.keysLeft(), 0u);
    EXPECT_EQ(firm.read("qvfee.dta"), after);
    EXPECT_EQ(text(blockFile), block);
  }
  expectConsistent();
}

// Runs `body` in a process of its own; returns its exit code (-1 when it did not exit).
template <class Body>
int inProcess(Body body) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Terminal 02 adjusts a client from its own current directory and is cut off (a crash at each
// write of its commit in turn); then terminal 01, from another current directory, starts (the
// real program) or takes the write-off lock. It rolls back what 02 left, the block appended to
// 02's flat fee verification file included: a hot journal of one terminal must not lock every
// other one out until that terminal starts again.
TEST_F(Adjustment, AnotherTerminalRollsBackACutOffAdjustmentFromAnotherDirectory) {
  using mx::testing::FaultyIo;
  using mx::testing::SimulatedCrash;
  firm.settings.networkSetting = "1";
  firm.settings.terminalCount = 2;
  firm.fees = {fee(100, 30000), fee(100, 10000)};
  firm.write();
  const std::string here02 = firm.dir() + "/work02", here01 = firm.dir() + "/work01";
  std::filesystem::create_directory(here02);
  std::filesystem::create_directory(here01);
  Settings settings02 = firm.settings, settings01 = firm.settings;
  settings02.terminalNumber = 2;
  settings01.terminalNumber = 1;
  std::ofstream(firm.path("terminal01.ini"), std::ios::binary) << formatSettings(settings01);
  const std::string blockFile = here02 + "/qvaver02.dta";
  const std::string journal = firm.path("qvjrnl02.dta");

  // Terminal 02's adjustment of client 1 to 500.00: exit code 0 done, 1 cut off.
  auto adjust02 = [&](std::shared_ptr<UnitIo> io) {
    return inProcess([&] {
      if (::chdir(here02.c_str()) != 0) return 2;
      RecordingTerminal screen;
      Shell shell(settings02, firm.path("terminal02.ini"), screen);
      try {
        Adjuster adjuster(shell, shell.files().adjustmentVerification, std::move(io));
        AdjustmentRequest request;
        request.clientRecord = 1;
        request.test = {EntryKind::kFees, flatFeeSelects, {}};
        request.newTotal = [](double, const data::ClientRecord&) { return 50000.0; };
        adjuster.Adjust(request);
        adjuster.Close();
      } catch (const SimulatedCrash&) {
        return 1;
      }
      return 0;
    });
  };
  // Terminal 01 takes the write-off lock and lets it go: 0 when it could.
  auto lock01 = [&] {
    return inProcess([&] {
      if (::chdir(here01.c_str()) != 0) return 2;
      RecordingTerminal screen;
      Shell shell(settings01, firm.path("terminal01.ini"), screen);
      try {
        data::WriteOffLock lock(shell);
        int selector = 1;
        lock.LockFiles(1, selector);
        lock.UnlockFiles(1, selector);
      } catch (const Failure&) {
        return 1;
      }
      return 0;
    });
  };
  // Terminal 01 starts MXVERWRT for no function (straight back to the menu), a key ready for
  // the line about the journal rolled back.
  auto start01 = [&] {
    std::ofstream(firm.path("terminal01.keys"), std::ios::binary) << "<ENTER>";
    std::string program = std::string(MX_BIN_DIR) + "/mxverwrt";
    std::string settingsPath = firm.path("terminal01.ini"), keys = firm.path("terminal01.keys");
    return inProcess([&] {
      if (::chdir(here01.c_str()) != 0) return 126;
      int out = ::open("start.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execl(program.c_str(), program.c_str(), "--settings", settingsPath.c_str(), "--choice", "9",
              "--keys", keys.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
  };
  auto text = [](const std::string& path) {
    Bytes b = fixture::readBytes(path);
    return std::string(b.begin(), b.end());
  };

  const Bytes before = firm.read("qvfee.dta");
  ASSERT_EQ(adjust02(nullptr), 0);
  const Bytes after = firm.read("qvfee.dta");
  const std::string block = text(blockFile);
  ASSERT_EQ(slice(after, kFeeSize, 1, kFeeAmount, 8), mbfDouble(37500));
  ASSERT_FALSE(block.empty());

  int rolledBack[2] = {0, 0};  // by the lock, by the start
  for (int k = 1;; ++k) {
    SCOPED_TRACE("crash at change " + std::to_string(k));
    ASSERT_LT(k, 100);
    fixture::writeBytes(firm.path("qvfee.dta"), before);
    std::filesystem::remove(blockFile);
    if (adjust02(std::make_shared<FaultyIo>(FaultyIo::Fault::kCrash, k)) == 0) break;
    std::filesystem::remove(firm.path("qvjrnl02.new"));
    bool hot = isHotJournal(journal);
    bool changed = firm.read("qvfee.dta") != before || !text(blockFile).empty();
    EXPECT_EQ(k % 2 ? start01() : lock01(), 0) << text(here01 + "/start.out");
    EXPECT_FALSE(std::filesystem::exists(journal));
    Bytes amounts = firm.read("qvfee.dta");
    std::string blocks = text(blockFile);
    bool isBefore = amounts == before && blocks.empty();
    EXPECT_TRUE(isBefore || (amounts == after && blocks == block)) << blocks;
    rolledBack[k % 2] += hot && changed && isBefore;
  }
  EXPECT_GT(rolledBack[0], 0);
  EXPECT_GT(rolledBack[1], 0);
  expectConsistent();
}

class FlatFeeAdjustment : public Adjustment {
 protected:
  void SetUp() override {
    firm.unusedFill = '#';
    firm.clients = {
        {.number = 100,
         .name = "ABLE & CO",
         .re = "RETAINER",
         .billingMethod = '0',
         .flatFee = 50000},
        {.number = 200,
         .name = "BAKER LTD",
         .billingMethod = '0',
         .flatFee = 50000,
         .flatFeeOption = 'N'},
        {.number = 300, .name = "CARTER LLP", .billingMethod = '1', .flatFee = 50000},
        {.number = 400, .name = "DALE INC", .billingMethod = '0', .flatFee = 9000},
        {.number = 500, .name = "EVANS", .billingMethod = '0', .flatFee = 2000, .frequency = 'Q'},
    };
    Fee held = fee(100, 4000);
    held.hold = 'H';
    Fee progress = fee(100, 2000);
    progress.type = '6';
    Fee old = fee(100, 10000);
    old.date = "010170";  // any date
    firm.fees = {fee(100, 30000), fee(200, 1000), held,          fee(300, 1000), old,
                 progress,        fee(400, 9000), fee(500, 1000)};
  }
};

TEST_F(FlatFeeAdjustment, FlatFeeClientsOfTheRangeSetToTheirFlatFee) {
  firm.write();
  std::filesystem::create_directory(firm.dir() + "/work");
  cwd = firm.dir() + "/work";
  const Bytes before = firm.read("qvfee.dta");
  answer(terminal, {"", "", "", "Y", "OK"});  // every client, every frequency
  terminal.press(keys::kEscape);              // leaves at the beginning client
  listToFile("N");
  run(4);

  EXPECT_EQ(terminal.rowWhenShown("TASK COMPLETE", 12),
            placed({{1, "TOTAL CLIENTS: 5"}, {50, "ADJUSTED RECORDS: 2"}, {81, ""}}));
  // 400.00 (the entries of 300.00 and 100.00, at any date) to 500.00: 375.00 and 125.00; the
  // held and progress entries stay; the client already at its flat fee and the others are left.
  const int64_t amounts[] = {37500, 1000, 4000, 1000, 12500, 2000, 9000, 2000};
  EXPECT_EQ(firm.read("qvfee.dta"), withField(before, kFeeSize, kFeeAmount, [&](int64_t n) {
              return mbfDouble(amounts[n - 1]);
            }));
  // In the current directory, not in the data directory.
  EXPECT_FALSE(exists("qvaver07.dta"));
  EXPECT_EQ(fixture::readBytes(cwd + "/qvaver07.dta"), [] {
    std::string text = joined(
        {
            clientLine("1.00", "ABLE & CO", "400.00", "500.00", "100.00"),
            kIndent + "RETAINER",
            "",
            clientLine("5.00", "EVANS", "10.00", "20.00", "10.00"),
            "",
            "",
        },
        "\r\n");
    return Bytes(text.begin(), text.end());
  }());
  EXPECT_NE(report().find("MIRVALEX FLAT FEE CLIENT ADJUSTMENT VERIFICATION LIST:   06/15/26"),
            std::string::npos);
  EXPECT_NE(terminal.rowWhenShown("PRINT FLAT FEE", 1)
                .find("< PRINT FLAT FEE CLIENT ADJUSTMENT VERIFICATION LIST >"),
            std::string::npos);
  expectConsistent();
}

TEST_F(FlatFeeAdjustment, ARangeWithoutFlatFeeClientsChangesNothing) {
  firm.write();
  const Bytes before = firm.read("qvfee.dta");
  answer(terminal, {"2", "3", "", "Y"});
  terminal.press(keys::kEscape);  // at TASK COMPLETE: the empty file goes without a list
  run(4);
  EXPECT_EQ(terminal.rowWhenShown("TASK COMPLETE", 12),
            placed({{1, "TOTAL CLIENTS: 5"}, {50, "ADJUSTED RECORDS: 0"}, {81, ""}}));
  EXPECT_EQ(firm.read("qvfee.dta"), before);
  EXPECT_FALSE(exists("qvaver07.dta"));
}

TEST_F(FlatFeeAdjustment, FrequencySelectionLeavesOtherClients) {
  firm.write();
  answer(terminal, {"", "", "1", "Q", "Y", "OK"});  // only the clients billed quarterly
  terminal.press(keys::kEscape);
  listToFile("Y");
  run(4);
  Bytes after = firm.read("qvfee.dta");
  EXPECT_EQ(slice(after, kFeeSize, 1, kFeeAmount, 8), mbfDouble(30000));
  EXPECT_EQ(slice(after, kFeeSize, 8, kFeeAmount, 8), mbfDouble(2000));
  expectConsistent();
}

}  // namespace
}  // namespace mx::verify::testing
