/*
 * Runs the fatal report against scripted backends and reads the result off the screen. One backend
 * keeps the picture shown when the pause began, the other types a key only when the report waits
 * for one; between them they cover keys typed too early and a key typed in time. The wording of a
 * failure is checked apart from these, without a console.
 */
#include "app/error_screen.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "tests/support/fake_backend.hpp"
#include "tests/support/screen_text.hpp"

namespace halvoren {
namespace {

using testing::FakeBackend;
using testing::RowText;

// Keeps what the screen showed when the program began to sleep.
class SleepWatchingBackend : public FakeBackend {
 public:
  void SleepUntil(TimePoint until) override {
    // Only the first sleep is kept, as a later one would overwrite the picture the test needs. It
    // is taken before the base class sleeps, so it holds what was visible as the pause began.
    if (!shownWhenTheSleepBegan) shownWhenTheSleepBegan = LastShown();
    FakeBackend::SleepUntil(until);
  }
  std::optional<Snapshot> shownWhenTheSleepBegan;
};

class FatalReportTest : public ::testing::Test {
 protected:
  // Leaves the cursor in the middle of row 5 on a coloured screen. The report's opening line break
  // then moves to row 6, where the tests look for the message, with the prompt in row 7.
  FatalReportTest() {
    console.SetColor(3, 1);
    console.ClearScreen();
    console.Locate(5, 30);
    console.PrintText("where the program stood");
  }
  const Snapshot& Screen() const { return console.Screen().View(); }

  SleepWatchingBackend backend;
  Console console{backend};
};

TEST_F(FatalReportTest, InteractiveReportPausesAndIgnoresKeysTypedAhead) {
  backend.TypeText("xy");  // typed before the report showed
  const TimePoint start = backend.Now();
  // The keys typed ahead are swallowed after the pause, so the report waits for a fresh key,
  // which the script does not have.
  EXPECT_THROW(FatalReport(console, "Illegal function call in here at line 1"), testing::OutOfKeys);

  EXPECT_EQ(RowText(Screen(), 6, 1, 39), "Illegal function call in here at line 1");
  EXPECT_EQ(RowText(Screen(), 7, 1, 31), "Hit any key to return to system");
  EXPECT_GE(backend.Now() - start, std::chrono::milliseconds(500));
  // Both early keys are gone, so neither was left over to end the report.
  EXPECT_EQ(backend.KeysLeft(), 0U);
  ASSERT_TRUE(backend.shownWhenTheSleepBegan.has_value()) << "no pause";
  const Snapshot& duringThePause = *backend.shownWhenTheSleepBegan;
  EXPECT_EQ(RowText(duringThePause, 6, 1, 39), "Illegal function call in here at line 1")
      << "the report was not on the screen during the pause";
  EXPECT_EQ(RowText(duringThePause, 7, 1, 31), "Hit any key to return to system");
}

// A backend whose operator types one key once the report waits for it.
class KeyWhenAsked : public FakeBackend {
 public:
  void SleepUntilInput(std::optional<TimePoint> deadline) override {
    // The key arrives at the first wait for input, after the typed-ahead keys were discarded, so
    // it can't be swallowed with them. The flag keeps later waits from adding more keys.
    if (!typed_) TypeText("k");
    typed_ = true;
    FakeBackend::SleepUntilInput(deadline);
  }

 private:
  bool typed_ = false;
};

TEST(FatalReport, AKeyAfterThePauseEndsItWithStatusOneAndTheConsoleHandedBack) {
  KeyWhenAsked backend;
  Console console(backend);
  EXPECT_EQ(FatalReport(console, "Setting the clock needs root"), 1);
  const Snapshot& shown = backend.LastShown();
  // A new console starts in row 1, and the opening line break puts the message in row 2.
  EXPECT_EQ(RowText(shown, 2, 1, 28), "Setting the clock needs root");
  EXPECT_TRUE(shown.cursorVisible) << "the console is not handed back";
  EXPECT_EQ(backend.KeysLeft(), 0U);
}

TEST(FailureMessage, NamesTheErrorTheFileAndTheLine) {
  // The cases cover an absolute path, a relative one and a bare file name, which must come through
  // uncut.
  const struct {
    int code;
    const char* file;
    unsigned line;
    const char* message;
  } cases[] = {
      {kIllegalFunctionCall, "/build/clock/clock_text.cpp", 120,
       "Illegal function call in clock_text.cpp at line 120"},
      {kOutOfStringSpace, "./console/text.cpp", 7, "Out of string space in text.cpp at line 7"},
      {kTooManyTemporaryTexts, "text.cpp", 31, "String formula too complex in text.cpp at line 31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureMessage(Failure(c.code, SourcePlace{c.file, c.line})), c.message);
  }
}

}  // namespace
}  // namespace halvoren
