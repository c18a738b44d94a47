#pragma once

#include <functional>
#include <optional>

#include "text/failure.hpp"

namespace halvoren::testing {

// The error code of the failure a call raises, or nothing when it goes through.
inline std::optional<int> FailureCodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.Code();
  }
  return std::nullopt;
}

}  // namespace halvoren::testing
