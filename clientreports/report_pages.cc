/*
 * Manages the report's pages: heading lines, page breaks, the escape state and the texts that
 * identify a client. SetHeading registers a callback that reads the stored lines as a page is
 * headed, so StartPass must set the timekeeper line before the pass's first page. Once an escape
 * is seen it sticks until the next SetHeading, and no further page is started.
 */
#include "clientreports/report_pages.h"

#include "datafiles/transactions.h"
#include "framework/screen.h"
#include "framework/text.h"

namespace mx::clientreports {

namespace {

std::string fitted(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

ReportPages::ReportPages(ReportOutput& out, const ClientReportOptions& options,
                         const Settings& settings)
    : out_(out), o_(options), settings_(settings) {}

void ReportPages::SetHeading(std::string title, std::function<void()> captions) {
  captions_ = std::move(captions);
  periodLine_.clear();
  if (o_.beginDateUsed()) periodLine_ = "FROM " + dateText(o_.beginDate) + " ";
  periodLine_ += "THRU " + dateText(o_.endDate);
  // The callback captures this object, which must therefore stay in place as long as the output
  // may start pages with this heading.
  out_.SetHeading(
      ReportHeading::Centred(std::move(title), o_.reportDate, reportWidth(o_)).withLines([this] {
        HeadingLines();
      }));
  escaped_ = false;
  continuation_.clear();
}

void ReportPages::StartPass(int64_t timekeeper, const std::string& timekeeperName) {
  timekeeperLine_ = roleWord(o_.role) + settings_.timekeeperNoun + ":";
  if (o_.byTimekeeper()) {
    timekeeperLine_ += signedNumberText(static_cast<long>(timekeeper)) + " " + timekeeperName;
  } else {
    // The beginning as its 3-character field shows it: "PRIMARY ATTORNEY:  1 TO 999".
    timekeeperLine_ +=
        rightAligned(o_.beginTimekeeper, 3) + " TO" + signedNumberText(o_.endTimekeeper);
  }
  timekeeperLine_ = trimRight(timekeeperLine_);
}

void ReportPages::HeadingLines() {
  out_.PrintText(1, timekeeperLine_);
  out_.EndLine();
  out_.PrintText(1, periodLine_);
  out_.EndLine();
  out_.EndLine();
  if (captions_) captions_();
  // An empty continuation means the page does not open in the middle of a client's lines.
  if (!continuation_.empty()) {
    out_.PrintText(1, continuation_ + " (CONTINUED)");
    out_.EndLine();
  }
}

void ReportPages::NewPageIfNeeded(int lines) {
  // Page number 0 means nothing is printed yet, so the first page is forced. With 60 lines a page,
  // 4 more still fit after 56 but not after 57.
  if (out_.pageNumber() == 0 || out_.lineCount() + lines > out_.linesPerPage()) NewPage();
}

void ReportPages::NewPage() {
  if (escaped_) return;
  out_.NewPage();
  if (out_.escaped()) escaped_ = true;
}

bool ReportPages::Poll() {
  if (escaped_) return true;
  out_.PollInterrupt();
  if (out_.escaped()) escaped_ = true;
  return escaped_;
}

std::string clientNumberText(double number, int decimals, bool grouped, char frequency) {
  std::string text = data::formatClientNumber(number, decimals);
  // Grouping drops the part after the point and the frequency character, so 12.01 and 12.02 would
  // both read 12.
  if (grouped) {
    size_t point = text.find('.');
    return decimals > 0 && point != std::string::npos ? text.substr(0, point) : text;
  }
  // Frequency 'N' becomes a blank, which keeps the text's width the same.
  return text + (frequency == 'N' ? ' ' : frequency);
}

std::string clientHeadingLine(const data::ClientRecord& client, const ClientReportOptions& options,
                              int decimals) {
  // Only the 79-column ledger reports shorten the name to 25 characters; the productivity report
  // keeps 50.
  bool narrow = options.ledgerMode() && !options.isWide();
  std::string line = clientNumberText(client.clientNumber(), decimals, options.grouped(),
                                      client.billingFrequency()) +
                     " " + fitted(client.clientName(), narrow ? 25 : 50);
  if (!options.grouped())
    line += "  RE: " + fitted(client.reDescription(), options.isWide() ? 50 : 33);
  return trimRight(line);
}

// Left untrimmed, so the "(CONTINUED)" added in the page heading follows the full 50-character
// name field.
std::string continuationText(const data::ClientRecord& client, const ClientReportOptions& options,
                             int decimals) {
  return clientNumberText(client.clientNumber(), decimals, options.grouped(),
                          client.billingFrequency()) +
         " " + fitted(client.clientName(), 50);
}

}  // namespace mx::clientreports
