#pragma once

#include <functional>
#include <string>

#include "tests/e2e/fake_clock_log.hpp"
#include "tests/e2e/halvoren_launch.hpp"
#include "tests/e2e/title_screen.hpp"
#include "tests/e2e/vterm_session.hpp"

namespace halvoren::e2e {

// One run of the program on the fake clock, with its log, and the steps every scenario takes.
class ProgramRun {
 public:
  explicit ProgramRun(const HalvorenLaunch& launch) : session_(Options(launch, log_)) {}
  // The same, with the files the program reads at its start made before it starts.
  ProgramRun(const HalvorenLaunch& launch, const std::function<void(const FakeClockLog&)>& before)
      : session_(Options(launch, Prepared(log_, before))) {}

  VtermSession& Session() { return session_; }
  const FakeClockLog& Log() const { return log_; }

  // Waits until the screen matches; false on timeout.
  bool WaitForScreen(const ExpectedScreen& expected, std::chrono::milliseconds timeout = kPatience);
  // How the screen differs now, one line per cell (empty when it matches).
  std::string DifferencesFrom(const ExpectedScreen& expected) const;
  // Waits until the fake clock has taken `count` sets and the program waits again for a key.
  bool WaitForSets(size_t count, std::chrono::milliseconds timeout = kPatience);
  // The same for the writes of the hardware clock: one for each committed step, whether the
  // field went to the clock or was confirmed as it stood.
  bool WaitForHardwareClockWrites(size_t count, std::chrono::milliseconds timeout = kPatience);

 private:
  static const FakeClockLog& Prepared(const FakeClockLog& log,
                                      const std::function<void(const FakeClockLog&)>& before) {
    before(log);
    return log;
  }

  FakeClockLog log_;  // before the session: the program writes to it until it has gone
  VtermSession session_;
};

}  // namespace halvoren::e2e
