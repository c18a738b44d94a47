// The clock refusing what passed the step's own tests: the error screen, and a key that starts
// the whole program again from the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

constexpr const char* kCtrlY = "\x19";
constexpr const char* kIns = "\x1b[2~";

std::string TypedDate(const std::string& date) {
  return kCtrlY + date + "\r";
}

TEST(ErrorScreen, The30thOfFebruaryShowsItCellByCellThenAKeyRestarts) {
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys(TypedDate("02-30-2026"));
  run.WaitForScreen(ErrorScreen());
  EXPECT_EQ(run.DifferencesFrom(ErrorScreen()), "");
  EXPECT_FALSE(s.Cursor().visible) << "the cursor shows on the error screen";
  ASSERT_TRUE(s.WaitUntilIdle());
  EXPECT_FALSE(s.Ended().has_value());
  EXPECT_EQ(run.Log().Contents(), "") << "the refused date reached the clock's log";

  s.SendKeys("x");
  run.WaitForScreen(DateStepScreen(kStartDate));
  EXPECT_EQ(run.DifferencesFrom(DateStepScreen(kStartDate)), "")
      << "the restart does not show the title and the unchanged date";
  EXPECT_TRUE(s.Cursor().visible);
  EXPECT_EQ(s.Cursor().row, kFieldRow);
  EXPECT_EQ(s.Cursor().column, kFieldColumn + 10);
  EXPECT_EQ(s.Cursor().shape, testing::CursorShape::Underline);
}

// Entries that pass the step's tests and that the clock refuses, in the date field or, after a
// date it took, in the time field.
struct RefusedRun {
  const char* name;
  std::string keys;           // from the start of the date step
  size_t setsBefore;          // sets the clock took before the refusal
  std::string dateOnRestart;  // the date field after the restart
};

void PrintTo(const RefusedRun& r, std::ostream* out) {
  *out << r.name;
}

class RefusedByTheClock : public ::testing::TestWithParam<RefusedRun> {};

TEST_P(RefusedByTheClock, ShowTheErrorScreenAndRestartWithTheClockAsItIs) {
  const RefusedRun& r = GetParam();
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  // A field's keys at a time: all of them at once would be more than the type-ahead holds.
  for (std::size_t from = 0; from < r.keys.size();) {
    const std::size_t end = std::min(r.keys.find('\r', from), r.keys.size() - 1) + 1;
    s.SendKeys(r.keys.substr(from, end - from));
    ASSERT_TRUE(s.WaitUntilIdle());
    from = end;
  }
  ASSERT_TRUE(run.WaitForScreen(ErrorScreen())) << run.DifferencesFrom(ErrorScreen());
  ASSERT_TRUE(s.WaitUntilIdle());
  EXPECT_EQ(run.Log().Sets().size(), r.setsBefore) << run.Log().Contents();

  s.SendKeys("\x1b");  // Esc too restarts: there is no way out of the error screen
  const ExpectedScreen restarted = DateStepScreen(r.dateOnRestart);
  ASSERT_TRUE(run.WaitForScreen(restarted)) << run.DifferencesFrom(restarted);
  ASSERT_TRUE(s.WaitUntilIdle());
  EXPECT_FALSE(s.Ended().has_value());
  EXPECT_EQ(run.Log().Sets().size(), r.setsBefore) << "the restart touched the clock";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RefusedByTheClock,
    ::testing::Values(RefusedRun{"The31stOfApril", TypedDate("04-31-2026"), 0, kStartDate},
                      RefusedRun{"Month00", TypedDate("00-10-2026"), 0, kStartDate},
                      RefusedRun{"TwoDigitYear", TypedDate("05-14-26"), 0, kStartDate},
                      RefusedRun{"TimeWithADash", TypedDate("05-14-2026") + kCtrlY + "14-30\r", 1,
                                 "05-14-2026"},
                      RefusedRun{"TimeWithASpace", TypedDate("05-14-2026") + kCtrlY + "14 30\r", 1,
                                 "05-14-2026"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorScreen, TheRestartOpensTheDateFieldInInsertModeAgain) {
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys(kIns);
  ASSERT_TRUE(s.WaitFor([&] { return s.Cursor().shape == testing::CursorShape::Block; }))
      << "Ins did not switch to overwrite mode";
  // In overwrite mode from Home: 02-30 over 03-09.
  s.SendKeys("\x1b[H02-30\r");
  ASSERT_TRUE(run.WaitForScreen(ErrorScreen())) << run.DifferencesFrom(ErrorScreen());
  s.SendKeys(" ");
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(s.WaitUntilIdle());
  EXPECT_EQ(s.Cursor().shape, testing::CursorShape::Underline)
      << "overwrite mode survived the restart";
  // And typing inserts: the field's last character is pushed out.
  s.SendKeys("\x1b[H1");
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen("103-09-202")))
      << run.DifferencesFrom(DateStepScreen("103-09-202"));
}

TEST(ErrorScreen, EveryRestartIsAFullOneAndNothingAccumulates) {
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate))) << "round " << round;
    s.SendKeys(TypedDate("02-30-2026"));
    ASSERT_TRUE(run.WaitForScreen(ErrorScreen())) << "round " << round;
    s.SendKeys("n");
  }
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys("\r\r");
  ASSERT_TRUE(run.WaitForHardwareClockWrites(2));
  EXPECT_EQ(run.Log().Contents(), "") << "confirming the clock as it stood set it";
  s.SendKeys("x");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));
}

}  // namespace
}  // namespace halvoren::e2e
