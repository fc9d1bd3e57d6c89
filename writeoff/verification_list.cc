/*
 * Asks how the write-off verification list should be printed, then prints the records of the
 * verification file and ends with totals. The dialog settles the options and one of two layouts; a
 * VerificationList then walks the records in file order, starting a page when an entry needs one.
 * Printing a line's amounts also adds them to the running totals, so the totals can only come
 * after the last entry. An escape during the list ends the walk without totals, but the report is
 * still finished, and that step's result tells the caller whether it was aborted.
 */
#include "writeoff/verification_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "datafiles/client.h"
#include "datafiles/transactions.h"
#include "datafiles/writeoff_verification.h"
#include "framework/dates.h"
#include "framework/dialog.h"
#include "framework/report_output.h"
#include "framework/verification_lists.h"
#include "writeoff/writeoff.h"

namespace mx::writeoff {

namespace {

using data::DueCategory;

constexpr float kAmount = 12.2f;  // the width and decimals of every amount of the list

// Where the two layouts put things (report columns from 1).
struct Layout {
  bool wide;
  int width;          // for "PAGE:"
  int totalColumn;    // the line total
  int entryLines;     // added to the line count to decide a new page before an entry
  int totalsLines;    // ... before the totals
  int taxColumns[3];  // fee, expense and advance tax
};
// Amounts are 12 wide, so a total at column 65 ends at 65 + 11 = 76, the layout's width; the wide
// one ends at 101 + 11 = 112. The narrow tax columns repeat the first three amount columns because
// taxes go on a line of their own there.
constexpr Layout kNarrow{false, 76, 65, 2, 2, {17, 29, 41}};
constexpr Layout kWide{true, 112, 101, 4, 3, {65, 77, 89}};
constexpr int kFirstColumns[4] = {17, 29, 41, 53};  // fees, expenses, advances, finance charge

class VerificationList {
 public:
  VerificationList(WriteOffRun& run, ReportOutput& out, const Layout& layout, int64_t count)
      : run_(run), out_(out), layout_(layout), count_(count) {}

  void Print();

 private:
  void Captions();
  bool RoomFor(int lines);  // starts a page when needed; false when the list was left
  void Entry(const data::WriteOffVerificationRecord& record);
  void Totals();
  // The amounts of a line that are greater than 0, at their columns; returns their sum.
  double Amounts(const double* amounts, const int* columns, size_t n, bool addToTotals,
                 size_t firstCategory);
  static std::string Dashes(double total);

  WriteOffRun& run_;
  ReportOutput& out_;
  // Held by reference, so the layout must outlive the list; PrintVerificationList passes one of
  // the namespace constants.
  const Layout& layout_;
  int64_t count_;
  // Indexed by DueCategory value: 0 to 3 match kFirstColumns, 4 to 6 are the taxes.
  std::array<double, 7> totals_{};
};

void VerificationList::Captions() {
  out_.EndLine();
  const bool wide = layout_.wide;
  // Right-aligns TOTAL over its amounts: 65 + 7 = 72, so the word fills columns 72 to 76.
  const int total = layout_.totalColumn + 7;
  auto row = [&](bool underline) {
    out_.PrintText(3, underline ? "----" : "DATE");
    out_.PrintText(10, underline ? "------" : "STMT #");
    out_.PrintText(25, underline ? "----" : "FEES");
    out_.PrintText(33, underline ? "--------" : "EXPENSES");
    out_.PrintText(45, underline ? "--------" : "ADVANCES");
    out_.PrintText(56, underline ? "---------" : "FIN. CHG.");
    if (wide) {
      out_.PrintText(70, underline ? "-------" : "FEE TAX");
      out_.PrintText(82, underline ? "-------" : "EXP TAX");
      out_.PrintText(94, underline ? "-------" : "ADV TAX");
    }
    out_.PrintText(total, underline ? "-----" : "TOTAL");
    out_.EndLine();
  };
  row(false);
  row(true);
}

bool VerificationList::RoomFor(int lines) {
  // Page number 0 means no page has begun, so one is started whatever the line count.
  if (out_.pageNumber() == 0 || out_.lineCount() + lines > out_.linesPerPage()) out_.NewPage();
  return !out_.escaped();
}

double VerificationList::Amounts(const double* amounts, const int* columns, size_t n,
                                 bool addToTotals, size_t firstCategory) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    // Zero, negative and NaN amounts are skipped, and so are missing from both the returned sum
    // and the totals.
    if (!(amounts[i] > 0)) continue;
    out_.PrintNumber(columns[i], amounts[i], kAmount);
    sum += amounts[i];
    if (addToTotals) totals_[firstCategory + i] += amounts[i];
  }
  return sum;
}

void VerificationList::Entry(const data::WriteOffVerificationRecord& record) {
  data::RecordFile& master = run_.files.master();
  int64_t clientRecord = record.clientRecord();
  master.checkPointer(clientRecord, "write-off verification record client record number");
  data::ClientRecord client = data::ReadClient(master, clientRecord);

  std::string number = data::formatClientNumber(client.clientNumber(), run_.keyDecimals);
  out_.PrintText(1, number + " " + client.clientName());
  if (!layout_.wide) out_.EndLine();
  out_.PrintText(layout_.wide ? 65 : 10, "RE: " + client.reDescription());
  out_.EndLine();

  out_.PrintText(1, dateText(datePartsOf(record.writeOffDate())));
  // A write-off of the entire balance carries statement number 0 and prints as ALL.
  out_.PrintText(11, record.statementNumber() < 1 ? "ALL" : record.statementNumberText());
  double amounts[7];
  for (DueCategory category : data::kDueCategories) {
    // The array starts unset, so kDueCategories must cover all seven slots. The code below splits
    // it at 4, so the category values must keep the three taxes last.
    amounts[static_cast<size_t>(category)] = record.amount(category);
  }
  double lineTotal = Amounts(amounts, kFirstColumns, 4, true, 0);
  const double* taxes = amounts + 4;
  if (taxes[0] > 0 || taxes[1] > 0 || taxes[2] > 0) {
    if (!layout_.wide) {
      out_.EndLine();
      out_.PrintText(7, "TAX:");
    }
    // Offset 4 sends the taxes to totals_[4] to totals_[6]. In the narrow layout the line total
    // then lands on the TAX line.
    lineTotal += Amounts(taxes, layout_.taxColumns, 3, true, 4);
  }
  out_.PrintNumber(layout_.totalColumn, lineTotal, kAmount);
  out_.EndLine();
  out_.EndLine();
}

// Sizes the rule above a total by its digits: 123456 has 6 and gets 8 dashes, while 5 has 1 and is
// raised from 3 to the minimum of 4. The cap of 12 keeps the rule within an amount's width.
std::string VerificationList::Dashes(double total) {
  double cents = std::floor(total + 0.5);
  int digits = 1;
  for (double v = cents; v >= 10; v = std::floor(v / 10)) ++digits;
  return std::string(static_cast<size_t>(std::clamp(digits + 2, 4, 12)), '-');
}

void VerificationList::Totals() {
  auto dashesOver = [&](int column, double total) {
    if (!(total > 0)) return;
    std::string dashes = Dashes(total);
    // Aligns the right edges: 8 dashes for column 17 start at 21 and end at 28, where the amount
    // ends too.
    out_.PrintText(column + 12 - static_cast<int>(dashes.size()), dashes);
  };
  double grand = 0;
  for (double t : totals_) grand += t;
  const double* taxes = totals_.data() + 4;
  for (size_t i = 0; i < 4; ++i) dashesOver(kFirstColumns[i], totals_[i]);
  // Narrow tax totals get no dashes, since they print on a second line below the main totals.
  if (layout_.wide) {
    for (size_t i = 0; i < 3; ++i) dashesOver(layout_.taxColumns[i], taxes[i]);
  }
  dashesOver(layout_.totalColumn, grand);
  out_.EndLine();

  out_.PrintText(1, "TOTALS:");
  for (size_t i = 0; i < 4; ++i) {
    if (totals_[i] > 0) out_.PrintNumber(kFirstColumns[i], totals_[i], kAmount);
  }
  if (taxes[0] > 0 || taxes[1] > 0 || taxes[2] > 0) {
    if (!layout_.wide) {
      out_.EndLine();
      out_.PrintText(7, "TAX:");
    }
    for (size_t i = 0; i < 3; ++i) {
      if (taxes[i] > 0) out_.PrintNumber(layout_.taxColumns[i], taxes[i], kAmount);
    }
  }
  out_.PrintNumber(layout_.totalColumn, grand, kAmount);
  out_.EndLine();
}

void VerificationList::Print() {
  const std::string title = "MIRVALEX " + run_.noun + " WRITE OFF VERIFICATION LIST: ";
  // The caption callback captures this, so the list object must stay alive while the report can
  // still start pages.
  out_.SetHeading(ReportHeading::TitleAtLeft(title, dateText(datePartsOf(run_.settings.todayDate)),
                                             layout_.width)
                      .withLines([this] { Captions(); }));
  out_.OpenReportOutput();
  data::RecordFile& file = run_.files.verification();
  for (int64_t i = 1; i <= count_; ++i) {
    data::WriteOffVerificationRecord record = data::readWriteOffVerificationRecord(file, i);
    out_.PollInterrupt();
    if (out_.escaped()) return;
    if (!RoomFor(layout_.entryLines)) return;
    Entry(record);
  }
  // Without headings the list ends after its last entry, with no totals.
  if (out_.options().headings == 'N') return;
  if (!RoomFor(layout_.totalsLines)) return;
  Totals();
}

}  // namespace

VerificationListResult PrintVerificationList(WriteOffRun& run, int64_t count) {
  Screen& screen = run.screen;
  ReportOutput out(run.shell, report_profile::kWriteOffList);
  char wide = initialVerificationListOptions(out, run.settings);

  screen.ClearScreen();
  screen.DrawTitleFrame("< PRINT WRITE OFF VERIFICATION LIST >");
  screen.PrintAt(1000, "There are " + std::to_string(count) + " records in the VERIFICATION FILE.");
  DialogFields fields(screen, run.settings);
  Dialog dialog(screen, verificationListQuestions(out, fields, wide, 0, false));
  if (dialog.Run() != DialogEnd::kDone) return {true};

  run.trap.at(location::kPrintVerificationList);
  // A list shown on the screen starts on a clear screen rather than under the questions.
  if (out.displaying() && out.options().destination != 'P') screen.ClearScreen();
  VerificationList list(run, out, wide == 'Y' ? kWide : kNarrow, count);
  list.Print();
  // Print returns nothing and may stop early, so the outcome is taken from here; this runs after
  // an escaped list as well.
  ReportOutput::FinishResult finish = out.FinishReport();
  return {finish.aborted};
}

}  // namespace mx::writeoff
