#pragma once

#include <optional>
#include <string>

#include "clock/confirmation_record.hpp"

namespace halvoren {

inline constexpr const char* kTimesyncMarker = "synchronized";

// Someone other than the operator has synchronized the system clock: who, and what says so.
struct Synchronization {
  Voucher by = Voucher::Timesyncd;
  std::string evidence;  // "/run/systemd/timesync/synchronized", "adjtimex: maximum error 0.2 s"
};

// Looks, without waiting, whether the system clock has been synchronized: timesyncd's marker,
// the kernel's own view. The real one also wakes the terminal's wait when its marker may have
// come.
class SynchronizationSource {
 public:
  virtual ~SynchronizationSource() = default;
  virtual std::optional<Synchronization> Look() = 0;
  // Nothing more is asked: the watch lets go of what it watched.
  virtual void Stop() = 0;
};

}  // namespace halvoren
