// Whole runs on a fake machine: the right to set the clock, the terminal, the clocks, the log
// and standard error, and the status each way out ends with.
#include "app/run_halvoren.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_platform.hpp"

namespace halvoren {
namespace {

using std::chrono::seconds;
using testing::FakePlatform;
using Cause = InputEnded::Cause;

const std::string kMissingRight =
    "halvoren: cannot set the clock: the CAP_SYS_TIME capability is missing (it needs root or "
    "that capability); nothing was shown, nothing was set; halvoren --dry-run tries it without";

// Without the right to set the clock nobody gets to type a date: the run ends before the
// terminal is touched. A dry run needs no right and does not ask; a right the system cannot
// tell about is left to the set itself.
TEST(RunHalvoren, TheMissingRightEndsTheRunBeforeAnythingIsDrawn) {
  const struct {
    std::optional<bool> right;
    std::vector<std::string> arguments;
    int status;
    int asked;
  } cases[] = {
      {false, {}, 1, 1},
      {false, {"--dry-run"}, 0, 0},
      {std::nullopt, {}, 0, 1},
      {true, {}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.right.value_or(-1)) + " " + std::to_string(c.arguments.size()));
    FakePlatform platform;
    platform.right = c.right;
    EXPECT_EQ(platform.Run(c.arguments, "{Enter}{Enter}x"), c.status);
    EXPECT_EQ(platform.rightAsked, c.asked);
    if (c.status == 1) {
      EXPECT_FALSE(platform.opened) << "the terminal was taken over";
      EXPECT_EQ(platform.backend.SnapshotsShown(), 0) << "something was drawn";
      EXPECT_EQ(platform.standardError, std::vector<std::string>{kMissingRight});
      ASSERT_EQ(platform.log.lines.size(), 1u);
      EXPECT_EQ(platform.log.lines[0].rfind("error cannot set the clock", 0), 0u);
      EXPECT_TRUE(platform.time.Sets().empty());
    } else {
      EXPECT_TRUE(platform.opened);
      EXPECT_TRUE(platform.restored);
    }
  }
}

// The refusal at the set itself stays, for what the check cannot see. With a keyboard the
// report is on the screen; without a terminal it goes to standard error, not into the bytes
// of the screen.
TEST(RunHalvoren, TheReportOfARefusedSetGoesWhereSomeoneCanReadIt) {
  const std::string reason =
      "permission denied: setting the clock needs root or the CAP_SYS_TIME capability; the "
      "date and time were left as they are (halvoren --dry-run tries it without them)";
  for (const bool redirected : {false, true}) {
    SCOPED_TRACE(redirected ? "redirected" : "on a terminal");
    FakePlatform platform;
    platform.redirected = redirected;
    platform.time.DenyPermission();
    EXPECT_EQ(platform.Run({}, "{CtrlY}05-14-2026{Enter}k"), 1);
    EXPECT_EQ(platform.ScreenShows("permission denied"), !redirected);
    EXPECT_EQ(platform.ScreenShows("Hit any key to return to system"), !redirected);
    EXPECT_EQ(platform.standardError, redirected ? std::vector<std::string>{"halvoren: " + reason}
                                                 : std::vector<std::string>{});
    EXPECT_EQ(platform.log.lines.back(),
              "error ended by a failure: " + reason + " (on " + platform.TerminalName() + ")");
    EXPECT_TRUE(platform.restored);
  }
}

// The keyboard or the screen gone: status 1 and one line saying which before the finish;
// at the finish the end counts as its key. During the report of a refused set the end is the
// report's; a hardware clock that could not be written is said first.
TEST(RunHalvoren, AnEndOfTheInputBeforeTheFinishIsStatusOneWithALine) {
  const struct {
    Cause cause;
    const char* keys;
    int status;
    std::vector<std::string> said;
    bool setDenied = false;
    int rtcRefusal = 0;
  } cases[] = {
      {Cause::InputEnd,
       "",
       1,
       {"halvoren: the input ended at the date step; nothing more was set"}},
      {Cause::InputEnd,
       "{Enter}",
       1,
       {"halvoren: the input ended at the time step; nothing more was set"}},
      {Cause::OutputGone,
       "{Enter}",
       1,
       {"halvoren: the output went away at the time step; nothing more was set"}},
      {Cause::HangUp,
       "{CtrlY}02-30-2026{Enter}",
       1,
       {"halvoren: the terminal hung up on the error screen; nothing more was set"}},
      {Cause::InputEnd, "{Enter}{Enter}", 0, {}},
      {Cause::HangUp, "{Enter}{Enter}", 0, {}},
      {Cause::HangUp,
       "{CtrlY}05-14-2026{Enter}",
       1,
       {"halvoren: the terminal hung up at the report; nothing more was set"},
       true},
      {Cause::HangUp,
       "{Enter}",
       1,
       {"halvoren: the hardware clock was not set: /dev/rtc0: Device or resource busy; the "
        "system clock holds the confirmed time",
        "halvoren: the terminal hung up at the time step; nothing more was set"},
       false,
       EBUSY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    FakePlatform platform;
    platform.redirected = c.cause == Cause::InputEnd;
    platform.backend.end = c.cause;
    if (c.setDenied) platform.time.DenyPermission();
    platform.rtc.refusal = c.rtcRefusal;
    EXPECT_EQ(platform.Run({}, c.keys), c.status);
    EXPECT_EQ(platform.standardError, c.said);
    EXPECT_TRUE(platform.restored);
  }
}

// --timeout: the run ends after the limit with no key, with status 1 before the finish and 0
// at the finish, one line each time; at the fatal report, after its pause.
TEST(RunHalvoren, TheTimeoutEndsAnUnattendedRun) {
  const struct {
    const char* keys;
    int status;
    const char* said;
    bool setDenied = false;
    std::chrono::milliseconds waited{1000};
  } cases[] = {
      {"", 1, "halvoren: no key came for 1 second at the date step; nothing more was set"},
      {"{Enter}{Enter}", 0,
       "halvoren: no key came for 1 second at the finish; the date and time were confirmed"},
      {"{CtrlY}05-14-2026{Enter}", 1,
       "halvoren: no key came for 1 second at the report; nothing more was set", true,
       std::chrono::milliseconds{1500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    FakePlatform platform;
    if (c.setDenied) platform.time.DenyPermission();
    const TimePoint start = platform.backend.Now();
    EXPECT_EQ(platform.Run({"--timeout=1"}, c.keys), c.status);
    EXPECT_EQ(platform.backend.Now() - start, c.waited);
    EXPECT_EQ(platform.standardError, std::vector<std::string>{c.said});
    EXPECT_TRUE(platform.restored);
  }
}

TEST(RunHalvoren, WithoutATerminalNothingIsDrawnAndTheLineSaysWhy) {
  const struct {
    bool noTerminal;
    const char* said;
  } cases[] = {
      {true, "halvoren: standard input is not a terminal; nothing was shown, nothing was set"},
      {false,
       "halvoren: the output went away before anything was shown; nothing was shown, nothing "
       "was set"},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    platform.noTerminal = c.noTerminal;
    platform.outputGoneAtOnce = !c.noTerminal;
    EXPECT_EQ(platform.Run({}, "{Enter}{Enter}x"), 1);
    EXPECT_EQ(platform.standardError, std::vector<std::string>{c.said});
    EXPECT_EQ(platform.log.lines.size(), 1u);
  }
}

TEST(RunHalvoren, ARealRunWritesTheHardwareClockAndLogsItAll) {
  FakePlatform platform;
  EXPECT_EQ(platform.Run({}, "{CtrlY}05-14-2026{Enter}{CtrlY}14:30{Enter}x"), 0);
  ASSERT_EQ(platform.time.Sets().size(), 2u);
  EXPECT_EQ(testing::UtcText(platform.time.Sets()[1]), "2026-05-14T14:30:00.000000000");
  EXPECT_EQ(platform.rtc.writes.size(), 2u);
  EXPECT_EQ(platform.log.lines,
            (std::vector<std::string>{
                "info started on /dev/pts/3",
                "notice date step: set the clock from 2026-12-22 10:30:05 to 2026-05-14 "
                "10:30:05 local time, the field taken as \"05-14-2026\" (on /dev/pts/3)",
                "info hardware clock /dev/rtc0 set to 2026-05-14 10:30:05 UTC",
                "notice time step: set the clock from 2026-05-14 10:30:05 to 2026-05-14 "
                "14:30:00 local time, the field taken as \"14:30\" (on /dev/pts/3)",
                "info hardware clock /dev/rtc0 set to 2026-05-14 14:30:00 UTC",
                "info finished (on /dev/pts/3)"}));
  EXPECT_TRUE(platform.standardError.empty());
}

// Where fake-hwclock's and timesyncd's files are, each accepted step leaves the confirmed time
// in them, and the log says so; the last step's time is what stays.
TEST(RunHalvoren, ARealRunKeepsTheConfirmedTimeInTheSavedClocks) {
  FakePlatform platform;
  platform.clockFiles.files[kFakeHwclockPath] = {"2027-01-01 00:00:00\n", {}};
  platform.clockFiles.files[kTimesyncClockPath] = {"", testing::Utc("2027-01-01T00:00:00")};
  EXPECT_EQ(platform.Run({}, "{CtrlY}05-14-2026{Enter}{CtrlY}14:30{Enter}x"), 0);
  EXPECT_EQ(platform.clockFiles.files[kFakeHwclockPath].text, "2026-05-14 14:30:00\n");
  EXPECT_EQ(testing::UtcText(platform.clockFiles.files[kTimesyncClockPath].modified),
            "2026-05-14T14:30:00.000000000")
      << "backwards from the later time the file had";
  const std::vector<std::string>& log = platform.log.lines;
  ASSERT_EQ(log.size(), 10u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[3],
            "info fake-hwclock's file /etc/fake-hwclock.data set to 2026-05-14 10:30:05 UTC");
  EXPECT_EQ(log[4],
            "info timesyncd's clock file /var/lib/systemd/timesync/clock dated 2026-05-14 "
            "10:30:05 UTC");
  EXPECT_EQ(log[7],
            "info fake-hwclock's file /etc/fake-hwclock.data set to 2026-05-14 14:30:00 UTC");
  EXPECT_EQ(log[8],
            "info timesyncd's clock file /var/lib/systemd/timesync/clock dated 2026-05-14 "
            "14:30:00 UTC");
  EXPECT_TRUE(platform.standardError.empty());
}

// A file that cannot be written is a warning in the log at each step and one line at the end;
// the run goes on, and the other file is written.
TEST(RunHalvoren, ASavedClockThatCannotBeWrittenIsSaidOnceAtTheEnd) {
  FakePlatform platform;
  platform.clockFiles.files[kFakeHwclockPath] = {"2027-01-01 00:00:00\n", {}};
  platform.clockFiles.files[kTimesyncClockPath] = {};
  platform.clockFiles.refusals[kFakeHwclockPath] = EROFS;
  EXPECT_EQ(platform.Run({}, "{CtrlY}05-14-2026{Enter}{Enter}x"), 0);
  EXPECT_EQ(platform.clockFiles.files[kFakeHwclockPath].text, "2027-01-01 00:00:00\n");
  EXPECT_EQ(testing::UtcText(platform.clockFiles.files[kTimesyncClockPath].modified).substr(0, 10),
            "2026-05-14");
  const std::vector<std::string>& log = platform.log.lines;
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "warning fake-hwclock's file not written: /etc/fake-hwclock.data: "
                       "Read-only file system"),
            2);
  EXPECT_EQ(platform.standardError,
            std::vector<std::string>{
                "halvoren: fake-hwclock's file was not written: /etc/fake-hwclock.data: "
                "Read-only file system; the system clock holds the confirmed time"});
}

// The dry run changes neither file and says what it would have written where.
TEST(RunHalvoren, ADryRunSaysWhatTheSavedClocksWouldHaveGot) {
  FakePlatform platform;
  platform.clockFiles.files[kFakeHwclockPath] = {"2027-01-01 00:00:00\n", {}};
  platform.clockFiles.files[kTimesyncClockPath] = {"", testing::Utc("2027-01-01T00:00:00")};
  EXPECT_EQ(platform.Run({"--dry-run"}, "{Enter}{CtrlY}14:30{Enter}x"), 0);
  EXPECT_EQ(platform.clockFiles.files[kFakeHwclockPath].text, "2027-01-01 00:00:00\n");
  EXPECT_EQ(testing::UtcText(platform.clockFiles.files[kTimesyncClockPath].modified),
            "2027-01-01T00:00:00.000000000");
  EXPECT_TRUE(platform.log.lines.empty());
  EXPECT_EQ(platform.standardError,
            (std::vector<std::string>{
                "halvoren: dry run: the hardware clock /dev/rtc0 would have been set to "
                "2026-12-22 10:30:05 UTC",
                "halvoren: dry run: fake-hwclock's file /etc/fake-hwclock.data would have been "
                "set to 2026-12-22 10:30:05 UTC",
                "halvoren: dry run: timesyncd's clock file /var/lib/systemd/timesync/clock would "
                "have been dated 2026-12-22 10:30:05 UTC",
                "halvoren: dry run: the hardware clock /dev/rtc0 would have been set to "
                "2026-12-22 14:30:00 UTC",
                "halvoren: dry run: fake-hwclock's file /etc/fake-hwclock.data would have been "
                "set to 2026-12-22 14:30:00 UTC",
                "halvoren: dry run: timesyncd's clock file /var/lib/systemd/timesync/clock would "
                "have been dated 2026-12-22 14:30:00 UTC",
                "halvoren: dry run: the clock would now read 12-22-2026 14:30:00"}));
}

}  // namespace
}  // namespace halvoren
