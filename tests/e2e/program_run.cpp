/*
 * Each wait hands the session a condition that reads the screen or the log afresh at every check.
 */
#include "tests/e2e/program_run.hpp"

namespace halvoren::e2e {

bool ProgramRun::WaitForScreen(const ExpectedScreen& expected, std::chrono::milliseconds timeout) {
  return session_.WaitFor([&] { return Differences(session_.Screen(), expected).empty(); },
                          timeout);
}

std::string ProgramRun::DifferencesFrom(const ExpectedScreen& expected) const {
  return Joined(Differences(session_.Screen(), expected));
}

bool ProgramRun::WaitForSets(size_t count, std::chrono::milliseconds timeout) {
  // A surplus ends the wait too, so an exact count needs its own check. The timeout goes to both
  // waits in turn, so together they can outlast it.
  if (!session_.WaitFor([&] { return log_.Sets().size() >= count; }, timeout)) return false;
  return session_.WaitUntilIdle(timeout);
}

bool ProgramRun::WaitForHardwareClockWrites(size_t count, std::chrono::milliseconds timeout) {
  if (!session_.WaitFor([&] { return log_.RtcWrites().size() >= count; }, timeout)) return false;
  return session_.WaitUntilIdle(timeout);
}

}  // namespace halvoren::e2e
