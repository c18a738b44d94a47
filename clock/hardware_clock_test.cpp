/*
 * Checks the hardware clock write and the field conversions with fakes for the system clock, the
 * device and the adjtime file. Each table row builds its own fakes under its own time zone, so no
 * row sees another's writes. One table covers writes that succeed, the other covers refusals, and
 * between them a round trip checks that the two conversions undo each other.
 */
#include "clock/hardware_clock.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_hardware_clock.hpp"

namespace halvoren {
namespace {

using testing::FakeAdjtime;
using testing::FakeRtc;
using testing::ManualRealtime;
using testing::ScopedTimeZone;
using testing::Utc;
using Result = HardwareClockWrite::Result;

std::string Text(const RtcFields& f) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return text;
}

// The hardware clock keeps UTC unless /etc/adjtime says LOCAL; the system clock's time at the
// moment of the write goes to it, its fraction of a second dropped.
TEST(HardwareClock, WritesTheSystemTimeInTheScaleAdjtimeNames) {
  // A missing adjtime file, or one without a third line, counts as UTC. LOCAL rows follow the zone
  // at that moment: 12:30:07 UTC is 14:30:07 in Berlin's summer, and 23:30 on 10 January is
  // already 00:30 on the 11th. In New York 07:30 UTC on 8 March 2026 is half an hour past the
  // change to summer time, so 03:30 is written. The last row shows .999 being cut off, not rounded
  // into the year 2000.
  const struct {
    const char* zone;
    const char* systemUtc;
    FileText adjtime;
    const char* written;
  } cases[] = {
      {"Europe/Berlin", "2026-05-14T12:30:07.9", {0, "0.0 0 0\n0\nUTC\n"}, "2026-05-14 12:30:07"},
      {"Europe/Berlin", "2026-05-14T12:30:07.9", {0, "0.0 0 0\n0\nLOCAL\n"}, "2026-05-14 14:30:07"},
      {"Europe/Berlin", "2026-01-10T23:30:00", {0, "0.0 0 0\n0\nLOCAL\n"}, "2026-01-11 00:30:00"},
      {"Europe/Berlin", "2026-05-14T12:30:07", {ENOENT, ""}, "2026-05-14 12:30:07"},
      {"Europe/Berlin", "2026-05-14T12:30:07", {0, "0.0 0 0\n0\n"}, "2026-05-14 12:30:07"},
      {"America/New_York", "2026-03-08T07:30:00", {0, "0 0 0\n0\nLOCAL\n"}, "2026-03-08 03:30:00"},
      {"America/New_York", "2026-03-08T07:30:00", {0, "0 0 0\n0\nUTC\n"}, "2026-03-08 07:30:00"},
      {"UTC", "1999-12-31T23:59:59.999", {0, "0 0 0\n0\nLOCAL\n"}, "1999-12-31 23:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.systemUtc + " " + c.adjtime.text);
    // The zone has to be in place before the write, because localtime_r works with the process's
    // zone.
    ScopedTimeZone inZone(c.zone);
    ManualRealtime system(Utc(c.systemUtc));
    FakeRtc rtc;
    FakeAdjtime adjtime;
    adjtime.file = c.adjtime;
    HardwareClock clock(system, rtc, adjtime);
    const HardwareClockWrite write = clock.WriteSystemTime();
    EXPECT_EQ(write.result, Result::Written);
    EXPECT_EQ(write.device, "/dev/rtc0");
    ASSERT_EQ(rtc.writes.size(), 1u);
    EXPECT_EQ(Text(rtc.writes[0]), c.written);
    // The result must report the same fields that the device received.
    EXPECT_EQ(write.fields, rtc.writes[0]);
    EXPECT_TRUE(system.Sets().empty()) << "the system clock is only read";
  }
}

// Each refusal is a result, never a failure; and a time scale it cannot tell writes nothing.
// The fields of a time in either scale read back as the same second, past 2038 too.
TEST(HardwareClock, FieldsAndSecondsGoBothWays) {
  ScopedTimeZone inZone("Europe/Berlin");
  // None of these falls in Berlin's repeated autumn hour, where local fields fit two different
  // seconds and the way back could land on the other one.
  for (const char* utc : {"2026-05-14T12:30:07", "2026-12-22T23:59:59", "2040-02-29T01:00:00"}) {
    for (const RtcTimeScale scale : {RtcTimeScale::Utc, RtcTimeScale::Local}) {
      SCOPED_TRACE(utc);
      const std::timespec time = Utc(utc);
      EXPECT_EQ(SecondsOf(RtcFieldsOf(time, scale), scale), time.tv_sec);
    }
  }
  EXPECT_EQ(RtcFieldsOf(Utc("2026-05-14T12:30:07"), RtcTimeScale::Local),
            (RtcFields{2026, 5, 14, 14, 30, 7}));
}

TEST(HardwareClock, EveryRefusalIsSaidAndNothingThrows) {
  // ENOENT, ENODEV and ENXIO mean there is no device; the other device errors count as Refused. In
  // the last two rows the device would accept a write (refusal 0), so zero attempts shows that the
  // unknown scale alone stopped it.
  const struct {
    int refusal;
    FileText adjtime;
    Result result;
    const char* problem;
    int attempts;
  } cases[] = {
      {ENOENT, {0, "0 0 0\n0\nUTC\n"}, Result::NoDevice, "/dev/rtc0: No such file or directory", 1},
      {ENODEV, {0, "0 0 0\n0\nUTC\n"}, Result::NoDevice, "/dev/rtc0: No such device", 1},
      {ENXIO, {0, "0 0 0\n0\nUTC\n"}, Result::NoDevice, "/dev/rtc0: No such device or address", 1},
      {EBUSY, {0, "0 0 0\n0\nUTC\n"}, Result::Refused, "/dev/rtc0: Device or resource busy", 1},
      {EACCES, {0, "0 0 0\n0\nUTC\n"}, Result::Refused, "/dev/rtc0: Permission denied", 1},
      {EINVAL, {0, "0 0 0\n0\nUTC\n"}, Result::Refused, "/dev/rtc0: Invalid argument", 1},
      {EPERM, {0, "0 0 0\n0\nUTC\n"}, Result::Refused, "/dev/rtc0: Operation not permitted", 1},
      {0, {EACCES, ""}, Result::UnknownScale, "cannot read /etc/adjtime (Permission denied)", 0},
      {0, {0, "0 0 0\n0\nlocaltime\n"}, Result::UnknownScale, "neither UTC nor LOCAL", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    ScopedTimeZone inZone("UTC");
    ManualRealtime system(Utc("2026-05-14T12:30:07"));
    FakeRtc rtc;
    rtc.refusal = c.refusal;
    FakeAdjtime adjtime;
    adjtime.file = c.adjtime;
    HardwareClock clock(system, rtc, adjtime);
    HardwareClockWrite write;
    EXPECT_NO_THROW(write = clock.WriteSystemTime());
    EXPECT_EQ(write.result, c.result);
    // Looks for a part of the message, so a row can give just the telling words of a longer one.
    EXPECT_NE(write.problem.find(c.problem), std::string::npos) << write.problem;
    // Attempts are counted apart from writes: a refused Set is one attempt and leaves no write.
    EXPECT_EQ(rtc.attempts, c.attempts) << "a time scale it cannot tell must not be guessed";
    EXPECT_TRUE(rtc.writes.empty());
  }
}

}  // namespace
}  // namespace halvoren
