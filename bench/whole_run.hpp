#pragma once

#include <string>
#include <vector>

#include "tests/e2e/halvoren_launch.hpp"

namespace halvoren::bench {

// Bytes the terminal receives over one whole run: the start, the date step, the time step and
// the finish, the keys typed one at a time as an operator would, each after the program has
// answered the one before. Throws unless the run ends with status 0 after setting the date and
// the time on the fake clock.
long WholeRunBytes(const e2e::HalvorenLaunch& launch, const std::vector<std::string>& keys);

}  // namespace halvoren::bench
