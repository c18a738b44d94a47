#pragma once

#include "app/options.hpp"
#include "app/platform.hpp"

namespace halvoren {

// One run of the program on the given machine, from the check of the right to set the clock
// to the last line on standard error; the exit status.
int RunHalvoren(const Options& options, Platform& platform);

}  // namespace halvoren
