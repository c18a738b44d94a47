#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace halvoren::testing {

// Every program a test starts goes through here: it runs without CAP_SYS_TIME in its bounding,
// inheritable and ambient sets, so that nothing it does or execs can gain the right to set this
// machine's clock. Where the capability cannot be taken away (no right to change the bounding
// set), the program is not started at all.

// The emulator that runs the build's programs, as its command's words: a cross build's, whose
// tests run under qemu-user (CMAKE_CROSSCOMPILING_EMULATOR); empty where they run natively.
const std::vector<std::string>& Emulator();

// A program as it is exec'd: its command and environment as given, or, where there is an
// emulator and the program is one of the build's machine (not the build machine's /bin/sh, say),
// under the emulator. The emulator then sets the program's LD_PRELOAD for the program alone
// (-E), as it would otherwise load the program's library into itself.
struct ExecLine {
  std::vector<std::string> command;
  std::vector<std::string> environment;  // NAME=value entries
};
ExecLine UnderTheEmulator(std::vector<std::string> command, std::vector<std::string> environment);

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
// has it), under the emulator where there is one, through ExecWithoutClockCapability. Throws when
// it could not be started.
pid_t StartWithStreams(const std::vector<std::string>& command,
                       const std::vector<std::string>& environment, int input, int output);

}  // namespace halvoren::testing
