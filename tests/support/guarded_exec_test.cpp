// Every launcher of the tests starts its program without CAP_SYS_TIME, or refuses to start it.
// A test run has no CAP_SYS_TIME to begin with, so the cases run in a user namespace of their
// own: there the bounding set is full again (CAP_SYS_TIME too, which from there cannot reach the
// machine's clock), as for a test started with the right to set the clock.
#include "tests/support/guarded_exec.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/pty_process.hpp"

namespace halvoren::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kNoUserNamespace = 77;
constexpr int kBoundingSetNotFull = 78;

// Takes CAP_SETPCAP, the right to change the bounding set, out of the effective set.
bool DropSetpcap() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[CAP_TO_INDEX(CAP_SETPCAP)].effective &= ~CAP_TO_MASK(CAP_SETPCAP);
  return syscall(SYS_capset, &header, data) == 0;
}

// Puts CAP_SYS_TIME into the inheritable and ambient sets, from where an exec'd program would
// have it in its permitted set even with the bounding set without it.
bool RaiseClockCapabilityForPrograms() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[CAP_TO_INDEX(CAP_SYS_TIME)].inheritable |= CAP_TO_MASK(CAP_SYS_TIME);
  return syscall(SYS_capset, &header, data) == 0 &&
         prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_TIME, 0, 0) == 0;
}

// Runs the body in a child in a new user namespace, with or without the right to change the
// bounding set; the child's exit status.
int InUserNamespace(bool mayDropCapabilities, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWUSER) != 0) _exit(kNoUserNamespace);
    if (!ClockCapabilityInBoundingSet()) _exit(kBoundingSetNotFull);
    if (!mayDropCapabilities && !DropSetpcap()) _exit(kBoundingSetNotFull);
    int status = 0;
    try {
      status = body();
    } catch (...) {
      status = 99;
    }
    _exit(status);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One capability set ("CapBnd", "CapPrm", ...) of a /proc/<pid>/status text; none without it.
std::optional<unsigned long long> CapabilitySet(const std::string& status,
                                                const std::string& name) {
  const auto at = status.find(name + ":");
  if (at == std::string::npos) return std::nullopt;
  return std::strtoull(status.c_str() + at + name.size() + 1, nullptr, 16);
}

constexpr unsigned long long Bit(int capability) {
  return 1ull << capability;
}

std::string ReadAll(int fd) {
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    all.append(buffer, static_cast<std::size_t>(n));
  }
  return all;
}

// Starts the command through one of the launchers; what it printed, or throws.
using Launcher = std::function<std::string(const std::vector<std::string>& command)>;

std::string ThroughStreams(const std::vector<std::string>& command) {
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return "";
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = StartWithStreams(command, {}, input, output[1]);
  close(output[1]);
  close(input);
  std::string printed = ReadAll(output[0]);
  close(output[0]);
  waitpid(pid, nullptr, 0);
  return printed;
}

std::string ThroughPty(const std::vector<std::string>& command) {
  LaunchOptions options;
  options.program = command.front();
  options.arguments.assign(command.begin() + 1, command.end());
  PtyProcess process(options);
  std::string printed;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!process.Ended() && std::chrono::steady_clock::now() < deadline) {
    process.WaitReadable(10);
    printed += process.ReadAvailable();
    process.CheckEnded();
  }
  return printed + process.ReadAvailable();
}

struct LauncherCase {
  const char* name;
  Launcher launch;
};

void PrintTo(const LauncherCase& c, std::ostream* out) {
  *out << c.name;
}

class GuardedLaunch : public ::testing::TestWithParam<LauncherCase> {};

TEST_P(GuardedLaunch, TakesTheClockCapabilityOutOfTheProgramsBoundingSet) {
  const Launcher launch = GetParam().launch;
  const int status = InUserNamespace(true, [&] {
    if (!RaiseClockCapabilityForPrograms()) return 10;
    const std::string printed = launch({"/bin/cat", "/proc/self/status"});
    const auto bounding = CapabilitySet(printed, "CapBnd");
    if (!bounding) return 1;                          // the program did not run
    if (!(*bounding & Bit(CAP_SYS_ADMIN))) return 2;  // it lost more than the one
    for (const char* set : {"CapBnd", "CapInh", "CapAmb", "CapPrm", "CapEff"}) {
      if (CapabilitySet(printed, set).value_or(~0ull) & Bit(CAP_SYS_TIME)) return 3;
    }
    return 0;
  });
  if (status == kNoUserNamespace) GTEST_SKIP() << "no user namespaces here";
  EXPECT_EQ(status, 0);
}

TEST_P(GuardedLaunch, RefusesToStartTheProgramWhenTheCapabilityCannotBeTakenAway) {
  const Launcher launch = GetParam().launch;
  const int status = InUserNamespace(false, [&] {
    try {
      const std::string printed = launch({HALVOREN_EXECUTABLE, "--version"});
      return printed.empty() ? 4 : 5;  // started: 5 if it even ran
    } catch (const std::runtime_error& refusal) {
      const std::string why = refusal.what();
      return why.find("CAP_SYS_TIME") != std::string::npos ? 0 : 6;
    }
  });
  if (status == kNoUserNamespace) GTEST_SKIP() << "no user namespaces here";
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Launchers, GuardedLaunch,
                         ::testing::Values(LauncherCase{"Streams", ThroughStreams},
                                           LauncherCase{"Pty", ThroughPty}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(GuardedLaunch, ThisTestRunItselfHasNoClockCapability) {
  EXPECT_FALSE(ClockCapabilityInBoundingSet());
}

}  // namespace
}  // namespace halvoren::testing
