/*
 * Gives tests a realtime clock moved by hand, a clock device on top of it, and conversions between
 * UTC text, local fields and epoch times. A set on the device is read back afterwards and recorded
 * as text. Local times are converted in the zone that TZ names at that moment.
 */
#include "tests/support/fake_clock.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "clock/timespec_arithmetic.hpp"

namespace halvoren::testing {

void ManualRealtime::Set(const std::timespec& time) {
  // Refusing first leaves both the time and the list of sets as they were.
  if (denyPermission_) throw ClockPermissionDenied();
  sets_.push_back(time);
  now_ = time;
}

void ManualRealtime::Advance(std::time_t seconds, long nanoseconds) {
  now_ = Sum(now_, {seconds, nanoseconds});
}

std::timespec LocalTimeToRealtime(const ClockReading& local) {
  std::tm fields = ToLocalFields(local);
  // Hundredths become nanoseconds: 36 gives 360,000,000.
  return {std::mktime(&fields), local.hundredths * 10'000'000L};
}

std::timespec Utc(std::string_view iso) {
  std::tm fields{};
  char fraction[16] = "";
  const std::string text(iso);
  const int read =
      std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%9[0-9]", &fields.tm_year, &fields.tm_mon,
                  &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec, fraction);
  // The fraction is the optional seventh field; a text that stops after the minutes gives five and
  // throws.
  if (read < 6) throw std::invalid_argument("not a UTC time: " + text);
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  std::string nanoseconds(fraction);
  // Padding on the right keeps each digit's weight: "36" becomes "360000000", and no fraction
  // becomes nine zeros.
  nanoseconds.resize(9, '0');
  return {timegm(&fields), std::stol(nanoseconds)};
}

std::string UtcText(const std::timespec& time) {
  std::tm fields{};
  gmtime_r(&time.tv_sec, &fields);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09ld", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                time.tv_nsec);
  return text;
}

FakeClock::FakeClock(const Start& start) : source_(LocalTimeToRealtime(start)) {}

void FakeClock::SetDate(int year, int month, int day) {
  device_.SetDate(year, month, day);
  const ClockReading now = Read();
  char made[64];
  std::snprintf(made, sizeof made, "date %04d-%02d-%02d", now.year, now.month, now.day);
  setsMade_.push_back(made);
}

void FakeClock::SetTime(int hour, int minute, int second, int hundredths) {
  device_.SetTime(hour, minute, second, hundredths);
  const ClockReading now = Read();
  char made[64];
  std::snprintf(made, sizeof made, "time %02d:%02d:%02d", now.hour, now.minute, now.second);
  setsMade_.push_back(made);
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  // Copied before setenv, which may invalidate the pointer from getenv; when TZ was unset,
  // earlier_ stays empty and the destructor unsets it again.
  if (const char* earlier = std::getenv("TZ")) earlier_ = earlier;
  setenv("TZ", zone, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (earlier_) {
    setenv("TZ", earlier_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace halvoren::testing
