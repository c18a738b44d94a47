// The whole program on the fake clock: a date typed, a time typed, a key, and exactly those
// sets in the clock's log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

constexpr const char* kCtrlY = "\x19";

struct HappyRun {
  const char* name;
  std::string dateKeys;   // typed in the date field, Enter or Esc included
  std::string dateShown;  // the date field once the time step is up
  std::string timeKeys;   // typed in the time field
  std::string timeShown;  // the time field at the finish
  std::string dateSet;    // the date the first set gives, in UTC
  std::string timeSet;    // the whole second set, "YYYY-MM-DD HH:MM:SS.nnnnnnnnn"
};

void PrintTo(const HappyRun& r, std::ostream* out) {
  *out << r.name;
}

class HappyPath : public ::testing::TestWithParam<HappyRun> {};

TEST_P(HappyPath, SetsTheTypedDateThenTheTypedTimeThenAKeyEndsIt) {
  const HappyRun& r = GetParam();
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));

  s.SendKeys(r.dateKeys);
  const ExpectedScreen timeStep = TimeStepScreen(r.dateShown, kStartTime);
  ASSERT_TRUE(run.WaitForScreen(timeStep)) << run.DifferencesFrom(timeStep);
  ASSERT_TRUE(s.WaitUntilIdle());
  std::vector<std::string> sets = SetsMade(run);
  ASSERT_EQ(sets.size(), 1u) << run.Log().Contents();
  EXPECT_EQ(DateOf(sets[0]), r.dateSet);
  // Setting the date keeps the time of day the clock had when it was set.
  EXPECT_EQ(sets[0].substr(11, 5), kStartTime) << sets[0];
  EXPECT_EQ(s.Cursor().row, kTimeFieldRow);
  EXPECT_EQ(s.Cursor().column, kFieldColumn + 5);
  EXPECT_TRUE(s.Cursor().visible);

  s.SendKeys(r.timeKeys);
  ASSERT_TRUE(run.WaitForSets(2)) << run.Log().Contents();
  sets = SetsMade(run);
  ASSERT_EQ(sets.size(), 2u) << run.Log().Contents();
  EXPECT_EQ(sets[1], r.timeSet) << "the seconds must be set to 0 and nothing else changed";
  EXPECT_EQ(run.DifferencesFrom(TimeStepScreen(r.dateShown, r.timeShown)), "");
  EXPECT_FALSE(s.Ended().has_value()) << "ended before the finishing key";

  s.SendKeys("q");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));
  run.WaitForScreen(BlankScreen(3, 1));
  EXPECT_EQ(run.DifferencesFrom(BlankScreen(3, 1)), "");
  EXPECT_TRUE(ModesRestored(s));
  EXPECT_EQ(SetsMade(run).size(), 2u) << run.Log().Contents();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HappyPath,
    ::testing::Values(HappyRun{"TypedDateAndTime", std::string(kCtrlY) + "05-14-2026\r",
                               "05-14-2026", std::string(kCtrlY) + "14:30\r", "14:30", "2026-05-14",
                               "2026-05-14 14:30:00.000000000"},
                      HappyRun{"EscCountsAsEnter", std::string(kCtrlY) + "12-31-2027\x1b",
                               "12-31-2027", std::string(kCtrlY) + "23:59\x1b", "23:59",
                               "2027-12-31", "2027-12-31 23:59:00.000000000"},
                      HappyRun{"SlashesAndADottedTime", std::string(kCtrlY) + "05/14/2026\r",
                               "05/14/2026", std::string(kCtrlY) + "14.30\r", "14.30", "2026-05-14",
                               "2026-05-14 14:30:00.000000000"},
                      HappyRun{"SpacesBetweenTheParts", std::string(kCtrlY) + "05 14 2026\r",
                               "05 14 2026", std::string(kCtrlY) + "09:05\r", "09:05", "2026-05-14",
                               "2026-05-14 09:05:00.000000000"},
                      HappyRun{"TheFirstYearTheStepTakes", std::string(kCtrlY) + "01-01-1989\r",
                               "01-01-1989", std::string(kCtrlY) + "10:16\r", "10:16", "1989-01-01",
                               "1989-01-01 10:16:00.000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvoren::e2e
