#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/platform.hpp"
#include "clock/simulated_realtime.hpp"

namespace halvoren {

// The machine of a dry run: the real terminal, the real /etc/adjtime and standard error, with
// a clock that sets only itself, a hardware clock that takes every write and touches nothing,
// saved clocks' files that are only looked at, and a silent log, since nothing happens to the
// clock. It needs no right to set the clock. At the end it tells the record what the clock would
// read.
class DryRunPlatform : public Platform {
 public:
  explicit DryRunPlatform(Platform& real);

  std::optional<bool> MaySetTheClock() override { return true; }
  ConsoleBackend& OpenTerminal() override { return real_.OpenTerminal(); }
  bool Redirected() const override { return real_.Redirected(); }
  std::string TerminalName() const override { return real_.TerminalName(); }
  void RestoreTerminal() override { real_.RestoreTerminal(); }
  // The dry run steps aside as the real one would; its writes touch nothing.
  SynchronizationSource* WatchSynchronization() override { return real_.WatchSynchronization(); }

  RealtimeSource& SystemTime() override { return systemTime_; }
  RtcDevice& HardwareClockDevice() override { return hardwareClock_; }
  AdjtimeFile& Adjtime() override { return real_.Adjtime(); }
  SavedClockFiles& ClockFiles() override { return clockFiles_; }
  SystemLog& Log() override { return log_; }
  void SayOnStandardError(std::string_view line) override { real_.SayOnStandardError(line); }
  void Summarize(RunRecord& record) override;

 private:
  class UntouchedRtc : public RtcDevice {
   public:
    explicit UntouchedRtc(RtcDevice& real) : real_(real) {}
    std::string Name() const override { return real_.Name(); }
    int Set(const RtcFields&) override { return 0; }
    int Read(RtcFields& fields) override { return real_.Read(fields); }
    int ReadHealth(unsigned& flags) override { return real_.ReadHealth(flags); }

   private:
    RtcDevice& real_;
  };
  // Looks at the real files and answers as they would, changing none.
  class LookingClockFiles : public SavedClockFiles {
   public:
    explicit LookingClockFiles(SavedClockFiles& real) : real_(real) {}
    int Look(const std::string& path) override { return real_.Look(path); }
    int Replace(const std::string& path, std::string_view) override { return real_.Look(path); }
    int SetModificationTime(const std::string& path, const std::timespec&) override {
      return real_.Look(path);
    }
    int Make(const std::string& path, std::string_view) override { return real_.Look(path); }
    FileText Read(const std::string& path, std::size_t mostBytes) override {
      return real_.Read(path, mostBytes);
    }
    int ModificationTime(const std::string& path, std::timespec& time) override {
      return real_.ModificationTime(path, time);
    }

   private:
    SavedClockFiles& real_;
  };
  class SilentLog : public SystemLog {
   public:
    void Record(LogPriority, std::string_view) override {}
  };

  Platform& real_;
  SimulatedRealtime systemTime_;
  UntouchedRtc hardwareClock_;
  LookingClockFiles clockFiles_;
  SilentLog log_;
};

}  // namespace halvoren
