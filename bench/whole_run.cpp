/*
 * Drives one whole run in an emulated terminal and returns the size of all the output received. It
 * waits for the date field, sends each key once the program has gone idle after the one before,
 * then checks the exit status and the logged hardware clock writes before it counts.
 */
#include "bench/whole_run.hpp"

#include <stdexcept>

#include "tests/e2e/program_run.hpp"
#include "tests/e2e/program_screens.hpp"

namespace halvoren::bench {

using namespace std::chrono_literals;

long WholeRunBytes(const e2e::HalvorenLaunch& launch, const std::vector<std::string>& keys) {
  e2e::ProgramRun run(launch);
  e2e::VtermSession& s = run.Session();
  if (!s.WaitFor([&] { return s.Cursor().row == e2e::kFieldRow && s.Cursor().visible; }, 10s) ||
      !s.WaitUntilIdle()) {
    throw std::runtime_error("the date step never showed");
  }
  for (const std::string& key : keys) {
    if (s.Ended()) throw std::runtime_error("the run ended before its last key");
    s.SendKeys(key);
    // A key may end the program, so a failed wait is an error only while the program still runs.
    if (!s.WaitUntilIdle() && !s.Ended()) throw std::runtime_error("no answer to a key");
  }
  if (!s.WaitForExit(5s)) throw std::runtime_error("the run did not end");
  if (!s.Ended()->exited || s.Ended()->code != 0) throw std::runtime_error("the run failed");
  // Each step accepted writes the hardware clock, whether or not it set the clock.
  if (run.Log().RtcWrites().size() != 2) throw std::runtime_error("the run did not confirm both");
  return static_cast<long>(s.RawOutput().size());
}

}  // namespace halvoren::bench
