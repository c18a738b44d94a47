#include "posix/capability_posix.hpp"

#include <linux/capability.h>

// The C library has the call but no header for it.
extern "C" int capget(cap_user_header_t header, cap_user_data_t data);

namespace halvoren {

std::optional<bool> MaySetTheClock() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (capget(&header, data) != 0) return std::nullopt;
  return (data[CAP_TO_INDEX(CAP_SYS_TIME)].effective & CAP_TO_MASK(CAP_SYS_TIME)) != 0;
}

}  // namespace halvoren
