/*
 * Tests the judgement and the gathering of evidence separately, then together. The judgement cases
 * begin with evidence that passes and alter what one condition looks at, so the result can be put
 * down to that condition. The gathering test fills fake devices and files, compares each piece of
 * evidence with what they hold, and passes the result on to JudgeClock.
 */
#include "clock/clock_trust.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_hardware_clock.hpp"
#include "tests/support/fake_saved_clock_files.hpp"

namespace halvoren {
namespace {

using testing::FakeAdjtime;
using testing::FakeRtc;
using testing::FakeSavedClockFiles;
using testing::ManualRealtime;
using testing::ScopedTimeZone;
using testing::Utc;

// 32 lower-case hexadecimal digits, the form the record's reader demands, so the same id serves in
// ready-made evidence and in file texts.
constexpr const char* kId = "0123456789abcdef0123456789abcdef";

// Evidence is kept in whole seconds, so the fraction is dropped.
std::time_t At(const char* utc) {
  return Utc(utc).tv_sec;
}

// Everything as a trusted clock has it: the example of the log.
ClockEvidence GoodEvidence() {
  // healthError keeps its default ENOTTY, so the driver counts as one that does not tell. The
  // system clock is 1 s ahead, within the 5 s allowed, and both lower bounds lie at the record's
  // own second.
  ClockEvidence e;
  e.rtc = At("2027-03-02T08:14:05");
  e.record = Confirmation{At("2027-02-27T17:40:11"), Voucher::Operator, kId};
  e.machineId = kId;
  e.lowerBounds = {{"timesyncd's clock file", At("2027-02-27T17:40:11")},
                   {"fake-hwclock's file", At("2027-02-27T17:40:11")}};
  e.system = At("2027-03-02T08:14:06");
  return e;
}

TEST(ClockTrust, AGoodHardwareClockIsTrustedWithItsEvidence) {
  // The empty braces give the default setting of 60 days and 5 s. The time since the record is 2
  // days, 14:33:54, which the line cuts to 2 days.
  const ClockTrust trust = JudgeClock(GoodEvidence(), {});
  EXPECT_TRUE(trust.trusted);
  EXPECT_EQ(trust.line,
            "clock trusted: RTC 2027-03-02 08:14:05 UTC, last confirmed 2027-02-27 17:40:11 UTC, "
            "2 days ago");
}

// Each condition alone withholds the trust, and the line says which.
TEST(ClockTrust, EachFailedConditionShowsTheForm) {
  // Each reason is the part between the fixed start and end of the line. Cases that move the
  // hardware clock move the system clock with it, so that their agreement cannot be what fails.
  // The reading one second before the record is also before both lower bounds, so its expected
  // line relies on the record being compared first. The gap case is 60 days and one second after
  // the record.
  const struct {
    const char* name;
    std::function<void(ClockEvidence&)> change;
    const char* why;
  } cases[] = {
      {"no reading",
       [](ClockEvidence& e) { e.rtc.reset(), e.rtcProblem = "/dev/rtc0: Invalid argument"; },
       "the hardware clock reads no time (/dev/rtc0: Invalid argument)"},
      {"invalid data", [](ClockEvidence& e) { e.healthError = 0, e.health = kRtcDataInvalid; },
       "RTC 2027-03-02 08:14:05 UTC, but its driver reports invalid data"},
      {"low battery", [](ClockEvidence& e) { e.healthError = 0, e.health = kRtcBackupLow; },
       "RTC 2027-03-02 08:14:05 UTC, but its driver reports a low battery"},
      {"empty battery", [](ClockEvidence& e) { e.healthError = 0, e.health = kRtcBackupEmpty; },
       "RTC 2027-03-02 08:14:05 UTC, but its driver reports an empty battery"},
      {"health unreadable", [](ClockEvidence& e) { e.healthError = EIO; },
       "RTC 2027-03-02 08:14:05 UTC, but its battery cannot be asked (Input/output error)"},
      {"no record",
       [](ClockEvidence& e) {
         // Record and reason change together, because the reason is what the line quotes when
         // there is no record.
         e.record.reset();
         e.recordProblem = "/var/lib/halvoren/confirmed: No such file or directory";
       },
       "RTC 2027-03-02 08:14:05 UTC, but no confirmation is recorded "
       "(/var/lib/halvoren/confirmed: No such file or directory)"},
      {"no machine id", [](ClockEvidence& e) { e.machineId.clear(); },
       "RTC 2027-03-02 08:14:05 UTC, but this machine's id is unknown"},
      {"another machine", [](ClockEvidence& e) { e.record->machineId = std::string(32, 'f'); },
       "RTC 2027-03-02 08:14:05 UTC, but the recorded confirmation is of another machine "
       "(ffffffffffffffffffffffffffffffff)"},
      {"before the record",
       [](ClockEvidence& e) { e.rtc = At("2027-02-27T17:40:10"), e.system = *e.rtc; },
       "RTC 2027-02-27 17:40:10 UTC is before the last confirmed 2027-02-27 17:40:11 UTC"},
      {"before a bound",
       [](ClockEvidence& e) { e.lowerBounds[1].time = At("2027-03-02T08:14:06"); },
       "RTC 2027-03-02 08:14:05 UTC is before fake-hwclock's file (2027-03-02 08:14:06 UTC)"},
      {"past the gap",
       [](ClockEvidence& e) { e.rtc = At("2027-04-28T17:40:12"), e.system = *e.rtc; },
       "RTC 2027-04-28 17:40:12 UTC, last confirmed 2027-02-27 17:40:11 UTC, 60 days ago: more "
       "than 60 days"},
      {"system clock apart", [](ClockEvidence& e) { e.system = *e.rtc - 6; },
       "RTC 2027-03-02 08:14:05 UTC, but the system clock reads 2027-03-02 08:13:59 UTC, 6 s "
       "apart"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that changes do not add up.
    ClockEvidence e = GoodEvidence();
    c.change(e);
    const ClockTrust trust = JudgeClock(e, {});
    EXPECT_FALSE(trust.trusted) << c.name;
    // The whole line is compared: a case refused for the wrong reason fails too.
    EXPECT_EQ(trust.line, std::string("clock not trusted: ") + c.why + "; the form is shown")
        << c.name;
  }
}

// The edges are trusted: the hardware clock at the record's second and at the bounds', the gap
// to its last second, the system clock 5 s apart, health flags that do not matter, a driver
// that does not tell; and the option's gap replaces 60 days.
TEST(ClockTrust, TheEdgesAreTrusted) {
  // The health value 0x18 has the bits 0x8 and 0x10, and neither is among the flags that
  // JudgeClock looks for (0x1, 0x2 and 0x4).
  const struct {
    const char* name;
    std::function<void(ClockEvidence&)> change;
    ClockTrustSetting setting;
  } cases[] = {
      {"at the record",
       [](ClockEvidence& e) {
         // The reading is moved first, because the bound and the system clock are then taken from
         // it. All of them fall on the same second, which passes since only an earlier reading is
         // refused.
         e.rtc = e.record->time;
         e.lowerBounds = {{"timesyncd's clock file", *e.rtc}};
         e.system = *e.rtc;
       },
       {}},
      {"the gap's last second",
       [](ClockEvidence& e) {
         // 60 * 86400 is exactly the default gap, and the system clock is exactly 5 s ahead: both
         // limits are inclusive and are met in the same case.
         e.rtc = e.record->time + 60 * 86400;
         e.system = *e.rtc + 5;
       },
       {}},
      {"accuracy low, switched over",
       [](ClockEvidence& e) { e.healthError = 0, e.health = 0x18; },
       {}},
      {"EINVAL from a driver that does not tell",
       [](ClockEvidence& e) { e.healthError = EINVAL; },
       {}},
      {"a longer gap",
       [](ClockEvidence& e) { e.rtc = e.record->time + 90 * 86400, e.system = *e.rtc; },
       {std::chrono::days{90}}},
  };
  for (const auto& c : cases) {
    ClockEvidence e = GoodEvidence();
    c.change(e);
    // Judged a second time only for the message, which then names the reason for a refusal.
    // JudgeClock changes nothing, so both calls agree.
    EXPECT_TRUE(JudgeClock(e, c.setting).trusted)
        << c.name << ": " << JudgeClock(e, c.setting).line;
  }
  ClockEvidence e = GoodEvidence();
  e.rtc = e.record->time + 3 * 86400;
  EXPECT_FALSE(JudgeClock(e, {std::chrono::days{2}}).trusted);
}

// The evidence as read: the hardware clock in the time scale of /etc/adjtime, the record, the
// machine id, timesyncd's date and fake-hwclock's text as lower bounds.
TEST(ClockTrust, TheEvidenceIsReadFromTheClocksAndFiles) {
  // Needed because the adjtime file below says LOCAL: the fields 09:14:05 are turned into UTC by
  // the rules of this zone, an hour ahead in March before summer time begins.
  ScopedTimeZone zone("Europe/Berlin");
  ManualRealtime system(Utc("2027-03-02T08:14:06.5"));
  FakeRtc rtc;
  rtc.readError = 0;
  rtc.reading = {2027, 3, 2, 9, 14, 5};  // local time: 08:14:05 UTC
  FakeAdjtime adjtime;
  adjtime.file = {0, "0.0 0 0\n0\nLOCAL\n"};
  FakeSavedClockFiles files;
  // Time, voucher's word and machine id, each with its line break, as ConfirmationText writes
  // them.
  files.files[kConfirmationRecordPath].text =
      "2027-02-27 17:40:11 UTC\noperator\n0123456789abcdef0123456789abcdef\n";
  files.files[kMachineIdPath].text = std::string(kId) + "\n";
  // The .9 shows that the fraction is cut and not rounded: the bound expected below is 00:00:00.
  files.files[kTimesyncClockPath].modified = Utc("2027-02-28T00:00:00.9");
  // The line break lies beyond the 19 characters that are checked, so it does not spoil the form.
  files.files[kFakeHwclockPath].text = "2027-02-27 18:00:00\n";

  const ClockEvidence e = GatherClockEvidence(system, rtc, adjtime, files);
  // ASSERT and not EXPECT, because the next line dereferences the value and must not run without
  // one.
  ASSERT_TRUE(e.rtc);
  EXPECT_EQ(*e.rtc, At("2027-03-02T08:14:05"));
  EXPECT_EQ(e.healthError, ENOTTY);
  ASSERT_TRUE(e.record);
  EXPECT_EQ(e.record->time, At("2027-02-27T17:40:11"));
  EXPECT_EQ(e.machineId, kId);
  // Guards the indexing below. The order is that of gathering: timesyncd first, then fake-hwclock.
  ASSERT_EQ(e.lowerBounds.size(), 2u);
  EXPECT_EQ(e.lowerBounds[0].what, "timesyncd's clock file");
  EXPECT_EQ(e.lowerBounds[0].time, At("2027-02-28T00:00:00"));
  EXPECT_EQ(e.lowerBounds[1].what, "fake-hwclock's file");
  EXPECT_EQ(e.lowerBounds[1].time, At("2027-02-27T18:00:00"));
  EXPECT_EQ(e.system, At("2027-03-02T08:14:06"));
  // The system clock's 06.5 counts as 06, which is 1 s from the hardware clock.
  EXPECT_TRUE(JudgeClock(e, {}).trusted);

  // GMT is not taken as a time scale. The device still gives its fields, but without a known scale
  // they yield no time.
  adjtime.file = {0, "0.0 0 0\n0\nGMT\n"};
  const ClockEvidence unknown = GatherClockEvidence(system, rtc, adjtime, files);
  EXPECT_FALSE(unknown.rtc);
  EXPECT_FALSE(JudgeClock(unknown, {}).trusted);
  // The adjtime file is still unusable, yet the device's own error is expected, as the device is
  // asked first.
  rtc.readError = EINVAL;
  files.files.erase(kConfirmationRecordPath);
  const ClockEvidence none = GatherClockEvidence(system, rtc, adjtime, files);
  EXPECT_EQ(none.rtcProblem, "/dev/rtc0: Invalid argument");
  EXPECT_EQ(none.recordProblem, "/var/lib/halvoren/confirmed: No such file or directory");
}

}  // namespace
}  // namespace halvoren
