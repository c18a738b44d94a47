// The whole program when its terminal is taken from it: a stop signal where nothing can stop
// (a session leader, as at boot), a stop and a continue under a shell, and a terminal closed
// under it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/process_stats.hpp"
#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

using namespace std::chrono_literals;

bool IsRaw(const termios& modes) {
  return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

// The program under a session of its own, as the boot unit and setsid run it (the pty
// harness's child is a session leader): the kernel discards its stop signals.
TEST(StopAtBoot, AStopSignalLeavesTheFormRawAndCtrlCStopsNothing) {
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendSignal(SIGTSTP);
  // A resize repaints; once the program has done so and sleeps again, the stop was dealt with.
  const std::size_t before = s.RawOutput().size();
  s.Resize({26, 80});
  ASSERT_TRUE(s.WaitFor([&] { return s.RawOutput().size() > before; }));
  ASSERT_TRUE(s.WaitUntilIdle());
  EXPECT_TRUE(IsRaw(s.CurrentModes())) << testing::DescribeModes(s.CurrentModes());

  s.SendKeys("\x03");  // Ctrl+C: a key the field refuses, nothing more
  s.SendKeys("\x19");  // Ctrl+Y empties the field at once, without an Enter
  EXPECT_TRUE(run.WaitForScreen(DateStepScreen(""), 2s)) << run.DifferencesFrom(DateStepScreen(""));
  EXPECT_FALSE(s.Ended().has_value()) << "the program ended";
  // One at a time: keys typed while a refusal sounds find a type-ahead of six.
  for (char key : std::string("05-14-2026\r\r")) {
    s.SendKeys(std::string(1, key));
    ASSERT_TRUE(s.WaitUntilIdle());
  }
  // The typed date is set; the time, confirmed as filled, is not.
  ASSERT_TRUE(run.WaitForHardwareClockWrites(2));
  ASSERT_EQ(SetsMade(run).size(), 1u);
  EXPECT_EQ(DateOf(SetsMade(run).front()), "2026-05-14");
}

// Reads until the program waits in the date step; false when it does not get there.
bool WaitForDateStep(testing::PtyProcess& process) {
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    process.WaitReadable(10);
    output += process.ReadAvailable();
    const auto state = ProcessState(process.Pid());
    if (output.find("Be sure to enter the correct Date:") != std::string::npos && state &&
        *state == 'S' && IsRaw(process.CurrentModes())) {
      return true;
    }
  }
  return false;
}

bool WaitForEnd(testing::PtyProcess& process) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!process.Ended() && std::chrono::steady_clock::now() < deadline) {
    process.CheckEnded();
    std::this_thread::sleep_for(5ms);
  }
  return process.Ended().has_value();
}

TEST(HangUp, AClosedTerminalEndsTheProgramWithStatusOneNotBySignal) {
  FakeClockLog log;
  testing::PtyProcess process(Options(Halvoren(), log).launch);
  ASSERT_TRUE(WaitForDateStep(process));
  process.HangUp();
  ASSERT_TRUE(WaitForEnd(process));
  ASSERT_TRUE(process.Ended()->exited) << "died of signal " << process.Ended()->signal;
  EXPECT_EQ(process.Ended()->code, 1);
  EXPECT_EQ(log.Contents(), "");
}

}  // namespace
}  // namespace halvoren::e2e
