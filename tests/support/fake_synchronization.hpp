#pragma once

#include <optional>

#include "clock/synchronization.hpp"

namespace halvoren::testing {

// A synchronization that comes at the given look (never with 0), and counts looks and stops.
class FakeSynchronization : public SynchronizationSource {
 public:
  std::optional<Synchronization> Look() override {
    ++looks;
    if (syncedAtLook == 0 || looks < syncedAtLook) return std::nullopt;
    return seen;
  }
  void Stop() override { ++stops; }

  int syncedAtLook = 0;
  Synchronization seen{Voucher::Timesyncd, "/run/systemd/timesync/synchronized"};
  int looks = 0;
  int stops = 0;
};

}  // namespace halvoren::testing
