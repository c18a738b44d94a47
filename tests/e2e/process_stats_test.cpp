// The memory figures of a process: the parser on texts laid out as the kernel writes them, and
// the reader on this process, whose private pages grow by what it writes.
#include "tests/e2e/process_stats.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace halvoren::e2e {
namespace {

// An smaps_rollup of a small process, as Linux 6 writes it.
constexpr const char* kRollup =
    "55a155be2000-7fff9fb1a000 ---p 00000000 00:00 0                          [rollup]\n"
    "Rss:                1780 kB\n"
    "Pss:                 398 kB\n"
    "Pss_Dirty:           116 kB\n"
    "Pss_Anon:            116 kB\n"
    "Pss_File:            282 kB\n"
    "Shared_Clean:       1600 kB\n"
    "Shared_Dirty:          0 kB\n"
    "Private_Clean:        64 kB\n"
    "Private_Dirty:       120 kB\n"
    "Referenced:         1780 kB\n";

struct RollupCase {
  const char* name;
  std::string text;
  std::optional<MemoryUse> expected;
};

void PrintTo(const RollupCase& c, std::ostream* out) {
  *out << c.name;
}

class MemoryUseParsing : public ::testing::TestWithParam<RollupCase> {};

TEST_P(MemoryUseParsing, TakesPrivateDirtyAndPssByTheirWholeNames) {
  const RollupCase& c = GetParam();
  auto parsed = ParseMemoryUse(c.text);
  ASSERT_EQ(parsed.has_value(), c.expected.has_value());
  if (!parsed) return;
  EXPECT_EQ(parsed->privateDirtyKib, c.expected->privateDirtyKib);
  EXPECT_EQ(parsed->proportionalKib, c.expected->proportionalKib);
}

INSTANTIATE_TEST_SUITE_P(
    Rollups, MemoryUseParsing,
    ::testing::Values(
        RollupCase{"AsWritten", kRollup, MemoryUse{120, 398}},
        // Older kernels have no Pss_Dirty; a reader that matched "Pss" as a prefix would take
        // whichever Pss_ line came first.
        RollupCase{"PssAfterItsParts",
                   "Pss_Anon: 7 kB\nPss_File: 9 kB\nPss: 16 kB\nPrivate_Dirty: 5 kB\n",
                   MemoryUse{5, 16}},
        RollupCase{"WithoutPrivateDirty", "Rss: 100 kB\nPss: 40 kB\n", std::nullopt},
        RollupCase{"WithoutPss", "Pss_Anon: 7 kB\nPrivate_Dirty: 5 kB\n", std::nullopt},
        RollupCase{"Empty", "", std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ProcessMemoryUse, GrowsByThePagesThisProcessWrites) {
  constexpr std::size_t kBytes = 16 << 20;
  auto before = ProcessMemoryUse(getpid());
  ASSERT_TRUE(before.has_value());
  // Fresh pages of its own, apart from any allocator (a sanitizer's one keeps and gives back
  // memory as it sees fit), each written once.
  void* mapped = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* block = static_cast<volatile char*>(mapped);
  for (std::size_t i = 0; i < kBytes; i += 4096) block[i] = static_cast<char>((i >> 12) | 1);
  auto after = ProcessMemoryUse(getpid());
  ASSERT_TRUE(after.has_value());
  // Pages written by this process alone: private, dirty, and counted whole in its Pss. The rest
  // of the process moves meanwhile by a few MiB at the most: a sanitizer's allocator hands
  // memory back as it sees fit, and the Pss of shared pages moves with every process that maps
  // them too (the tests beside it start and end).
  EXPECT_GE(after->privateDirtyKib - before->privateDirtyKib, 12 * 1024);
  EXPECT_GE(after->proportionalKib - before->proportionalKib, 12 * 1024);
  EXPECT_LE(after->privateDirtyKib, after->proportionalKib);
  munmap(mapped, kBytes);
}

TEST(WaitsForSomething, OnlyBlockedAndNotInASleepForATime) {
  const struct {
    std::string text;
    bool waits;
  } cases[] = {
      {std::to_string(SYS_ppoll) + " 0x7ffd 0x3 0x0 0x0 0x8 0x0 0x7ffd 0x7f12\n", true},
      {std::to_string(SYS_read) + " 0x0 0x7ffd 0x1 0x0 0x0 0x0 0x7ffd 0x7f12\n", true},
      {std::to_string(SYS_wait4) + " 0xffffffff 0x7ffd 0x0 0x0 0x0 0x0 0x7ffd 0x7f12\n", true},
      {std::to_string(SYS_clock_nanosleep) + " 0x1 0x1 0x7ffd 0x0 0x0 0x0 0x7ffd 0x7f12\n", false},
      {std::to_string(SYS_nanosleep) + " 0x7ffd 0x0 0x0 0x0 0x0 0x0 0x7ffd 0x7f12\n", false},
      {"running\n", false},
      {"-1 0x7ffd 0x7f12\n", false},  // stopped outside any call
  };
  for (const auto& c : cases) EXPECT_EQ(WaitsForSomething(c.text), c.waits) << c.text;
}

TEST(ProcessWaitsForSomething, TellsAReadFromASleep) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    char byte;
    _exit(read(input[0], &byte, 1) == 1 ? 0 : 1);
  }
  const pid_t sleeper = fork();
  if (sleeper == 0) {
    sleep(30);
    _exit(0);
  }
  // Until both are blocked in their calls.
  for (int tries = 0; tries < 500 && !ProcessWaitsForSomething(reader).value_or(false); ++tries) {
    usleep(10'000);
  }
  for (int tries = 0; tries < 500 && ProcessState(sleeper) != 'S'; ++tries) usleep(10'000);
  EXPECT_EQ(ProcessWaitsForSomething(reader), true);
  EXPECT_EQ(ProcessWaitsForSomething(sleeper), false);
  kill(sleeper, SIGKILL);
  ASSERT_EQ(write(input[1], "x", 1), 1);
  int status = 0;
  waitpid(reader, &status, 0);
  waitpid(sleeper, &status, 0);
  close(input[0]);
  close(input[1]);
}

TEST(ProcessMemoryUse, GivesNothingForAProcessThatHasGone) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(ProcessMemoryUse(child).has_value());
}

}  // namespace
}  // namespace halvoren::e2e
