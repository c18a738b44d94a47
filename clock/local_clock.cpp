#include "clock/local_clock.hpp"

#include <optional>

#include "clock/calendar.hpp"
#include "text/failure.hpp"

namespace halvoren {
namespace {

constexpr long kNanosecondsPerHundredth = 10'000'000;

std::tm LocalFields(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

ClockReading ToReading(const std::tm& local, long nanoseconds) {
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(nanoseconds / kNanosecondsPerHundredth)};
}

bool SameFields(const std::tm& local, const ClockReading& wanted) {
  const ClockReading got = ToReading(local, 0);
  return got.year == wanted.year && got.month == wanted.month && got.day == wanted.day &&
         got.hour == wanted.hour && got.minute == wanted.minute && got.second == wanted.second;
}

// The epoch second of a local time, when it exists: mktime moves a time in the gap of a clock
// change to one that exists, and the round trip catches that. isDst is only a hint for the
// repeated hour; mktime decides by itself when it is -1.
std::optional<std::time_t> ToRealtime(const ClockReading& wanted, int isDst) {
  std::tm local = ToLocalFields(wanted, isDst);
  const std::time_t seconds = std::mktime(&local);
  if (!SameFields(LocalFields(seconds), wanted)) return std::nullopt;
  return seconds;
}

// Where a local time falls in the gap of a clock change, mktime takes it with the offset
// from before the change, which is the same moment shifted forward by the gap: 02:30 on the
// night the clocks go from 02:00 to 03:00 becomes 03:30.
std::time_t AfterTheGap(const ClockReading& wanted) {
  std::tm local = ToLocalFields(wanted, -1);
  return std::mktime(&local);
}

}  // namespace

std::tm ToLocalFields(const ClockReading& reading, int isDst) {
  std::tm local{};
  local.tm_year = reading.year - 1900;
  local.tm_mon = reading.month - 1;
  local.tm_mday = reading.day;
  local.tm_hour = reading.hour;
  local.tm_min = reading.minute;
  local.tm_sec = reading.second;
  local.tm_isdst = isDst;
  return local;
}

ClockReading LocalClock::Read() {
  const std::timespec now = source_.Now();
  return ToReading(LocalFields(now.tv_sec), now.tv_nsec);
}

void LocalClock::SetDate(int year, int month, int day) {
  if (!IsSettableDate(year, month, day)) throw Failure(kIllegalFunctionCall);
  const std::timespec now = source_.Now();
  const std::tm local = LocalFields(now.tv_sec);
  ClockReading wanted = ToReading(local, now.tv_nsec);
  wanted.year = year;
  wanted.month = month;
  wanted.day = day;
  SetLocal(wanted, local.tm_isdst, now.tv_nsec, Gap::ShiftForward);
}

void LocalClock::SetTime(int hour, int minute, int second, int hundredths) {
  if (!IsSettableTime(hour, minute, second, hundredths)) throw Failure(kIllegalFunctionCall);
  const std::timespec now = source_.Now();
  const std::tm local = LocalFields(now.tv_sec);
  ClockReading wanted = ToReading(local, 0);
  wanted.hour = hour;
  wanted.minute = minute;
  wanted.second = second;
  SetLocal(wanted, local.tm_isdst, hundredths * kNanosecondsPerHundredth, Gap::Refuse);
}

// A local time in the repeated hour of a clock change exists twice: the one with the clock's
// present offset is taken, so a set there does not jump an hour.
void LocalClock::SetLocal(const ClockReading& wanted, int presentIsDst, long nanoseconds, Gap gap) {
  std::optional<std::time_t> seconds = ToRealtime(wanted, presentIsDst);
  if (!seconds) seconds = ToRealtime(wanted, -1);
  if (!seconds && gap == Gap::ShiftForward) seconds = AfterTheGap(wanted);
  if (!seconds) throw Failure(kIllegalFunctionCall);
  source_.Set({*seconds, nanoseconds});
}

}  // namespace halvoren
