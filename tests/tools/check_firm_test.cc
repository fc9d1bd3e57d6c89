// The consistency checker on the shared test firm at every key length: the stored numbers and the
// archives' texts of a firm written at 6.2, 4.0 or 9.3 agree with the key length of its settings.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/settings.h"
#include "tests/support/firm.h"
#include "tests/support/mxcheck.h"
#include "tests/support/scratch_dir.h"

namespace mx::demo {
namespace {

using fixture::Firm;

// Two clients with fees, costs, a ledger, allocations and the small files; numbers typed at the
// firm's key length.
void stateEveryKindOfRow(Firm& firm) {
  int64_t able = firm.stored("1"), baker = firm.stored("25");
  firm.clients = {{.number = baker, .name = "BAKER LTD"}, {.number = able, .name = "ABLE & CO"}};
  firm.fees = {{.client = able, .hours = 100, .amount = 10000, .description = {"MOTION"}},
               {.client = baker, .amount = 500},
               {.client = able, .billingCode = 4, .amount = 700, .transferredTo = baker}};
  firm.costs = {{.client = baker, .amount = 300, .description = {"COURIER", "RUSH"}}};
  firm.feeArchive = {{.client = able, .description = {"OLD WORK"}}};
  firm.costArchive = {{.client = baker}};
  firm.ledger = {fixture::Statement{.client = able, .feesBilled = 9000, .feesDue = 9000},
                 fixture::Payment{.client = able, .applyTo = 1, .amount = 4000},
                 fixture::Statement{.client = baker, .number = 2, .expensesBilled = 300},
                 fixture::WriteOff{.client = able, .applyTo = 1, .amount = 100}};
  firm.allocations = {{.client = able, .amountA = 9000}, {.client = able, .code = "CE"}};
  firm.codes = {{.number = 1, .abbreviation = "RES", .description = {"RESEARCH", "AND NOTES"}}};
  firm.timekeepers = {{.name = "ADAMS", .initials = "JQA"}};
  firm.categories = {"LITIGATION"};
  firm.rates = {{.client = able, .entries = {{"A01", 100}}}, {.client = baker}};
  firm.feeVerification = {{.entryRecord = 1}};
  firm.costVerification = {{.kind = 'C', .entryRecord = 1}};
  firm.writeOffVerification = {{.client = able, .fees = 100, .statement = 1}};
}

std::string settingsArgument(const Firm& firm) { return "--settings " + firm.writeSettingsFile(); }

TEST(MxcheckOnTheTestFirm, EveryKindOfRowIsCleanAtEveryKeyLength) {
  for (float keyLength : {6.2f, 4.0f, 9.3f}) {
    Firm firm;
    firm.settings.clientKeyLength = keyLength;
    stateEveryKindOfRow(firm);
    firm.write();
    testing::MxcheckResult check = testing::runMxcheck(firm.dir(), settingsArgument(firm));
    EXPECT_EQ(check.exitCode, 0) << keyLength << "\n" << check.output;
    EXPECT_NE(check.output.find("no problems found in 2"), std::string::npos) << check.output;
  }
}

// After a key-length conversion the new length stands in mxcustom.dta, from which the menu takes
// it; the installation's settings file still holds the old one. The check reads the files at the
// length the programs run with.
TEST(MxcheckOnTheTestFirm, TheKeyLengthOfTheCustomisationFileStandsOverTheSettings) {
  Firm firm;
  firm.settings.clientKeyLength = 7.3f;
  stateEveryKindOfRow(firm);
  firm.write();
  Settings installation = firm.settings;
  installation.clientKeyLength = 6.2f;
  fixture::ScratchDir elsewhere;
  std::string settingsBesideData = firm.path("firm.ini");
  std::string settingsElsewhere = elsewhere.file("firm.ini");
  std::ofstream(settingsBesideData) << formatSettings(installation);
  std::ofstream(settingsElsewhere) << formatSettings(installation);

  testing::MxcheckResult stale =
      testing::runMxcheck(firm.dir(), "--settings " + settingsBesideData);
  EXPECT_EQ(stale.exitCode, 1) << stale.output;
  EXPECT_NE(stale.output.find("\"       1.000\" names no client"), std::string::npos)
      << stale.output;

  const std::string custom = "HARTWELL\nMIRVALEX,CLIENT,73,ATTORNEY\n1\n2\n3\n4\n";
  struct Case {
    std::string customisationFolder, settings;
  } cases[] = {{firm.dir(), settingsBesideData},       // the menu started in the data directory
               {elsewhere.path(), settingsElsewhere},  // the installation folder of the settings
               {firm.dir(), ""}};
  for (const Case& c : cases) {
    std::ofstream(c.customisationFolder + "/mxcustom.dta") << custom;
    std::string arguments = c.settings.empty() ? "" : "--settings " + c.settings;
    testing::MxcheckResult check = testing::runMxcheck(firm.dir(), arguments);
    EXPECT_EQ(check.exitCode, 0) << arguments << "\n" << check.output;
    EXPECT_NE(check.output.find("mxcheck: key length 7.3 from " + c.customisationFolder),
              std::string::npos)
        << check.output;
    std::filesystem::remove(c.customisationFolder + "/mxcustom.dta");
  }
}

}  // namespace
}  // namespace mx::demo
