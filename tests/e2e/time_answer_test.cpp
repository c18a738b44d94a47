// A time the step refuses, and the answer to "Do you want to try again? (Y/N)".
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

constexpr const char* kCtrlY = "\x19";

// The date taken as prefilled, then the hour 24 typed, which the step refuses.
::testing::AssertionResult ReachTheQuestion(ProgramRun& run) {
  // No key is sent before the date step is on the screen, so the burst below starts in a known
  // field.
  if (!run.WaitForScreen(DateStepScreen(kStartDate))) {
    return ::testing::AssertionFailure() << "no date step";
  }
  // One burst of eight keys: Enter takes the date, Ctrl+Y empties the prefilled time field, then
  // 24:15 and Enter bring on the refusal.
  run.Session().SendKeys(std::string("\r") + kCtrlY + "24:15\r");
  ExpectedScreen question = TimeStepScreen(kStartDate, "24:15");
  PutTimeMessages(question);
  if (!run.WaitForScreen(question)) {
    return ::testing::AssertionFailure() << "no question:\n" << run.DifferencesFrom(question);
  }
  // The cursor and the bells are read once the program waits for input, so neither is caught
  // halfway through an update.
  if (!run.Session().WaitUntilIdle()) return ::testing::AssertionFailure() << "never waits";
  if (run.Session().Cursor().visible) {
    return ::testing::AssertionFailure() << "the cursor shows during the question";
  }
  // Exactly one bell belongs to the refusal; silence fails here as much as a second bell.
  if (run.Session().Screen().BellCount() != 1) {
    return ::testing::AssertionFailure() << run.Session().Screen().BellCount() << " bells";
  }
  return ::testing::AssertionSuccess();
}

class AnswerN : public ::testing::TestWithParam<const char*> {};

TEST_P(AnswerN, EndsWithoutSettingTheTimeAndLeavesTheScreenAsItIs) {
  ProgramRun run(Halvoren());
  ASSERT_TRUE(ReachTheQuestion(run));
  run.Session().SendKeys(GetParam());
  ASSERT_TRUE(run.Session().WaitForExit());
  EXPECT_TRUE(EndedWithStatus(run.Session(), 0));
  EXPECT_EQ(run.Log().Contents(), "") << "the clock was set";
  // The single write is the date step's: confirming a prefilled value writes the hardware clock
  // without setting the system clock, and N must add no second write.
  EXPECT_EQ(run.Log().RtcWrites().size(), 1u)
      << "the confirmed date did not reach the hardware clock";
  // The same expectation as for the question itself, so the refused 24:15 and the messages must
  // both survive the exit.
  ExpectedScreen leftAsItWas = TimeStepScreen(kStartDate, "24:15");
  PutTimeMessages(leftAsItWas);
  EXPECT_EQ(run.DifferencesFrom(leftAsItWas), "");
  EXPECT_TRUE(ModesRestored(run.Session()));
  // The question hid the cursor, so it has to come back on the way out.
  EXPECT_TRUE(run.Session().WaitFor([&] { return run.Session().Cursor().visible; }));
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerN, ::testing::Values("N", "n"),
                         [](const auto& info) { return std::string(info.param); });

class AnswerOther : public ::testing::TestWithParam<const char*> {};

TEST_P(AnswerOther, AsksAgainWithTheClocksTimeAndTheMessagesGone) {
  ProgramRun run(Halvoren());
  ASSERT_TRUE(ReachTheQuestion(run));
  run.Session().SendKeys(GetParam());
  // Built without PutTimeMessages and with the clock's time, so a leftover message or a leftover
  // 24:15 shows up as a difference.
  const ExpectedScreen again = TimeStepScreen(kStartDate, kStartTime);
  ASSERT_TRUE(run.WaitForScreen(again)) << run.DifferencesFrom(again);
  ASSERT_TRUE(run.Session().WaitUntilIdle());
  EXPECT_FALSE(run.Session().Ended().has_value());
  EXPECT_TRUE(run.Session().Cursor().visible);
  EXPECT_EQ(run.Session().Cursor().row, kTimeFieldRow);
  // A time such as 24:15 takes five cells, which puts the cursor just after the prefill.
  EXPECT_EQ(run.Session().Cursor().column, kFieldColumn + 5);
  EXPECT_EQ(run.Log().RtcWrites().size(), 1u);

  // Enter on the refilled field proves that the step works again: its write joins the date's,
  // making two.
  run.Session().SendKeys("\r");
  ASSERT_TRUE(run.WaitForHardwareClockWrites(2));
  EXPECT_EQ(run.Log().Contents(), "") << "the time confirmed as it stood was set";
}

// Esc takes a field as Enter does; at the question it is one more key that is not N.
INSTANTIATE_TEST_SUITE_P(Answers, AnswerOther, ::testing::Values("Y", "y", "\r", "\x1b", "m"),
                         [](const auto& info) {
                           // As a std::string the answer is compared by its text; the parameter
                           // itself is a pointer. Enter and Esc need words because a test name
                           // cannot hold control characters.
                           const std::string answer = info.param;
                           if (answer == "\r") return std::string("Enter");
                           if (answer == "\x1b") return std::string("Esc");
                           return answer;
                         });

}  // namespace
}  // namespace halvoren::e2e
