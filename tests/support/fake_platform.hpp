#pragma once

// A whole machine for runs of the program: the right to set the clock, the terminal, the
// clocks, the log and standard error, each a fake the test can set up and look at.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dry_run_platform.hpp"
#include "app/options.hpp"
#include "app/platform.hpp"
#include "app/run_halvoren.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_hardware_clock.hpp"
#include "tests/support/fake_saved_clock_files.hpp"
#include "tests/support/fake_synchronization.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_run.hpp"

namespace halvoren::testing {

// The keyboard of a test run: when the script is spent, the input ends the given way, or the
// script has simply run out.
class EndingBackend : public StoryBackend {
 public:
  void SleepUntilInput(std::optional<TimePoint> deadline) override {
    if (KeysLeft() == 0 && end) throw InputEnded{*end};
    StoryBackend::SleepUntilInput(deadline);
  }
  std::optional<InputEnded::Cause> end;
};

class FakePlatform : public Platform {
 public:
  FakePlatform() : time(Utc("2026-12-22T10:30:05")) {}

  std::optional<bool> MaySetTheClock() override {
    ++rightAsked;
    return right;
  }
  ConsoleBackend& OpenTerminal() override {
    if (noTerminal) throw FatalFailure("standard input is not a terminal");
    if (outputGoneAtOnce) throw InputEnded{InputEnded::Cause::OutputGone};
    opened = true;
    return backend;
  }
  bool Redirected() const override { return redirected; }
  std::string TerminalName() const override { return redirected ? "standard input" : "/dev/pts/3"; }
  void RestoreTerminal() override { restored = opened; }
  SynchronizationSource* WatchSynchronization() override {
    ++watchesStarted;
    return watchable ? &synchronization : nullptr;
  }
  RealtimeSource& SystemTime() override { return time; }
  RtcDevice& HardwareClockDevice() override { return rtc; }
  AdjtimeFile& Adjtime() override { return adjtime; }
  SavedClockFiles& ClockFiles() override { return clockFiles; }
  SystemLog& Log() override { return log; }
  void SayOnStandardError(std::string_view line) override { standardError.emplace_back(line); }

  // The run with these options and keys, on this machine or, as the process entry chooses
  // for --dry-run, on the dry run's wrapping of it; its status.
  int Run(std::vector<std::string> arguments, std::string_view keys) {
    backend.Type(Keys(keys));
    const Options options = ParseOptions(arguments);
    if (!options.dryRun) return RunHalvoren(options, *this);
    DryRunPlatform dryRun(*this);
    return RunHalvoren(options, dryRun);
  }
  bool ScreenShows(const std::string& text) const {
    for (int row = 1; row <= kRows; ++row) {
      if (RowText(backend.LastShown(), row).find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  ScopedTimeZone utc{"UTC"};
  std::optional<bool> right = true;
  bool noTerminal = false;
  bool outputGoneAtOnce = false;
  bool redirected = false;
  EndingBackend backend;
  ManualRealtime time;
  FakeRtc rtc;
  FakeAdjtime adjtime;
  FakeSavedClockFiles clockFiles;
  RecordingLog log;
  std::vector<std::string> standardError;
  FakeSynchronization synchronization;
  bool watchable = true;
  int watchesStarted = 0;
  int rightAsked = 0;
  bool opened = false;
  bool restored = false;
};

}  // namespace halvoren::testing
