#include "bench/key_latency.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "tests/e2e/program_run.hpp"
#include "tests/e2e/program_screens.hpp"

namespace halvoren::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One key: written, then the emulator fed until the update it brings shows. The update is one
// write that ends with the cursor's move, so the cursor in its place (and, for a typed key,
// the cell) means the whole update has come.
std::chrono::nanoseconds TimeOneKey(e2e::VtermSession& s, const std::string& key,
                                    const std::function<bool()>& updateShown) {
  const auto sent = Clock::now();
  s.SendKeys(key);
  if (!s.WaitFor(updateShown, 5s)) throw std::runtime_error("no update came back for a key");
  return Clock::now() - sent;
}

bool CursorAt(const e2e::VtermSession& s, int column) {
  return s.Cursor().row == e2e::kFieldRow && s.Cursor().column == column;
}

}  // namespace

KeyLatencies MeasureKeyLatencies(const e2e::HalvorenLaunch& launch, int keysPerSeries) {
  e2e::ProgramRun run(launch);
  e2e::VtermSession& s = run.Session();
  if (!s.WaitFor([&] { return CursorAt(s, e2e::kFieldColumn + 10); }, 10s)) {
    throw std::runtime_error("the date field never showed");
  }
  if (!s.WaitUntilIdle()) throw std::runtime_error("the program never waited");

  KeyLatencies latencies;
  const int end = e2e::kFieldColumn + 10;  // the cursor after the prefilled date
  for (int i = 0; i < keysPerSeries; ++i) {
    const bool left = i % 2 == 0;
    latencies.cursorMoves.push_back(TimeOneKey(s, left ? "\x1b[D" : "\x1b[C",
                                               [&] { return CursorAt(s, left ? end - 1 : end); }));
  }

  s.SendKeys("\x19");  // Ctrl+Y: an empty field to type into
  if (!s.WaitFor([&] { return CursorAt(s, e2e::kFieldColumn); })) {
    throw std::runtime_error("Ctrl+Y did not empty the field");
  }
  for (int i = 0; i < keysPerSeries; ++i) {
    const bool digit = i % 2 == 0;
    latencies.typing.push_back(TimeOneKey(s, digit ? "7" : "\x7f", [&] {
      const char32_t shown = s.CellAt(e2e::kFieldRow, e2e::kFieldColumn).character;
      return CursorAt(s, e2e::kFieldColumn + (digit ? 1 : 0)) && shown == (digit ? U'7' : U' ');
    }));
  }
  if (!run.Log().Contents().empty()) throw std::logic_error("the clock was set while typing");
  return latencies;
}

std::chrono::nanoseconds Percentile(std::vector<std::chrono::nanoseconds> times, double p) {
  if (times.empty()) return 0ns;
  std::sort(times.begin(), times.end());
  const auto rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(times.size())));
  return times[std::clamp<size_t>(rank, 1, times.size()) - 1];
}

}  // namespace halvoren::bench
