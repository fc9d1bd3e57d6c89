// The dialog machine on scripted question results, and the shared yes/no prompts on keys.
#include "framework/dialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

#include "framework/virtual_terminal.h"

namespace mx {
namespace {

enum { kA, kB, kC, kD, kE };

// Each question takes the next scripted flow of its own and records that it was asked.
class DialogTest : public ::testing::Test {
 protected:
  VirtualTerminal terminal;
  Settings settings;
  Screen screen{terminal, settings};
  std::map<int, std::deque<Flow>> script;
  std::vector<int> asked;

  std::function<Flow()> scripted(int id) {
    return [this, id] {
      asked.push_back(id);
      if (script[id].empty()) {
        ADD_FAILURE() << "question " << id << " asked once too often";
        return Flow::Leave();
      }
      Flow flow = script[id].front();
      script[id].pop_front();
      return flow;
    };
  }
};

TEST_F(DialogTest, BackUpReturnsToTheQuestionAskedBeforeAsTheSkipRulesStoodThen) {
  // C is asked only after an odd number of answers to B; D's back-up then returns to C, and
  // otherwise passes over it to B.
  bool askC = false;
  int skippedC = 0;
  Dialog dialog(screen, {Question(kA).asks(scripted(kA)), Question(kB).asks([&] {
                           asked.push_back(kB);
                           askC = !askC;
                           return Flow::Next();
                         }),
                         Question(kC)
                             .onlyWhen([&] { return askC; })
                             .otherwise([&] { ++skippedC; })
                             .asks(scripted(kC)),
                         Question(kD).asks(scripted(kD))});
  script[kA] = {Flow::Next()};
  script[kC] = {Flow::Next(), Flow::Back(), Flow::Next()};
  script[kD] = {Flow::Back(), Flow::Back(), Flow::Next()};
  EXPECT_EQ(dialog.Run(), DialogEnd::kDone);
  EXPECT_EQ(asked, (std::vector<int>{kA, kB, kC, kD, kC, kB, kD, kB, kC, kD}));
  EXPECT_EQ(skippedC, 1);
}

TEST_F(DialogTest, FlowsEndOrRedirectTheDialog) {
  struct Case {
    const char* name;
    std::map<int, std::deque<Flow>> script;
    DialogEnd end;
    std::vector<int> asked;
  };
  const Case cases[] = {
      {"answered to the end",
       {{kA, {Flow::Next()}}, {kB, {Flow::Next()}}, {kC, {Flow::Next()}}},
       DialogEnd::kDone,
       {kA, kB, kC}},
      {"a refusal asks the same question again",
       {{kA, {Flow::Next()}},
        {kB, {Flow::Again(), Flow::Again(), Flow::Next()}},
        {kC, {Flow::Next()}}},
       DialogEnd::kDone,
       {kA, kB, kB, kB, kC}},
      {"escape leaves", {{kA, {Flow::Next()}}, {kB, {Flow::Leave()}}}, DialogEnd::kLeft, {kA, kB}},
      {"back-up out of the first question",
       {{kA, {Flow::Next(), Flow::Back()}}, {kB, {Flow::Back()}}},
       DialogEnd::kBackedOut,
       {kA, kB, kA}},
      // N at the last question starts over: what was asked before is forgotten, so back-up
      // from the first question then leaves the dialog.
      {"to the first question",
       {{kA, {Flow::Next(), Flow::Back()}}, {kB, {Flow::Next()}}, {kC, {Flow::To(kA)}}},
       DialogEnd::kBackedOut,
       {kA, kB, kC, kA}},
      // A jump forward passes over the questions between; back-up returns to where it jumped.
      {"forward to a question",
       {{kA, {Flow::To(kC), Flow::Done()}}, {kC, {Flow::Back()}}},
       DialogEnd::kDone,
       {kA, kC, kA}},
      {"done before the end", {{kA, {Flow::Done()}}}, DialogEnd::kDone, {kA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script = c.script;
    asked.clear();
    Dialog dialog(screen, {Question(kA).asks(scripted(kA)), Question(kB).asks(scripted(kB)),
                           Question(kC).asks(scripted(kC))});
    EXPECT_EQ(dialog.Run(), c.end);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST_F(DialogTest, APlaceIsBlankedBeforeItsQuestionAndWhenItIsSkipped) {
  screen.PrintAt(500, "LEFT OVER FROM BEFORE");
  screen.PrintAt(600, "LEFT OVER FROM BEFORE");
  std::string seenAtAsk;
  Dialog dialog(screen,
                {Question(kA).at({500, 9}).asks([&] {
                   seenAtAsk = terminal.rowText(5).substr(0, 21);
                   return Flow::Next();
                 }),
                 Question(kB).at({600, 80}).onlyWhen([] { return false; }).asks(scripted(kB))});
  EXPECT_EQ(dialog.Run(), DialogEnd::kDone);
  EXPECT_EQ(seenAtAsk, "          FROM BEFORE");
  EXPECT_EQ(terminal.rowText(6), std::string(80, ' '));
  EXPECT_TRUE(asked.empty());
}

// The shared field questions on keys: a refused value is asked again, back-up and escape leave
// the value as it was.
class DialogFieldsTest : public ::testing::Test {
 protected:
  VirtualTerminal terminal;
  Settings settings;
  Screen screen{terminal, settings};
  DialogFields fields{screen, settings};
};

TEST_F(DialogFieldsTest, AnswersAreStoredOnlyWhenAccepted) {
  char letter = 'N';
  terminal.press({"x", keys::kEnter, "y", keys::kEnter});  // x is not offered: the field again
  EXPECT_TRUE(fields.Letter(500, "GO ON? (Y/N):", 514, letter, "YN").answered());
  EXPECT_EQ(letter, 'Y');
  EXPECT_EQ(terminal.rowText(5).substr(0, 15), "GO ON? (Y/N): Y");

  terminal.press(keys::kBackspace);
  EXPECT_EQ(fields.Letter(500, "GO ON? (Y/N):", 514, letter, "YN").kind(), Flow::Kind::kBack);
  EXPECT_EQ(letter, 'Y');

  int number = 5;
  terminal.press({"12", keys::kEnter});  // above the maximum: the bell, the field again
  terminal.press({"7", keys::kEnter});
  EXPECT_TRUE(fields.Number(600, "MONTH:", 607, number, {kTypeN, 2, 1, 9, '0'}).answered());
  EXPECT_EQ(number, 7);

  // A client number below the minimum rings the bell and is asked again from the old value.
  settings.clientKeyLength = 6.2f;
  double client = 12345;
  terminal.press({"100", keys::kEnter, "200.5", keys::kEnter});
  EXPECT_TRUE(fields.Client(700, "FROM:", 706, client, 15000).answered());
  EXPECT_EQ(client, 20050);

  std::string date = "06/15/26";
  terminal.press({"0701", keys::kEnter});
  EXPECT_TRUE(fields.Date(800, "DATE:", 806, date).answered());
  EXPECT_EQ(date, "07/01/26");
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST_F(DialogFieldsTest, OkAndPrintAnother) {
  struct Case {
    std::initializer_list<VirtualTerminal::Input> keys;
    char start;
    YesNo answer;
  };
  const Case cases[] = {
      {{"y", keys::kEnter}, 0, YesNo::kYes},
      {{"n", keys::kEnter}, 0, YesNo::kNo},
      // An empty answer and other letters are asked again.
      {{keys::kEnter, "q", keys::kEnter, "N", keys::kEnter}, 0, YesNo::kNo},
      {{keys::kEnter}, 'Y', YesNo::kYes},
      {{keys::kBackspace}, 0, YesNo::kBack},
      {{keys::kEscape}, 0, YesNo::kEscape},
  };
  for (const Case& c : cases) {
    terminal.press(c.keys);
    YesNo answer = AskOk(fields.editor(), 1800, c.start);
    EXPECT_EQ(answer, c.answer);
    if (answer == YesNo::kYes) {
      EXPECT_EQ(terminal.rowText(18).substr(0, 12), "OK? (Y/N): Y");
    }
  }

  // The answer one blank after the question, N by default; back-up asks again.
  terminal.press({keys::kBackspace, keys::kEnter});
  EXPECT_FALSE(AskPrintAnother(fields.editor(), 2000, "LIST"));
  EXPECT_EQ(terminal.rowText(20).substr(0, 28), "PRINT ANOTHER LIST? (Y/N): N");
  terminal.press({"Y", keys::kEnter});
  EXPECT_TRUE(AskPrintAnother(fields.editor(), 2000, "LIST"));
  terminal.press({keys::kEscape});
  EXPECT_FALSE(AskPrintAnother(fields.editor(), 2000, "LIST"));
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

}  // namespace
}  // namespace mx
