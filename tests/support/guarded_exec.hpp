#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace halvoren::testing {

// Every program a test starts goes through here: it runs without CAP_SYS_TIME in its bounding,
// inheritable and ambient sets, so that nothing it does or execs can gain the right to set this
// machine's clock. Where the capability cannot be taken away (no right to change the bounding
// set), the program is not started at all.

// Whether this process still has CAP_SYS_TIME in its bounding set.
bool ClockCapabilityInBoundingSet();

// Takes CAP_SYS_TIME out of this process's bounding, inheritable and ambient sets. Only
// async-signal-safe calls, for a child between fork and exec. False when the capability is
// still in the bounding set afterwards.
bool DropClockCapability();

// In a child between fork and exec: drops the capability and execs; on any failure writes why
// to the pipe (read by ThrowIfNotStarted) and ends with status 127.
[[noreturn]] void ExecWithoutClockCapability(char** argv, char** envp, int errorPipe);

// In the parent, once the child's end of the pipe is closed: throws, after reaping the child,
// when the child reported that it could not start.
void ThrowIfNotStarted(int errorPipe, pid_t child, const std::string& program);

// Starts a program with the given standard input and output (standard error as this process
// has it), through ExecWithoutClockCapability. Throws when it could not be started.
pid_t StartWithStreams(const std::vector<std::string>& command,
                       const std::vector<std::string>& environment, int input, int output);

}  // namespace halvoren::testing
