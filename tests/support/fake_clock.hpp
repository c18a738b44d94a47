#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock/clock_device.hpp"
#include "clock/local_clock.hpp"
#include "clock/realtime_source.hpp"

namespace halvoren::testing {

// A realtime clock that stands still until the test moves it, and keeps every set it took.
class ManualRealtime : public RealtimeSource {
 public:
  explicit ManualRealtime(std::timespec start = {0, 0}) : now_(start) {}
  std::timespec Now() override { return now_; }
  // Takes any time, as the kernel would, or answers as a clock without the right to set it.
  void Set(const std::timespec& time) override;

  void MoveTo(const std::timespec& time) { now_ = time; }  // not a set: time passing
  void Advance(std::time_t seconds, long nanoseconds = 0);
  void DenyPermission() { denyPermission_ = true; }
  const std::vector<std::timespec>& Sets() const { return sets_; }

 private:
  std::timespec now_;
  std::vector<std::timespec> sets_;
  bool denyPermission_ = false;
};

// The clock device of the program on a manual realtime clock: it refuses exactly what the real
// device refuses, in the time zone of the test. It starts at a local time.
class FakeClock : public ClockDevice {
 public:
  using Start = ClockReading;
  explicit FakeClock(const Start& start = {});

  ClockReading Read() override { return device_.Read(); }
  void SetDate(int year, int month, int day) override;
  void SetTime(int hour, int minute, int second, int hundredths) override;

  // The sets the device took, as the clock read after each: "date 2026-05-14", "time 09:41:00".
  const std::vector<std::string>& SetsMade() const { return setsMade_; }
  ManualRealtime& Source() { return source_; }

 private:
  ManualRealtime source_;
  LocalClock device_{source_};
  std::vector<std::string> setsMade_;
};

// The epoch time of a local time in the current time zone.
std::timespec LocalTimeToRealtime(const ClockReading& local);

// A UTC time written "2026-05-14T09:41:27" with an optional fraction ".36", and back, always
// with nine digits of fraction: tables of times read better than epoch seconds.
std::timespec Utc(std::string_view iso);
std::string UtcText(const std::timespec& time);

// Sets TZ for the life of the object, and puts the earlier value back after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> earlier_;
};

}  // namespace halvoren::testing
