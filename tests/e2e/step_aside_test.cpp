// The real program steps aside when the clock is synchronized before the first key, and
// trusts a good hardware clock when asked to: on the preloaded fakes, under the test's root.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMarker = "/run/systemd/timesync/synchronized";
constexpr const char* kRecord = "/var/lib/halvoren/confirmed";
constexpr const char* kId = "0123456789abcdef0123456789abcdef";

// Whether the log has a line that begins so (the terminal's name left out).
bool Logged(const ProgramRun& run, const std::string& start) {
  const std::vector<std::string> log = run.Log().SyslogLines();
  return std::any_of(log.begin(), log.end(),
                     [&](const std::string& line) { return line.starts_with(start); });
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// timesyncd's folder and Halvoren's are there, as in the unit at boot, and the machine id.
void MakeTheFolders(const FakeClockLog& log) {
  std::filesystem::create_directories(log.UnderRoot("/run/systemd/timesync"));
  std::filesystem::create_directories(log.UnderRoot("/var/lib/halvoren"));
  log.MakeUnderRoot("/etc/machine-id", std::string(kId) + "\n");
}

// The marker comes while the form waits for its first key: the program ends at once, status
// 0, with the screen cleared as at the finish, the terminal as found, the hardware clock
// written and the record kept.
TEST(StepAside, TheMarkerEndsTheFormBeforeTheFirstKey) {
  HalvorenLaunch launch = Halvoren();
  launch.separateStandardError = true;
  ProgramRun run(launch, MakeTheFolders);
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(s.WaitUntilIdle());
  const Clock::time_point made = Clock::now();
  run.Log().MakeUnderRoot(kMarker, "");
  ASSERT_TRUE(s.WaitForExit());
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - made);
  std::cout << "from the marker to the program's end: " << took.count() << " us\n";
  EXPECT_TRUE(EndedWithStatus(s, 0));
  EXPECT_EQ(run.DifferencesFrom(BlankScreen(3, 1)), "");
  EXPECT_TRUE(ModesRestored(s));
  EXPECT_TRUE(run.Log().Sets().empty());
  EXPECT_EQ(run.Log().RtcWrites(), std::vector<std::string>{"/dev/rtc0 2026-03-09 10:15:05"});
  EXPECT_TRUE(Logged(run,
                     "authpriv.notice halvoren: the clock was synchronized by systemd-timesyncd "
                     "(/run/systemd/timesync/synchronized) before any key; the form stepped "
                     "aside at 2026-03-09 10:15:05 local time (on /dev/pts/"))
      << ::testing::PrintToString(run.Log().SyslogLines());
  EXPECT_EQ(Contents(run.Log().UnderRoot(kRecord)),
            std::string("2026-03-09 10:15:05 UTC\ntimesyncd\n") + kId + "\n");
  EXPECT_EQ(s.StandardError(),
            "halvoren: the clock was synchronized by systemd-timesyncd "
            "(/run/systemd/timesync/synchronized) before any key; the form stepped aside at "
            "2026-03-09 10:15:05 local time\n");
}

// The kernel already synchronized at the start: the form is never drawn.
TEST(StepAside, TheKernelsViewAtTheStartShowsNoForm) {
  HalvorenLaunch launch = Halvoren();
  launch.separateStandardError = true;
  ProgramRun run(launch, [](const FakeClockLog& log) { log.SynchronizeKernel(250'000); });
  VtermSession& s = run.Session();
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));
  EXPECT_EQ(run.DifferencesFrom(BlankScreen(3, 1)), "");
  EXPECT_TRUE(Logged(run,
                     "authpriv.notice halvoren: the clock was synchronized by the kernel "
                     "(adjtimex: maximum error 0.250 s) before any key; the form stepped aside "
                     "at 2026-03-09 10:15:05 local time (on /dev/pts/"))
      << ::testing::PrintToString(run.Log().SyslogLines());
}

// After the first key the operator has the last word: the marker changes nothing. With
// --always-ask a marker there from the start changes nothing either.
TEST(StepAside, AKeyOrAlwaysAskKeepsTheForm) {
  for (const bool alwaysAsk : {false, true}) {
    HalvorenLaunch launch = Halvoren();
    if (alwaysAsk) launch.arguments = {"--always-ask"};
    ProgramRun run(launch, [&](const FakeClockLog& log) {
      MakeTheFolders(log);
      if (alwaysAsk) log.MakeUnderRoot(kMarker, "");
    });
    VtermSession& s = run.Session();
    ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
    if (!alwaysAsk) {
      s.SendKeys("\x1b[D");  // Left: refused on the first cell, but a key
      ASSERT_TRUE(s.WaitUntilIdle());
      run.Log().MakeUnderRoot(kMarker, "");
    }
    ASSERT_TRUE(s.WaitUntilIdle());
    EXPECT_FALSE(s.Ended().has_value()) << "alwaysAsk " << alwaysAsk;
    s.SendKeys("\r");
    ASSERT_TRUE(run.WaitForScreen(TimeStepScreen(kStartDate, kStartTime)));
    s.SendKeys("\r");
    ASSERT_TRUE(run.WaitForHardwareClockWrites(2));
    s.SendKeys("x");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_TRUE(EndedWithStatus(s, 0));
    EXPECT_TRUE(Logged(run, "authpriv.info halvoren: finished (on /dev/pts/"));
    EXPECT_EQ(Contents(run.Log().UnderRoot(kRecord)),
              std::string("2026-03-09 10:15:05 UTC\noperator\n") + kId + "\n");
  }
}

// --trust-rtc: a hardware clock that agrees with the record and the clock shows no form; one
// that reports a low battery shows it.
TEST(TrustRtc, AGoodHardwareClockShowsNoForm) {
  for (const bool lowBattery : {false, true}) {
    HalvorenLaunch launch = Halvoren();
    launch.arguments = {"--trust-rtc"};
    launch.rtcTime = "2026-03-09 10:15:04";
    if (lowBattery) launch.rtcHealth = "2";
    ProgramRun run(launch, [](const FakeClockLog& log) {
      MakeTheFolders(log);
      log.MakeUnderRoot(kRecord, std::string("2026-03-01 09:00:00 UTC\noperator\n") + kId + "\n");
    });
    VtermSession& s = run.Session();
    if (lowBattery) {
      ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
      EXPECT_TRUE(Logged(run,
                         "authpriv.info halvoren: clock not trusted: RTC 2026-03-09 10:15:04 UTC, "
                         "but its driver reports a low battery; the form is shown"))
          << ::testing::PrintToString(run.Log().SyslogLines());
      continue;
    }
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_TRUE(EndedWithStatus(s, 0));
    EXPECT_EQ(s.RawOutput(), "") << "nothing is drawn";
    EXPECT_EQ(run.Log().SyslogLines(),
              std::vector<std::string>{
                  "authpriv.notice halvoren: clock trusted: RTC 2026-03-09 10:15:04 UTC, last "
                  "confirmed 2026-03-01 09:00:00 UTC, 8 days ago"});
  }
}

}  // namespace
}  // namespace halvoren::e2e
