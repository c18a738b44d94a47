/*
 * Checks LocalClock by setting dates and times in several zones and comparing the UTC moment that
 * reaches the realtime source. A table drives the sets, with most of its weight on the hours that
 * a clock change skips or repeats. Separate tests cover reading, and the missing right to set the
 * clock, which must surface as a different kind of exception from a refused value.
 */
#include "clock/local_clock.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "tests/support/failure_code.hpp"
#include "tests/support/fake_clock.hpp"
#include "text/failure.hpp"

namespace halvoren {
namespace {

using testing::ManualRealtime;
using testing::ScopedTimeZone;
using testing::Utc;
using testing::UtcText;

struct DeviceCase {
  const char* name;
  const char* zone;
  const char* startUtc;
  bool setsDate;  // SetDate(year, month, day), else SetTime(h, m, s, hundredths)
  // A date fills three values and leaves the fourth at 0, which SetDate is not given.
  std::array<int, 4> values;
  const char* setUtc;  // what the realtime clock is set to; nullptr: refused
};

// Berlin skips 02:00 to 03:00 on 29 March 2026. SetTime refuses 02:30 there, while SetDate moves
// it to 03:30, which is 01:30 UTC. Coming from July, the summer hint would turn 02:30 into 00:30
// UTC, or 01:30 local, so that try is rejected and the shift is worked out without the hint. On 25
// October 02:30 comes twice, at 00:30 and 01:30 UTC; the clock starts in summer time, so the first
// is taken. Lord Howe's gap is 30 minutes: 02:15 becomes 02:45.
const DeviceCase kDeviceCases[] = {
    {"date keeps time and nanoseconds",
     "UTC",
     "2026-05-14T09:41:27.123456789",
     true,
     {2024, 2, 29},
     "2024-02-29T09:41:27.123456789"},
    {"time keeps the date, hundredths given",
     "UTC",
     "2026-05-14T09:41:27.123456789",
     false,
     {23, 59, 59, 50},
     "2026-05-14T23:59:59.500000000"},
    {"local time in summer",
     "Europe/Berlin",
     "2026-05-14T07:41:27",
     false,
     {12, 0, 0, 0},
     "2026-05-14T10:00:00.000000000"},
    {"local time in winter",
     "Europe/Berlin",
     "2026-01-10T08:41:27",
     false,
     {12, 0, 0, 0},
     "2026-01-10T11:00:00.000000000"},
    {"winter to summer keeps the local time of day",
     "Europe/Berlin",
     "2026-01-10T08:41:27",
     true,
     {2026, 5, 14},
     "2026-05-14T07:41:27.000000000"},
    {"time in the gap", "Europe/Berlin", "2026-03-29T00:30:00", false, {2, 30, 0, 0}, nullptr},
    {"time after the gap",
     "Europe/Berlin",
     "2026-03-29T00:30:00",
     false,
     {3, 30, 0, 0},
     "2026-03-29T01:30:00.000000000"},
    // A date whose time of day falls in the gap: the same moment shifted forward by the gap.
    {"date into the gap",
     "Europe/Berlin",
     "2026-03-28T01:30:00.25",
     true,
     {2026, 3, 29},
     "2026-03-29T01:30:00.250000000"},
    {"date into the gap from summer",
     "Europe/Berlin",
     "2026-07-01T00:30:00",
     true,
     {2026, 3, 29},
     "2026-03-29T01:30:00.000000000"},
    {"date just before the gap",
     "Europe/Berlin",
     "2026-03-28T00:59:59",
     true,
     {2026, 3, 29},
     "2026-03-29T00:59:59.000000000"},
    {"date into the New York gap",
     "America/New_York",
     "2026-03-07T07:30:00",
     true,
     {2026, 3, 8},
     "2026-03-08T07:30:00.000000000"},
    {"date into the half-hour gap of Lord Howe",
     "Australia/Lord_Howe",
     "2026-10-02T15:45:00",
     true,
     {2026, 10, 4},
     "2026-10-03T15:45:00.000000000"},
    {"time in the New York gap",
     "America/New_York",
     "2026-03-08T06:00:00",
     false,
     {2, 15, 0, 0},
     nullptr},
    {"the repeated hour exists",
     "Europe/Berlin",
     "2026-10-25T00:00:00",
     false,
     {2, 30, 0, 0},
     "2026-10-25T00:30:00.000000000"},
    {"the last day of 9999",
     "Europe/Berlin",
     "2026-01-10T08:41:27",
     true,
     {9999, 12, 31},
     "9999-12-31T08:41:27.000000000"},
    {"the first day of the epoch",
     "UTC",
     "2026-01-10T08:41:27",
     true,
     {1970, 1, 1},
     "1970-01-01T08:41:27.000000000"},
    {"a year before the epoch", "UTC", "2026-01-10T08:41:27", true, {1969, 12, 31}, nullptr},
    {"thirtieth of February", "UTC", "2026-01-10T08:41:27", true, {2026, 2, 30}, nullptr},
    {"hundredths past 99", "UTC", "2026-01-10T08:41:27", false, {8, 0, 0, 100}, nullptr},
};

TEST(LocalClock, SetsTheRealtimeClockInLocalTime) {
  for (const DeviceCase& c : kDeviceCases) {
    SCOPED_TRACE(c.name);
    ScopedTimeZone inZone(c.zone);
    // Built anew for each case, so the list of sets starts empty and the clock stands at the
    // case's own start.
    ManualRealtime source(Utc(c.startUtc));
    LocalClock clock(source);
    const auto [a, b, d, e] = c.values;
    const std::optional<int> failure = testing::FailureCodeOf(
        [&] { c.setsDate ? clock.SetDate(a, b, d) : clock.SetTime(a, b, d, e); });
    if (c.setUtc == nullptr) {
      EXPECT_EQ(failure, kIllegalFunctionCall);
      // A refusal must come before the source is touched, not after a wrong time has been set.
      EXPECT_TRUE(source.Sets().empty());
    } else {
      EXPECT_EQ(failure, std::nullopt);
      // Several conversions may be tried for one local time, but just one set may reach the
      // source.
      ASSERT_EQ(source.Sets().size(), 1u);
      EXPECT_EQ(UtcText(source.Sets()[0]), c.setUtc);
    }
  }
}

TEST(LocalClock, ReadsLocalFieldsAndHundredths) {
  ScopedTimeZone inZone("Europe/Berlin");
  ManualRealtime source(Utc("2026-05-14T22:30:07.999999999"));
  LocalClock clock(source);
  // Berlin is two hours ahead in May, so 22:30 UTC is 00:30 the next day. The hundredths are cut,
  // not rounded: 999999999 / 10000000 gives 99, never 100.
  EXPECT_EQ(clock.Read(), (ClockReading{2026, 5, 15, 0, 30, 7, 99}));
  // One nanosecond more carries into the next second, and the hundredths go back to 0.
  source.Advance(0, 1);
  EXPECT_EQ(clock.Read(), (ClockReading{2026, 5, 15, 0, 30, 8, 0}));
}

TEST(LocalClock, MissingRightToSetIsFatalNotARefusal) {
  ManualRealtime source(Utc("2026-05-14T09:41:27"));
  source.DenyPermission();
  LocalClock clock(source);
  // The handlers tell the two exception types apart: a value error can be trapped by its code, but
  // a missing right has to get past that as a FatalFailure. Catching it by hand also gives access
  // to the message.
  try {
    clock.SetTime(10, 0, 0, 0);
    FAIL() << "the set went through";
  } catch (const Failure&) {
    FAIL() << "a missing right reached the error trap as a refusal";
  } catch (const FatalFailure& fatal) {
    const std::string message = fatal.what();
    EXPECT_NE(message.find("root"), std::string::npos) << message;
    EXPECT_NE(message.find("CAP_SYS_TIME"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace halvoren
