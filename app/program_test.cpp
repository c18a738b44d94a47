// Whole runs of the program on the in-memory console with scripted keys and a fake clock:
// what the clock was handed, which screens appeared, and how the run ended.
#include "app/program.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_backend.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_hardware_clock.hpp"
#include "tests/support/fake_saved_clock_files.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_run.hpp"
#include "text/failure.hpp"

namespace halvoren {
namespace {

using testing::Classify;
using testing::FakeBackend;
using testing::Keys;
using testing::Outcome;
using testing::RowText;
using testing::ScriptedRun;
using testing::StoryBackend;

using testing::Story;

struct Scenario {
  const char* name;
  testing::FakeClock::Start clockStart;
  const char* keys;
  std::vector<std::string> sets;
  Story story;
  const char* ending = "status 0";
};

const testing::FakeClock::Start kMay14 = {2026, 5, 14, 9, 41, 27};
const testing::FakeClock::Start kDecember22 = {2026, 12, 22, 10, 30, 5};
const testing::FakeClock::Start kUnsetClock = {1970, 1, 1, 0, 0, 12};

const Story kHappyPath = {"date field", "time field", "cleared"};

class Scenarios : public ::testing::TestWithParam<Scenario> {};

TEST_P(Scenarios, Run) {
  const Scenario& s = GetParam();
  ScriptedRun run(s.clockStart);
  const Outcome outcome = run.Play(s.keys);
  EXPECT_EQ(outcome.sets, s.sets);
  EXPECT_EQ(outcome.story, s.story);
  EXPECT_EQ(outcome.ending, s.ending);
}

INSTANTIATE_TEST_SUITE_P(
    Program, Scenarios,
    ::testing::Values(
        Scenario{"EnterAcceptsThePrefill", kMay14, "{Enter}{Enter}x", {}, kHappyPath},
        Scenario{"EscAcceptsThePrefill", kMay14, "{Esc}{Esc}{F1}", {}, kHappyPath},
        // What was filled from the clock and is accepted as it stands sets nothing, however
        // it came back; any change is a change, also one that means the same date.
        Scenario{"RetypedPrefillSetsNothing",
                 kMay14,
                 "{CtrlY}05-14-2026{Enter}{Backspace}1{Enter}x",
                 {},
                 kHappyPath},
        Scenario{"SameDateWithSlashesIsSet",
                 kMay14,
                 "{CtrlY}05/14/2026{Enter}{Enter}x",
                 {"date 2026-05-14"},
                 kHappyPath},
        Scenario{"EmptiedFieldIsRefusedAsBlank",
                 kMay14,
                 "{CtrlY}{Enter} {Enter}{Enter}x",
                 {},
                 {"date field", "date refused", "date field", "time field", "cleared"}},
        Scenario{"DateTypedOnlyToTheDayIsRefused",
                 kMay14,
                 "{CtrlY}05-14-{Enter}",
                 {},
                 {"date field", "date refused"},
                 "waiting"},
        Scenario{"DateOneCharacterShortIsRefused",
                 kMay14,
                 "{CtrlY}5-14-2026{Enter}",
                 {},
                 {"date field", "date refused"},
                 "waiting"},
        Scenario{"SlashesSetTheDate",
                 kDecember22,
                 "{CtrlY}05/14/2026{Enter}{Enter}x",
                 {"date 2026-05-14"},
                 kHappyPath},
        Scenario{"DotsSetTheDate",
                 kDecember22,
                 "{CtrlY}05.14.2026{Enter}{Enter}x",
                 {"date 2026-05-14"},
                 kHappyPath},
        Scenario{"SpacesSetTheDate",
                 kDecember22,
                 "{CtrlY}05 14 2026{Enter}{Enter}x",
                 {"date 2026-05-14"},
                 kHappyPath},
        Scenario{"ThirtiethOfFebruaryBringsTheErrorScreen",
                 kMay14,
                 "{CtrlY}02-30-2026{Enter}k{Enter}{Enter}x",
                 {},
                 {"date field", "error", "date field", "time field", "cleared"}},
        Scenario{"ThirtyFirstOfAprilBringsTheErrorScreen",
                 kMay14,
                 "{CtrlY}04-31-2026{Enter}{Esc}",
                 {},
                 {"date field", "error", "date field"},
                 "waiting"},
        Scenario{"YearBefore1989IsRefused",
                 kMay14,
                 "{CtrlY}05-14-1988{Enter}",
                 {},
                 {"date field", "date refused"},
                 "waiting"},
        Scenario{"UnsetClockCannotBeConfirmed",
                 kUnsetClock,
                 "{Enter}k{Enter}",
                 {},
                 {"date field", "date refused", "date field", "date refused"},
                 "waiting"},
        Scenario{"MidnightHourIsAccepted",
                 kMay14,
                 "{Enter}{CtrlY}00:15{Enter}x",
                 {"time 00:15:00"},
                 kHappyPath},
        Scenario{"MidnightItselfIsAccepted",
                 kMay14,
                 "{Enter}{CtrlY}00:00{Enter}x",
                 {"time 00:00:00"},
                 kHappyPath},
        Scenario{"HourPast23IsRefusedAndNEnds",
                 kMay14,
                 "{Enter}{CtrlY}24:15{Enter}N",
                 {},
                 {"date field", "time field", "time refused"}},
        Scenario{"LowerCaseNEnds",
                 kMay14,
                 "{Enter}{CtrlY}24:15{Enter}n",
                 {},
                 {"date field", "time field", "time refused"}},
        Scenario{"MinutePast59IsRefused",
                 kMay14,
                 "{Enter}{CtrlY}00:60{Enter}",
                 {},
                 {"date field", "time field", "time refused"},
                 "waiting"},
        Scenario{"BlankHourIsRefused",
                 kMay14,
                 "{Enter}{CtrlY}{Right}{Right}:15{Enter}",
                 {},
                 {"date field", "time field", "time refused"},
                 "waiting"},
        Scenario{"YesAsksAgain",
                 kMay14,
                 "{Enter}{CtrlY}24:00{Enter}y{Enter}x",
                 {},
                 {"date field", "time field", "time refused", "time field", "cleared"}},
        // Esc takes a field as Enter does; at the question it is one more key that is not N.
        Scenario{"EscAtTheQuestionAsksAgain",
                 kMay14,
                 "{Enter}{CtrlY}24:00{Enter}{Esc}{Enter}x",
                 {},
                 {"date field", "time field", "time refused", "time field", "cleared"}},
        // Only the time's question ends the program at N; the date's asks again.
        Scenario{"NAtTheDatesQuestionAsksAgain",
                 kMay14,
                 "{CtrlY}{Enter}N{Enter}{Enter}x",
                 {},
                 {"date field", "date refused", "date field", "time field", "cleared"}},
        Scenario{"DotInTheTimeSetsIt",
                 kMay14,
                 "{Enter}{CtrlY}14.30{Enter}x",
                 {"time 14:30:00"},
                 kHappyPath},
        Scenario{"DashInTheTimeBringsTheErrorScreen",
                 kMay14,
                 "{Enter}{CtrlY}14-30{Enter}",
                 {},
                 {"date field", "time field", "error"},
                 "waiting"},
        Scenario{"SpaceInTheTimeBringsTheErrorScreen",
                 kMay14,
                 "{Enter}{CtrlY}14 30{Enter}",
                 {},
                 {"date field", "time field", "error"},
                 "waiting"},
        Scenario{"TwoDigitYearBringsTheErrorScreen",
                 kMay14,
                 "{CtrlY}05-14-26{Enter}",
                 {},
                 {"date field", "error"},
                 "waiting"}),
    [](const auto& info) { return std::string(info.param.name); });

// A row as the step's message leaves it: from column 14, the rest of the row blank.
std::string MessageRow(const std::string& message) {
  std::string row = std::string(13, ' ') + message;
  row.resize(kColumns, ' ');
  return row;
}

// Each field fails exactly one of its step's tests, so that test alone stands between it and
// the clock: without it the field would go on to the clock, which takes it or refuses it with
// the error screen. The refusal must be the step's own: its two messages at their rows, the
// question waiting with the cursor hidden, nothing set.
TEST(StepTests, EachRefusesTheFieldOnlyItFails) {
  const char* const kDateFirst = "I don't think that is the right date";
  const char* const kDateSecond = "Please try again. Press any key to continue";
  const char* const kTimeFirst = "I don't think that is the right time";
  const char* const kTimeSecond = "Do you want to try again? (Y/N)";
  const Story kDateRefused = {"date field", "date refused"};
  const Story kTimeRefused = {"date field", "time field", "time refused"};
  const struct {
    const char* name;
    const char* keys;
    int fieldRow;
    const char* fieldShown;
    Story story;
    int firstRow;
    const char* first;
    const char* second;
    std::size_t hardwareClockWrites;  // the date's, when it was confirmed
  } cases[] = {
      {"month blank", "{CtrlY}  -14-2026{Enter}", 6, "  -14-2026", kDateRefused, 9, kDateFirst,
       kDateSecond, 0},
      {"month 13", "{CtrlY}13-14-2026{Enter}", 6, "13-14-2026", kDateRefused, 9, kDateFirst,
       kDateSecond, 0},
      {"day blank", "{CtrlY}05-  -2026{Enter}", 6, "05-  -2026", kDateRefused, 9, kDateFirst,
       kDateSecond, 0},
      {"day 32", "{CtrlY}05-32-2026{Enter}", 6, "05-32-2026", kDateRefused, 9, kDateFirst,
       kDateSecond, 0},
      {"year 1988", "{CtrlY}05-14-1988{Enter}", 6, "05-14-1988", kDateRefused, 9, kDateFirst,
       kDateSecond, 0},
      {"hour blank", "{Enter}{CtrlY}  :15{Enter}", 11, "  :15", kTimeRefused, 14, kTimeFirst,
       kTimeSecond, 1},
      {"hour 24", "{Enter}{CtrlY}24:15{Enter}", 11, "24:15", kTimeRefused, 14, kTimeFirst,
       kTimeSecond, 1},
      {"minutes blank", "{Enter}{CtrlY}14:  {Enter}", 11, "14:  ", kTimeRefused, 14, kTimeFirst,
       kTimeSecond, 1},
      {"minutes 60", "{Enter}{CtrlY}14:60{Enter}", 11, "14:60", kTimeRefused, 14, kTimeFirst,
       kTimeSecond, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRun run(kMay14);
    const Outcome outcome = run.Play(c.keys);
    EXPECT_EQ(outcome.story, c.story) << "not the step's own refusal";
    EXPECT_EQ(outcome.ending, "waiting") << "the question does not wait for its key";
    EXPECT_TRUE(outcome.sets.empty());
    EXPECT_TRUE(run.clock.Source().Sets().empty()) << "the clock was set";
    EXPECT_EQ(run.rtc.writes.size(), c.hardwareClockWrites);
    const Snapshot& shown = run.backend.LastShown();
    EXPECT_EQ(RowText(shown, c.fieldRow, 51, 50 + static_cast<int>(std::strlen(c.fieldShown))),
              c.fieldShown);
    EXPECT_EQ(RowText(shown, c.firstRow), MessageRow(c.first));
    EXPECT_EQ(RowText(shown, c.firstRow + 1), MessageRow(c.second));
    EXPECT_FALSE(shown.cursorVisible) << "the cursor shows during the question";
  }
}

// At the bounds every test holds: the field goes to the clock.
TEST(StepTests, AFieldAtTheBoundsIsSet) {
  const struct {
    const char* keys;
    std::vector<std::string> sets;
  } cases[] = {
      {"{CtrlY}12-31-2026{Enter}{Enter}x", {"date 2026-12-31"}},
      {"{CtrlY}01-01-1989{Enter}{Enter}x", {"date 1989-01-01"}},
      {"{Enter}{CtrlY}23:59{Enter}x", {"time 23:59:00"}},
      {"{Enter}{CtrlY}00:00{Enter}x", {"time 00:00:00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ScriptedRun run(kMay14);
    const Outcome outcome = run.Play(c.keys);
    EXPECT_EQ(outcome.story, kHappyPath);
    EXPECT_EQ(outcome.sets, c.sets);
  }
}

// A date whose time of day does not exist on it, in the gap when the clocks go forward: the
// clock takes the same moment shifted forward by the gap, and the time step shows it.
TEST(ClockChange, DateIntoTheGapSetsTheMomentAfterItAndTheTimeStepShowsIt) {
  const struct {
    const char* zone;
    testing::FakeClock::Start start;
    const char* typed;
    const char* set;
    const char* timeShown;
  } cases[] = {
      {"Europe/Berlin", {2026, 3, 28, 2, 30, 0}, "03-29-2026", "date 2026-03-29", "03:30"},
      {"America/New_York", {2026, 3, 7, 2, 15, 0}, "03-08-2026", "date 2026-03-08", "03:15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ScriptedRun run(c.start, c.zone);
    const Outcome outcome = run.Play(std::string("{CtrlY}") + c.typed + "{Enter}");
    EXPECT_EQ(outcome.story, (Story{"date field", "time field"}));
    EXPECT_EQ(outcome.sets, std::vector<std::string>{c.set});
    EXPECT_EQ(RowText(run.backend.LastShown(), 11, 51, 55), c.timeShown);
  }
}

// What another process wrote over the form stays on a terminal that keeps no screen memory:
// the form is drawn whole as each attempt at a step opens and at the finish's wait, so that
// the operator sees what was taken while there is still a key to act on it. The repaints
// come after so many keys taken.
TEST(Repaints, EachStepAndTheFinishShowTheFormWhole) {
  const struct {
    const char* name;
    const char* keys;
    std::vector<int> repaintsAfterKeys;
  } cases[] = {
      // the clear, the time step, the finish, the clear of the end
      {"both confirmed", "{Enter}{Enter}x", {0, 1, 2, 3}},
      // the clear, the bell's question, the date step again, the time step, the finish, the end
      {"a date refused", "{CtrlY}13-09-2026{Enter}k{Enter}{Enter}x", {0, 12, 13, 14, 15, 16}},
      // the time's question, its next attempt
      {"a time refused", "{Enter}{CtrlY}24:00{Enter}y{Enter}x", {0, 1, 8, 9, 10, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRun run(kDecember22);
    EXPECT_EQ(run.Play(c.keys).ending, "status 0");
    EXPECT_EQ(run.backend.repaintsAfterKeys, c.repaintsAfterKeys);
  }
}

// The prefill of the date field when the run stops waiting in it.
Text DateFieldShown(const ScriptedRun& run) {
  return RowText(run.backend.LastShown(), 6, 51, 60);
}

TEST(Restart, ComesBackWithTheUnchangedDateAndAFreshState) {
  ScriptedRun run(kMay14);
  const Outcome outcome = run.Play("{Ins}{Home}02-30-2026{Enter}k");
  EXPECT_EQ(outcome.story, (Story{"date field", "error", "date field"}));
  EXPECT_TRUE(outcome.sets.empty());
  EXPECT_EQ(DateFieldShown(run), "05-14-2026");
  // Overwrite mode was on before the failure; the restart opens the field in insert mode.
  EXPECT_EQ(run.program.EditorState().overwriteMode, 0);
  const Snapshot& shown = run.backend.LastShown();
  EXPECT_EQ(shown.shapeStart, 6);
  EXPECT_EQ(shown.shapeStop, 7);
  EXPECT_EQ(RowText(shown, 21, 50, 66), "    Halvoren v2.0");
}

TEST(Restart, RefusedTimeGoesBackToTheDateStepWithTheDateThatWasSet) {
  ScriptedRun run(kDecember22);
  const Outcome outcome = run.Play("{CtrlY}05-14-2026{Enter}{CtrlY}14-30{Enter}k");
  EXPECT_EQ(outcome.sets, (std::vector<std::string>{"date 2026-05-14"}));
  EXPECT_EQ(outcome.story, (Story{"date field", "time field", "error", "date field"}));
  EXPECT_EQ(DateFieldShown(run), "05-14-2026");
}

TEST(Restart, ErrorScreenIsAloneOnAClearedRedScreen) {
  ScriptedRun run(kMay14);
  run.Play("{CtrlY}02-30-2026{Enter}");
  const Snapshot& shown = run.backend.LastShown();
  const Attribute yellowOnRed = MakeAttribute(14, 4, false);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      EXPECT_EQ(shown.At(row, column).attribute, yellowOnRed) << row << "," << column;
    }
  }
  EXPECT_EQ(testing::RegionText(shown, 9, 18, 11, 61),
            (std::vector<std::string>{
                "╔══════════════════════════════════════════╗",
                "║ Program Error!  Press any key to restart ║",
                "╚══════════════════════════════════════════╝",
            }));
  EXPECT_EQ(RowText(shown, 1) + RowText(shown, 25), std::string(160, ' '));
  EXPECT_FALSE(shown.cursorVisible);
}

TEST(Restart, AThousandInARowKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo2";
#endif
  ScriptedRun run(kMay14);
  run.backend.keepStory = false;  // the story itself would grow
  const auto restarts = [&](int count) {
    for (int i = 0; i < count; ++i) run.backend.Type(Keys("{CtrlY}02-30-2026{Enter}k"));
    run.Play("");
  };
  restarts(50);
  const std::size_t before = mallinfo2().uordblks;
  restarts(1000);
  const std::size_t after = mallinfo2().uordblks;
  EXPECT_LE(after, before + 4096) << "memory in use grew over a thousand restarts";
  EXPECT_EQ(run.backend.screenChanges, 1 + 2 * 1050) << "every restart went round once";
}

// A clock whose first readings fail (all of them when the count is negative): a failure in the
// middle of a step, after the trap is armed.
class FailingClock : public ClockDevice {
 public:
  explicit FailingClock(int failures) : failures_(failures) {}
  ClockReading Read() override {
    if (failures_ < 0 || failures_-- > 0) throw Failure(kIllegalFunctionCall);
    return kMay14;
  }
  void SetDate(int, int, int) override {}
  void SetTime(int, int, int, int) override {}

 private:
  int failures_;
};

// Each key on the error screen starts the program again from the top: into the same failure
// while it lasts, to the date step once the clock reads again.
TEST(Trap, EveryFailureOnceArmedBringsTheErrorScreen) {
  const struct {
    const char* name;
    int failures;
    Story story;
  } cases[] = {
      {"every reading fails", -1, {"error"}},
      {"the first two readings fail", 2, {"error", "date field"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoryBackend backend;
    Console console(backend);
    FailingClock clock(c.failures);
    testing::ManualRealtime time;
    testing::FakeRtc rtc;
    testing::FakeAdjtime adjtime;
    HardwareClock hardwareClock(time, rtc, adjtime);
    testing::FakeSavedClockFiles clockFiles;
    SavedClocks savedClocks(time, clockFiles);
    testing::RecordingLog log;
    RunRecord record(log, {});
    Program program(console, clock, hardwareClock, savedClocks, record);
    backend.TypeText("kk");
    EXPECT_THROW(program.Run(), testing::OutOfKeys);
    EXPECT_EQ(backend.story, c.story) << "each key restarts into the same failure";
    EXPECT_EQ(backend.KeysLeft(), 0u) << "a key on the error screen was left unread";
    if (c.failures >= 0) {
      EXPECT_EQ(RowText(backend.LastShown(), 6, 51, 60), "05-14-2026");
    }
  }
}

// Fails the console's wait while the error screen shows.
class FailingOnTheErrorScreen : public StoryBackend {
 public:
  void SleepUntilInput(std::optional<TimePoint> deadline) override {
    if (Classify(LastShown()) == "error") throw Failure(kIllegalFunctionCall);
    StoryBackend::SleepUntilInput(deadline);
  }
};

TEST(Trap, FailureOnTheErrorScreenIsNotTrapped) {
  FailingOnTheErrorScreen backend;
  Console console(backend);
  testing::FakeClock clock(kMay14);
  testing::FakeRtc rtc;
  testing::FakeAdjtime adjtime;
  HardwareClock hardwareClock(clock.Source(), rtc, adjtime);
  testing::FakeSavedClockFiles clockFiles;
  SavedClocks savedClocks(clock.Source(), clockFiles);
  testing::RecordingLog log;
  RunRecord record(log, {});
  Program program(console, clock, hardwareClock, savedClocks, record);
  backend.Type(Keys("{CtrlY}02-30-2026{Enter}"));
  EXPECT_THROW(program.Run(), Failure) << "it goes on to the fatal report";
}

}  // namespace
}  // namespace halvoren
