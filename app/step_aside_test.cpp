// The form steps aside when the clock is synchronized before the first key: whole runs on the
// fake machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_platform.hpp"

namespace halvoren {
namespace {

using testing::FakePlatform;

constexpr const char* kId = "0123456789abcdef0123456789abcdef";

// A machine with both saved clocks' files, Halvoren's folder and a machine id.
void GiveFiles(FakePlatform& platform) {
  platform.clockFiles.files[kFakeHwclockPath] = {"2026-01-01 00:00:00\n", {}};
  platform.clockFiles.files[kTimesyncClockPath] = {"", {}};
  platform.clockFiles.files[kMachineIdPath].text = std::string(kId) + "\n";
  platform.clockFiles.folders.insert("/var/lib/halvoren");
}

// Synchronized at the first look, before anything of the form is shown: the log says who and
// when, the clocks and the record are written as for a confirmed step, nothing is set, the
// screen is cleared as at the finish, status 0.
TEST(StepAside, ASynchronizedClockEndsTheRunBeforeTheForm) {
  for (const Voucher by : {Voucher::Timesyncd, Voucher::Kernel}) {
    FakePlatform platform;
    GiveFiles(platform);
    platform.synchronization.syncedAtLook = 1;
    platform.synchronization.seen =
        by == Voucher::Kernel
            ? Synchronization{Voucher::Kernel, "adjtimex: maximum error 0.250 s"}
            : Synchronization{Voucher::Timesyncd, "/run/systemd/timesync/synchronized"};
    const std::string who = by == Voucher::Kernel
                                ? "the kernel (adjtimex: maximum error 0.250 s)"
                                : "systemd-timesyncd (/run/systemd/timesync/synchronized)";
    EXPECT_EQ(platform.Run({}, "{Enter}{Enter}x"), 0);
    EXPECT_EQ(platform.backend.story, std::vector<std::string>{"cleared"});
    EXPECT_EQ(platform.backend.KeysLeft(), 3u) << "no key was read";
    EXPECT_TRUE(platform.time.Sets().empty());
    ASSERT_EQ(platform.rtc.writes.size(), 1u);
    EXPECT_EQ(platform.clockFiles.files[kFakeHwclockPath].text, "2026-12-22 10:30:05\n");
    EXPECT_EQ(platform.clockFiles.files[kConfirmationRecordPath].text,
              std::string("2026-12-22 10:30:05 UTC\n") + VoucherWord(by) + "\n" + kId + "\n");
    const std::string line = "the clock was synchronized by " + who +
                             " before any key; the form stepped aside at 2026-12-22 10:30:05 "
                             "local time";
    EXPECT_EQ(platform.log.lines,
              (std::vector<std::string>{
                  "info started on /dev/pts/3", "notice " + line + " (on /dev/pts/3)",
                  "info hardware clock /dev/rtc0 set to 2026-12-22 10:30:05 UTC",
                  "info fake-hwclock's file /etc/fake-hwclock.data set to 2026-12-22 10:30:05 UTC",
                  "info timesyncd's clock file /var/lib/systemd/timesync/clock dated 2026-12-22 "
                  "10:30:05 UTC",
                  "info halvoren's record /var/lib/halvoren/confirmed set to 2026-12-22 10:30:05 "
                  "UTC, vouched for by " +
                      std::string(VoucherWord(by))}));
    EXPECT_EQ(platform.standardError, std::vector<std::string>{"halvoren: " + line});
    EXPECT_TRUE(platform.restored);
  }
}

// The first key gives the operator the last word: the watch stops and is never asked again,
// though it would say synchronized; the run confirms as usual, the record by the operator.
TEST(StepAside, TheFirstKeyStopsTheWatch) {
  FakePlatform platform;
  GiveFiles(platform);
  platform.synchronization.syncedAtLook = 2;
  EXPECT_EQ(platform.Run({}, "{Enter}{Enter}x"), 0);
  EXPECT_EQ(platform.synchronization.looks, 1);
  EXPECT_EQ(platform.synchronization.stops, 1);
  EXPECT_EQ(platform.rtc.writes.size(), 2u);
  EXPECT_EQ(platform.log.lines.back(), "info finished (on /dev/pts/3)");
  EXPECT_EQ(platform.clockFiles.files[kConfirmationRecordPath].text,
            std::string("2026-12-22 10:30:05 UTC\noperator\n") + kId + "\n");
  EXPECT_TRUE(platform.standardError.empty());
}

// --always-ask starts no watch; a machine that cannot watch shows the form as well.
TEST(StepAside, AlwaysAskAndAMachineWithoutAWatchShowTheForm) {
  for (const bool alwaysAsk : {true, false}) {
    FakePlatform platform;
    platform.watchable = alwaysAsk;
    platform.synchronization.syncedAtLook = 1;
    EXPECT_EQ(platform.Run(
                  alwaysAsk ? std::vector<std::string>{"--always-ask"} : std::vector<std::string>{},
                  "{Enter}{Enter}x"),
              0);
    EXPECT_EQ(platform.watchesStarted, alwaysAsk ? 0 : 1);
    EXPECT_EQ(platform.synchronization.looks, 0);
    EXPECT_EQ(platform.log.lines.back(), "info finished (on /dev/pts/3)");
  }
}

// The dry run steps aside as the real one would, and writes nothing: standard error says what
// the clocks would have been given.
TEST(StepAside, TheDryRunStepsAsideWritingNothing) {
  FakePlatform platform;
  GiveFiles(platform);
  platform.synchronization.syncedAtLook = 1;
  EXPECT_EQ(platform.Run({"--dry-run"}, "{Enter}"), 0);
  EXPECT_TRUE(platform.rtc.writes.empty());
  EXPECT_EQ(platform.clockFiles.files[kFakeHwclockPath].text, "2026-01-01 00:00:00\n");
  EXPECT_FALSE(platform.clockFiles.files.contains(kConfirmationRecordPath));
  EXPECT_TRUE(platform.log.lines.empty());
  ASSERT_GE(platform.standardError.size(), 3u) << ::testing::PrintToString(platform.standardError);
  EXPECT_TRUE(platform.standardError[0].starts_with(
      "halvoren: dry run: the hardware clock /dev/rtc0 would have been set to "));
  EXPECT_NE(std::find_if(platform.standardError.begin(), platform.standardError.end(),
                         [](const std::string& line) {
                           return line.starts_with(
                               "halvoren: the clock was synchronized by systemd-timesyncd");
                         }),
            platform.standardError.end())
      << ::testing::PrintToString(platform.standardError);
}

}  // namespace
}  // namespace halvoren
