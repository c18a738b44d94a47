// What a run leaves behind on the fakes of the machine: the clock set only where a field was
// changed, the hardware clock written after each confirmed step, the story in the system log;
// and the runs that end by themselves: without the right to set the clock, and without a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

constexpr const char* kCtrlY = "\x19";

std::vector<std::string> Syslog(const ProgramRun& run) {
  return run.Log().SyslogLines();
}

// "/dev/rtc0 2026-05-14 14:30:00" as the log says it: "/dev/rtc0 set to 2026-05-14 14:30:00".
std::string WithSet(std::string write) {
  return write.insert(write.find(' ') + 1, "set to ");
}

// Enter, Enter and a key: the clock is confirmed as it runs and never set; the hardware clock
// gets the time of each confirmation; the log tells it all.
TEST(ConfirmationRecord, EnterEnterAndAKeySetNothing) {
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys("\r");
  ASSERT_TRUE(run.WaitForScreen(TimeStepScreen(kStartDate, kStartTime)));
  s.SendKeys("\r");
  ASSERT_TRUE(run.WaitForHardwareClockWrites(2));
  s.SendKeys("x");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));
  EXPECT_EQ(run.Log().Contents(), "") << "the fake clock was set";
  // The fake clock starts at 10:15:05 and runs on: each write is its time then, to the second.
  const std::vector<std::string> writes = run.Log().RtcWrites();
  ASSERT_EQ(writes.size(), 2u);
  for (const std::string& write : writes) {
    EXPECT_TRUE(write.starts_with("/dev/rtc0 2026-03-09 10:15:")) << write;
  }
  const std::vector<std::string> log = Syslog(run);
  ASSERT_EQ(log.size(), 6u) << ::testing::PrintToString(log);
  EXPECT_TRUE(log[0].starts_with("authpriv.info halvoren: started on /dev/pts/")) << log[0];
  EXPECT_TRUE(log[1].starts_with(
      "authpriv.notice halvoren: date step: confirmed the clock unchanged at 2026-03-09 10:15:"))
      << log[1];
  EXPECT_EQ(log[2], "authpriv.info halvoren: hardware clock " + WithSet(writes[0]) + " UTC")
      << "the log says another time than the hardware clock got";
  EXPECT_TRUE(log[3].starts_with(
      "authpriv.notice halvoren: time step: confirmed the clock unchanged at 2026-03-09 10:15:"))
      << log[3];
  EXPECT_TRUE(log[5].starts_with("authpriv.info halvoren: finished (on /dev/pts/")) << log[5];
}

// A typed date and time go to the clock and, in the scale /etc/adjtime names, to the hardware
// clock: UTC unless it says LOCAL.
TEST(ConfirmationRecord, TheHardwareClockGetsTheConfirmedTimeInItsScale) {
  const struct {
    const char* zone;
    const char* adjtime;
    const char* lastWrite;
    const char* logScale;
  } cases[] = {
      {"UTC", "", "/dev/rtc0 2026-05-14 14:30:00", " UTC"},
      {"Europe/Berlin", "0.0 0 0.0\n0\nUTC\n", "/dev/rtc0 2026-05-14 12:30:00", " UTC"},
      {"Europe/Berlin", "0.0 0 0.0\n0\nLOCAL\n", "/dev/rtc0 2026-05-14 14:30:00", " local time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.adjtime);
    HalvorenLaunch launch = Halvoren();
    launch.timeZone = c.zone;
    launch.adjtime = c.adjtime;
    ProgramRun run(launch);
    VtermSession& s = run.Session();
    ASSERT_TRUE(s.WaitFor([&] { return s.Cursor().visible && s.Cursor().row == kFieldRow; }));
    // One field at a time: the type-ahead holds 16 keys.
    s.SendKeys(std::string(kCtrlY) + "05-14-2026\r");
    ASSERT_TRUE(run.WaitForHardwareClockWrites(1));
    s.SendKeys(std::string(kCtrlY) + "14:30\r");
    ASSERT_TRUE(run.WaitForHardwareClockWrites(2));
    s.SendKeys("x");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_TRUE(EndedWithStatus(s, 0));
    EXPECT_EQ(run.Log().Sets().size(), 2u);
    EXPECT_EQ(run.Log().RtcWrites().at(1), c.lastWrite);
    const std::vector<std::string> log = Syslog(run);
    EXPECT_NE(
        std::find(log.begin(), log.end(),
                  "authpriv.info halvoren: hardware clock " + WithSet(c.lastWrite) + c.logScale),
        log.end())
        << ::testing::PrintToString(log);
  }
}

// A hardware clock that is missing or busy: the run goes on to its end as before, and says so
// once on standard error at the end, never on the error screen.
TEST(ConfirmationRecord, AHardwareClockThatCannotBeWrittenIsSaidAtTheEnd) {
  const struct {
    const char* error;
    const char* said;
  } cases[] = {
      {"ENOENT",
       "the hardware clock was not set: there is none (/dev/rtc0: No such file or "
       "directory)"},
      {"EBUSY", "the hardware clock was not set: /dev/rtc0: Device or resource busy"},
      {"EINVAL", "the hardware clock was not set: /dev/rtc0: Invalid argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    HalvorenLaunch launch = Halvoren();
    launch.rtcError = c.error;
    launch.separateStandardError = true;
    ProgramRun run(launch);
    VtermSession& s = run.Session();
    ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
    s.SendKeys(std::string(kCtrlY) + "05-14-2026\r");
    ASSERT_TRUE(run.WaitForSets(1));
    // The set is logged before the time step is drawn.
    const ExpectedScreen timeStep = TimeStepScreen("05-14-2026", kStartTime);
    EXPECT_TRUE(run.WaitForScreen(timeStep)) << run.DifferencesFrom(timeStep);
    s.SendKeys("\rx");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_TRUE(EndedWithStatus(s, 0));
    EXPECT_TRUE(run.Log().RtcWrites().empty());
    EXPECT_EQ(s.StandardError(),
              std::string("halvoren: ") + c.said + "; the system clock holds the confirmed time\n");
  }
}

// /etc/adjtime's third line reaches standard error and the log with its control bytes shown:
// neither the operator's terminal nor whoever reads the log gets them.
TEST(ConfirmationRecord, AnAdjtimeLineWithControlBytesIsSaidWithThemShown) {
  HalvorenLaunch launch = Halvoren();
  launch.adjtime = "0.0 0 0.0\n0\n\x1b[2J\x1b]0;owned\x07\n";
  launch.separateStandardError = true;
  ProgramRun run(launch);
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys("\r");
  ASSERT_TRUE(run.WaitForScreen(TimeStepScreen(kStartDate, kStartTime)));
  s.SendKeys("\rx");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));
  const std::string shown = "(\"\\x1b[2J\\x1b]0;owned\\x07\")";
  EXPECT_EQ(s.StandardError(),
            "halvoren: the hardware clock was not set: /etc/adjtime says neither UTC nor LOCAL "
            "on its third line " +
                shown + "; the system clock holds the confirmed time\n");
  const std::vector<std::string> log = Syslog(run);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[2],
            "authpriv.warning halvoren: hardware clock not set: /etc/adjtime says neither UTC "
            "nor LOCAL on its third line " +
                shown);
}

// Without CAP_SYS_TIME nobody types a date in vain: the plain words on standard error, status
// 1, and not one byte to the terminal.
TEST(ConfirmationRecord, WithoutTheCapabilityNothingIsDrawn) {
  HalvorenLaunch launch = Halvoren();
  launch.denyClockCapability = true;
  launch.separateStandardError = true;
  ProgramRun run(launch);
  VtermSession& s = run.Session();
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 1));
  EXPECT_EQ(s.RawOutput(), "") << "bytes reached the terminal";
  EXPECT_TRUE(ModesRestored(s));
  EXPECT_NE(s.StandardError().find("CAP_SYS_TIME"), std::string::npos) << s.StandardError();
  EXPECT_NE(s.StandardError().find("halvoren --dry-run tries it without"), std::string::npos);
  EXPECT_EQ(std::count(s.StandardError().begin(), s.StandardError().end(), '\n'), 1);
  const std::vector<std::string> log = Syslog(run);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("authpriv.err halvoren: cannot set the clock")) << log[0];
}

TEST(ConfirmationRecord, ADryRunNeedsNoCapability) {
  HalvorenLaunch launch = Halvoren();
  launch.denyClockCapability = true;
  launch.arguments = {"--dry-run"};
  ProgramRun run(launch);
  EXPECT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)))
      << run.DifferencesFrom(DateStepScreen(kStartDate));
}

// --timeout=1 and nobody at the keyboard: status 1 within a second and a half of the start.
TEST(ConfirmationRecord, TheTimeoutEndsAnUnattendedRun) {
  HalvorenLaunch launch = Halvoren();
  launch.arguments = {"--timeout=1"};
  launch.separateStandardError = true;
  ProgramRun run(launch);
  VtermSession& s = run.Session();
  ASSERT_TRUE(s.WaitForExit(std::chrono::milliseconds(3000)));
  const auto took = std::chrono::steady_clock::now() - s.StartedAt();
  EXPECT_TRUE(EndedWithStatus(s, 1));
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_GE(took, std::chrono::milliseconds(1000)) << "it did not wait its second";
  EXPECT_EQ(s.StandardError(),
            "halvoren: no key came for 1 second at the date step; nothing more was set\n");
  EXPECT_TRUE(ModesRestored(s));
  EXPECT_EQ(run.Log().Contents(), "");
  const std::vector<std::string> log = Syslog(run);
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(
      log.back().starts_with("authpriv.warning halvoren: no key came for 1 second at the "
                             "date step; nothing more was set"))
      << log.back();
}

TEST(ConfirmationRecord, TheTimeoutAtTheFinishEndsWithStatusZero) {
  HalvorenLaunch launch = Halvoren();
  launch.arguments = {"--timeout", "1"};
  launch.separateStandardError = true;
  ProgramRun run(launch);
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys("\r\r");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));
  EXPECT_EQ(run.Log().RtcWrites().size(), 2u);
  EXPECT_EQ(s.StandardError(),
            "halvoren: no key came for 1 second at the finish; the date and time were "
            "confirmed\n");
  run.WaitForScreen(BlankScreen(3, 1));
  EXPECT_EQ(run.DifferencesFrom(BlankScreen(3, 1)), "");
}

}  // namespace
}  // namespace halvoren::e2e
