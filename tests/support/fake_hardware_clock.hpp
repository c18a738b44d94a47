#pragma once

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "clock/hardware_clock.hpp"
#include "clock/system_log.hpp"

namespace halvoren::testing {

// A hardware clock that keeps every write it takes, or answers every write with an errno.
class FakeRtc : public RtcDevice {
 public:
  std::string Name() const override { return "/dev/rtc0"; }
  int Set(const RtcFields& fields) override {
    ++attempts;
    if (refusal != 0) return refusal;
    writes.push_back(fields);
    return 0;
  }
  int Read(RtcFields& fields) override {
    if (readError == 0) fields = reading;
    return readError;
  }
  int ReadHealth(unsigned& flags) override {
    if (healthError == 0) flags = health;
    return healthError;
  }
  int refusal = 0;  // the errno every write gets; 0 takes them
  RtcFields reading;
  int readError = EINVAL;  // as a clock that was never set answers
  unsigned health = 0;
  int healthError = ENOTTY;
  int attempts = 0;
  std::vector<RtcFields> writes;
};

// /etc/adjtime as the test wants it: a text, or an errno (ENOENT: no file).
class FakeAdjtime : public AdjtimeFile {
 public:
  FileText Read() override { return file; }
  FileText file{0, "0.0 0 0\n0\nUTC\n"};
};

// The system log as lines "<priority> <text>", in order.
class RecordingLog : public SystemLog {
 public:
  void Record(LogPriority priority, std::string_view line) override {
    static constexpr const char* kNames[] = {"error", "warning", "notice", "info"};
    lines.push_back(std::string(kNames[static_cast<int>(priority)]) + " " + std::string(line));
  }
  // The signal line as it stands, the signal's name as "SIG?"; empty when withdrawn.
  void PrepareSignalLine(LogPriority priority, std::string_view start,
                         std::string_view end) override {
    static constexpr const char* kNames[] = {"error", "warning", "notice", "info"};
    signalLine = std::string(kNames[static_cast<int>(priority)]) + " " + std::string(start) +
                 "SIG?" + std::string(end);
  }
  void WithdrawSignalLine() override { signalLine.clear(); }
  std::vector<std::string> lines;
  std::string signalLine;
};

}  // namespace halvoren::testing
