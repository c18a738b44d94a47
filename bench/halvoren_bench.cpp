// Measures what the program costs: bytes, CPU, time to the first screen and memory, beside
// Debian's dialog measured the same way in the same run; the answer to a key typed in the date
// field; the bytes of a whole run. Prints figures; asserts nothing.
#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/key_latency.hpp"
#include "bench/program_figures.hpp"
#include "bench/update_bytes.hpp"
#include "bench/whole_run.hpp"
#include "tests/e2e/halvoren_launch.hpp"
#include "tests/e2e/program_screens.hpp"

namespace halvoren::bench {
namespace {

constexpr const char* kDialog = "/usr/bin/dialog";
constexpr int kKeysPerSeries = 400;

// The fake clock every run of the program here starts on: an hour that is not 00, so Enter in
// the time field takes the time shown.
constexpr std::time_t kClockStart = 1773051305;  // 2026-03-09 10:15:05 UTC
constexpr const char* kClockStartDate = "03-09-2026";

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

e2e::HalvorenLaunch OnTheFakeClock(std::string program) {
  e2e::HalvorenLaunch launch;
  launch.program = std::move(program);
  launch.fakeClock = HALVOREN_FAKE_CLOCK_LIBRARY;
  launch.clockStart = kClockStart;
  return launch;
}

// Keys one at a time: Ctrl+Y and a date, Ctrl+Y and a time, and the finishing key.
std::vector<std::string> TypedRun() {
  std::vector<std::string> keys{"\x19"};
  for (char c : std::string("05-14-2026")) keys.emplace_back(1, c);
  keys.insert(keys.end(), {"\r", "\x19"});
  for (char c : std::string("14:30")) keys.emplace_back(1, c);
  keys.insert(keys.end(), {"\r", "x"});
  return keys;
}

double Ms(std::chrono::nanoseconds t) {
  return static_cast<double>(t.count()) / 1e6;
}

void Row(const char* what, double ours, std::optional<double> theirs, const char* unit,
         const char* aim, std::optional<bool> met) {
  // Bytes and kibibytes are whole.
  const int decimals = std::string_view(unit) == "B" || std::string_view(unit) == "KiB" ? 0 : 3;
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

  const e2e::HalvorenLaunch launch = OnTheFakeClock(halvoren);
  e2e::FakeClockLog log;
  const e2e::ExpectedScreen firstScreen = e2e::DateStepScreen(kClockStartDate);
  // Enter takes the date and the time shown, and a key finishes.
  RunPlan ours{
      e2e::Options(launch, log),
      [&](const e2e::VtermSession& s) { return e2e::Differences(s.Screen(), firstScreen).empty(); },
      std::chrono::milliseconds(200), std::chrono::milliseconds(3000), "\r\rx"};
  ProgramFigures h = Measure(ours);
  UpdateBytes updates = MeasureUpdateBytes();
  const KeyLatencies keys = MeasureKeyLatencies(launch, kKeysPerSeries);
  const long confirmedRun = WholeRunBytes(launch, {"\r", "\r", "x"});
  const long typedRun = WholeRunBytes(launch, TypedRun());

  // dialog and the idle program carry the same preloaded clock, so that the library's own
  // pages count on every side of the memory figures.
  auto onTheSameClock = [&](std::string program, std::vector<std::string> arguments) {
    RunPlan plan{InTerminal(std::move(program), std::move(arguments)), nullptr};
    plan.options.launch.environment.insert(
        plan.options.launch.environment.end(),
        {{"TZ", "UTC"},
         {"LD_PRELOAD", HALVOREN_FAKE_CLOCK_LIBRARY},
         {"HALVOREN_FAKE_CLOCK_START", std::to_string(kClockStart)},
         {"HALVOREN_FAKE_CLOCK_LOG", log.Path()}});
    return plan;
  };
  const ProgramFigures idle = Measure(onTheSameClock(HALVOREN_IDLE_PROGRAM, {}));
  std::optional<ProgramFigures> d;
  if (access(kDialog, X_OK) == 0) d = Measure(onTheSameClock(kDialog, {"--timebox", "", "0", "0"}));
  auto their = [&](auto field) -> std::optional<double> {
    if (!d) return std::nullopt;
    return field(*d);
  };

  std::printf("%-44s %14s %14s %7s   %-12s\n", "figure (xterm-256color, 80x25)", "halvoren",
              d ? "dialog" : "", d ? "ratio" : "", "aim");
  // The first screen holds the date step too, so the title's aim is for the title alone.
  Row("bytes to the first complete screen", double(h.bytesToFirstScreen),
      their([](auto& f) { return double(f.bytesToFirstScreen); }), "B", "", std::nullopt);
  Row("bytes of the update after one cell changed", double(updates.oneCharacterChanged),
      std::nullopt, "B", "<= 24 B", updates.oneCharacterChanged <= 24);
  Row("  the same, colour only", double(updates.oneColourChanged), std::nullopt, "B", "<= 24 B",
      updates.oneColourChanged <= 24);
  Row("  the title alone (renderer, title snapshot)", double(updates.wholeTitle), std::nullopt, "B",
      "<= 600 B", updates.wholeTitle <= 600);
  Row("CPU while waiting 3 s in the date field", Ms(h.cpuWhileWaiting),
      their([](auto& f) { return Ms(f.cpuWhileWaiting); }), "ms", "< 5 ms",
      Ms(h.cpuWhileWaiting) < 5);
  Row("  the same from utime+stime (10 ms steps)", Ms(h.cpuWhileWaitingTicks),
      their([](auto& f) { return Ms(f.cpuWhileWaitingTicks); }), "ms", "", std::nullopt);
  Row("first screen: wall clock from the fork", Ms(h.wallToFirstScreen),
      their([](auto& f) { return Ms(f.wallToFirstScreen); }), "ms", "", std::nullopt);
  Row("first screen: the program's own CPU", Ms(h.cpuAtFirstScreen),
      their([](auto& f) { return Ms(f.cpuAtFirstScreen); }), "ms", "", std::nullopt);
  auto lag = [](const ProgramFigures& f) { return Ms(f.wallToFirstScreen - f.cpuAtFirstScreen); };
  Row("first screen: wall clock beyond own CPU", lag(h), their([&](auto& f) { return lag(f); }),
      "ms", "<= 2 ms", lag(h) <= 2);
  // What the program costs the system: the pages only it has written, and its share of all.
  Row("memory: private dirty (smaps_rollup)", double(h.privateDirtyKib),
      their([](auto& f) { return double(f.privateDirtyKib); }), "KiB", "<= dialog/2",
      d ? std::optional<bool>(2 * h.privateDirtyKib <= d->privateDirtyKib) : std::nullopt);
  Row("memory: proportional set size (Pss)", double(h.proportionalKib),
      their([](auto& f) { return double(f.proportionalKib); }), "KiB", "", std::nullopt);
  // What any program on the shared C++ runtime costs, halvoren's code or not.
  Row("  private dirty of an idle C++ program", double(idle.privateDirtyKib), std::nullopt, "KiB",
      "", std::nullopt);
  Row("  Pss of an idle C++ program", double(idle.proportionalKib), std::nullopt, "KiB", "",
      std::nullopt);
  // Peak RSS counts whole every shared page of libc and libstdc++ it has touched.
  Row("  peak resident, shared pages whole (VmHWM)", double(h.peakResidentKib),
      their([](auto& f) { return double(f.peakResidentKib); }), "KiB", "", std::nullopt);
  Row("  the same from ru_maxrss at the end", double(h.maxResidentKibAtEnd),
      their([](auto& f) { return double(f.maxResidentKibAtEnd); }), "KiB", "", std::nullopt);
  std::vector<std::chrono::nanoseconds> allKeys = keys.cursorMoves;
  allKeys.insert(allKeys.end(), keys.typing.begin(), keys.typing.end());
  const double median = Ms(Percentile(allKeys, 50));
  const double p99 = Ms(Percentile(allKeys, 99));
  Row("key to complete update: median", median, std::nullopt, "ms", "< 0.3 ms", median < 0.3);
  Row("key to complete update: 99th percentile", p99, std::nullopt, "ms", "< 2 ms", p99 < 2);
  Row("  Left/Right: median", Ms(Percentile(keys.cursorMoves, 50)), std::nullopt, "ms", "",
      std::nullopt);
  Row("  Left/Right: 99th percentile", Ms(Percentile(keys.cursorMoves, 99)), std::nullopt, "ms", "",
      std::nullopt);
  Row("  digit/Backspace: median", Ms(Percentile(keys.typing, 50)), std::nullopt, "ms", "",
      std::nullopt);
  Row("  digit/Backspace: 99th percentile", Ms(Percentile(keys.typing, 99)), std::nullopt, "ms", "",
      std::nullopt);
  Row("bytes of a whole run, Enter, Enter, a key", double(confirmedRun), std::nullopt, "B",
      "< 2500 B", confirmedRun < 2500);
  Row("bytes of a whole run, date and time typed", double(typedRun), std::nullopt, "B", "< 2500 B",
      typedRun < 2500);

  std::printf(
      "first screen: the title with the date step, shown in one update; the title alone is the\n"
      "renderer's bytes for the title snapshot on an unknown screen.\n");
  std::printf(
      "keys: %zu typed into the date field (%d Left/Right in turn, %d a digit and\n"
      "Backspace in turn), each timed from its write to the emulator showing its update.\n",
      allKeys.size(), kKeysPerSeries, kKeysPerSeries);
  std::printf(
      "halvoren runs on the preloaded fake clock (%s), never the system clock;\n"
      "dialog and the idle C++ program (%s) carry it too.\n",
      HALVOREN_FAKE_CLOCK_LIBRARY, HALVOREN_IDLE_PROGRAM);
  if (!h.endedByKey) std::printf("note: halvoren did not end on its keys; it was killed\n");
  if (d && !d->endedByKey) std::printf("note: dialog did not end on Enter; it was killed\n");
  if (d) std::printf("dialog's first screen: its output quiet for 200 ms after the start\n");
  return 0;
}
