// MXWRTOFF's statement path in a real terminal: a statement reached with F4, part of it written
// off, a description typed past the end of its line so that the word wraps into the next, the
// commit; then the description records and the consistency checker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "e2e_support.h"
#include "tests/support/firm.h"
#include "tests/support/mxcheck.h"

namespace mx::e2e {
namespace {

TEST(StatementWriteOffE2e, AWrappedDescriptionIsStoredLineByLine) {
  if (!std::filesystem::exists(kBin + "/mxwrtoff") || !std::filesystem::exists(kBin + "/mxcheck"))
    GTEST_SKIP() << "mxwrtoff or mxcheck is not built";
  fixture::Firm firm;
  firm.clients = {{.number = 100, .name = "BAKER LTD", .re = "RE BAKER"}};
  fixture::Statement first{.client = 100, .number = 1, .feesBilled = 10000, .feesDue = 10000};
  fixture::Statement second{
      .client = 100, .number = 2, .expensesBilled = 4000, .expensesDue = 4000};
  firm.ledger = {first, second};
  firm.codes = {{.number = 3,
                 .type = '4',
                 .abbreviation = "WO",
                 .description = {"WRITTEN OFF AS UNCOLLECTIBLE"}}};
  firm.write();
  const std::string settings = firm.writeSettingsFile();

  TmuxSession session(kBin + "/mxwrtoff --settings " + settings + " --choice 1", firm.dir());
  ASSERT_TRUE(session.waitFor("< WRITE OFF CLIENT >")) << session.screen();
  session.answer("1");
  ASSERT_TRUE(session.waitFor("WRITE OFF ENTIRE BALANCE? (Y/N):")) << session.screen();
  session.answer("n");
  ASSERT_TRUE(session.waitFor("STATEMENT TO WRITE OFF: 0001")) << session.screen();
  session.answer("");  // the date
  ASSERT_TRUE(session.waitFor("F3 - Back up, F4 - Advance")) << session.screen();
  session.send("F4");
  ASSERT_TRUE(session.waitFor("STATEMENT TO WRITE OFF: 0002")) << session.screen();
  session.answer("");    // statement 2: its expenses are the only amount
  session.answer("25");  // of 40.00
  ASSERT_TRUE(session.waitFor("OK? (Y/N):")) << session.screen();
  session.answer("");
  ASSERT_TRUE(session.waitFor("TRANS CODE:")) << session.screen();
  session.answer("");  // code 3; the cursor goes to the second line
  ASSERT_TRUE(session.waitFor("F2 - Embed Tcode, F4 - Skip a line")) << session.screen();
  session.send("THE CLIENT AGREED TO PAY THE REST OF THE BALANCE BY THE END OF JUNE", true);
  ASSERT_TRUE(session.waitFor("BY THE END OF JUNE")) << session.screen();
  std::string screen = session.screen();
  EXPECT_EQ(rowOf(screen, 11).substr(13, 50).find_last_not_of(' '), 47u) << screen;
  EXPECT_EQ(rowOf(screen, 12).substr(13, 18), "BY THE END OF JUNE") << screen;
  session.answer("");  // to the fourth line
  session.answer("");  // blank: the description ends
  ASSERT_TRUE(session.waitFor("OK? (Y/N):")) << session.screen();
  session.answer("");
  // Committed: back at the client prompt, the description screen gone.
  for (int tries = 0; tries < 50 && session.screen().find("TRANS CODE:") != std::string::npos;
       ++tries)
    ::usleep(100'000);
  ASSERT_EQ(session.screen().find("TRANS CODE:"), std::string::npos) << session.screen();
  session.send("Escape");
  ASSERT_TRUE(session.waitFor("END")) << session.screen();
  session.send("Enter");
  ASSERT_TRUE(session.waitFor("There are 1 records in the VERIFICATION FILE.")) << session.screen();
  session.send("Escape");  // not printed
  ASSERT_TRUE(session.waitFor("DO YOU WANT TO DELETE THE VERIFICATION LIST? (Y/N):"))
      << session.screen();
  session.answer("n");
  ASSERT_TRUE(session.waitFor("< MIRVALEX REPORTS AND MAINTENANCE >")) << session.screen();
  session.send("q", true);
  EXPECT_TRUE(session.waitForEnd());

  // Three lines, written from the last back to the first.
  fixture::Bytes lines = firm.read("qvfdesc1.dta");
  ASSERT_EQ(lines.size(), 3 * 58u);
  auto text = [&](int64_t n) {
    fixture::Bytes b = fixture::slice(lines, 58, n, 0, 50);
    std::string t(b.begin(), b.end());
    return t.substr(0, t.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(text(1), "BY THE END OF JUNE");
  EXPECT_EQ(text(2), "THE CLIENT AGREED TO PAY THE REST OF THE BALANCE");
  EXPECT_EQ(text(3), "WRITTEN OFF AS UNCOLLECTIBLE");
  testing::MxcheckResult check = testing::runMxcheck(firm.dir(), "--settings " + settings);
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

}  // namespace
}  // namespace mx::e2e
