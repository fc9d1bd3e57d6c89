/*
 * Looks up codes by record number, or by abbreviation through a sorted key file, with nullopt or
 * an empty result when nothing matches. Names and descriptions are fetched through
 * readTransactionCode, so a code marked not in use yields neither. A description starts in the
 * code record and continues through linked lines in a second file.
 */
#include "datafiles/code_tables.h"

#include "framework/failure.h"

namespace mx::data {

namespace {

// Checks the range only; whether the slot is in use is left to the caller, so readTransactionCode
// adds its own test.
template <class R>
std::optional<R> readCode(const RecordFile& file, int64_t code) {
  if (code < 1 || code > file.recordCount()) return std::nullopt;
  return file.read<R>(code);
}

}  // namespace

TransactionCodeRecord TransactionCodeRecord::blank() {
  TransactionCodeRecord r(' ');
  // The first six doubles fill bytes 56 to 103; the one at 121 is NextDescriptionLine, where 0
  // means no continuation.
  for (size_t offset : {56, 64, 72, 80, 88, 96, 121}) r.setMbfDouble(offset, 0);
  r.setFillInColumn(0);
  r.clearChanges();
  return r;
}

StandardDescriptionLine StandardDescriptionLine::blank() {
  StandardDescriptionLine r(' ');
  r.setFillInColumn(0);
  r.setNextLine(0);
  r.clearChanges();
  return r;
}

CodeTables openCodeTables(const DataFileNames& names, Access access) {
  CodeTables t;
  t.transactionCode = RecordFile(names.transactionCode, TransactionCodeRecord::kRecordSize, access);
  t.transactionCodeKey =
      RecordFile(names.transactionCodeKey, TransactionCodeKey::kRecordSize, access);
  t.transactionCodeDescription =
      RecordFile(names.transactionCodeDescription, StandardDescriptionLine::kRecordSize, access);
  t.timekeeper = RecordFile(names.timekeeper, TimekeeperRecord::kRecordSize, access);
  t.category = RecordFile(names.category, CategoryRecord::kRecordSize, access);
  t.level = RecordFile(names.level, LevelRecord::kRecordSize, access);
  return t;
}

std::optional<TransactionCodeRecord> readTransactionCode(const RecordFile& codes, int64_t code) {
  std::optional<TransactionCodeRecord> r = readCode<TransactionCodeRecord>(codes, code);
  if (r && !r->inUse()) return std::nullopt;
  return r;
}

std::string transactionCodeName(const RecordFile& codes, int64_t code) {
  std::optional<TransactionCodeRecord> r = readTransactionCode(codes, code);
  if (!r) return "";
  return trimRight(r->textAt(4, 30));
}

std::vector<StandardLine> standardDescriptionLines(const RecordFile& codes,
                                                   const RecordFile& descriptions, int64_t code) {
  std::vector<StandardLine> lines;
  std::optional<TransactionCodeRecord> r = readTransactionCode(codes, code);
  if (!r) return lines;
  lines.push_back({r->standardDescription(), r->fillInColumn()});
  // Each link goes to the guard before its record is read, with the record it came from; 0 stands
  // for the code record itself.
  ChainGuard guard(descriptions, "next line", {codes.path(), code, "NextDescriptionLine"});
  int64_t next = r->nextDescriptionLine();
  int64_t from = 0;
  while (next != 0) {
    guard.visit(next, from);
    StandardDescriptionLine line = descriptions.read<StandardDescriptionLine>(next);
    lines.push_back({line.line(), line.fillInColumn()});
    from = next;
    next = line.nextLine();
  }
  // A blank first line is dropped only when it stands alone; with continuation lines it stays,
  // keeping their positions.
  if (lines.size() == 1 && lines[0].text.empty()) lines.clear();
  return lines;
}

std::vector<std::string> standardDescriptionTexts(const RecordFile& codes,
                                                  const RecordFile& descriptions, int64_t code) {
  std::vector<std::string> texts;
  // The temporary vector lives until the loop ends, so its texts can be moved out.
  for (StandardLine& line : standardDescriptionLines(codes, descriptions, code))
    texts.push_back(std::move(line.text));
  return texts;
}

std::optional<int64_t> findCodeByAbbreviation(const RecordFile& keys,
                                              std::string_view abbreviation) {
  if (keys.recordCount() < 1) return std::nullopt;
  int64_t k = keys.read<TransactionCodeKey>(1).keyCount();
  // Keys compare at their full width of three: "AB" is padded to "AB " and "ABCD" is cut to "ABC".
  std::string wanted(abbreviation.substr(0, 3));
  wanted.resize(3, ' ');
  auto keyAt = [&](int64_t i) { return keys.read<TransactionCodeKey>(i + 1); };
  int64_t low = 1, high = k;
  while (true) {
    int64_t middle = (low + high) / 2;
    // With no keys, middle is (1 + 0) / 2 = 0, and keyAt(0) would read the count record as a key.
    if (middle < 1) return std::nullopt;
    TransactionCodeKey key = keyAt(middle);
    std::string abbr = key.abbreviation();
    if (wanted == abbr) return key.codeNumber();
    if (wanted < abbr) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
    if (low < high) continue;
    // One candidate is left and is tested here. With 3 keys, a miss above key 2 gives low = high =
    // 3, so key 3 decides.
    if (low == high) {
      TransactionCodeKey last = keyAt(low);
      if (last.abbreviation() == wanted) return last.codeNumber();
    }
    return std::nullopt;
  }
}

std::optional<TimekeeperRecord> readTimekeeper(const RecordFile& timekeepers, int64_t number) {
  return readCode<TimekeeperRecord>(timekeepers, number);
}

std::optional<CategoryRecord> readCategory(const RecordFile& categories, int64_t number) {
  return readCode<CategoryRecord>(categories, number);
}

// Levels carry no in-use mark, so a blank record within the table is returned like the others.
std::optional<LevelRecord> readLevel(const RecordFile& levels, int64_t number) {
  return readCode<LevelRecord>(levels, number);
}

}  // namespace mx::data
