#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace halvoren::e2e {

// One set the preloaded fake clock accepted: the realtime it was set to, and the call.
struct ClockSet {
  std::timespec time{};
  std::string call;  // "clock_settime" or "settimeofday"
};

// A fresh, empty file for the preloaded fake clock to append its sets to; removed at the end.
class FakeClockLog {
 public:
  FakeClockLog();
  ~FakeClockLog();
  FakeClockLog(const FakeClockLog&) = delete;
  FakeClockLog& operator=(const FakeClockLog&) = delete;

  const std::string& Path() const { return path_; }
  std::string Contents() const;
  // Every line read as "<seconds>.<nanoseconds> <UTC time> <call>"; a line that does not
  // read so throws, so a change of the format cannot pass for "no sets".
  std::vector<ClockSet> Sets() const;

 private:
  std::string path_;
};

// Epoch seconds of a time given in UTC.
std::time_t UtcEpoch(int year, int month, int day, int hour, int minute, int second);
// "2026-05-14 14:30:00.000000000" in UTC, for comparing sets in readable form.
std::string UtcText(const std::timespec& time);

}  // namespace halvoren::e2e
