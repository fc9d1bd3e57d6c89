// Test set-up of MXWRTOFF: a small firm written byte by byte from the record layout tables (client
// master with both lists, both indexes, fee and cost chains, ledger chains of statements and
// entries, receipt allocation chains, bill-to records, transaction codes, productivity history,
// the period log), a shell on the virtual terminal whose menu return throws, and readers of the
// raw bytes written back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <numeric>
#include <string>
#include <vector>

#include "framework/shell.h"
#include "framework/virtual_terminal.h"
#include "tests/datafiles/fixtures.h"
#include "writeoff/writeoff.h"

namespace mx::writeoff::testing {

using data::testing::Bytes;
using data::testing::mbfDouble;
using data::testing::mbfSingle;
using data::testing::RecordBuilder;
using data::testing::slice;

inline std::string rightIn(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
inline std::string zeros(int64_t value, size_t width) {
  std::string t = std::to_string(value);
  return std::string(width > t.size() ? width - t.size() : 0, '0') + t;
}
inline std::string count8(int64_t n) { return rightIn(std::to_string(n), 8); }

// The seven categories in their order: fees, expenses, advances, finance charge, fee tax,
// expense tax, advance tax (cents).
using Seven = std::array<int64_t, 7>;

// Billed and due offsets of the statement record, by category; the taxes are singles.
inline constexpr size_t kBilledAt[7] = {49, 89, 129, 193, 169, 177, 185};
inline constexpr size_t kDueAt[7] = {57, 97, 137, 201, 173, 181, 189};
inline bool isTax(size_t i) { return i >= 4; }

// One record of a client's ledger chain: a statement, or a payment or write-off entry.
struct LedgerRow {
  bool statement = true;
  std::string date = "053126";
  int number = 1;  // statement number (statements), ApplyToStatement (entries)
  char status = 'P';
  char progress = ' ';
  Seven billed{}, due{};
  char kind = 'R';      // entries: R, F, C, W
  char costKind = 'E';  // cost payments
  int64_t amount = 0, unapplied = 0;
};
inline LedgerRow statement(int number, Seven billed, Seven due, char progress = ' ') {
  LedgerRow r;
  r.number = number;
  r.billed = billed;
  r.due = due;
  r.progress = progress;
  return r;
}
inline LedgerRow payment(char kind, int64_t amount, int64_t unapplied, char costKind = 'E') {
  LedgerRow r;
  r.statement = false;
  r.kind = kind;
  r.costKind = costKind;
  r.amount = amount;
  r.unapplied = unapplied;
  return r;
}

// One receipt allocation record: code, amounts A and B, written-off amounts 1-3.
struct AllocationRow {
  AllocationRow(std::string code, int64_t a, int64_t b = 0, int64_t w1 = 0, int64_t w2 = 0,
                int64_t w3 = 0)
      : code(std::move(code)), a(a), b(b), w1(w1), w2(w2), w3(w3) {}
  std::string code;
  int64_t a = 0, b = 0, w1 = 0, w2 = 0, w3 = 0;
};

// One record of this terminal's write-off verification file.
struct VerificationRow {
  int64_t clientRecord = 1;
  std::string date = "061526";
  Seven amounts{};
  int statement = 0;
};

struct ClientRow {
  ClientRow() = default;
  ClientRow(int64_t number, std::string name, std::string re)
      : number(number), name(std::move(name)), re(std::move(re)) {}
  int64_t number = 0;  // stored form
  std::string name;
  std::string re;
  int primary = 1;  // 0: deleted
  int category = 1;
  char frequency = 'M';
  std::vector<LedgerRow> ledger;
  std::vector<char> fees;   // HoldStatus of each fee entry of the chain
  std::vector<char> costs;  // HoldStatus of each cost entry
  std::vector<AllocationRow> allocations;
  bool billTo = true;
  bool listed = true;  // in both lists and indexes (a deleted client may still be)
  std::string nameKey() const {
    std::string k = name.substr(0, 8);
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k + std::string(8 - k.size(), ' ');
  }
};

// Where the fixture put each client's records.
struct Placed {
  int64_t feeHead = 0, feeTail = 0, costHead = 0, ledgerHead = 0, ledgerTail = 0;
  int64_t allocationHead = 0;  // stored value (record - 1)
  int64_t billTo = 0;
  std::vector<int64_t> ledgerRecords, allocationRecords;
};

class WriteOffFirm {
 public:
  WriteOffFirm() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path().string() + "/mxwrtoff_" +
           info->test_suite_name() + "_" + info->name() + "_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    settings.terminalNumber = 7;
    settings.menuChoice = 1;
    settings.todayDate = "061526";
    settings.firmName = "SMALL TEST FIRM";
    settings.dataDirectory = dir_ + "/";
    settings.archiveDirectory = dir_ + "/";
    settings.clientNoun = "CLIENT";
    settings.clientKeyLength = 6.2f;
    settings.maxTimekeeperNumber = 5;
    settings.maxTransactionCode = 9;
    settings.maxCategoryNumber = 4;
    settings.fiscalYearStartMonth = 1;
  }
  ~WriteOffFirm() { std::filesystem::remove_all(dir_); }

  Settings settings;
  std::vector<ClientRow> clients;  // record order
  std::string periodLog = "05/26";
  std::vector<char> codeTypes = {'1', '1', '4'};  // codes 1.. (the rest "1")
  std::vector<Placed> placed;
  std::vector<VerificationRow> verification;  // written when not empty

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  void write() {
    placed.assign(clients.size(), Placed{});
    const int64_t n = static_cast<int64_t>(clients.size());
    std::vector<Bytes> fee, cost, ledger, allocation, billTo;
    ledger.push_back(Bytes());                                           // header, filled below
    allocation.push_back(RecordBuilder(123, 0).text(8, "   ").bytes());  // never reached
    for (size_t c = 0; c < clients.size(); ++c)
      placeChains(c, fee, cost, ledger, allocation, billTo);
    ledger[0] = RecordBuilder(234).text(0, count8(int64_t(ledger.size()) - 1)).bytes();

    // Lists: number order and name order over the listed clients.
    std::vector<size_t> live;
    for (size_t c = 0; c < clients.size(); ++c)
      if (clients[c].listed) live.push_back(c);
    std::vector<size_t> byNumber = live, byName = live;
    std::sort(byNumber.begin(), byNumber.end(),
              [&](size_t a, size_t b) { return clients[a].number < clients[b].number; });
    std::stable_sort(byName.begin(), byName.end(), [&](size_t a, size_t b) {
      return clients[a].nameKey() < clients[b].nameKey();
    });
    std::vector<std::array<int64_t, 4>> links(clients.size(), {0, 0, 0, 0});
    for (size_t i = 0; i < byNumber.size(); ++i) {
      if (i + 1 < byNumber.size()) links[byNumber[i]][0] = int64_t(byNumber[i + 1]) + 1;
      if (i > 0) links[byNumber[i]][1] = int64_t(byNumber[i - 1]) + 1;
    }
    for (size_t i = 0; i < byName.size(); ++i) {
      if (i + 1 < byName.size()) links[byName[i]][2] = int64_t(byName[i + 1]) + 1;
      if (i > 0) links[byName[i]][3] = int64_t(byName[i - 1]) + 1;
    }

    std::vector<Bytes> master;
    for (size_t c = 0; c < clients.size(); ++c) {
      const ClientRow& row = clients[c];
      const Placed& p = placed[c];
      RecordBuilder r(710);
      r.dbl(0, row.number).text(8, row.name).text(58, row.nameKey()).text(241, row.re);
      r.text(402, "1").dbl(403, 0).text(411, zeros(row.primary, 3)).text(414, "001");
      r.text(417, "001")
          .text(429, zeros(row.category, 3))
          .text(521, "N")
          .text(523, std::string(1, row.frequency));
      r.dbl(584, links[c][0]).dbl(592, links[c][1]).dbl(600, links[c][2]).dbl(608, links[c][3]);
      r.dbl(616, p.feeHead).dbl(624, p.feeTail).dbl(632, p.costHead).dbl(640, 0);
      r.text(648, rightIn(std::to_string(row.fees.size()), 5));
      r.dbl(658, p.allocationHead).dbl(666, 0).dbl(674, p.ledgerHead).dbl(682, p.ledgerTail);
      r.text(690, "KEPT-BYTES12").dbl(702, p.billTo);
      master.push_back(r.bytes());
    }
    writeRecords("qvclient.dta", master);

    // Key index: header counts, then 16-byte entries in number order.
    RecordBuilder header(256);
    header.text(0, count8(int64_t(byNumber.size()))).text(8, count8(n));
    header.text(16, count8(int64_t(fee.size()))).text(24, count8(0));
    header.text(32, count8(int64_t(cost.size()))).text(40, count8(17)).text(48, count8(23));
    writeIndex("qvclient.key", header.bytes(), byNumber,
               [&](size_t c, RecordBuilder& b, size_t at) { b.dbl(at, clients[c].number); });
    RecordBuilder nameHeader(256);
    nameHeader.text(0, count8(int64_t(byName.size())));
    writeIndex("qvname.key", nameHeader.bytes(), byName,
               [&](size_t c, RecordBuilder& b, size_t at) { b.text(at, clients[c].nameKey()); });

    writeRecords("qvfee.dta", fee);
    writeRecords("qvexp.dta", cost);
    writeRecords("qvfdesc1.dta", {});
    writeRecords("qvledger.dta", ledger);
    writeRecords("qvpymt.dta", allocation);
    writeRecords("qvbillto.dta", billTo);
    writeCodes();
    std::vector<Bytes> history(size_t(settings.maxTimekeeperNumber), Bytes(720, 0));
    writeRecords("qvemplpr.dta", history);
    history.assign(size_t(settings.maxCategoryNumber), Bytes(720, 0));
    writeRecords("qvcatpr.dta", history);
    writeRecords("qvlog.dta",
                 {RecordBuilder(70).text(0, periodLog).bytes(), RecordBuilder(70).bytes()});
    if (!verification.empty()) {
      std::vector<Bytes> records{
          RecordBuilder(74).text(0, count8(int64_t(verification.size()))).bytes()};
      for (const VerificationRow& v : verification) {
        RecordBuilder r(74, 0);
        r.dbl(0, v.clientRecord).text(8, v.date).text(70, zeros(v.statement, 4));
        for (size_t k = 0; k < 7; ++k) r.dbl(14 + 8 * k, v.amounts[k]);
        records.push_back(r.bytes());
      }
      writeRecords("qvover07.dta", records);
    }
  }

  void writeRecords(const std::string& name, const std::vector<Bytes>& records) {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    for (const Bytes& r : records)
      out.write(reinterpret_cast<const char*>(r.data()), std::streamsize(r.size()));
  }
  Bytes bytes(const std::string& name) const { return data::testing::readBytes(path(name)); }
  // Bytes [offset, offset + width) of record n of a data file.
  Bytes field(const std::string& name, size_t recordSize, int64_t n, size_t offset,
              size_t width) const {
    return slice(bytes(name), recordSize, n, offset, width);
  }

  // Runs MXWRTOFF with the scripted keys; it must end through the menu return.
  void run(VirtualTerminal& terminal) {
    Shell shell(settings, path("mirvalex.ini"), terminal);
    shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
    EXPECT_THROW(StartProgram(shell, writeoff::run), ReturnedToMenu) << terminal.screenText();
  }
  // Runs MXWRTOFF until it waits for a key beyond the script; the screen is then as it stands.
  void runUntilKeysRunOut(VirtualTerminal& terminal) {
    Shell shell(settings, path("mirvalex.ini"), terminal);
    shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
    EXPECT_THROW(StartProgram(shell, writeoff::run), ScriptExhausted) << terminal.screenText();
  }

 private:
  void placeChains(size_t c, std::vector<Bytes>& fee, std::vector<Bytes>& cost,
                   std::vector<Bytes>& ledger, std::vector<Bytes>& allocation,
                   std::vector<Bytes>& billTo) {
    const ClientRow& row = clients[c];
    Placed& p = placed[c];
    const int64_t clientRecord = int64_t(c) + 1;
    for (size_t i = 0; i < row.fees.size(); ++i) {
      int64_t record = int64_t(fee.size()) + 1;
      int64_t next = i + 1 < row.fees.size() ? record + 1 : 0;
      RecordBuilder f(74);
      f.dbl(0, row.number).text(8, "001061026").text(17, "00001").text(22, "0").dbl(23, 100);
      f.dbl(31, 10000).text(39, std::string(1, row.fees[i])).text(40, "0").dbl(41, 10000);
      f.text(49, "001").dbl(52, next).dbl(60, 0).sgl(68, clientRecord).text(72, "NB");
      fee.push_back(f.bytes());
      if (i == 0) p.feeHead = record;
      p.feeTail = record;
    }
    for (size_t i = 0; i < row.costs.size(); ++i) {
      int64_t record = int64_t(cost.size()) + 1;
      int64_t next = i + 1 < row.costs.size() ? record + 1 : 0;
      RecordBuilder e(65);
      e.dbl(0, row.number).text(8, "0610260000").text(19, "0").dbl(20, 2500);
      e.text(28, std::string(1, row.costs[i])).text(29, "0").dbl(30, next).dbl(38, 0);
      e.sgl(46, clientRecord).text(50, "N0000EB").text(57, "KEPTBYTE");
      cost.push_back(e.bytes());
      if (i == 0) p.costHead = record;
    }
    for (size_t i = 0; i < row.ledger.size(); ++i) {
      const LedgerRow& l = row.ledger[i];
      int64_t record = int64_t(ledger.size()) + 1;
      int64_t next = i + 1 < row.ledger.size() ? record + 1 : 0;
      int64_t previous = i > 0 ? record - 1 : 0;
      RecordBuilder r(234, 0);
      r.dbl(0, row.number).text(8, std::string(1, l.status)).text(9, l.date);
      r.text(15, zeros(l.number, 4));
      if (l.statement) {
        r.text(19, "XXXXXX").dbl(25, 777).dbl(33, 150).dbl(41, 25);
        for (size_t k = 0; k < 7; ++k) {
          if (isTax(k)) {
            r.sgl(kBilledAt[k], l.billed[k]).sgl(kDueAt[k], l.due[k]);
          } else {
            r.dbl(kBilledAt[k], l.billed[k]).dbl(kDueAt[k], l.due[k]);
          }
        }
        for (size_t at : {65, 73, 81, 105, 113, 121, 145, 153, 161}) r.dbl(at, 0);
        // A statement must not read as an entry: its first amount byte (offset 33) is MBF data.
      } else {
        r.text(19, "MMDDYY").dbl(25, 0).text(33, std::string(1, l.kind));
        r.text(34, std::string(1, l.costKind)).text(41, zeros(l.number, 4));
        r.dbl(89, l.amount).dbl(97, l.unapplied);
      }
      r.text(209, std::string(1, l.progress)).dbl(210, next).dbl(218, previous).dbl(226, 0);
      ledger.push_back(r.bytes());
      p.ledgerRecords.push_back(record);
      if (i == 0) p.ledgerHead = record;
      p.ledgerTail = record;
    }
    for (size_t i = 0; i < row.allocations.size(); ++i) {
      const AllocationRow& a = row.allocations[i];
      int64_t record = int64_t(allocation.size()) + 1;
      int64_t next = i + 1 < row.allocations.size() ? record : 0;  // stored: record - 1
      RecordBuilder r(123, 0);
      r.dbl(0, row.number).text(8, (a.code + "   ").substr(0, 3));
      for (size_t k = 0; k < 7; ++k) r.dbl(11 + 8 * k, 1000 + int64_t(k));
      r.dbl(67, a.a).dbl(75, a.b).dbl(83, 5).dbl(91, next);
      r.dbl(99, a.w1).dbl(107, a.w2).dbl(115, a.w3);
      allocation.push_back(r.bytes());
      p.allocationRecords.push_back(record);
      if (i == 0) p.allocationHead = record - 1;
    }
    if (row.billTo) {
      billTo.push_back(RecordBuilder(183).dbl(0, row.number).text(14, "BILL-TO DETAILS").bytes());
      p.billTo = int64_t(billTo.size());
    }
  }

  template <class PutKey>
  void writeIndex(const std::string& name, const Bytes& header, const std::vector<size_t>& order,
                  PutKey putKey) {
    std::vector<Bytes> records{header};
    for (size_t i = 0; i < order.size(); ++i) {
      if (i % 16 == 0) records.push_back(Bytes(256, ' '));
      RecordBuilder b(256);
      b.raw(0, records.back());
      putKey(order[i], b, 16 * (i % 16));
      b.dbl(16 * (i % 16) + 8, int64_t(order[i]) + 1);
      records.back() = b.bytes();
    }
    writeRecords(name, records);
  }

  void writeCodes() {
    std::vector<Bytes> codes;
    for (int n = 1; n <= settings.maxTransactionCode; ++n) {
      char type = size_t(n) <= codeTypes.size() ? codeTypes[size_t(n) - 1] : '1';
      RecordBuilder r(131);
      r.text(0, std::string(1, type))
          .text(1, "C" + zeros(n, 2))
          .text(4, "CODE " + std::to_string(n));
      r.text(54, "48");
      for (size_t at : {56, 64, 72, 80, 88, 96}) r.dbl(at, 0);
      r.dbl(121, 0);
      codes.push_back(r.bytes());
    }
    writeRecords("qvtcode.dta", codes);
    writeRecords("qvtcode.key", {RecordBuilder(6).text(0, "000000").bytes()});
    writeRecords("qvtcdesc.dta", {});
  }

  std::string dir_;
};

// Each answer typed and followed by Enter ("" = Enter alone, keeping the shown default).
inline void answer(VirtualTerminal& terminal, std::initializer_list<std::string> answers) {
  for (const std::string& a : answers) {
    if (!a.empty()) terminal.type(a);
    terminal.press(keys::kEnter);
  }
}

// An 80-column screen row with texts at column offsets (as in position codes).
inline std::string line(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) row.replace(size_t(column), text.size(), text);
  return row;
}

// Screen row `row` (1-25) from column `column` (1-80), `width` characters.
inline std::string screenAt(const VirtualTerminal& terminal, int row, int column, size_t width) {
  return terminal.rowText(row).substr(size_t(column - 1), width);
}

}  // namespace mx::writeoff::testing
