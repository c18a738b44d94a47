#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/options.hpp"
#include "app/run_claim.hpp"
#include "clock/system_log.hpp"

namespace halvoren {

// One form's run on this machine, on the terminal its process has been given, claiming the
// run through `claim`; its status. `console` names it, "ttyS0"; `newsFd` is readable whenever
// the claim has news, and the form's waits for a key must end on it.
using FormRun = std::function<int(RunClaim& claim, const std::string& console, int newsFd)>;
// A line about the consoles themselves: to the log, and to standard error.
using ConsolesSay = std::function<void(LogPriority priority, std::string_view line)>;

// The form on each console the options choose, each in a process of its own, answered on one
// of them: the status of that run. Where there is no console nothing runs, and the status is 0.
int RunOnConsoles(const Options& options, const FormRun& form, const ConsolesSay& say);

}  // namespace halvoren
