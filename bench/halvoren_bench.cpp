// Measures what the title screen costs: bytes, CPU, time to the first frame and memory, beside
// Debian's dialog measured the same way in the same run. Prints figures; asserts nothing.
#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/frame_bytes.hpp"
#include "bench/program_figures.hpp"
#include "tests/e2e/title_screen.hpp"

namespace halvoren::bench {
namespace {

constexpr const char* kDialog = "/usr/bin/dialog";

// Runs this benchmark again without the right to set the clock, so that neither the program
// nor anything it starts can change this machine's time. setpriv execs in place, so the
// measured programs are started directly, with nothing in between.
void DropTheRightToSetTheClock(int argc, char** argv) {
  if (prctl(PR_CAPBSET_READ, CAP_SYS_TIME, 0, 0, 0) != 1) return;
  // Resolved here: under setpriv, /proc/self/exe would be setpriv itself.
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    std::perror("/proc/self/exe");
    std::exit(2);
  }
  std::vector<std::string> args = {"/usr/bin/setpriv", "--bounding-set", "-sys_time",
                                   "--inh-caps",       "-sys_time",      self};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::vector<char*> pointers;
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  execv(pointers[0], pointers.data());
  std::perror("setpriv");
  std::exit(2);
}

e2e::VtermSession::Options InTerminal(std::string program, std::vector<std::string> arguments) {
  e2e::VtermSession::Options options;
  options.launch.program = std::move(program);
  options.launch.arguments = std::move(arguments);
  options.launch.environment = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  return options;
}

double Ms(std::chrono::nanoseconds t) {
  return static_cast<double>(t.count()) / 1e6;
}

void Row(const char* what, double ours, std::optional<double> theirs, const char* unit,
         const char* aim, std::optional<bool> met) {
  const int decimals = std::string_view(unit) == "B" ? 0 : 3;  // bytes are whole
  std::printf("%-44s %10.*f %-3s", what, decimals, ours, unit);
  if (theirs) {
    std::printf(" %10.*f %-3s", decimals, *theirs, unit);
    if (*theirs != 0) {
      std::printf(" %7.3f", ours / *theirs);
    } else {
      std::printf(" %7s", "-");
    }
  } else {
    std::printf(" %14s %7s", "n/a", "");
  }
  std::printf("   %-12s %s\n", aim, met ? (*met ? "met" : "MISSED") : "");
}

}  // namespace
}  // namespace halvoren::bench

int main(int argc, char** argv) {
  using namespace halvoren::bench;
  namespace e2e = halvoren::e2e;
  DropTheRightToSetTheClock(argc, argv);
  const std::string halvoren = argc > 1 ? argv[1] : HALVOREN_EXECUTABLE;

  RunPlan ours{InTerminal(halvoren, {}), [](const e2e::VtermSession& s) {
                 return e2e::Differences(s.Screen(), e2e::TitleScreen()).empty();
               }};
  ProgramFigures h = Measure(ours);
  FrameBytes frames = MeasureFrameBytes();

  std::optional<ProgramFigures> d;
  if (access(kDialog, X_OK) == 0) {
    RunPlan theirs{InTerminal(kDialog, {"--timebox", "", "0", "0"}), nullptr};
    d = Measure(theirs);
  }
  auto their = [&](auto field) -> std::optional<double> {
    if (!d) return std::nullopt;
    return field(*d);
  };

  std::printf("%-44s %14s %14s %7s   %-12s\n", "figure (xterm-256color, 80x25)", "halvoren",
              d ? "dialog" : "", d ? "ratio" : "", "aim");
  Row("bytes to the finished first frame", h.bytesToFirstFrame,
      their([](auto& f) { return double(f.bytesToFirstFrame); }), "B", "<= 600 B",
      h.bytesToFirstFrame <= 600);
  Row("bytes of the frame after one cell changed", frames.oneCharacterChanged, std::nullopt, "B",
      "<= 24 B", frames.oneCharacterChanged <= 24);
  Row("  the same, colour only", frames.oneColourChanged, std::nullopt, "B", "<= 24 B",
      frames.oneColourChanged <= 24);
  Row("  (renderer's whole title frame)", frames.wholeTitle, std::nullopt, "B", "", std::nullopt);
  Row("CPU while waiting 3 s for a key", Ms(h.cpuWhileWaiting),
      their([](auto& f) { return Ms(f.cpuWhileWaiting); }), "ms", "< 5 ms",
      Ms(h.cpuWhileWaiting) < 5);
  Row("  the same from utime+stime (10 ms steps)", Ms(h.cpuWhileWaitingTicks),
      their([](auto& f) { return Ms(f.cpuWhileWaitingTicks); }), "ms", "", std::nullopt);
  Row("first frame: wall clock from the fork", Ms(h.wallToFirstFrame),
      their([](auto& f) { return Ms(f.wallToFirstFrame); }), "ms", "", std::nullopt);
  Row("first frame: the program's own CPU", Ms(h.cpuAtFirstFrame),
      their([](auto& f) { return Ms(f.cpuAtFirstFrame); }), "ms", "", std::nullopt);
  auto lag = [](const ProgramFigures& f) { return Ms(f.wallToFirstFrame - f.cpuAtFirstFrame); };
  Row("first frame: wall clock beyond own CPU", lag(h), their([&](auto& f) { return lag(f); }),
      "ms", "<= 2 ms", lag(h) <= 2);
  Row("peak resident memory (VmHWM)", h.peakResidentKib / 1024.0,
      their([](auto& f) { return f.peakResidentKib / 1024.0; }), "MiB", "< 3 MB",
      h.peakResidentKib * 1024.0 < 3e6);
  Row("  the same from ru_maxrss at the end", h.maxResidentKibAtEnd / 1024.0,
      their([](auto& f) { return f.maxResidentKibAtEnd / 1024.0; }), "MiB", "", std::nullopt);
  if (!h.endedByKey) std::printf("note: halvoren did not end on Enter; it was killed\n");
  if (d && !d->endedByKey) std::printf("note: dialog did not end on Enter; it was killed\n");
  if (d) std::printf("dialog's first frame: its output quiet for 200 ms after the start\n");
  return 0;
}
