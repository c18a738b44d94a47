// Figures for the program under a hostile or unlucky terminal, each taken on the real program
// (or, for the way out with the output stopped, on the terminal backend in a child process):
//
//   hostile_figures signals [runs]   SIGTERM then SIGINT less than a millisecond apart: how often
//                                    the terminal's O_NONBLOCK was left set, how often the reset
//                                    was sent twice
//   hostile_figures stopped-output   the time to die of SIGTERM while the output is stopped
//   hostile_figures held-key         a key held 10 s on a full field: the delay of the next key
//   hostile_figures paste [KiB]      1 MiB (or KiB given) pasted: how long it keeps the program
//                                    busy, its tones, and its memory (peak resident,
//                                    Private_Dirty)
//   hostile_figures idle-watch       CPU and wakeups (context switches) over 3 s and 10 s of
//                                    waiting in the date field, watching for the clock's
//                                    synchronization and with --always-ask; and the time from
//                                    timesyncd's marker to the program's end
//
// Prints figures; asserts nothing; not part of the test suite. It refuses to run with the right
// to set the clock: start it under setpriv --bounding-set -sys_time --inh-caps -sys_time.
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "posix/terminal_backend_posix.hpp"
#include "tests/e2e/fake_clock_log.hpp"
#include "tests/e2e/halvoren_launch.hpp"
#include "tests/e2e/process_stats.hpp"
#include "tests/e2e/program_screens.hpp"
#include "tests/e2e/vterm_session.hpp"
#include "tests/support/pty_process.hpp"

namespace halvoren::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::time_t kClockStart = 1773051305;  // 2026-03-09 10:15:05 UTC
constexpr std::string_view kDatePrompt = "Be sure to enter the correct Date:";

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

e2e::HalvorenLaunch Halvoren() {
  e2e::HalvorenLaunch launch;
  launch.program = HALVOREN_EXECUTABLE;
  launch.fakeClock = HALVOREN_FAKE_CLOCK_LIBRARY;
  launch.clockStart = kClockStart;
  return launch;
}

// Reads the output of a process started on a pty until the date step is drawn and the program
// sleeps waiting for a key; false when that does not happen within the time.
bool WaitForDateStep(testing::PtyProcess& process, std::string& output,
                     std::chrono::milliseconds patience = 5s) {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    process.WaitReadable(5);
    output += process.ReadAvailable();
    if (output.find(kDatePrompt) == std::string::npos) continue;
    const auto state = e2e::ProcessState(process.Pid());
    if (state && *state == 'S' && process.UnreadInputBytes() == 0) return true;
  }
  return false;
}

// Reads the output until the child has ended; false when it did not end in time.
bool WaitForEnd(testing::PtyProcess& process, std::string& output,
                std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    process.CheckEnded();
    if (process.Ended()) {
      output += process.ReadAvailable();
      return true;
    }
    process.WaitReadable(1);
    output += process.ReadAvailable();
  }
  return false;
}

long ProcKib(pid_t pid, const char* file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------

int Signals(int runs) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> gapMicroseconds(0, 999);
  int nonBlockingLeft = 0, resetTwice = 0, notRestored = 0, failed = 0;
  for (int run = 0; run < runs; ++run) {
    e2e::FakeClockLog log;
    testing::PtyProcess process(e2e::Options(Halvoren(), log).launch);
    std::string output;
    if (!WaitForDateStep(process, output)) {
      ++failed;
      continue;
    }
    const std::size_t before = output.size();
    const int gap = gapMicroseconds(random);
    process.Signal(SIGTERM);
    const auto sent = Clock::now();
    while (Clock::now() - sent < std::chrono::microseconds(gap)) {
    }
    process.Signal(SIGINT);
    if (!WaitForEnd(process, output, 5s)) {
      ++failed;
      continue;
    }
    const std::string after = output.substr(before);
    if (process.SlaveFileFlags() & O_NONBLOCK) ++nonBlockingLeft;
    if (std::count(after.begin(), after.end(), '\x18') > 1) ++resetTwice;
    if (!SameModes(process.ModesBeforeStart(), process.CurrentModes())) {
      ++notRestored;
    }
  }
  std::printf("SIGTERM then SIGINT 0 to 999 us apart, %d runs:\n", runs);
  std::printf("  O_NONBLOCK left set on the terminal: %d\n", nonBlockingLeft);
  std::printf("  emergency reset sent more than once: %d\n", resetTwice);
  std::printf("  terminal modes not restored:        %d\n", notRestored);
  std::printf("  runs that did not start or end:     %d\n", failed);
  return 0;
}

// ---------------------------------------------------------------------------------------------

// A child that opens the terminal backend on a fresh pty, shows a snapshot, and, once told, hands
// the terminal back as the program does at its end.
struct BackendChild {
  int go[2] = {-1, -1};
  std::optional<testing::PtyProcess> process;

  BackendChild() {
    if (pipe(go) != 0) std::exit(2);
    process.emplace(testing::ScreenSize{}, "xterm-256color", [this] {
      close(go[1]);
      auto backend = TerminalBackend::Open();
      Snapshot snapshot;
      snapshot.At(3, 1).code = 'X';
      backend->Show(snapshot);
      [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, "@ready@", 7);
      char byte;
      n = read(go[0], &byte, 1);
      backend->Restore();
      return 0;
    });
    close(go[0]);
  }
  ~BackendChild() { close(go[1]); }
  bool WaitForReady() {
    std::string got;
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline && got.find("@ready@") == std::string::npos) {
      process->WaitReadable(10);
      got += process->ReadAvailable();
    }
    return got.find("@ready@") != std::string::npos;
  }
  // The time from now until the child has gone, or nothing within the patience.
  std::optional<Clock::duration> TimeToEnd(Clock::time_point from,
                                           std::chrono::milliseconds patience) {
    while (Clock::now() - from < patience) {
      process->CheckEnded();
      if (process->Ended()) return Clock::now() - from;
      std::this_thread::sleep_for(100us);
    }
    return std::nullopt;
  }
};

void PrintTimes(const char* what, std::vector<double> times, int heldBeyond, double cap) {
  std::sort(times.begin(), times.end());
  std::printf("%s:\n", what);
  if (!times.empty()) {
    std::printf("  ended in: median %.1f ms, longest %.1f ms (%zu runs)\n", times[times.size() / 2],
                times.back(), times.size());
  }
  if (heldBeyond > 0) {
    std::printf("  %d runs not ended %.0f ms after the signal (then the output was resumed)\n",
                heldBeyond, cap);
  }
}

int StoppedOutput() {
  constexpr int kRuns = 10;
  constexpr auto kCap = 3000ms;
  {
    std::vector<double> times;
    int held = 0;
    for (int run = 0; run < kRuns; ++run) {
      BackendChild child;
      if (!child.WaitForReady()) return 1;
      child.process->StopOutput();
      [[maybe_unused]] ssize_t n = write(child.go[1], "!", 1);  // the way out begins
      std::this_thread::sleep_for(20ms);
      const auto sent = Clock::now();
      child.process->Signal(SIGTERM);
      if (auto took = child.TimeToEnd(sent, kCap)) {
        times.push_back(Milliseconds(*took));
      } else {
        ++held;
        child.process->ResumeOutput();
        child.TimeToEnd(Clock::now(), 1000ms);
      }
    }
    PrintTimes("the way out (Restore) with the output stopped, then SIGTERM", times, held,
               Milliseconds(kCap));
  }
  {
    std::vector<double> times;
    int held = 0;
    for (int run = 0; run < kRuns; ++run) {
      e2e::FakeClockLog log;
      testing::PtyProcess process(e2e::Options(Halvoren(), log).launch);
      std::string output;
      if (!WaitForDateStep(process, output)) return 1;
      process.StopOutput();
      process.Write("x");  // refused in the full field: its bell waits for the output
      std::this_thread::sleep_for(20ms);
      const auto sent = Clock::now();
      process.Signal(SIGTERM);
      if (WaitForEnd(process, output, kCap)) {
        times.push_back(Milliseconds(Clock::now() - sent));
      } else {
        ++held;
        process.ResumeOutput();
        WaitForEnd(process, output, 1000ms);
      }
    }
    PrintTimes("halvoren writing to a stopped output, then SIGTERM", times, held,
               Milliseconds(kCap));
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------

int HeldKey() {
  constexpr auto kHeld = 10s;
  constexpr auto kRepeat = 33ms;  // 30 repeats a second, a common key repeat rate
  e2e::FakeClockLog log;
  e2e::VtermSession s(e2e::Options(Halvoren(), log));
  if (!s.WaitFor([&] { return s.Cursor().row == e2e::kFieldRow && s.Cursor().visible; }) ||
      !s.WaitUntilIdle()) {
    return 1;
  }
  const int endColumn = s.Cursor().column;
  const auto start = Clock::now();
  int sent = 0;
  for (auto next = start; Clock::now() - start < kHeld; next += kRepeat) {
    std::this_thread::sleep_until(next);
    s.SendKeys("x");  // the field is full: every one is refused
    ++sent;
    s.Pump();
  }
  const auto released = Clock::now();
  const std::size_t outputAtRelease = s.RawOutput().size();
  s.SendKeys("\x1b[H");  // Home
  const bool moved = s.WaitFor([&] { return s.Cursor().column == e2e::kFieldColumn; }, 60s);
  const auto answered = Clock::now();
  const std::string after = s.RawOutput().substr(outputAtRelease);
  std::printf("'x' held %.0f s on a full field, %d repeats %lld ms apart (cursor at column %d):\n",
              std::chrono::duration<double>(kHeld).count(), sent,
              static_cast<long long>(kRepeat.count()), endColumn);
  if (moved) {
    std::printf("  Home typed at the release took effect after %.0f ms\n",
                Milliseconds(answered - released));
  } else {
    std::printf("  Home typed at the release had no effect within 60 s\n");
  }
  std::printf("  refusals (bells) after the release: %ld\n",
              static_cast<long>(std::count(after.begin(), after.end(), '\x07')));
  return 0;
}

// ---------------------------------------------------------------------------------------------

int Paste(std::size_t kibibytes) {
  const std::size_t pasted = kibibytes << 10;
  constexpr auto kPatience = 120s;
  std::string text;
  while (text.size() < pasted) text += "The quick brown fox jumps over the lazy dog. ";
  text.resize(pasted);

  e2e::FakeClockLog log;
  testing::PtyProcess process(e2e::Options(Halvoren(), log).launch);
  std::string output;
  if (!WaitForDateStep(process, output)) return 1;
  const pid_t pid = process.Pid();
  const long hwmBefore = ProcKib(pid, "status", "VmHWM");
  const long dirtyBefore = ProcKib(pid, "smaps_rollup", "Private_Dirty");
  const std::uint64_t readBefore = e2e::ProcessBytesRead(pid).value_or(0);

  const auto start = Clock::now();
  std::size_t written = 0;
  std::optional<Clock::duration> allWritten, allTaken;
  long peakDirty = dirtyBefore;
  auto lastOutputAt = start;
  while (Clock::now() - start < kPatience) {
    if (written < text.size()) {
      const ssize_t n = write(process.MasterFd(), text.data() + written,
                              std::min<std::size_t>(4096, text.size() - written));
      if (n > 0) written += static_cast<std::size_t>(n);
      if (written == text.size()) allWritten = Clock::now() - start;
    }
    const std::string got = process.ReadAvailable();
    if (!got.empty()) lastOutputAt = Clock::now();
    output += got;
    peakDirty = std::max(peakDirty, ProcKib(pid, "smaps_rollup", "Private_Dirty"));
    if (allWritten) {
      // Done once it has read everything and refused nothing more (no bell, no update) for
      // half a second, sleeping in its wait for a key.
      const auto state = e2e::ProcessState(pid);
      const std::uint64_t read = e2e::ProcessBytesRead(pid).value_or(0);
      if (state && *state == 'S' && process.UnreadInputBytes() == 0 &&
          read >= readBefore + pasted && Clock::now() - lastOutputAt >= 500ms) {
        allTaken = lastOutputAt - start;
        break;
      }
    }
    if (written == text.size()) std::this_thread::sleep_for(1ms);
  }
  const long hwm = ProcKib(pid, "status", "VmHWM");
  const long dirty = ProcKib(pid, "smaps_rollup", "Private_Dirty");
  const std::uint64_t read = e2e::ProcessBytesRead(pid).value_or(0) - readBefore;
  std::printf("%zu KiB of text pasted into the full date field:\n", kibibytes);
  if (allWritten) {
    std::printf("  the terminal took all of it after %.0f ms\n", Milliseconds(*allWritten));
  } else {
    std::printf("  the terminal took %zu bytes in %.0f s\n", written,
                std::chrono::duration<double>(kPatience).count());
  }
  if (allTaken) {
    std::printf("  the program had dealt with it (its last output) after %.0f ms\n",
                Milliseconds(*allTaken));
  } else {
    std::printf("  the program was still refusing keys after %.0f s (it had read %llu bytes)\n",
                std::chrono::duration<double>(kPatience).count(),
                static_cast<unsigned long long>(read));
  }
  std::printf("  refusals (bells) meanwhile: %ld\n",
              static_cast<long>(std::count(output.begin(), output.end(), '\x07')));
  std::printf("  peak resident (VmHWM): %ld KiB before, %ld KiB after\n", hwmBefore, hwm);
  std::printf("  Private_Dirty: %ld KiB before, %ld KiB at the end, %ld KiB at most\n", dirtyBefore,
              dirty, peakDirty);
  return 0;
}

// ---------------------------------------------------------------------------------------------

// The context switches of the process, voluntary and not: each wake from a wait is one.
long Switches(pid_t pid) {
  return ProcKib(pid, "status", "voluntary_ctxt_switches") +
         ProcKib(pid, "status", "nonvoluntary_ctxt_switches");
}

int IdleWatch() {
  for (const bool alwaysAsk : {false, true}) {
    for (const auto idle : {3s, 10s}) {
      e2e::FakeClockLog log;
      std::filesystem::create_directories(log.UnderRoot("/run/systemd/timesync"));
      e2e::HalvorenLaunch launch = Halvoren();
      if (alwaysAsk) launch.arguments = {"--always-ask"};
      testing::PtyProcess process(e2e::Options(launch, log).launch);
      std::string output;
      if (!WaitForDateStep(process, output)) return 1;
      const pid_t pid = process.Pid();
      const auto cpuBefore = e2e::ProcessCpuTimeFine(pid).value_or(0ns);
      const long switchesBefore = Switches(pid);
      std::this_thread::sleep_for(idle);
      const auto cpu = e2e::ProcessCpuTimeFine(pid).value_or(0ns) - cpuBefore;
      const long switches = Switches(pid) - switchesBefore;
      std::printf("%-28s waiting %2lld s: CPU %8.3f ms, wakeups %ld\n",
                  alwaysAsk ? "--always-ask" : "watching (timesync folder)",
                  static_cast<long long>(idle.count()),
                  std::chrono::duration<double, std::milli>(cpu).count(), switches);
    }
  }
  std::vector<double> took;
  for (int run = 0; run < 20; ++run) {
    e2e::FakeClockLog log;
    std::filesystem::create_directories(log.UnderRoot("/run/systemd/timesync"));
    testing::PtyProcess process(e2e::Options(Halvoren(), log).launch);
    std::string output;
    if (!WaitForDateStep(process, output)) return 1;
    const auto made = Clock::now();
    log.MakeUnderRoot("/run/systemd/timesync/synchronized", "");
    while (e2e::ProcessState(process.Pid()).value_or('Z') != 'Z') {
      process.WaitReadable(0);
      process.ReadAvailable();
    }
    took.push_back(Milliseconds(Clock::now() - made));
  }
  std::sort(took.begin(), took.end());
  std::printf("from the marker to the program's end, 20 runs: median %.2f ms, most %.2f ms\n",
              took[took.size() / 2], took.back());
  return 0;
}

}  // namespace
}  // namespace halvoren::bench

int main(int argc, char** argv) {
  if (prctl(PR_CAPBSET_READ, CAP_SYS_TIME, 0, 0, 0) == 1) {
    std::fprintf(stderr,
                 "hostile_figures: run me under setpriv --bounding-set -sys_time "
                 "--inh-caps -sys_time\n");
    return 2;
  }
  const std::string what = argc > 1 ? argv[1] : "";
  using namespace halvoren::bench;
  if (what == "signals") return Signals(argc > 2 ? std::atoi(argv[2]) : 2500);
  if (what == "stopped-output") return StoppedOutput();
  if (what == "held-key") return HeldKey();
  if (what == "paste") {
    return Paste(argc > 2 ? static_cast<std::size_t>(std::atol(argv[2])) : std::size_t{1024});
  }
  if (what == "idle-watch") return IdleWatch();
  std::fprintf(stderr,
               "usage: hostile_figures signals [runs] | stopped-output | held-key | paste [KiB] | "
               "idle-watch\n");
  return 2;
}
