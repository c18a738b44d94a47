// Dates after 2038-01-19, where a 32-bit time_t ends: shown, set and written to the hardware
// clock with the same figures on every architecture, on the fake clock and in a dry run.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

constexpr const char* kCtrlY = "\x19";

struct LateDate {
  const char* name;
  const char* typed;  // MM-DD-YYYY
  const char* utc;    // YYYY-MM-DD
  int year, month, day;
};

void PrintTo(const LateDate& d, std::ostream* out) {
  *out << d.name;
}

class Past2038 : public ::testing::TestWithParam<LateDate> {};

// The date and then 23:59 typed and confirmed: both sets and both hardware clock writes.
TEST_P(Past2038, IsSetAndWrittenToTheHardwareClock) {
  const LateDate& d = GetParam();
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys(std::string(kCtrlY) + d.typed + "\r");
  ASSERT_TRUE(run.WaitForScreen(TimeStepScreen(d.typed, kStartTime)))
      << run.DifferencesFrom(TimeStepScreen(d.typed, kStartTime));
  s.SendKeys(std::string(kCtrlY) + "23:59\r");
  ASSERT_TRUE(run.WaitForSets(2)) << run.Log().Contents();
  ASSERT_TRUE(run.WaitForHardwareClockWrites(2));
  s.SendKeys("x");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));

  const std::vector<std::string> sets = SetsMade(run);
  ASSERT_EQ(sets.size(), 2u) << run.Log().Contents();
  EXPECT_EQ(sets[0].substr(0, 16), std::string(d.utc) + " " + kStartTime) << sets[0];
  EXPECT_EQ(sets[1], std::string(d.utc) + " 23:59:00.000000000");
  const std::vector<std::string> writes = run.Log().RtcWrites();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_TRUE(writes[0].starts_with("/dev/rtc0 " + std::string(d.utc) + " " + kStartTime + ":"))
      << writes[0];
  EXPECT_TRUE(writes[1].starts_with("/dev/rtc0 " + std::string(d.utc) + " 23:59:")) << writes[1];
}

// The same in a dry run: nothing set, and what the simulated clock and the hardware clock
// would have had said at the end.
TEST_P(Past2038, IsSetInADryRun) {
  const LateDate& d = GetParam();
  HalvorenLaunch launch = Halvoren();
  launch.arguments = {"--dry-run"};
  launch.separateStandardError = true;
  ProgramRun run(launch);
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys(std::string(kCtrlY) + d.typed + "\r");
  ASSERT_TRUE(run.WaitForScreen(TimeStepScreen(d.typed, kStartTime)))
      << run.DifferencesFrom(TimeStepScreen(d.typed, kStartTime));
  s.SendKeys(std::string(kCtrlY) + "23:59\r");
  ASSERT_TRUE(run.WaitForScreen(TimeStepScreen(d.typed, "23:59")));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendKeys("x");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));
  EXPECT_EQ(run.Log().Contents(), "") << "the dry run set the clock";
  const std::string& reported = s.StandardError();
  EXPECT_NE(reported.find("would have been set to " + std::string(d.utc) + " 23:59:00 UTC\n"),
            std::string::npos)
      << reported;
  EXPECT_TRUE(
      std::regex_search(reported, std::regex(std::string(d.typed) + " 23:59:[0-5][0-9]\n$")))
      << reported;
}

// A clock that already reads the date shows it.
TEST_P(Past2038, IsShownWhereTheClockReadsIt) {
  const LateDate& d = GetParam();
  ProgramRun run(Halvoren(UtcEpoch(d.year, d.month, d.day, 10, 15, 5)));
  EXPECT_TRUE(run.WaitForScreen(DateStepScreen(d.typed)))
      << run.DifferencesFrom(DateStepScreen(d.typed));
}

INSTANTIATE_TEST_SUITE_P(
    Dates, Past2038,
    ::testing::Values(LateDate{"Leap2040", "02-29-2040", "2040-02-29", 2040, 2, 29},
                      LateDate{"Year2100", "03-01-2100", "2100-03-01", 2100, 3, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvoren::e2e
