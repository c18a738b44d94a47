// --trust-rtc: a good hardware clock is taken without the form, by choice; whole runs on the
// fake machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_halvoren.hpp"
#include "tests/support/fake_platform.hpp"

namespace halvoren {
namespace {

using testing::FakePlatform;

constexpr const char* kId = "0123456789abcdef0123456789abcdef";

// The fake machine's clock reads 2026-12-22 10:30:05 UTC; the hardware clock a second less,
// confirmed on this machine three days before.
void GiveAGoodHardwareClock(FakePlatform& platform) {
  platform.rtc.readError = 0;
  platform.rtc.reading = {2026, 12, 22, 10, 30, 4};
  platform.clockFiles.files[kMachineIdPath].text = std::string(kId) + "\n";
  platform.clockFiles.files[kConfirmationRecordPath].text =
      std::string("2026-12-19 08:00:00 UTC\noperator\n") + kId + "\n";
}

TEST(TrustRtc, AGoodHardwareClockNeedsNoForm) {
  FakePlatform platform;
  GiveAGoodHardwareClock(platform);
  EXPECT_EQ(platform.Run({"--trust-rtc"}, ""), 0);
  EXPECT_FALSE(platform.opened) << "no terminal is taken";
  EXPECT_TRUE(platform.time.Sets().empty());
  EXPECT_TRUE(platform.rtc.writes.empty());
  EXPECT_EQ(platform.log.lines,
            std::vector<std::string>{"notice clock trusted: RTC 2026-12-22 10:30:04 UTC, last "
                                     "confirmed 2026-12-19 08:00:00 UTC, 3 days ago"});
  EXPECT_TRUE(platform.standardError.empty());
}

// The judgement made once for the machine, before the forms of several consoles: logged at
// once, trusted or not; nothing judged without the option.
TEST(TrustRtc, TheMachinesJudgementBeforeAnyForm) {
  for (const bool good : {true, false}) {
    FakePlatform platform;
    GiveAGoodHardwareClock(platform);
    if (!good) platform.rtc.reading.year = 2025;
    EXPECT_EQ(TrustedWithoutTheForm(ParseOptions({"--trust-rtc"}), platform), good);
    ASSERT_EQ(platform.log.lines.size(), 1u);
    EXPECT_EQ(
        platform.log.lines[0].rfind(good ? "notice clock trusted" : "info clock not trusted", 0),
        0u)
        << platform.log.lines[0];
    EXPECT_FALSE(platform.opened);
  }
  FakePlatform platform;
  GiveAGoodHardwareClock(platform);
  EXPECT_FALSE(TrustedWithoutTheForm(ParseOptions({}), platform));
  EXPECT_TRUE(platform.log.lines.empty());
}

// Without the option the hardware clock is not even read; with one that fails a condition, or
// a gap shorter than its age, the form is shown after the line that says why.
TEST(TrustRtc, OtherwiseTheFormIsShownAsToday) {
  const struct {
    std::vector<std::string> arguments;
    bool batteryLow;
    const char* firstLine;  // nullptr: nothing of the hardware clock
  } cases[] = {
      {{}, false, nullptr},
      {{"--trust-rtc"},
       true,
       "info clock not trusted: RTC 2026-12-22 10:30:04 UTC, but its driver reports a low "
       "battery; the form is shown"},
      {{"--trust-rtc=2"},
       false,
       "info clock not trusted: RTC 2026-12-22 10:30:04 UTC, last confirmed 2026-12-19 08:00:00 "
       "UTC, 3 days ago: more than 2 days; the form is shown"},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    GiveAGoodHardwareClock(platform);
    if (c.batteryLow) platform.rtc.healthError = 0, platform.rtc.health = kRtcBackupLow;
    EXPECT_EQ(platform.Run(c.arguments, "{Enter}{Enter}x"), 0);
    EXPECT_TRUE(platform.opened);
    ASSERT_FALSE(platform.log.lines.empty());
    EXPECT_EQ(platform.log.lines.front(), c.firstLine ? c.firstLine : "info started on /dev/pts/3");
    EXPECT_EQ(platform.log.lines.back(), "info finished (on /dev/pts/3)");
  }
}

// The dry run judges the same and says it on standard error, since it logs nothing.
TEST(TrustRtc, TheDryRunSaysItsJudgement) {
  FakePlatform platform;
  GiveAGoodHardwareClock(platform);
  EXPECT_EQ(platform.Run({"--dry-run", "--trust-rtc"}, ""), 0);
  EXPECT_FALSE(platform.opened);
  EXPECT_TRUE(platform.log.lines.empty());
  ASSERT_EQ(platform.standardError.size(), 2u) << ::testing::PrintToString(platform.standardError);
  EXPECT_EQ(platform.standardError[0],
            "halvoren: dry run: clock trusted: RTC 2026-12-22 10:30:04 UTC, last confirmed "
            "2026-12-19 08:00:00 UTC, 3 days ago");
  EXPECT_TRUE(platform.standardError[1].starts_with("halvoren: dry run: the clock would now read"));
}

}  // namespace
}  // namespace halvoren
