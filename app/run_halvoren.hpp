#pragma once

#include "app/options.hpp"
#include "app/platform.hpp"

namespace halvoren {

// One run of the program on the given machine, from the check of the right to set the clock
// to the last line on standard error; the exit status.
int RunHalvoren(const Options& options, Platform& platform);

// With --trust-rtc, whether a good hardware clock stands without the form: judged once for the
// machine, before any form, and said in the log (and, trusted, on standard error's notes).
// Without the option, no.
bool TrustedWithoutTheForm(const Options& options, Platform& platform);

}  // namespace halvoren
