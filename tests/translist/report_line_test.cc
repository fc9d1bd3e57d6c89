// The composed report line places exactly what the column-by-column report primitives place.
#include "translist/report_line.h"

#include <gtest/gtest.h>

#include <random>

#include "firm_fixture.h"
#include "framework/report_output.h"

namespace mx::translist::testing {
namespace {

TEST(ReportLine, NumbersMatchTheReportOutputFormatting) {
  std::mt19937_64 g(7);
  std::vector<double> values = {0,    0.4,   0.5,    -0.5,   -0.6, 5,    50,       99,
                                100,  12345, -12345, 999999, 1e9,  -1e9, 99999999, 123456789012.0,
                                1e17, 12.5,  -3.49};
  for (int i = 0; i < 2000; ++i)
    values.push_back(static_cast<double>(static_cast<int64_t>(g() % 2000000001) - 1000000000) /
                     (i % 3 == 0 ? 1 : 7));
  for (double v : values) {
    for (auto [width, decimals] : {std::pair{12, 2}, {8, 2}, {6, 2}, {9, 2}, {4, 0}, {3, 1}}) {
      double units = std::floor(v + 0.5);
      std::string ours;
      bool fits = appendReportNumber(ours, v, width, decimals);
      EXPECT_EQ(fits, reportNumberLength(units, decimals) < width) << v << " " << width;
      if (fits) {
        EXPECT_EQ(ours, formatReportNumber(units, width, decimals)) << v << " " << width;
      }
    }
  }
}

// A report to a file written twice, item by item and through ReportLine, gives the same bytes,
// also for a number too wide for its field and for an item left of the text already placed.
TEST(ReportLine, ComposedLinesEqualItemByItemOutput) {
  FirmFixture firm;
  VirtualTerminal terminal;
  Shell shell(firm.settings, firm.path("mirvalex.ini"), terminal);
  auto write = [&](const std::string& name, bool composed) {
    ReportOutput out(shell, report_profile::kTransactionList);
    out.options().destination = 'S';
    out.options().formFeed = 'N';
    out.options().display = 'N';
    out.options().reportFileName = name;
    out.SetHeading("T", "01/01/26", 79);
    out.OpenReportOutput();
    ReportLine line(out);
    auto text = [&](int c, std::string_view t) {
      if (composed) {
        line.Text(c, t);
      } else {
        out.PrintText(c, t);
      }
    };
    auto number = [&](int c, double v, float length, int w, int d) {
      if (composed) {
        line.Number(c, v, w, d);
      } else {
        out.PrintNumber(c, v, length);
      }
    };
    text(3, "ABC");
    number(10, 12345, 8.2f, 8, 2);
    number(20, 123456789, 8.2f, 8, 2);  // 1234567.89 needs 10 characters: a line of its own
    text(40, "X");
    line.Flush();
    out.EndLine();
    text(20, "RIGHT");
    text(5, "LEFT");  // left of the text placed: the report output starts a new line
    number(30, -5, 6.2f, 6, 2);
    line.Flush();
    out.EndLine();
    out.CloseReportOutput();
    return firm.readText(name);
  };
  std::string plain = write("PLAIN.TXT", false);
  std::string composed = write("COMPOSED.TXT", true);
  EXPECT_EQ(composed, plain);
  EXPECT_EQ(plain,
            "  ABC      123.45\n"
            "                 1234567.89            X\n"
            "                   RIGHT\n"
            "    LEFT                      -0.05\n");
}

}  // namespace
}  // namespace mx::translist::testing
