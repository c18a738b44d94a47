// The clock without the right to set it, and the dry run that never sets it.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

constexpr const char* kCtrlY = "\x19";

bool ScreenShows(const VtermSession& s, const std::string& text) {
  return ScreenText(s.Screen()).find(text) != std::string::npos;
}

// Whether the process sits in the wait for input (ppoll), rather than in a sleep or running.
bool WaitsForInput(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(file >> number)) return false;  // "running", or the process is gone
#ifdef SYS_ppoll_time64
  if (number == SYS_ppoll_time64) return true;
#endif
  return number == SYS_ppoll;
}

TEST(ClockPermission, DeniedGivesThePlainReportAndStatusOne) {
  HalvorenLaunch launch = Halvoren();
  launch.denyClockPermission = true;
  ProgramRun run(launch);
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  // The x comes right behind the Enter whose set is denied: typed before the report showed.
  s.SendKeys(std::string(kCtrlY) + "05-14-2026\rx");
  ASSERT_TRUE(s.WaitFor([&] { return ScreenShows(s, "Hit any key to return to system"); }))
      << ScreenText(s.Screen());
  EXPECT_TRUE(ScreenShows(s, "CAP_SYS_TIME")) << ScreenText(s.Screen());
  EXPECT_FALSE(ScreenShows(s, "Program Error!")) << "the denial went to the error screen";
  EXPECT_FALSE(s.Ended().has_value()) << "ended before the report's key";

  // The report drops the keys typed before its short pause ended, so that it is not dismissed
  // unread: after the pause the x is gone and the report waits for a key, which ends it.
  ASSERT_TRUE(s.WaitFor([&] { return s.Ended() || WaitsForInput(s.Pid()); }));
  ASSERT_FALSE(s.Ended().has_value()) << "the key typed before the report dismissed it";
  EXPECT_TRUE(ScreenShows(s, "Hit any key to return to system")) << ScreenText(s.Screen());
  s.SendKeys("x");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 1));
  EXPECT_TRUE(ModesRestored(s));
  EXPECT_TRUE(s.WaitFor([&] { return s.Cursor().visible; })) << "the cursor is not given back";
  EXPECT_EQ(run.Log().Contents(), "");
}

// A refusal that the check of the capability cannot see comes only at the set.
TEST(ClockPermission, ARefusalTheCheckCannotSeeStillShowsTheDateStep) {
  HalvorenLaunch launch = Halvoren();
  launch.denyClockPermission = true;
  ProgramRun run(launch);
  EXPECT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)))
      << run.DifferencesFrom(DateStepScreen(kStartDate));
  EXPECT_FALSE(run.Session().Ended().has_value());
}

TEST(DryRun, RunsTheWholeProgramAndNeverSetsTheClock) {
  HalvorenLaunch launch = Halvoren();
  launch.arguments = {"--dry-run"};
  launch.separateStandardError = true;
  ProgramRun run(launch);
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys(std::string(kCtrlY) + "05-14-2026\r");
  const ExpectedScreen timeStep = TimeStepScreen("05-14-2026", kStartTime);
  ASSERT_TRUE(run.WaitForScreen(timeStep)) << run.DifferencesFrom(timeStep);
  s.SendKeys(std::string(kCtrlY) + "14:30\r");
  ASSERT_TRUE(run.WaitForScreen(TimeStepScreen("05-14-2026", "14:30")));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendKeys("x");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));
  run.WaitForScreen(BlankScreen(3, 1));
  EXPECT_EQ(run.DifferencesFrom(BlankScreen(3, 1)), "");

  EXPECT_EQ(run.Log().Contents(), "") << "the dry run set the clock";
  EXPECT_TRUE(run.Log().RtcWrites().empty()) << "the dry run wrote the hardware clock";
  EXPECT_TRUE(run.Log().SyslogLines().empty()) << "the dry run logged";
  const std::string& reported = s.StandardError();
  // What the hardware clock would have got after each step, then what the clock would read.
  EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 3) << reported;
  EXPECT_TRUE(reported.ends_with("\n")) << reported;
  EXPECT_TRUE(std::regex_search(reported, std::regex("^halvoren: dry run: the hardware clock "
                                                     "/dev/rtc0 would have been set to "
                                                     "2026-05-14 10:15:[0-5][0-9] UTC\n")))
      << reported;
  EXPECT_NE(reported.find("would have been set to 2026-05-14 14:30:00 UTC\n"), std::string::npos)
      << reported;
  // The simulated clock took the date and the time typed and has run on for a few seconds.
  EXPECT_TRUE(std::regex_search(reported, std::regex("05-14-2026 14:30:[0-5][0-9]\n$")))
      << reported;
}

TEST(DryRun, SaysNothingOnStandardErrorUntilTheEnd) {
  HalvorenLaunch launch = Halvoren();
  launch.arguments = {"--dry-run"};
  launch.separateStandardError = true;
  ProgramRun run(launch);
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(run.Session().WaitUntilIdle());
  EXPECT_EQ(run.Session().StandardError(), "");
  run.Session().SendKeys("\r\r");
  ASSERT_TRUE(run.WaitForScreen(TimeStepScreen(kStartDate, kStartTime)));
  ASSERT_TRUE(run.Session().WaitUntilIdle());
  run.Session().SendKeys("x");
  ASSERT_TRUE(run.Session().WaitForExit());
  EXPECT_TRUE(std::regex_search(run.Session().StandardError(),
                                std::regex("03-09-2026 10:15:[0-5][0-9]\n$")))
      << run.Session().StandardError();
  EXPECT_EQ(run.Log().Contents(), "");
}

}  // namespace
}  // namespace halvoren::e2e
