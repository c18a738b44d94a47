#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/claiming_backend.hpp"
#include "app/platform.hpp"
#include "app/run_claim.hpp"

namespace halvoren {

// The machine of one form among several, each on its own console: the given one, except that
// the terminal claims the run at its first key, and what the form logs or says on standard
// error is held until the run is this console's. A form that gave way says nothing; one that
// ends before any console took the run (no terminal there, no key in time) says it all then.
class ConsolePlatform : public Platform {
 public:
  // `console` is the name the log gives the console that answered, "ttyS0".
  ConsolePlatform(Platform& real, RunClaim& claim, std::string console);

  std::optional<bool> MaySetTheClock() override { return real_.MaySetTheClock(); }
  ConsoleBackend& OpenTerminal() override;
  bool Redirected() const override { return real_.Redirected(); }
  std::string TerminalName() const override { return real_.TerminalName(); }
  void RestoreTerminal() override { real_.RestoreTerminal(); }
  RealtimeSource& SystemTime() override { return real_.SystemTime(); }
  RtcDevice& HardwareClockDevice() override { return real_.HardwareClockDevice(); }
  AdjtimeFile& Adjtime() override { return real_.Adjtime(); }
  SavedClockFiles& ClockFiles() override { return real_.ClockFiles(); }
  SynchronizationSource* WatchSynchronization() override;
  SystemLog& Log() override { return log_; }
  void SayOnStandardError(std::string_view line) override;
  void Summarize(RunRecord& record) override { real_.Summarize(record); }

  // At the form's end: says what was held, unless the run was answered elsewhere.
  void Finish();

 private:
  // Holds the lines until told to let them through, or to drop them.
  class HeldLog : public SystemLog {
   public:
    explicit HeldLog(SystemLog& real) : real_(real) {}
    void Record(LogPriority priority, std::string_view line) override;
    void Release();
    void Drop() { held_.clear(); }

   private:
    SystemLog& real_;
    bool released_ = false;
    std::vector<std::pair<LogPriority, std::string>> held_;
  };

  // The machine's watch, which claims the run once it says the form should step aside: only
  // the console that gets it steps aside (and logs and writes the clocks); the others give way.
  class ClaimingSynchronization : public SynchronizationSource {
   public:
    ClaimingSynchronization(SynchronizationSource& real, ConsolePlatform& platform)
        : real_(real), platform_(platform) {}
    std::optional<Synchronization> Look() override;
    void Stop() override { real_.Stop(); }

   private:
    SynchronizationSource& real_;
    ConsolePlatform& platform_;
  };

  // The run is this console's from now on.
  void Won();
  void ReleaseStandardError();

  Platform& real_;
  RunClaim& claim_;
  std::string console_;
  HeldLog log_;
  std::optional<ClaimingBackend> backend_;
  std::optional<ClaimingSynchronization> synchronization_;
  bool steppingAside_ = false;  // the claim is the step aside's, not a key's
  bool speaking_ = false;       // standard error goes through
  std::vector<std::string> heldStandardError_;
};

}  // namespace halvoren
