// Page control of MXCLPROD's reports over the shared report output: a new page when the coming
// lines do not fit, the page heading's own lines (the timekeeper line, the period line, an empty
// line, the report's column headings and, while a client's entries are listed, its
// "(CONTINUED)" line), the client heading, and the Escape poll of a running report, which stays
// set for the rest of the run once the user abandoned it.
#pragma once

#include <functional>
#include <string>

#include "clientreports/options.h"
#include "datafiles/client.h"
#include "framework/report_output.h"
#include "framework/settings.h"

namespace mx::clientreports {

class ReportPages {
 public:
  ReportPages(ReportOutput& out, const ClientReportOptions& options, const Settings& settings);

  ReportOutput& out() { return out_; }

  // The heading of the coming report; `captions` prints the column headings.
  void SetHeading(std::string title, std::function<void()> captions);
  // The third heading line of the pages of a pass: the pass timekeeper and its name, or (one pass
  // for every timekeeper) the timekeeper range.
  void StartPass(int64_t timekeeper, const std::string& timekeeperName);

  // A new page when no page of the pass is started yet, or when `lines` more lines do not fit.
  void NewPageIfNeeded(int lines);
  // A new page when no page is started yet or the line counter is past the page length.
  void NewPageWhenFull() { NewPageIfNeeded(0); }
  void NewPage();

  // Looks for Escape typed during the report (the terminal decides how often it really asks the
  // keyboard). True when the run is abandoned.
  bool Poll();
  bool escaped() const { return escaped_; }

  // While not empty, a page heading ends with this text + " (CONTINUED)".
  void SetContinuation(std::string text) { continuation_ = std::move(text); }

  int lineCount() const { return out_.lineCount(); }
  int linesPerPage() const { return out_.linesPerPage(); }

 private:
  void HeadingLines();

  ReportOutput& out_;
  const ClientReportOptions& o_;
  const Settings& settings_;
  std::function<void()> captions_;
  std::string timekeeperLine_;
  std::string periodLine_;
  std::string continuation_;
  bool escaped_ = false;
};

// The client number of a client heading: the stored number as 12 characters with the point,
// then the billing frequency ("N" shown as a blank); for a client group only the characters
// before the point.
std::string clientNumberText(double number, int decimals, bool grouped, char frequency);

// The client heading line: the number text, the name (25 characters in an 80-column ledger or
// summary report, else 50) and, for a single client, "  RE: " and the second heading line (its
// first 33 characters when the report is not wide).
std::string clientHeadingLine(const data::ClientRecord& client, const ClientReportOptions& options,
                              int decimals);
// The "(CONTINUED)" text of a client: the number text and all 50 characters of the name.
std::string continuationText(const data::ClientRecord& client, const ClientReportOptions& options,
                             int decimals);

}  // namespace mx::clientreports
