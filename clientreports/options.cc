/*
 * Sets the default answers of the first report and derives its wording, width and closing name
 * from the options.
 */
#include "clientreports/options.h"

#include "datafiles/client.h"

namespace mx::clientreports {

// The beginning and ending dates both come from one range, so they always belong to the same
// month.
ClientReportOptions initialOptions(const Settings& settings, ReportMode mode) {
  ClientReportOptions o;
  o.mode = mode;
  DateRange month = monthToToday(settings.todayDate);
  o.reportDate = dateText(datePartsOf(settings.todayDate));
  o.beginDate = month.begin;
  o.endDate = month.end;
  o.endTimekeeper = settings.maxTimekeeperNumber;
  ClientKeySplit key = splitClientKeyLength(settings.clientKeyLength);
  o.endClient = data::highestClientNumber(key.digits, key.decimals);
  return o;
}

// The trailing blank lets the caller append the timekeeper noun directly; an unknown role reads as
// primary.
std::string roleWord(char role) {
  switch (role) {
    case 'S':
      return "SECONDARY ";
    case 'O':
      return "ORIGINATING ";
    default:
      return "PRIMARY ";
  }
}

std::string reportTitle(const ClientReportOptions& options, const Settings& settings) {
  std::string title = "MIRVALEX " + settings.clientNoun;
  if (!options.ledgerMode()) return title + " PRODUCTIVITY REPORT";
  return title + (options.ledgerReport() ? " LEDGER REPORT" : " BILLING SUMMARY REPORT");
}

int reportWidth(const ClientReportOptions& options) {
  if (!options.ledgerMode()) return 80;
  if (!options.isWide()) return 79;
  return options.ledgerReport() ? 117 : 130;
}

std::string paddedEndingName(std::string_view name) {
  std::string padded(name.substr(0, 8));
  padded.resize(8, ' ');
  // Runs backwards and stops at the last non-blank, so inner blanks stay: "DE LA" gives "DE
  // LAZZZ", an all-blank name eight Z's.
  for (size_t i = padded.size(); i-- > 0 && padded[i] == ' ';) padded[i] = 'Z';
  return padded;
}

}  // namespace mx::clientreports
