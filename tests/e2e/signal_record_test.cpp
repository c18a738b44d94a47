// A run that a signal ends leaves one line in the log: which signal, at which step, and what
// was set by then; the terminal is handed back and the process dies by the signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

// Drives the program on the fake clock to a known screen, ends it by a signal or by its own keys,
// then checks how the process ended and what it logged. Each test waits for the exit before it
// reads the end state and the log. The log is read in two parts, DevLogLines for the signal's line
// and SyslogLines for what went through syslog.
constexpr const char* kCtrlY = "\x19";

// The line without the terminal's name, which the pseudo-terminal picks.
std::string WithoutTerminal(const std::string& line) {
  const std::size_t on = line.rfind(" (on /dev/pts/");
  // A line without the suffix comes back whole, so "nothing was set (on /dev/pts/4)" and a bare
  // "nothing was set" compare equal here.
  return on == std::string::npos || !line.ends_with(")") ? line : line.substr(0, on);
}

::testing::AssertionResult DiedBy(const VtermSession& s, int signal) {
  if (!s.Ended()) return ::testing::AssertionFailure() << "still running";
  // Exiting with a status does not count, not even with 143 (128 + 15) after SIGTERM: the signal
  // itself must have ended the process.
  if (s.Ended()->exited || s.Ended()->signal != signal) {
    return ::testing::AssertionFailure() << "did not die by signal " << signal;
  }
  return ::testing::AssertionSuccess();
}

struct SignalCase {
  int signal;
};

class SignalEndsTheRun : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalEndsTheRun, AtTheDateStepWithNothingSet) {
  const int signal = GetParam().signal;
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendSignal(signal);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(DiedBy(s, signal));
  EXPECT_TRUE(ModesRestored(s));
  const std::vector<std::string> lines = run.Log().DevLogLines();
  // Asserted, not expected: lines[0] below must exist.
  ASSERT_EQ(lines.size(), 1u);
  // sigabbrev_np gives "TERM" without the prefix, hence the "SIG" put before it.
  EXPECT_EQ(WithoutTerminal(lines[0]), "<84>halvoren: ended by SIG" +
                                           std::string(sigabbrev_np(signal)) +
                                           " at the date step; nothing was set");
  EXPECT_EQ(run.Log().SyslogLines().size(), 1u) << "only the start, through syslog";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndsTheRun,
                         ::testing::Values(SignalCase{SIGTERM}, SignalCase{SIGHUP},
                                           SignalCase{SIGINT}, SignalCase{SIGQUIT}),
                         [](const auto& info) {
                           return std::string(sigabbrev_np(info.param.signal));
                         });

TEST(SignalRecord, AtTheTimeStepSaysTheDateWasSet) {
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  // Ctrl+Y stays a constant of its own: in one literal, "\x1905" would take the date's first
  // digits into the hex escape.
  s.SendKeys(std::string(kCtrlY) + "05-14-2026\r");
  const ExpectedScreen timeStep = TimeStepScreen("05-14-2026", kStartTime);
  ASSERT_TRUE(run.WaitForScreen(timeStep)) << run.DifferencesFrom(timeStep);
  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendSignal(SIGTERM);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(DiedBy(s, SIGTERM));
  const std::vector<std::string> lines = run.Log().DevLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(WithoutTerminal(lines[0]),
            "<84>halvoren: ended by SIGTERM at the time step; the date was set, the time was not");
  // Checked on the untouched line, because the comparison above would also pass if no terminal
  // were named.
  EXPECT_TRUE(lines[0].ends_with(")")) << "the terminal is named: " << lines[0];
}

TEST(SignalRecord, ADryRunLogsNothing) {
  HalvorenLaunch launch = Halvoren();
  launch.arguments = {"--dry-run"};
  ProgramRun run(launch);
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendSignal(SIGTERM);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(DiedBy(s, SIGTERM));
  // Even the start line that other runs send through syslog is absent.
  EXPECT_TRUE(run.Log().DevLogLines().empty());
  EXPECT_TRUE(run.Log().SyslogLines().empty());
}

// A run that ended its own way leaves no signal line, whatever comes after.
TEST(SignalRecord, NoLineForARunThatFinished) {
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  // Sent in one go: the two returns confirm date and time as filled, and x is the key awaited at
  // the finish.
  s.SendKeys("\r\rx");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));
  EXPECT_TRUE(run.Log().DevLogLines().empty());
}

}  // namespace
}  // namespace halvoren::e2e
