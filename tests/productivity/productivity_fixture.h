// Test set-up of MXPROD: a private data directory with a small firm written byte by byte from the
// record layouts (timekeepers, categories, levels, histories, fee entries, the key index header,
// the period log, the year-to-date files), a shell on the virtual terminal whose menu return
// throws, and the saved report.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/shell.h"
#include "framework/virtual_terminal.h"
#include "productivity/program.h"
#include "tests/datafiles/fixtures.h"

namespace mx::productivity::testing {

using data::testing::Bytes;
using data::testing::RecordBuilder;

// One month block of a history record (hundredths and cents), layout offsets in the block.
struct Block {
  int64_t billedHours = 0, billedAmount = 0, writeUp = 0, writeDown = 0, writeOff = 0;
  int64_t billableHours = 0, billableAmount = 0, nonBillHours = 0, nonBillAmount = 0;
};
using History = std::map<int, Block>;  // month index -> block

inline Bytes historyRecord(const History& history) {
  RecordBuilder r(720, 0);
  for (const auto& [m, b] : history) {
    size_t o = 60 * static_cast<size_t>(m);
    r.sgl(o + 0, b.billedHours).dbl(o + 4, b.billedAmount).dbl(o + 12, b.writeUp);
    r.dbl(o + 20, b.writeDown).dbl(o + 28, b.writeOff).sgl(o + 36, b.billableHours);
    r.dbl(o + 40, b.billableAmount).sgl(o + 48, b.nonBillHours).dbl(o + 52, b.nonBillAmount);
  }
  return r.bytes();
}

// A fee entry, 74 bytes.
struct Fee {
  int timekeeper = 1;
  std::string date = "031026";  // MMDDYY
  char billingCode = '0';
  char entryType = '0';
  int64_t hours = 0, amount = 0, rate = 0;
  char hold = 'P';
  int category = 1;
  int transactionCode = 1;
};

inline std::string digits(long value, size_t width) {
  std::string t = std::to_string(value);
  return std::string(width > t.size() ? width - t.size() : 0, '0') + t;
}

inline Bytes feeRecord(const Fee& f) {
  RecordBuilder r(74, ' ');
  r.dbl(0, 1234).text(8, digits(f.timekeeper, 3)).text(11, f.date);
  r.text(17, std::string(1, f.billingCode)).text(18, "1").text(19, digits(f.transactionCode, 3));
  r.text(22, std::string(1, f.entryType)).dbl(23, f.hours).dbl(31, f.amount);
  r.text(39, std::string(1, f.hold)).text(40, "0").dbl(41, f.rate);
  r.text(49, digits(f.category, 3)).dbl(52, 0).dbl(60, 0).sgl(68, 1).text(72, "N").text(73, "B");
  return r.bytes();
}

// The client key index header: seven count fields of 8 characters; FeeRecordCount at 16.
inline Bytes indexHeader(int64_t feeCount) {
  auto count = [](int64_t v) {
    std::string t = std::to_string(v);
    return std::string(8 - t.size(), ' ') + t;
  };
  RecordBuilder r(256, ' ');
  r.text(0, count(1)).text(8, count(1)).text(16, count(feeCount)).text(24, count(0));
  r.text(32, count(0)).text(40, count(0)).text(48, count(0));
  return r.bytes();
}

// Keeps the screen as it was at each wait for a key.
class RecordingTerminal : public VirtualTerminal {
 public:
  std::vector<std::string> screensAtWait;
  // Row r (1-based) of the screen at the last (or first) wait whose screen contains `text`; ""
  // when none.
  std::string rowWhenShown(const std::string& text, int r, bool last = true) const {
    for (size_t k = 0; k < screensAtWait.size(); ++k) {
      const std::string& screen = screensAtWait[last ? screensAtWait.size() - 1 - k : k];
      if (screen.find(text) == std::string::npos) continue;
      size_t start = 0;
      for (int i = 1; i < r; ++i) start = screen.find('\n', start) + 1;
      return screen.substr(start, screen.find('\n', start) - start);
    }
    return "";
  }

 protected:
  Key waitForKey() override {
    screensAtWait.push_back(screenText());
    return VirtualTerminal::waitForKey();
  }
};

struct Timekeeper {
  std::string name;
  int level = 1;
};

class ProductivityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short: paths under it fit the 40-character path field of the destination dialog.
    static int count = 0;
    dir = std::filesystem::path("/tmp") /
          ("mxp" + std::to_string(::getpid()) + "_" + std::to_string(++count));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    settings.dataDirectory = dir.string() + "/";
    settings.firmName = "SMITH & JONES";
    settings.terminalNumber = 7;
    settings.todayDate = "041526";
    settings.fiscalYearStartMonth = 7;
    settings.timekeeperNoun = "ATTORNEY";
    settings.maxTimekeeperNumber = 3;
    settings.maxCategoryNumber = 2;
    settings.maxTransactionCode = 4;
    settings.printerDevice = (dir / "printer").string();
    settings.printerNormalCodes = "\x1b@";
    settings.printerCompressedCodes = "\x1bM";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const Bytes& bytes) {
    data::testing::writeBytes(path(name), bytes);
  }
  void write(const std::string& name, const std::vector<Bytes>& records) {
    write(name, data::testing::concat(records));
  }
  Bytes read(const std::string& name) const { return data::testing::readBytes(path(name)); }

  void writeTimekeepers(const std::vector<Timekeeper>& timekeepers) {
    std::vector<Bytes> records;
    for (const Timekeeper& t : timekeepers)
      records.push_back(RecordBuilder(60, ' ')
                            .text(0, t.name)
                            .text(20, "XYZ")
                            .text(59, std::to_string(t.level))
                            .bytes());
    write("qvempl.dta", records);
  }
  void writeNames(const std::string& file, size_t size, const std::vector<std::string>& names) {
    std::vector<Bytes> records;
    for (const std::string& n : names)
      records.push_back(RecordBuilder(size, ' ').text(0, n).bytes());
    write(file, records);
  }
  void writeHistories(const std::string& file, const std::vector<History>& histories) {
    std::vector<Bytes> records;
    for (const History& h : histories) records.push_back(historyRecord(h));
    write(file, records);
  }
  void writeFees(const std::vector<Fee>& fees) {
    std::vector<Bytes> records;
    for (const Fee& f : fees) records.push_back(feeRecord(f));
    write("qvfee.dta", records);
    write("qvclient.key", indexHeader(static_cast<int64_t>(fees.size())));
  }
  // Record 1: period "MM/YY" and the report flags at 56 (category) and 57 (timekeeper); record 2
  // the dates of the last full reports at 0 and 16.
  void writePeriodLog(const std::string& period) {
    Bytes first = RecordBuilder(70, ' ').text(0, period).text(56, "YY").bytes();
    Bytes second = RecordBuilder(70, ' ').text(0, "01/31/26").text(16, "01/31/26").bytes();
    write("qvlog.dta", std::vector<Bytes>{first, second});
  }

  // Runs MXPROD with the function `choice` to its return to the menu.
  void runProgram(int choice) {
    settings.menuChoice = choice;
    Shell shell(settings, "/etc/firm.ini", terminal);
    shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
    EXPECT_THROW(StartProgram(shell, productivity::run), ReturnedToMenu);
  }
  // The saved report REPORT07.TXT.
  std::string report() const {
    Bytes b = read("REPORT07.TXT");
    return std::string(b.begin(), b.end());
  }
  std::string row(int r) const { return terminal.rowText(r); }

  std::filesystem::path dir;
  Settings settings;
  RecordingTerminal terminal;
};

}  // namespace mx::productivity::testing
