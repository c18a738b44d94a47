#pragma once

#include <ctime>

#include "clock/realtime_source.hpp"

namespace halvoren {

// A clock for trying the program: it starts at the time of another source and runs on with
// it; a set only moves its own offset, so the other source is only ever read. It refuses what
// the Linux kernel refuses, so that it answers as the real clock would.
class SimulatedRealtime : public RealtimeSource {
 public:
  explicit SimulatedRealtime(RealtimeSource& base) : base_(base) {}
  std::timespec Now() override;
  void Set(const std::timespec& time) override;

 private:
  RealtimeSource& base_;
  std::timespec offset_{0, 0};
};

// Whether the Linux kernel takes this time for its realtime clock: none before the epoch and
// none so late that thirty years of uptime would overflow its 64-bit nanoseconds (about 2232).
bool KernelAcceptsRealtime(const std::timespec& time);

}  // namespace halvoren
