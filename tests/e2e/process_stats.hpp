#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace halvoren::e2e {

// What the kernel reports about a running process, read from /proc/<pid>. Each reader gives
// nothing once the process has gone (or was reaped).

// The scheduling state letter of /proc/<pid>/stat: 'R' running, 'S' sleeping in a wait, ...
std::optional<char> ProcessState(pid_t pid);

// User plus system CPU time from /proc/<pid>/stat, in whole clock ticks (10 ms on most systems).
std::optional<std::chrono::microseconds> ProcessCpuTimeFromTicks(pid_t pid);

// CPU time from /proc/<pid>/schedstat, to the nanosecond.
std::optional<std::chrono::nanoseconds> ProcessCpuTimeFine(pid_t pid);

// Whether the process is blocked in a call that waits for something to come (input, a child),
// from /proc/<pid>/syscall: not running, and not in a sleep for a time of its own (nanosleep,
// clock_nanosleep), as a program that waits out a tone is. One look at one file, so that a
// process between two such sleeps is not taken for waiting. Nothing when it cannot be read.
std::optional<bool> ProcessWaitsForSomething(pid_t pid);
// The same from the text of such a file.
bool WaitsForSomething(std::string_view syscallText);

// Bytes the process has received from read calls of any kind (rchar of /proc/<pid>/io).
std::optional<std::uint64_t> ProcessBytesRead(pid_t pid);

// Peak resident memory (VmHWM of /proc/<pid>/status), in kibibytes. It counts every page of
// the shared libraries the process has touched, pages that all their other users share.
std::optional<long> ProcessPeakResidentKib(pid_t pid);

// What a process costs the system now, in kibibytes, from /proc/<pid>/smaps_rollup: the pages
// only it has written (Private_Dirty), and its proportional share of every page it maps, each
// shared page divided among the processes that map it (Pss).
struct MemoryUse {
  long privateDirtyKib = 0;
  long proportionalKib = 0;
};
std::optional<MemoryUse> ProcessMemoryUse(pid_t pid);

// The same from the text of an smaps_rollup file; nothing when either figure is missing.
std::optional<MemoryUse> ParseMemoryUse(std::string_view smapsRollup);

}  // namespace halvoren::e2e
