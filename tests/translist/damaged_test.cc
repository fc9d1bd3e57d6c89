// MXTLIST on damaged copies of a small firm: every damage ends on the error screen with the
// failure number, the step, and the file, record and field that hold the bad value.
#include <gtest/gtest.h>

#include <functional>

#include "firm_fixture.h"

namespace mx::translist::testing {
namespace {

using data::testing::errorScreenOf;
using data::testing::patchBytes;
using data::testing::patchText;

// MBF bytes of about 1.3e38 (exponent byte 255): far beyond any whole number of hundredths.
const Bytes kHugeMbf = {0x0b, 0xa4, 0x1a, 0xa8, 0xb8, 0xdd, 0x45, 0xff};

const std::vector<std::string> kFeeList = {"D", "N", "F", "N", "N", "",  "",  "",  "",  "Y", "",
                                           "",  "",  "",  "1", "1", "1", "1", "A", "B", "Y"};
const std::vector<std::string> kFeeAndArchiveList = {"D", "N", "F", "N", "N", "",  "",
                                                     "",  "",  "Y", "",  "",  "",  "",
                                                     "1", "1", "1", "5", "A", "B", "Y"};
const std::vector<std::string> kCostList = {"D", "N", "C", "B", "N", "N", "",  "",  "",
                                            "",  "Y", "1", "1", "1", "1", "A", "B", "Y"};
const std::vector<std::string> kTransferredList = {"D", "Y", "F", "N", "N", "",  "",  "",  "",
                                                   "N", "",  "",  "",  "",  "1", "1", "1", "Y"};

struct Damage {
  const char* what;
  std::function<void(FirmFixture&)> damage;
  const std::vector<std::string>& answers;
  std::string error;
  std::string detail;  // "DIR/" stands for the firm's directory
};

TEST(DamagedFirm, EveryDamageNamesTheFileRecordAndField) {
  const Damage cases[] = {
      {"negative fee count",
       [](FirmFixture& f) { patchText(f.path("qvclient.key"), 16, "      -5"); }, kFeeList,
       "ERROR # 63  encountered in LINE # 110",
       "DIR/qvclient.key: damaged data: record 1 FeeRecordCount \"      -5\" is negative"},
      {"empty key index", [](FirmFixture& f) { f.writeRecords("qvclient.key", {}); }, kFeeList,
       "ERROR # 62  encountered in LINE # 110",
       "DIR/qvclient.key: input past end: record 1, the IndexHeader with the record counts, is "
       "missing (the file holds 0 bytes)"},
      {"fee count beyond the file",
       [](FirmFixture& f) { patchText(f.path("qvclient.key"), 16, "       9"); }, kFeeList,
       "ERROR # 62  encountered in LINE # 110",
       "DIR/qvclient.key: input past end: record 1 FeeRecordCount 9 counts more records than the "
       "2 of qvfee.dta"},
      {"negative cost count",
       [](FirmFixture& f) { patchText(f.path("qvclient.key"), 32, "      -1"); }, kCostList,
       "ERROR # 63  encountered in LINE # 110",
       "DIR/qvclient.key: damaged data: record 1 CostRecordCount \"      -1\" is negative"},
      {"negative archive count",
       [](FirmFixture& f) { patchText(f.path("qvfarch.dta"), 0, "      -5"); }, kFeeAndArchiveList,
       "ERROR # 63  encountered in LINE # 120",
       "DIR/qvfarch.dta: damaged data: record 1 archive count \"      -5\" is negative"},
      {"archive without its header", [](FirmFixture& f) { f.writeRecords("qvfarch.dta", {}); },
       kFeeAndArchiveList, "ERROR # 62  encountered in LINE # 120",
       "DIR/qvfarch.dta: input past end: record 1, the header with the archive count, is "
       "missing (the file holds 0 bytes)"},
      {"hours beyond range",
       [](FirmFixture& f) { patchBytes(f.path("qvfee.dta"), 74 + 23, kHugeMbf); }, kFeeList,
       "ERROR # 63  encountered in LINE # 200",
       "DIR/qvfee.dta: damaged data: record 2 Hours 1.31505e+38 is out of range (bytes 0b a4 1a "
       "a8 b8 dd 45 ff)"},
      {"cost amount beyond range",
       [](FirmFixture& f) { patchBytes(f.path("qvexp.dta"), 20, kHugeMbf); }, kCostList,
       "ERROR # 63  encountered in LINE # 200",
       "DIR/qvexp.dta: damaged data: record 1 Amount 1.31505e+38 is out of range (bytes 0b a4 1a "
       "a8 b8 dd 45 ff)"},
      {"client record beyond the master",
       [](FirmFixture& f) { patchBytes(f.path("qvfee.dta"), 74 + 68, mbfSingle(9)); },
       kTransferredList, "ERROR # 63  encountered in LINE # 430",
       "DIR/qvfee.dta: damaged data: record 2 ClientRecordNumber points to record 9, outside "
       "qvclient.dta (2 records)"},
  };
  for (const Damage& c : cases) {
    FirmFixture firm;
    firm.clients = {{100, "ABLE & CO"}, {250, "BAKER LTD"}};
    Fee first;
    first.client = 100;
    first.hours = 100;
    first.amount = 10000;
    first.firstDescription = firm.addDescription(true, {"DRAFTED MOTION"});
    Fee transferred = first;
    transferred.client = 250;
    transferred.billingCode = 4;  // transferred to client record 1
    transferred.clientRecord = 1;
    firm.fees = {first, transferred};
    Cost cost;
    cost.client = 100;
    cost.amount = 2500;
    firm.costs = {cost};
    ArchiveEntry archived;
    archived.amount = "12.50";
    firm.feeArchive = {archived};
    firm.write();
    c.damage(firm);

    VirtualTerminal terminal;
    saveToFile(terminal);
    for (const std::string& a : c.answers) answer(terminal, {a});
    Shell shell(firm.settings(), firm.path("mirvalex.ini"), terminal);
    shell.setMenuStarter([](Shell&) { throw ReturnedToMenu{}; });
    EXPECT_THROW(StartProgram(shell, [](Shell& s) { translist::run(s); }), ScriptExhausted)
        << c.what;
    std::string detail = c.detail;
    detail.replace(0, 3, firm.dir());
    data::testing::ErrorScreen screen = errorScreenOf(terminal.screenText());
    EXPECT_EQ(screen.error, c.error) << c.what << "\n" << terminal.screenText();
    EXPECT_EQ(screen.detail, detail) << c.what;
  }
}

}  // namespace
}  // namespace mx::translist::testing
