// A small firm for the MXTLIST tests, written byte by byte from the record layout tables of the
// data files (client key index header, client master, fee and cost entries, description lines,
// archives, transaction codes, timekeepers), with an MBF encoder of its own; and the harness that
// runs the whole program on the virtual terminal and reads back the saved report.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "framework/shell.h"
#include "tests/datafiles/fixtures.h"
#include "framework/virtual_terminal.h"
#include "translist/translist.h"

namespace mx::translist::testing {

// Byte builders shared with the data-file tests: records built from the layout tables.
using data::testing::Bytes;
using data::testing::mbfDouble;
using data::testing::mbfSingle;
using Record = data::testing::RecordBuilder;

inline std::string rightIn(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// One fee entry (qvfee.dta, 74 bytes). Amounts and hours in hundredths.
struct Fee {
  int64_t client = 0;  // stored form
  int timekeeper = 1;
  std::string date = "060126";  // MMDDYY
  int billingCode = 0;
  char rateCode = '0';
  int code = 1;
  char type = '0';
  int64_t hours = 0;
  int64_t amount = 0;
  char hold = 'P';
  char tax = '0';
  int64_t rate = 0;
  int category = 1;
  int64_t firstDescription = 0;
  int64_t clientRecord = 0;
  char deleted = 'N';
  char source = 'B';

  Bytes bytes() const {
    char digits[8];
    Record r(74);
    r.dbl(0, client);
    std::snprintf(digits, sizeof digits, "%03d", timekeeper);
    r.text(8, digits).text(11, date.substr(0, 4)).text(15, date.substr(4, 2));
    r.text(17, std::to_string(billingCode)).text(18, std::string(1, rateCode));
    std::snprintf(digits, sizeof digits, "%03d", code);
    r.text(19, digits).text(22, std::string(1, type));
    r.dbl(23, hours).dbl(31, amount).text(39, std::string(1, hold)).text(40, std::string(1, tax));
    r.dbl(41, rate);
    std::snprintf(digits, sizeof digits, "%03d", category);
    r.text(49, digits).dbl(52, 0).dbl(60, firstDescription).sgl(68, clientRecord);
    r.text(72, std::string(1, deleted)).text(73, std::string(1, source));
    return r.bytes();
  }
};

// One cost entry (qvexp.dta, 65 bytes).
struct Cost {
  int64_t client = 0;
  std::string date = "060126";
  int billingCode = 0;
  char rateCode = '0';
  int code = 1;
  char type = '0';
  int64_t amount = 0;
  char hold = 'P';
  char tax = '0';
  int64_t firstDescription = 0;
  int64_t clientRecord = 0;
  char deleted = 'N';
  std::string statement = "    ";
  char kind = 'E';
  char source = 'B';

  Bytes bytes() const {
    char digits[8];
    Record r(65);
    r.dbl(0, client).text(8, date.substr(0, 4)).text(12, date.substr(4, 2));
    r.text(14, std::to_string(billingCode)).text(15, std::string(1, rateCode));
    std::snprintf(digits, sizeof digits, "%03d", code);
    r.text(16, digits).text(19, std::string(1, type)).dbl(20, amount);
    r.text(28, std::string(1, hold)).text(29, std::string(1, tax)).dbl(30, 0);
    r.dbl(38, firstDescription).sgl(46, clientRecord).text(50, std::string(1, deleted));
    r.text(51, statement).text(55, std::string(1, kind)).text(56, std::string(1, source));
    r.text(57, "KEPTBYTE");
    return r.bytes();
  }
};

// One archive entry (qvfarch.dta / qvcarch.dta, 77 bytes of text) with its description lines.
struct ArchiveEntry {
  std::string client = "1.00";  // with the point, as typed
  int timekeeper = 1;
  std::string date = "060126";
  std::string statementDate = "063026";
  char billingCode = '0';
  int code = 1;
  char type = '0';
  std::string hours = "0";   // decimal text
  std::string amount = "0";  // decimal text with two decimals
  std::string rate = "0";
  int category = 1;
  std::string statement = "0000";
  char kind = 'E';
  char source = 'B';
  std::vector<std::string> lines;

  std::vector<Bytes> records() const {
    Record r(77);
    r.text(0, rightIn(client, 12)).text(12, rightIn(std::to_string(timekeeper), 4));
    r.text(16, "X" + date).text(23, "X" + statementDate);
    r.text(30, std::string(" ") + billingCode).text(32, " 0");
    r.text(34, rightIn(std::to_string(code), 4)).text(38, std::string(" ") + type);
    r.text(40, rightIn(hours, 8)).text(48, rightIn(amount, 11)).text(59, " 0");
    r.text(61, rightIn(rate, 8)).text(69, rightIn(std::to_string(category), 4));
    r.text(73, std::string(" ") + source);
    std::vector<Bytes> out;
    Bytes entry = r.bytes();
    if (kind != ' ') {  // cost archives: statement number and cost kind over the fee fields
      Record c(77);
      c.raw(0, entry);
      c.text(61, rightIn(statement, 5)).text(66, std::string(" ") + kind);
      entry = c.bytes();
    }
    out.push_back(entry);
    for (const std::string& line : lines) {
      Record d(77);
      d.text(0, "D").text(8, line);
      out.push_back(d.bytes());
    }
    return out;
  }
};

struct Code {
  int number = 1;
  std::vector<std::string> lines;  // the standard description, first line first
};

class FirmFixture {
 public:
  FirmFixture() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path().string() + "/mxtlist_" + info->test_suite_name() +
           "_" + info->name() + "_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    settings_.terminalNumber = 7;
    settings_.menuChoice = 1;
    settings_.todayDate = "061526";
    settings_.firmName = "SMALL TEST FIRM";
    settings_.dataDirectory = dir_ + "/";
    settings_.archiveDirectory = dir_ + "/";
    settings_.clientNoun = "CLIENT";
    settings_.timekeeperNoun = "ATTORNEY";
    settings_.clientKeyLength = 6.2f;
    settings_.maxTimekeeperNumber = 20;
    settings_.maxTransactionCode = 50;
    settings_.maxCategoryNumber = 10;
  }
  ~FirmFixture() { std::filesystem::remove_all(dir_); }

  Settings& settings() { return settings_; }
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::vector<Fee> fees;
  std::vector<Cost> costs;
  std::vector<ArchiveEntry> feeArchive, costArchive;
  std::vector<std::pair<int64_t, std::string>> clients;  // stored number, name (record order)
  std::vector<std::string> feeDescriptions;              // one chain per call of addFeeDescription
  std::vector<Code> codes;
  std::vector<std::string> timekeepers;  // names of 1, 2, ...

  // Appends a description chain to qvfdesc1.dta (or qvedesc1.dta) and returns its first record.
  int64_t addDescription(bool fee, const std::vector<std::string>& lines) {
    auto& chain = fee ? feeLines_ : costLines_;
    int64_t first = int64_t(chain.size()) + 1;
    for (size_t i = 0; i < lines.size(); ++i) {
      int64_t next = i + 1 < lines.size() ? first + int64_t(i) + 1 : 0;
      chain.push_back(Record(58).text(0, lines[i]).dbl(50, next).bytes());
    }
    return first;
  }

  void write() {
    std::vector<Bytes> fee, cost;
    for (const Fee& f : fees) fee.push_back(f.bytes());
    for (const Cost& c : costs) cost.push_back(c.bytes());
    writeRecords("qvfee.dta", fee);
    writeRecords("qvexp.dta", cost);
    writeRecords("qvfdesc1.dta", feeLines_);
    writeRecords("qvedesc1.dta", costLines_);
    // Client key index: record 1, seven counts right-aligned in 8, then 200 blanks.
    Record header(256);
    auto count = [](int64_t n) { return rightIn(std::to_string(n), 8); };
    header.text(0, count(0)).text(8, count(int64_t(clients.size())));
    header.text(16, count(int64_t(fees.size()))).text(24, count(int64_t(feeLines_.size())));
    header.text(32, count(int64_t(cost.size()))).text(40, count(0)).text(48, count(0));
    writeRecords("qvclient.key", {header.bytes()});
    std::vector<Bytes> master;
    for (const auto& [number, name] : clients)
      master.push_back(Record(710).dbl(0, number).text(8, name).text(411, "001").bytes());
    writeRecords("qvclient.dta", master);
    writeArchive("qvfarch.dta", feeArchive, true);
    writeArchive("qvcarch.dta", costArchive, false);
    // Transaction codes 1..max: type "1", the standard description and its continuation chain.
    std::vector<Bytes> codeRecords, continuation;
    for (int n = 1; n <= settings_.maxTransactionCode; ++n) {
      Record r(131);
      r.text(0, "1").text(1, "C" + std::to_string(n % 100)).text(54, "48");
      for (int off : {56, 64, 72, 80, 88, 96}) r.dbl(size_t(off), 0);
      r.dbl(121, 0);
      for (const Code& c : codes) {
        if (c.number != n) continue;
        if (!c.lines.empty()) r.text(4, c.lines[0]);
        int64_t next = c.lines.size() > 1 ? int64_t(continuation.size()) + 1 : 0;
        r.dbl(121, next);
        for (size_t i = 1; i < c.lines.size(); ++i) {
          int64_t after = i + 1 < c.lines.size() ? int64_t(continuation.size()) + 2 : 0;
          continuation.push_back(
              Record(60).text(0, c.lines[i]).text(50, "48").dbl(52, after).bytes());
        }
      }
      codeRecords.push_back(r.bytes());
    }
    writeRecords("qvtcode.dta", codeRecords);
    writeRecords("qvtcdesc.dta", continuation);
    std::vector<Bytes> keepers;
    for (int n = 1; n <= settings_.maxTimekeeperNumber; ++n) {
      std::string name = size_t(n) <= timekeepers.size() ? timekeepers[size_t(n) - 1] : "";
      keepers.push_back(Record(60).text(0, name).text(59, "1").bytes());
    }
    writeRecords("qvempl.dta", keepers);
  }

  void writeRecords(const std::string& name, const std::vector<Bytes>& records) {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    for (const Bytes& r : records)
      out.write(reinterpret_cast<const char*>(r.data()), std::streamsize(r.size()));
  }

  void writeArchive(const std::string& name, const std::vector<ArchiveEntry>& entries, bool fee) {
    std::vector<Bytes> records;
    for (const ArchiveEntry& e : entries) {
      ArchiveEntry copy = e;
      if (fee) copy.kind = ' ';
      for (Bytes& r : copy.records()) records.push_back(r);
    }
    Record header(77);
    header.text(0, rightIn(std::to_string(records.size()), 8));
    records.insert(records.begin(), header.bytes());
    writeRecords(name, records);
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string report() const { return read("REPORT07.TXT"); }
  // Compares the saved report; on a mismatch the actual text is also left in
  // $MXTLIST_ACTUAL_DIR/<test>.txt when that variable is set, for reading it against the layout.
  void expectReport(const std::string& expected) const {
    std::string actual = report();
    EXPECT_EQ(actual, expected);
    const char* dir = std::getenv("MXTLIST_ACTUAL_DIR");
    if (actual != expected && dir != nullptr) {
      std::ofstream(std::string(dir) + "/" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt",
                    std::ios::binary)
          << actual;
    }
  }

  // Runs MXTLIST with the scripted keys; the program must end through the menu return.
  void run(VirtualTerminal& terminal, const Tuning& tuning = {}) {
    Shell shell(settings_, path("mirvalex.ini"), terminal);
    shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
    EXPECT_THROW(StartProgram(shell, [&](Shell& s) { translist::run(s, tuning); }), ReturnedToMenu)
        << terminal.screenText();
  }

 private:
  std::string dir_;
  Settings settings_;
  std::vector<Bytes> feeLines_, costLines_;
};

// Each answer typed and followed by Enter ("" = Enter alone, keeping the shown default).
inline void answer(VirtualTerminal& terminal, std::initializer_list<std::string> answers) {
  for (const std::string& a : answers) {
    if (!a.empty()) terminal.type(a);
    terminal.press(keys::kEnter);
  }
}

// Destination "save to a file" with the offered name, form feed and display N, headings as given.
inline void saveToFile(VirtualTerminal& terminal, const std::string& headings = "Y",
                       const std::string& formFeed = "N") {
  answer(terminal, {"S", "", formFeed, "N", headings});
}

}  // namespace mx::translist::testing
