// Four real mxwrtoff processes (scripted keys) write off clients of one data set at the same time,
// all of them one shared client, two of them deleting their own clients as well (neighbours in
// both orders, every name key the same "CLIENT 1", as firms' name keys often are): afterwards the
// checker finds the files consistent, and the ledger, the verification files, the allocation
// records and the history hold every write-off exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <set>

#include "datafiles/client.h"
#include "datafiles/ledger.h"
#include "datafiles/productivity_history.h"
#include "datafiles/record_file.h"
#include "datafiles/writeoff_verification.h"
#include "writeoff_fixture.h"

extern char** environ;

namespace mx::writeoff::testing {
namespace {

constexpr int kProcesses = 4;
constexpr int kOwnClients = 25;  // each process's own, besides the shared client 1
constexpr int kClients = 1 + kProcesses * kOwnClients;
constexpr int64_t kFees = 30000, kExpenses = 4500;  // due on every client's statement
constexpr int kMonth = 4;                           // period 05/26, fiscal year from January

// Client n (1-based) is typed "n"; process p (1-4) writes off client 1 and its own clients
// p + 1, p + 5, ...; processes 2 and 3 delete their own clients after writing them off.
std::vector<int> clientsOf(int process) {
  std::vector<int> clients{1};
  for (int k = 0; k < kOwnClients; ++k) clients.push_back(1 + process + kProcesses * k);
  return clients;
}
bool deletes(int process, int client) { return client != 1 && (process == 2 || process == 3); }

// Keys that reach the client prompt again whichever way the write-off goes: written off here
// (the inactive question takes "Y", the Backspace then asks for a client again), or not because
// another terminal got there first (the path question is asked again, "Y" shows the client
// blocked once more and the Backspace returns to client selection).
std::string keysFor(int process) {
  std::string keys;
  for (int client : clientsOf(process)) {
    keys += std::to_string(client) + "<ENTER><ENTER><ENTER>Y<ENTER>";
    keys += deletes(process, client) ? "N<ENTER>Y<ENTER>" : "Y<ENTER><BS>";
  }
  // END, the list not printed, the verification file kept.
  return keys + "<ESC><ENTER><ESC>N<ENTER>";
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ConcurrentWriteOffs, FourTerminalsLoseNothingAndDoubleNothing) {
  Firm firm;
  firm.settings.networkSetting = "1";
  firm.settings.terminalCount = kProcesses;
  for (int n = 1; n <= kClients; ++n) {
    int64_t number = 100 * n;
    firm.clients.push_back(
        {.number = number, .name = "CLIENT " + std::to_string(1000 + n), .category = 1 + n % 3});
    firm.ledger.push_back(statement(number, 1, only(0, kFees), only(0, kFees)));
    firm.ledger.push_back(statement(number, 2, only(1, kExpenses), only(1, kExpenses)));
    firm.allocations.push_back({.client = number, .code = "001", .amountA = 20000});
    firm.allocations.push_back({.client = number, .code = "002", .amountA = 10000});
    firm.allocations.push_back({.client = number, .code = "CE", .amountA = 9000});
  }
  firm.write();
  const int64_t ledgerCount = int64_t(firm.ledger.size());

  std::vector<pid_t> children;
  for (int p = 1; p <= kProcesses; ++p) {
    Settings settings = firm.settings;
    settings.terminalNumber = p;
    std::string settingsPath = firm.path("terminal" + std::to_string(p) + ".ini");
    std::string keysPath = firm.path("terminal" + std::to_string(p) + ".keys");
    writeText(settingsPath, formatSettings(settings));
    writeText(keysPath, keysFor(p));
    std::string program = std::string(MX_BIN_DIR) + "/mxwrtoff";
    std::string output = firm.path("terminal" + std::to_string(p) + ".out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> args = {program, "--settings", settingsPath, "--keys", keysPath};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    children.push_back(pid);
  }
  for (size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "terminal " << i + 1 << ":\n"
        << firm.readText("terminal" + std::to_string(i + 1) + ".out");
  }

  expectConsistent(firm);

  // Every client written off exactly once: one verification record, two entries in its chain,
  // its dues zero; the ledger count is the records written.
  using data::RecordFile;
  const DataFileNames names = buildDataFileNames(firm.settings, "07");
  RecordFile ledger(names.ledger, data::LedgerRecord::kRecordSize, data::Access::kReadOnly);
  RecordFile master(names.clientMaster, data::ClientRecord::kRecordSize, data::Access::kReadOnly);
  const int64_t written = data::readLedgerHeader(ledger).ledgerCount();
  EXPECT_EQ(written, ledgerCount + 2 * kClients);
  EXPECT_EQ(ledger.recordCount(), written + 1);

  std::map<int64_t, int> verified;  // client record -> verification records
  int64_t verifiedFees = 0;
  for (int p = 1; p <= kProcesses; ++p) {
    std::string path = firm.path("qvover0" + std::to_string(p) + ".dta");
    RecordFile file(path, 74, data::Access::kReadOnly);
    int64_t count = data::readWriteOffVerificationCount(file);
    EXPECT_EQ(file.recordCount(), count + 1) << path;
    for (int64_t i = 1; i <= count; ++i) {
      data::WriteOffVerificationRecord r = data::readWriteOffVerificationRecord(file, i);
      ++verified[r.clientRecord()];
      EXPECT_EQ(r.amount(data::DueCategory::kFees), kFees);
      EXPECT_EQ(r.amount(data::DueCategory::kExpenses), kExpenses);
      verifiedFees += int64_t(r.amount(data::DueCategory::kFees));
    }
  }
  for (int n = 1; n <= kClients; ++n) {
    SCOPED_TRACE("client " + std::to_string(n));
    EXPECT_EQ(verified[n], 1);
    data::ClientRecord client = data::ReadClient(master, n);
    int entries = 0;
    for (int64_t r : data::ledgerChain(ledger, client.ledgerHead())) {
      data::LedgerRecord record = ledger.read<data::LedgerRecord>(r);
      if (record.entryKind() == 'W') {
        ++entries;
        EXPECT_EQ(record.applyToStatementText(), "0000");
      } else {
        EXPECT_EQ(record.due(data::DueCategory::kFees), 0);
        EXPECT_EQ(record.due(data::DueCategory::kExpenses), 0);
      }
    }
    EXPECT_EQ(entries, 2);
  }

  // The shared history holds the sum of every commit: the fees by category, and the shares by
  // timekeeper (open amounts 200.00 and 100.00 of 300.00 fees: 200.00 and 100.00 each time).
  RecordFile categories(names.categoryHistory, 720, data::Access::kReadOnly);
  RecordFile timekeepers(names.timekeeperHistory, 720, data::Access::kReadOnly);
  int64_t categoryFees = 0;
  for (int c = 1; c <= 3; ++c) {
    data::MonthlyHistory history = data::readHistory(categories, c);
    categoryFees += int64_t(history.figure(kMonth, data::MonthField::kWriteOffAmount));
  }
  EXPECT_EQ(categoryFees, verifiedFees);
  EXPECT_EQ(verifiedFees, kFees * kClients);
  EXPECT_EQ(data::readHistory(timekeepers, 1).figure(kMonth, data::MonthField::kWriteOffAmount),
            20000.0 * kClients);
  EXPECT_EQ(data::readHistory(timekeepers, 2).figure(kMonth, data::MonthField::kWriteOffAmount),
            10000.0 * kClients);
}

}  // namespace
}  // namespace mx::writeoff::testing
