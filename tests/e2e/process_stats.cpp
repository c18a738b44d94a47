/*
 * Takes figures about a process out of the text files in /proc. ReadProcFile fetches a whole file,
 * StatFieldsAfterName and KeyedNumber pick values from its text, and the public functions turn
 * them into units. A missing file or key travels up as an empty optional, whereas text that is no
 * number where one is expected makes std::stoll throw. Nothing is kept between calls, so figures
 * from two calls belong to different moments.
 */
#include "tests/e2e/process_stats.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace halvoren::e2e {
namespace {

std::optional<std::string> ReadProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that opened may still yield no text, as when the process ends before the read; that
  // counts as no answer too.
  if (text.empty()) return std::nullopt;
  return text;
}

// The fields of /proc/<pid>/stat after the command name, which may itself hold spaces and
// parentheses; fields[0] is the state (field 3 of proc(5)).
std::optional<std::vector<std::string>> StatFieldsAfterName(pid_t pid) {
  auto text = ReadProcFile(pid, "stat");
  if (!text) return std::nullopt;
  // In "7 (a) b) S 1" the last parenthesis is the one after b, which leaves the fields S and 1.
  auto close = text->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text->substr(close + 1));
  std::vector<std::string> fields{std::istream_iterator<std::string>(rest),
                                  std::istream_iterator<std::string>()};
  return fields;
}

// The number after "key:" in a text of "key: value" lines.
std::optional<long long> KeyedNumber(std::string_view text, std::string_view key) {
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    // The colon must follow the key directly, so Pss does not match a Pss_Dirty line. The size
    // check comes first because it keeps line[key.size()] inside the line.
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
        line[key.size()] == ':') {
      // std::stoll skips the padding and stops at the unit: "Pss:   398 kB" gives 398.
      return std::stoll(line.substr(key.size() + 1));
    }
  }
  return std::nullopt;
}

std::optional<long long> KeyedNumber(pid_t pid, const char* file, std::string_view key) {
  auto text = ReadProcFile(pid, file);
  if (!text) return std::nullopt;
  return KeyedNumber(*text, key);
}

}  // namespace

std::optional<char> ProcessState(pid_t pid) {
  auto fields = StatFieldsAfterName(pid);
  if (!fields || fields->empty()) return std::nullopt;
  // Fields split at white space are never empty, so a first letter exists.
  return (*fields)[0][0];
}

bool WaitsForSomething(std::string_view syscallText) {
  // "running"; or the number of the call it is blocked in and its arguments, -1 outside any.
  std::istringstream fields{std::string(syscallText)};
  long number = -1;
  if (!(fields >> number) || number < 0) return false;
  return number != SYS_nanosleep && number != SYS_clock_nanosleep;
}

std::optional<bool> ProcessWaitsForSomething(pid_t pid) {
  auto text = ReadProcFile(pid, "syscall");
  if (!text) return std::nullopt;
  return WaitsForSomething(*text);
}

std::optional<std::chrono::microseconds> ProcessCpuTimeFromTicks(pid_t pid) {
  auto fields = StatFieldsAfterName(pid);
  // utime and stime are fields 14 and 15, that is 11 and 12 after the state.
  if (!fields || fields->size() < 13) return std::nullopt;
  long long ticks = std::stoll((*fields)[11]) + std::stoll((*fields)[12]);
  long perSecond = sysconf(_SC_CLK_TCK);
  // Multiplying first keeps the fractions of a second: at 100 ticks a second, 3 + 2 ticks give
  // 5'000'000 / 100 = 50'000 microseconds, where 5 / 100 alone would be 0.
  return std::chrono::microseconds(ticks * 1'000'000 / perSecond);
}

std::optional<std::chrono::nanoseconds> ProcessCpuTimeFine(pid_t pid) {
  auto text = ReadProcFile(pid, "schedstat");
  if (!text) return std::nullopt;
  // The CPU time is the first of several numbers on the line, and std::stoll stops at the space
  // after it.
  return std::chrono::nanoseconds(std::stoll(*text));
}

std::optional<std::uint64_t> ProcessBytesRead(pid_t pid) {
  auto value = KeyedNumber(pid, "io", "rchar");
  if (!value) return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

std::optional<long> ProcessPeakResidentKib(pid_t pid) {
  auto value = KeyedNumber(pid, "status", "VmHWM");
  if (!value) return std::nullopt;
  return static_cast<long>(*value);
}

std::optional<MemoryUse> ParseMemoryUse(std::string_view smapsRollup) {
  auto privateDirty = KeyedNumber(smapsRollup, "Private_Dirty");
  auto proportional = KeyedNumber(smapsRollup, "Pss");
  // One figure alone gives nothing, so that a missing line cannot pass for 0 kB.
  if (!privateDirty || !proportional) return std::nullopt;
  return MemoryUse{static_cast<long>(*privateDirty), static_cast<long>(*proportional)};
}

std::optional<MemoryUse> ProcessMemoryUse(pid_t pid) {
  auto text = ReadProcFile(pid, "smaps_rollup");
  if (!text) return std::nullopt;
  return ParseMemoryUse(*text);
}

}  // namespace halvoren::e2e
