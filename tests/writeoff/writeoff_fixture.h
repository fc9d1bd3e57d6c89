// Test set-up of MXWRTOFF on the shared test firm: statements stated by their seven categories,
// the program run on the virtual terminal to its return to the menu (or until its keys run out),
// the record numbers the firm gives its rows, and screen rows built from texts at columns.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/shell.h"
#include "framework/virtual_terminal.h"
#include "tests/support/firm.h"
#include "tests/support/mxcheck.h"
#include "tests/support/program_harness.h"
#include "writeoff/writeoff.h"

namespace mx::writeoff::testing {

using fixture::Allocation;
using fixture::answer;
using fixture::Bytes;
using fixture::Client;
using fixture::Firm;
using fixture::mbfDouble;
using fixture::mbfSingle;
using fixture::Payment;
using fixture::RecordBuilder;
using fixture::slice;
using fixture::Statement;

inline std::string count8(int64_t n) { return fixture::countText(n, 8); }
inline Bytes asBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The seven categories in their order: fees, expenses, advances, finance charge, fee tax,
// expense tax, advance tax (cents).
using Seven = std::array<int64_t, 7>;
inline Seven only(size_t category, int64_t amount) {
  Seven s{};
  s[category] = amount;
  return s;
}

inline Statement statement(int64_t client, int number, Seven billed, Seven due,
                           char progress = ' ') {
  Statement s;
  s.client = client;
  s.number = number;
  s.progress = progress;
  s.feesBilled = billed[0], s.feesDue = due[0];
  s.expensesBilled = billed[1], s.expensesDue = due[1];
  s.advancesBilled = billed[2], s.advancesDue = due[2];
  s.financeBilled = billed[3], s.financeDue = due[3];
  s.feeTaxBilled = billed[4], s.feeTaxDue = due[4];
  s.expenseTaxBilled = billed[5], s.expenseTaxDue = due[5];
  s.advanceTaxBilled = billed[6], s.advanceTaxDue = due[6];
  return s;
}

inline Payment payment(int64_t client, char kind, int64_t amount, int64_t unapplied,
                       char costKind = 'E') {
  Payment p;
  p.client = client;
  p.kind = kind;
  p.costKind = costKind;
  p.amount = amount;
  p.unapplied = unapplied;
  return p;
}

// The records the firm gives its rows: ledger and allocation rows from record 2, entries from 1.
inline int64_t ledgerRecord(size_t row) { return int64_t(row) + 2; }
inline int64_t allocationRecord(size_t row) { return int64_t(row) + 2; }

// Bytes [offset, offset + width) of record n of a data file of the firm.
inline Bytes field(const Firm& firm, const std::string& name, int64_t n, size_t offset,
                   size_t width) {
  return slice(firm.read(name), Firm::recordSize(name), n, offset, width);
}

// A file image with expected changes applied.
struct Image {
  Bytes bytes;
  size_t recordSize;
  Image& at(int64_t record, size_t offset, const Bytes& value) {
    size_t start = size_t(record - 1) * recordSize + offset;
    if (bytes.size() < start + value.size()) bytes.resize(start + value.size(), 0);
    std::copy(value.begin(), value.end(), bytes.begin() + long(start));
    return *this;
  }
  Image& text(int64_t record, size_t offset, const std::string& t) {
    return at(record, offset, Bytes(t.begin(), t.end()));
  }
  Image& append(const Bytes& record) {
    bytes.insert(bytes.end(), record.begin(), record.end());
    return *this;
  }
};

// A write-off entry as the program writes it, for `statement` (0: the entire balance).
inline Bytes writeOffEntry(int64_t client, const std::string& date, const std::string& category,
                           int statement, int64_t amount, int64_t next, int64_t previous) {
  return fixture::writeOffBytes({.client = client,
                                 .date = date,
                                 .category = category,
                                 .applyTo = statement,
                                 .amount = amount},
                                next, previous);
}

// Runs MXWRTOFF with the scripted keys; it must end through the menu return.
inline void run(const Firm& firm, VirtualTerminal& terminal) {
  fixture::RunToMenu(firm.settings, terminal, writeoff::run, firm.path("mirvalex.ini"));
}
// Runs MXWRTOFF until it waits for a key beyond the script; the screen is then as it stands.
inline void runUntilKeysRunOut(const Firm& firm, VirtualTerminal& terminal) {
  Shell shell(firm.settings, firm.path("mirvalex.ini"), terminal);
  shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
  EXPECT_THROW(StartProgram(shell, writeoff::run), ScriptExhausted) << terminal.screenText();
}

// The consistency checker finds nothing wrong with the firm's files.
inline void expectConsistent(const Firm& firm) {
  mx::testing::MxcheckResult check = mx::testing::runMxcheck(firm.dir());
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

// An 80-column screen row with texts at column offsets (as in position codes).
inline std::string line(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) row.replace(size_t(column), text.size(), text);
  return row;
}

}  // namespace mx::writeoff::testing
