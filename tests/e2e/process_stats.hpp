#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace halvoren::e2e {

// What the kernel reports about a running process, read from /proc/<pid>. Each reader gives
// nothing once the process has gone (or was reaped).

// The scheduling state letter of /proc/<pid>/stat: 'R' running, 'S' sleeping in a wait, ...
std::optional<char> ProcessState(pid_t pid);

// User plus system CPU time from /proc/<pid>/stat, in whole clock ticks (10 ms on most systems).
std::optional<std::chrono::microseconds> ProcessCpuTimeFromTicks(pid_t pid);

// CPU time from /proc/<pid>/schedstat, to the nanosecond.
std::optional<std::chrono::nanoseconds> ProcessCpuTimeFine(pid_t pid);

// Bytes the process has received from read calls of any kind (rchar of /proc/<pid>/io).
std::optional<std::uint64_t> ProcessBytesRead(pid_t pid);

// Peak resident memory (VmHWM of /proc/<pid>/status), in kibibytes.
std::optional<long> ProcessPeakResidentKib(pid_t pid);

}  // namespace halvoren::e2e
