/*
 * Checks the simulated clock against a base moved by hand: it must run on with the base, keep a
 * set time as a distance from it, and stay put when it refuses one. Each case builds its own base
 * and simulation, so no offset carries over.
 */
#include "clock/simulated_realtime.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "clock/local_clock.hpp"
#include "tests/support/fake_clock.hpp"
#include "text/failure.hpp"

namespace halvoren {
namespace {

using testing::ManualRealtime;
using testing::ScopedTimeZone;
using testing::Utc;
using testing::UtcText;

TEST(SimulatedRealtime, RunsOnWithItsBaseAndNeverSetsIt) {
  ManualRealtime base(Utc("2026-05-14T09:41:27.5"));
  SimulatedRealtime simulated(base);
  EXPECT_EQ(UtcText(simulated.Now()), "2026-05-14T09:41:27.500000000");
  base.Advance(5);
  EXPECT_EQ(UtcText(simulated.Now()), "2026-05-14T09:41:32.500000000");

  simulated.Set(Utc("1999-12-31T23:59:59.9"));
  EXPECT_EQ(UtcText(simulated.Now()), "1999-12-31T23:59:59.900000000");
  // The carry runs through to the year: 59.9 s + 0.25 s = 60.15 s, so 1999 ends.
  base.Advance(0, 250'000'000);
  EXPECT_EQ(UtcText(simulated.Now()), "2000-01-01T00:00:00.150000000");

  EXPECT_TRUE(base.Sets().empty());
  EXPECT_EQ(UtcText(base.Now()), "2026-05-14T09:41:32.750000000");
}

// The kernel refuses times before the epoch, odd nanoseconds and times past its limit, which
// the simulation must refuse too, leaving its time as it was.
TEST(SimulatedRealtime, RefusesWhatTheKernelRefuses) {
  // 946'080'000 is 30 * 365 * 24 * 3600. The limit itself is already refused, hence the last - 1.
  const std::time_t kLastSecond = 9'223'372'036LL - 946'080'000LL - 1;
  const struct {
    std::timespec time;
    bool accepted;
  } cases[] = {
      {{0, 0}, true},   {{kLastSecond, 999'999'999}, true},
      {{-1, 0}, false}, {{kLastSecond + 1, 0}, false},
      {{0, -1}, false}, {{0, 1'000'000'000}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.time.tv_sec) + "." + std::to_string(c.time.tv_nsec));
    ManualRealtime base(Utc("2026-05-14T09:41:27"));
    SimulatedRealtime simulated(base);
    if (c.accepted) {
      // With the base in 2026, setting {0, 0} needs a negative offset, which Now() must cancel
      // exactly.
      simulated.Set(c.time);
      EXPECT_EQ(simulated.Now().tv_sec, c.time.tv_sec);
      EXPECT_EQ(simulated.Now().tv_nsec, c.time.tv_nsec);
    } else {
      EXPECT_THROW(simulated.Set(c.time), Failure);
      // The range check comes before the offset is touched, so the simulation still shows its
      // base's time.
      EXPECT_EQ(UtcText(simulated.Now()), "2026-05-14T09:41:27.000000000");
    }
  }
}

TEST(SimulatedRealtime, TheDeviceOnItAnswersAsOnTheRealClock) {
  ScopedTimeZone inZone("UTC");
  ManualRealtime base(Utc("2026-05-14T09:41:27"));
  SimulatedRealtime simulated(base);
  LocalClock clock(simulated);
  clock.SetDate(2024, 2, 29);
  EXPECT_EQ(clock.Read(), (ClockReading{2024, 2, 29, 9, 41, 27, 0}));
  // 2023 has no 29 February, while 9999-12-31 is a real date that lies beyond the clock's range.
  // Neither may disturb the date set before.
  EXPECT_THROW(clock.SetDate(2023, 2, 29), Failure);
  EXPECT_THROW(clock.SetDate(9999, 12, 31), Failure) << "past the kernel's limit";
  EXPECT_EQ(clock.Read(), (ClockReading{2024, 2, 29, 9, 41, 27, 0}));
  EXPECT_TRUE(base.Sets().empty());
}

}  // namespace
}  // namespace halvoren
