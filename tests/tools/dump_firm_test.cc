// mxdump over the shared test firm: every file it knows reads field by field.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/firm.h"
#include "tools/data_dump.h"

namespace mx::demo {
namespace {

TEST(DataDump, ReadsEveryFileOfTheTestFirm) {
  fixture::Firm firm;
  firm.clients = {{.number = 100, .name = "ABLE & CO"}, {.number = 250, .name = "BAKER LTD"}};
  firm.fees = {{.client = 250, .amount = 1000, .description = {"FIRST"}}};
  firm.costs = {{.client = 100, .amount = 700, .description = {"COURIER"}}};
  firm.feeArchive = {{.client = 100, .description = {"OLD"}}};
  firm.costArchive = {{.client = 250}};
  firm.ledger = {fixture::Statement{.client = 100, .feesBilled = 500, .feesDue = 500},
                 fixture::Payment{.client = 100, .amount = 200}};
  firm.allocations = {{.client = 100}};
  firm.codes = {{.number = 3, .abbreviation = "ABC", .description = {"ONE", "TWO"}}};
  firm.timekeepers = {{.name = "ADAMS"}};
  firm.categories = {"LITIGATION"};
  firm.timekeeperHistory[1] = {{0, {.billedHours = 100}}};
  firm.rates = {{.client = 100, .entries = {{"A01", 5}}}};
  firm.feeVerification = firm.costVerification = {{.kind = 'A', .reference = 1, .entryRecord = 1}};
  firm.writeOffVerification = {{.client = 100, .fees = 10}};
  firm.write();
  for (std::string file :
       {"qvclient.dta", "qvclient.key", "qvname.key",  "qvfee.dta",    "qvexp.dta",
        "qvfdesc1.dta", "qvedesc1.dta", "qvfarch.dta", "qvcarch.dta",  "qvledger.dta",
        "qvpymt.dta",   "qvbillto.dta", "qvtcode.dta", "qvtcode.key",  "qvtcdesc.dta",
        "qvempl.dta",   "qvcat.dta",    "qvlevel.dta", "qvemplpr.dta", "qvcatpr.dta",
        "qvtprod.dta",  "qvcprod.dta",  "qvlog.dta",   "qvclrate.dta", "qvfver07.dta",
        "qvever07.dta", "qvover07.dta"}) {
    std::ostringstream out;
    EXPECT_NO_THROW(dumpRecords(firm.dir(), file, {}, out)) << file;
    EXPECT_EQ(out.str().rfind(file + " record 1 (", 0), 0u) << out.str();
  }
  // Every name the help lists is a file of the firm (NN: the terminal's two digits).
  for (std::string file : dumpableFiles()) {
    if (size_t nn = file.find("NN"); nn != std::string::npos) file.replace(nn, 2, "07");
    std::ostringstream out;
    EXPECT_NO_THROW(dumpRecords(firm.dir(), file, {1}, out)) << file;
  }
  std::ostringstream client;
  dumpRecords(firm.dir(), "qvclient.dta", {2}, client);
  EXPECT_NE(client.str().find("ClientName: \"BAKER LTD"), std::string::npos) << client.str();
  EXPECT_NE(client.str().find("FeeHead: 1\n"), std::string::npos) << client.str();
}

// The name index header holds one count, the entry count; the bytes after it are not used and
// show as bytes, not as the record counts of the key index header.
TEST(DataDump, IndexBytesOutsideTheLayoutShowAsBytes) {
  fixture::Firm firm;
  firm.unusedFill = '#';
  firm.clients = {{.number = 100, .name = "ABLE & CO"}, {.number = 250, .name = "BAKER LTD"}};
  firm.write();
  std::ostringstream out;
  dumpRecords(firm.dir(), "qvname.key", {1}, out);
  EXPECT_EQ(out.str(),
            "qvname.key record 1 (name index header, 256 bytes)\n"
            "  EntryCount: 2  \"       2\"\n"
            "  [8-255]: 248 x 23\n");
  // The bytes after the last entry are never read: they show as bytes, not as entries.
  std::ostringstream block;
  dumpRecords(firm.dir(), "qvclient.key", {2}, block);
  EXPECT_EQ(block.str(),
            "qvclient.key record 2 (index entries, 256 bytes)\n"
            "  Entry1: key 100 record 1\n"
            "  Entry2: key 250 record 2\n"
            "  [32-255]: 224 x 23\n");
}

}  // namespace
}  // namespace mx::demo
