// MXTLIST on damaged copies of the shared small firm: every damage ends on the error screen with
// the failure number, the step, and the file, record and field that hold the bad value.
#include <gtest/gtest.h>

#include <functional>

#include "firm_fixture.h"
#include "tests/support/error_screen.h"
#include "tests/support/firm.h"

namespace mx::translist::testing {
namespace {

using fixture::errorScreenOf;
using fixture::Firm;

// MBF bytes of about 1.3e38 (exponent byte 255): far beyond any whole number of hundredths.
const Bytes kHugeMbf = {0x0b, 0xa4, 0x1a, 0xa8, 0xb8, 0xdd, 0x45, 0xff};

// Answers run from DETAIL OR SUMMARY to the closing confirmation, one element per question; an
// empty string keeps the offered default. The last four before the final Y are source 1, include 1
// (WIP only), then A and B.
const std::vector<std::string> kFeeList = {"D", "N", "F", "N", "N", "",  "",  "",  "",  "Y", "",
                                           "",  "",  "",  "1", "1", "1", "1", "A", "B", "Y"};
// Same as kFeeList except for include 5, WIP+ARCHIVE, which brings qvfarch.dta into the run so
// that damage to its header is met.
const std::vector<std::string> kFeeAndArchiveList = {"D", "N", "F", "N", "N", "",  "",
                                                     "",  "",  "Y", "",  "",  "",  "",
                                                     "1", "1", "1", "5", "A", "B", "Y"};
// After C comes B, expenses and advances both. A cost list has no timekeeper or category ranges,
// so it takes 18 answers where kFeeList takes 21.
const std::vector<std::string> kCostList = {"D", "N", "C", "B", "N", "N", "",  "",  "",
                                            "",  "Y", "1", "1", "1", "1", "A", "B", "Y"};
// With Y for transferred only, the include, billable and hold questions are skipped, so the final
// Y follows the source answer directly. One answer too many or too few would shift all later ones
// onto the wrong questions.
const std::vector<std::string> kTransferredList = {"D", "Y", "F", "N", "N", "",  "",  "",  "",
                                                   "N", "",  "",  "",  "",  "1", "1", "1", "Y"};

// One case: damage changes the written files, not the Firm's entry lists, and answers refers to
// one of the namespace-scope lists above, which outlive the cases.
struct Damage {
  const char* what;
  std::function<void(Firm&)> damage;
  const std::vector<std::string>& answers;
  std::string error;
  std::string detail;  // "DIR/" stands for the firm's directory
};

TEST(DamagedFirm, EveryDamageNamesTheFileRecordAndField) {
  // patch takes the file, the record counted from 1, the byte offset in that record and the new
  // bytes. Missing records give error 62, as when a count of 9 meets the 2 records of qvfee.dta;
  // values that cannot be right, such as a count of -5, give 63.
  const Damage cases[] = {
      {"negative fee count", [](Firm& f) { f.patch("qvclient.key", 1, 16, "      -5"); }, kFeeList,
       "ERROR # 63  encountered in LINE # 110",
       "DIR/qvclient.key: damaged data: record 1 FeeRecordCount \"      -5\" is negative"},
      {"empty key index", [](Firm& f) { f.truncate("qvclient.key", 0); }, kFeeList,
       "ERROR # 62  encountered in LINE # 110",
       "DIR/qvclient.key: input past end: record 1, the IndexHeader with the record counts, is "
       "missing (the file holds 0 bytes)"},
      {"fee count beyond the file", [](Firm& f) { f.patch("qvclient.key", 1, 16, "       9"); },
       kFeeList, "ERROR # 62  encountered in LINE # 110",
       "DIR/qvclient.key: input past end: record 1 FeeRecordCount 9 counts more records than the "
       "2 of qvfee.dta"},
      {"negative cost count", [](Firm& f) { f.patch("qvclient.key", 1, 32, "      -1"); },
       kCostList, "ERROR # 63  encountered in LINE # 110",
       "DIR/qvclient.key: damaged data: record 1 CostRecordCount \"      -1\" is negative"},
      {"negative archive count", [](Firm& f) { f.patch("qvfarch.dta", 1, 0, "      -5"); },
       kFeeAndArchiveList, "ERROR # 63  encountered in LINE # 120",
       "DIR/qvfarch.dta: damaged data: record 1 archive count \"      -5\" is negative"},
      {"archive without its header", [](Firm& f) { f.truncate("qvfarch.dta", 0); },
       kFeeAndArchiveList, "ERROR # 62  encountered in LINE # 120",
       "DIR/qvfarch.dta: input past end: record 1, the header with the archive count, is "
       "missing (the file holds 0 bytes)"},
      {"hours beyond range", [](Firm& f) { f.patch("qvfee.dta", 2, 23, kHugeMbf); }, kFeeList,
       "ERROR # 63  encountered in LINE # 200",
       "DIR/qvfee.dta: damaged data: record 2 Hours 1.31505e+38 is out of range (bytes 0b a4 1a "
       "a8 b8 dd 45 ff)"},
      {"cost amount beyond range", [](Firm& f) { f.patch("qvexp.dta", 1, 20, kHugeMbf); },
       kCostList, "ERROR # 63  encountered in LINE # 200",
       "DIR/qvexp.dta: damaged data: record 1 Amount 1.31505e+38 is out of range (bytes 0b a4 1a "
       "a8 b8 dd 45 ff)"},
      {"client record beyond the master",
       [](Firm& f) { f.patch("qvfee.dta", 2, 68, fixture::mbfSingle(9)); }, kTransferredList,
       "ERROR # 63  encountered in LINE # 430",
       "DIR/qvfee.dta: damaged data: record 2 ClientRecordNumber points to record 9, outside "
       "qvclient.dta (2 records)"},
  };
  // Each case builds and writes its own firm, so one damage cannot carry over into the next.
  for (const Damage& c : cases) {
    Firm firm;
    firm.clients = {{.number = 100, .name = "ABLE & CO"}, {.number = 250, .name = "BAKER LTD"}};
    // Two fees make record 2 exist for the patches at offsets 23 and 68. The second is transferred
    // to client 100, so the transferred list selects it and follows its client record number.
    firm.fees = {
        {.client = 100, .hours = 100, .amount = 10000, .description = {"DRAFTED MOTION"}},
        {.client = 250, .billingCode = 4, .hours = 100, .amount = 10000, .transferredTo = 100}};
    firm.costs = {{.client = 100, .amount = 2500}};
    firm.feeArchive = {{.client = 100, .amount = "12.50"}};
    firm.write();
    // Must follow write(), which creates the files that patch and truncate change.
    c.damage(firm);

    VirtualTerminal terminal;
    saveToFile(terminal);
    for (const std::string& a : c.answers) answer(terminal, {a});
    Shell shell(firm.settings, firm.path("mirvalex.ini"), terminal);
    shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
    // The script holds no key beyond the list's answers, so the run stops with ScriptExhausted at
    // the error screen's pause and leaves that screen readable. An undamaged run would also run
    // out of keys, at the question for another list, so the comparisons below are what prove the
    // failure.
    EXPECT_THROW(StartProgram(shell, [](Shell& s) { translist::run(s); }), ScriptExhausted)
        << c.what;
    std::string detail = c.detail;
    // Replaces only the three letters DIR and keeps the slash, so every expected detail has to
    // begin with "DIR/".
    detail.replace(0, 3, firm.dir());
    fixture::ErrorScreen screen = errorScreenOf(terminal.screenText());
    EXPECT_EQ(screen.error, c.error) << c.what << "\n" << terminal.screenText();
    EXPECT_EQ(screen.detail, detail) << c.what;
  }
}

}  // namespace
}  // namespace mx::translist::testing
