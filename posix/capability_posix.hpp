#pragma once

#include <optional>

namespace halvoren {

// Whether this process may set the system clock: CAP_SYS_TIME in its effective set, as
// capget(2) tells. Nothing when it cannot tell; then the set itself will say.
std::optional<bool> MaySetTheClock();

}  // namespace halvoren
