#include "bench/program_figures.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "tests/e2e/process_stats.hpp"

namespace halvoren::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Takes in output until none has come for `quiet`; gives the moment the last byte came.
Clock::time_point TakeUntilQuiet(e2e::VtermSession& s, std::chrono::milliseconds quiet,
                                 Clock::time_point lastByte) {
  size_t seen = s.RawOutput().size();
  while (Clock::now() - lastByte < quiet) {
    s.Pump(std::chrono::duration_cast<std::chrono::milliseconds>(quiet / 10));
    if (s.RawOutput().size() != seen) {
      seen = s.RawOutput().size();
      lastByte = Clock::now();
    }
  }
  return lastByte;
}

std::chrono::nanoseconds FineCpu(pid_t pid) {
  auto cpu = e2e::ProcessCpuTimeFine(pid);
  if (!cpu) throw std::runtime_error("no CPU time for the program");
  return *cpu;
}

// A file written moments before (a fresh build) stays dirty in the page cache for a while, and
// the kernel counts a dirty file page that one process maps among its Private_Dirty pages.
// Written out first, the program's and its preloaded libraries' pages count as the clean
// file pages they are.
void WriteOut(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

void WriteOutTheFilesItMaps(const testing::LaunchOptions& launch) {
  WriteOut(launch.program);
  for (const auto& [name, value] : launch.environment) {
    if (name == "LD_PRELOAD") WriteOut(value);
  }
}

}  // namespace

ProgramFigures Measure(const RunPlan& plan) {
  WriteOutTheFilesItMaps(plan.options.launch);
  e2e::VtermSession s(plan.options);
  ProgramFigures figures;
  Clock::time_point firstScreenAt;
  if (plan.firstScreenComplete) {
    if (!s.WaitFor([&] { return plan.firstScreenComplete(s); }, 10s)) {
      throw std::runtime_error("the first screen never came: " + plan.options.launch.program);
    }
    firstScreenAt = Clock::now();
    figures.cpuAtFirstScreen = FineCpu(s.Pid());
    TakeUntilQuiet(s, plan.quiet, firstScreenAt);  // the rest of the screen's write, if any
  } else {
    if (!s.WaitFor([&] { return !s.RawOutput().empty(); }, 10s)) {
      throw std::runtime_error("no output from " + plan.options.launch.program);
    }
    firstScreenAt = TakeUntilQuiet(s, plan.quiet, Clock::now());
    figures.cpuAtFirstScreen = FineCpu(s.Pid());  // quiet since the last byte
  }
  figures.wallToFirstScreen = firstScreenAt - s.StartedAt();
  figures.bytesToFirstScreen = static_cast<long>(s.RawOutput().size());

  auto fineBefore = FineCpu(s.Pid());
  auto ticksBefore = e2e::ProcessCpuTimeFromTicks(s.Pid()).value_or(0us);
  auto idleEnd = Clock::now() + plan.idle;
  while (Clock::now() < idleEnd) s.Pump(100ms);
  figures.cpuWhileWaiting = FineCpu(s.Pid()) - fineBefore;
  figures.cpuWhileWaitingTicks = e2e::ProcessCpuTimeFromTicks(s.Pid()).value_or(0us) - ticksBefore;
  auto memory = e2e::ProcessMemoryUse(s.Pid());
  if (!memory) throw std::runtime_error("no smaps_rollup for " + plan.options.launch.program);
  figures.privateDirtyKib = memory->privateDirtyKib;
  figures.proportionalKib = memory->proportionalKib;
  figures.peakResidentKib = e2e::ProcessPeakResidentKib(s.Pid()).value_or(0);

  s.SendKeys(plan.finishingKey);
  figures.endedByKey = s.WaitForExit(5s);
  if (!figures.endedByKey) {
    s.SendSignal(SIGKILL);
    s.WaitForExit(5s);
  }
  figures.maxResidentKibAtEnd = s.UsageAtEnd().ru_maxrss;
  return figures;
}

}  // namespace halvoren::bench
