// The tests that cannot pass under qemu-user for a reason of the emulator's own, skipped by name
// where the tests run under it (a cross build's) and run everywhere else. Linked into every test
// program, where it registers itself.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct EmulatorSkip {
  const char* test;  // a pattern of the full name, Suite.Test or Instance/Suite.Test/Parameter
  const char* reason;
};

constexpr const char* kTopRealtimeSignal =
    "qemu-user keeps the top real-time signal (SIGRTMAX) for itself";
constexpr const char* kUncaughtSignal =
    "qemu-user prints \"qemu: uncaught target signal\" on the terminal when the program dies of a "
    "signal that dumps core";
constexpr const char* kOwnSystemCalls =
    "/proc/<pid>/syscall shows the emulator's own system calls, numbered as on the build machine";
constexpr const char* kOwnStat =
    "qemu-user answers /proc/<pid>/stat of the process itself with a line of its own, whose "
    "parent is 0";
constexpr const char* kOwnThreads =
    "qemu-user runs a thread of its own, and a process with threads cannot enter a new user "
    "namespace (EINVAL)";

constexpr EmulatorSkip kEmulatorSkips[] = {
    {"Signals/SignalRestoreTest.RestoresThenDiesOfTheSignal/Signal64", kTopRealtimeSignal},
    {"SignalsHeld.HoldsTheRestoringSignalsButNeverTheFaults", kTopRealtimeSignal},
    {"Signals/SignalRestoreTest.RestoresThenDiesOfTheSignal/QUIT", kUncaughtSignal},
    {"Signals/SignalRestoreTest.RestoresThenDiesOfTheSignal/SEGV", kUncaughtSignal},
    {"Signals/SignalRestoreTest.RestoresThenDiesOfTheSignal/ABRT", kUncaughtSignal},
    {"Signals/SignalRestoreTest.RestoresThenDiesOfTheSignal/BUS", kUncaughtSignal},
    {"Signals/SignalRestoreTest.RestoresThenDiesOfTheSignal/FPE", kUncaughtSignal},
    {"Signals/SignalRestoreTest.RestoresThenDiesOfTheSignal/ILL", kUncaughtSignal},
    {"Signals/SignalRestoreTest.RestoresThenDiesOfTheSignal/TRAP", kUncaughtSignal},
    {"TerminalBackendOnPty.ACrashInsideTheProgramRestoresToo", kUncaughtSignal},
    {"ProcessWaitsForSomething.TellsAReadFromASleep", kOwnSystemCalls},
    {"ClockPermission.DeniedGivesThePlainReportAndStatusOne", kOwnSystemCalls},
    {"ParentOf.ReadsTheParentOfALiveProcessWhateverItsName", kOwnStat},
    {"Launchers/GuardedLaunch.*", kOwnThreads},
};

// Skips a test of the table before its fixture is made, when the tests run under an emulator.
class SkipUnderTheEmulator : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo& test) override {
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    for (const EmulatorSkip& skip : kEmulatorSkips) {
      if (fnmatch(skip.test, name.c_str(), 0) == 0) {
        GTEST_SKIP() << "under " << HALVOREN_TEST_EMULATOR << ": " << skip.reason;
      }
    }
  }
};

const bool kRegistered = [] {
  if (std::string(HALVOREN_TEST_EMULATOR).empty()) return false;
  testing::UnitTest::GetInstance()->listeners().Append(new SkipUnderTheEmulator);
  return true;
}();

}  // namespace
