// The machine of a dry run, over a fake real one: what reaches the real machine, and what the
// run says at its end.
#include "app/dry_run_platform.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/run_record.hpp"
#include "clock/hardware_clock.hpp"
#include "clock/local_clock.hpp"
#include "clock/saved_clocks.hpp"
#include "tests/support/fake_platform.hpp"

namespace halvoren {
namespace {

using testing::FakePlatform;
using testing::FakeSavedClockFiles;
using testing::ScopedTimeZone;
using testing::Utc;
using testing::UtcText;

TEST(DryRunPlatform, NeedsNoRightAndNeverAsks) {
  FakePlatform real;
  real.right = false;
  DryRunPlatform dryRun(real);
  EXPECT_EQ(dryRun.MaySetTheClock(), std::optional<bool>(true));
  EXPECT_EQ(real.rightAsked, 0);
}

// The clock runs on with the real one, and a set moves only the dry run's.
TEST(DryRunPlatform, ItsClockSetsOnlyItself) {
  FakePlatform real;
  DryRunPlatform dryRun(real);
  EXPECT_EQ(UtcText(dryRun.SystemTime().Now()), "2026-12-22T10:30:05.000000000");
  dryRun.SystemTime().Set(Utc("2026-05-14T14:30:00"));
  real.time.Advance(5);
  EXPECT_EQ(UtcText(dryRun.SystemTime().Now()), "2026-05-14T14:30:05.000000000");
  EXPECT_TRUE(real.time.Sets().empty());
  EXPECT_EQ(UtcText(real.time.Now()), "2026-12-22T10:30:10.000000000");
}

// The saved clocks' files are looked at and answer as the real ones would, and none of them
// changes; a file that is not there would not have been made.
TEST(DryRunPlatform, ItsSavedClocksLookAtTheRealFilesAndChangeNone) {
  using Result = SavedClockWrite::Result;
  FakePlatform real;
  real.clockFiles.files[kFakeHwclockPath] = {"2026-01-01 00:00:00\n", Utc("2026-01-01T00:00:00")};
  real.clockFiles.files[kTimesyncClockPath] = {"", Utc("2026-01-01T00:00:00")};
  const FakeSavedClockFiles before = real.clockFiles;
  DryRunPlatform dryRun(real);
  real.time.MoveTo(Utc("2026-05-14T12:30:07.5"));
  SavedClocks clocks(dryRun.SystemTime(), dryRun.ClockFiles());
  std::vector<SavedClockWrite> writes = clocks.WriteSystemTime();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].result, Result::Written);
  EXPECT_EQ(writes[0].text, "2026-05-14 12:30:07\n");
  EXPECT_EQ(writes[1].result, Result::Written);
  EXPECT_EQ(UtcText(writes[1].time), "2026-05-14T12:30:07.500000000");
  real.clockFiles.files.erase(kTimesyncClockPath);
  real.clockFiles.refusals[kFakeHwclockPath] = EACCES;
  writes = clocks.WriteSystemTime();
  EXPECT_EQ(writes[0].result, Result::Refused);
  EXPECT_EQ(writes[1].result, Result::Absent);
  EXPECT_EQ(real.clockFiles.files[kFakeHwclockPath].text, before.files.at(kFakeHwclockPath).text);
  EXPECT_EQ(UtcText(real.clockFiles.files[kFakeHwclockPath].modified),
            UtcText(before.files.at(kFakeHwclockPath).modified));
}

// The hardware clock on the dry run's device is written as on the real one, and the real
// device never sees a write.
TEST(DryRunPlatform, ItsHardwareClockTakesEveryWriteAndTouchesNothing) {
  FakePlatform real;
  DryRunPlatform dryRun(real);
  EXPECT_EQ(dryRun.HardwareClockDevice().Name(), "/dev/rtc0");
  real.time.MoveTo(Utc("2026-05-14T12:30:07"));
  HardwareClock clock(dryRun.SystemTime(), dryRun.HardwareClockDevice(), dryRun.Adjtime());
  const HardwareClockWrite first = clock.WriteSystemTime();
  real.time.Advance(60);
  const HardwareClockWrite second = clock.WriteSystemTime();
  EXPECT_EQ(first.result, HardwareClockWrite::Result::Written);
  EXPECT_EQ(second.result, HardwareClockWrite::Result::Written);
  EXPECT_EQ(first.fields, (RtcFields{2026, 5, 14, 12, 30, 7}));
  EXPECT_EQ(second.fields, (RtcFields{2026, 5, 14, 12, 31, 7}));
  EXPECT_EQ(real.rtc.attempts, 0);
}

TEST(DryRunPlatform, ItsLogIsSilentAndTheRestIsTheRealMachines) {
  FakePlatform real;
  DryRunPlatform dryRun(real);
  dryRun.Log().Record(LogPriority::Notice, "set the clock");
  EXPECT_TRUE(real.log.lines.empty());
  dryRun.SayOnStandardError("halvoren: a line");
  EXPECT_EQ(real.standardError, std::vector<std::string>{"halvoren: a line"});
  EXPECT_EQ(&dryRun.OpenTerminal(), static_cast<ConsoleBackend*>(&real.backend));
  EXPECT_EQ(dryRun.TerminalName(), "/dev/pts/3");
  dryRun.RestoreTerminal();
  EXPECT_TRUE(real.restored);
}

// At the end the record is told what the dry run's clock reads, in local time.
TEST(DryRunPlatform, TheSummarySaysWhatTheClockWouldReadNow) {
  FakePlatform real;
  ScopedTimeZone inZone("Europe/Berlin");
  real.time.MoveTo(Utc("2026-05-14T12:30:07.80"));
  DryRunPlatform dryRun(real);
  RunRecord record(dryRun.Log(), {});
  dryRun.Summarize(record);
  EXPECT_EQ(
      record.EndNotes(),
      std::vector<std::string>{"halvoren: dry run: the clock would now read 05-14-2026 14:30:07"});
}

// A dry run touches neither clock, logs nothing, and says at the end what the hardware clock
// would have been given, and what the clock would read.
TEST(DryRunPlatform, AWholeRunTouchesNoClockAndLogsNothing) {
  FakePlatform platform;
  platform.adjtime.file = {0, "0 0 0\n0\nLOCAL\n"};
  EXPECT_EQ(platform.Run({"--dry-run"}, "{CtrlY}05-14-2026{Enter}{CtrlY}14:30{Enter}x"), 0);
  EXPECT_TRUE(platform.time.Sets().empty());
  EXPECT_EQ(platform.rtc.attempts, 0);
  EXPECT_TRUE(platform.log.lines.empty()) << platform.log.lines.front();
  EXPECT_EQ(platform.standardError,
            (std::vector<std::string>{
                "halvoren: dry run: the hardware clock /dev/rtc0 would have been set to "
                "2026-05-14 10:30:05 local time",
                "halvoren: dry run: the hardware clock /dev/rtc0 would have been set to "
                "2026-05-14 14:30:00 local time",
                "halvoren: dry run: the clock would now read 05-14-2026 14:30:00"}));
}

}  // namespace
}  // namespace halvoren
