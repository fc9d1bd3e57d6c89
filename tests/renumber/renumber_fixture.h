// Test set-up of MXRENUM: the shared test firm, run in its own directory (the customisation file
// mxcustom.dta lies in the current directory), a shell on the recording terminal, and the checks
// every renumbering and conversion must pass: every client still found by number and by name
// through the indexes and the lists, and mxcheck clean.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/client.h"
#include "framework/settings.h"
#include "renumber/renumber.h"
#include "tests/support/firm.h"
#include "tests/support/mxcheck.h"
#include "tests/support/program_harness.h"

namespace mx::renumber::testing {

using fixture::Bytes;
using fixture::Client;
using fixture::Fee;
using fixture::RecordingTerminal;

class RenumberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(firm.dir());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // mxcustom.dta with the key length item `tenTimes` ("62").
  void writeCustomisation(const std::string& tenTimes) {
    std::ofstream(firm.path("mxcustom.dta")) << "HARTWELL\n1,MENU," << tenTimes << ",\"A, B\",4\n"
                                             << "1,2,3,4,5,6,7,8,9\n1,2,3,4,5\n"
                                             << std::string(16, '0') << "\n"
                                             << std::string(22, '1') << "\n";
  }
  // Clients numbered 100, 200, ... (stored form), names in the same order.
  void clientsNumbered(std::vector<int64_t> numbers) {
    firm.clients.clear();
    for (int64_t n : numbers) {
      firm.clients.push_back({.number = n, .name = "C" + std::to_string(n)});
    }
  }

  void runProgram() { fixture::RunToMenu(firm.settings, terminal(), renumber::run); }
  RecordingTerminal& terminal() { return *terminal_; }
  // A new terminal for the next run.
  void freshTerminal() { terminal_ = std::make_unique<RecordingTerminal>(); }

  // Every client of the firm (not deleted, listed) is found by number and by name, and mxcheck
  // is clean with the key length of `settings`.
  void expectConsistent(const std::vector<std::pair<int64_t, int64_t>>& numberAndRecord) {
    data::ClientIndex keys(firm.path("qvclient.key"), data::IndexKind::kNumber,
                           data::Access::kReadOnly);
    data::ClientIndex names(firm.path("qvname.key"), data::IndexKind::kName,
                            data::Access::kReadOnly);
    data::RecordFile master(firm.path("qvclient.dta"), 710, data::Access::kReadOnly);
    for (auto [number, record] : numberAndRecord) {
      data::ClientSearchResult byNumber =
          data::SearchClientNumber(keys, master, static_cast<double>(number));
      EXPECT_TRUE(byNumber.found) << number;
      EXPECT_EQ(byNumber.record, record) << number;
      data::ClientRecord client = data::ReadClient(master, record);
      data::ClientSearchResult byName = data::SearchClientName(names, master, client.nameKey());
      EXPECT_EQ(byName.record, record) << number;
    }
    std::string ini = firm.path("check.ini");
    std::ofstream(ini) << formatSettings(firm.settings);
    mx::testing::MxcheckResult check = mx::testing::runMxcheck(firm.dir(), "--settings " + ini);
    EXPECT_EQ(check.exitCode, 0) << check.output;
  }

  double numberOf(const std::string& file, size_t recordSize, int64_t record) const {
    data::RecordFile f(firm.path(file), recordSize, data::Access::kReadOnly);
    Bytes bytes(recordSize);
    f.readInto(record, bytes.data());
    return data::decodeMbfDouble(bytes.data());
  }
  data::ClientRecord client(int64_t record) const {
    data::RecordFile master(firm.path("qvclient.dta"), 710, data::Access::kReadOnly);
    return data::ReadClient(master, record);
  }
  data::IndexEntry keyEntry(int64_t n) const {
    data::ClientIndex keys(firm.path("qvclient.key"), data::IndexKind::kNumber,
                           data::Access::kReadOnly);
    return keys.ReadIndexEntry(n);
  }

  fixture::Firm firm;

 private:
  std::filesystem::path previous_;
  std::unique_ptr<RecordingTerminal> terminal_ = std::make_unique<RecordingTerminal>();
};

}  // namespace mx::renumber::testing
