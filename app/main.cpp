// The process entry: reads the command line, and runs the program on this machine's
// terminal, clocks and log.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/all_consoles.hpp"
#include "app/console_platform.hpp"
#include "app/dry_run_platform.hpp"
#include "app/options.hpp"
#include "app/run_halvoren.hpp"
#include "app/run_record.hpp"
#include "posix/capability_posix.hpp"
#include "posix/clock_posix.hpp"
#include "posix/console_font_posix.hpp"
#include "posix/rtc_posix.hpp"
#include "posix/saved_clock_files_posix.hpp"
#include "posix/sync_watch_posix.hpp"
#include "posix/syslog_posix.hpp"
#include "posix/terminal_backend_posix.hpp"
#include "text/outside_text.hpp"

namespace halvoren {
namespace {

class PosixPlatform : public Platform {
 public:
  std::optional<bool> MaySetTheClock() override { return halvoren::MaySetTheClock(); }
  ConsoleBackend& OpenTerminal() override {
    backend_ = TerminalBackend::Open();
    backend_->WakeAlsoOn(alsoWakeFd_);
    return *backend_;
  }
  // The terminal's waits for a key also end when this descriptor has news.
  void WakeAlsoOn(int fd) { alsoWakeFd_ = fd; }
  bool Redirected() const override { return backend_->Redirected(); }
  std::string TerminalName() const override { return backend_->Name(); }
  void RestoreTerminal() override {
    if (backend_) backend_->Restore();
  }
  SynchronizationSource* WatchSynchronization() override {
    synchronization_.emplace();
    backend_->WakeAlsoFor(*synchronization_);
    return &*synchronization_;
  }
  RealtimeSource& SystemTime() override { return systemTime_; }
  RtcDevice& HardwareClockDevice() override { return rtc_; }
  AdjtimeFile& Adjtime() override { return adjtime_; }
  SavedClockFiles& ClockFiles() override { return savedClockFiles_; }
  SystemLog& Log() override { return log_; }
  void SayOnStandardError(std::string_view line) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }

 private:
  std::optional<PosixSynchronizationWatch> synchronization_;  // outlives the backend
  std::unique_ptr<TerminalBackend> backend_;
  SystemRealtime systemTime_;
  PosixRtc rtc_;
  PosixAdjtime adjtime_;
  PosixSavedClockFiles savedClockFiles_;
  PosixSystemLog log_;
  int alsoWakeFd_ = -1;
};

// Writes the whole text to standard output, as --help and --version do: a write that fails
// (a full disk, a closed output) is an error, said on standard error, status 1.
int Print(const char* text) {
  if (std::fputs(text, stdout) != EOF && std::fflush(stdout) == 0) return 0;
  const int error = errno;
  const std::string line = StandardErrorLine(std::string("write error: ") + std::strerror(error));
  std::fprintf(stderr, "%s\n", line.c_str());
  return 1;
}

// One run on this machine, or on a dry run's simulation of it; with a claim, one form among
// several, each on its own console.
int RunOnThisMachine(const Options& options, RunClaim* claim = nullptr,
                     const std::string& console = "", int newsFd = -1) {
  PosixPlatform posix;
  posix.WakeAlsoOn(newsFd);
  std::optional<DryRunPlatform> dryRun;
  if (options.dryRun) dryRun.emplace(posix);
  Platform& machine = dryRun ? static_cast<Platform&>(*dryRun) : posix;
  if (claim == nullptr) return RunHalvoren(options, machine);
  ConsolePlatform platform(machine, *claim, console);
  const int status = RunHalvoren(options, platform);
  platform.Finish();
  return status;
}

int RunOnTheConsoles(const Options& options) {
  // Without the right, the one run says so before any form comes up.
  if (!options.dryRun && halvoren::MaySetTheClock() == false) return RunOnThisMachine(options);
  {
    // The hardware clock is the machine's: judged once, before any form, and said at once.
    PosixPlatform posix;
    std::optional<DryRunPlatform> dryRun;
    if (options.dryRun) dryRun.emplace(posix);
    if (TrustedWithoutTheForm(options, dryRun ? static_cast<Platform&>(*dryRun) : posix)) {
      return 0;
    }
  }
  Options forms = options;
  forms.trustRtc.reset();
  PosixSystemLog log;
  return RunOnConsoles(
      forms,
      [&](RunClaim& claim, const std::string& console, int newsFd) {
        return RunOnThisMachine(forms, &claim, console, newsFd);
      },
      [&](LogPriority priority, std::string_view line) {
        if (!options.dryRun) log.Record(priority, line);
        const std::string said = StandardErrorLine(line);
        std::fprintf(stderr, "%s\n", said.c_str());
      });
}

}  // namespace
}  // namespace halvoren

int main(int argc, char** argv) {
  using halvoren::Options;
  const Options options = halvoren::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  switch (options.action) {
    case Options::Action::Help:
      return halvoren::Print(halvoren::kHelpText);
    case Options::Action::Version:
      return halvoren::Print(halvoren::kVersionText);
    case Options::Action::Usage: {
      const std::string line = halvoren::StandardErrorLine(options.usageError);
      std::fprintf(stderr, "%s\n%s", line.c_str(), halvoren::kUsageText);
      return 2;
    }
    case Options::Action::RestoreConsoleFont: {
      const std::optional<int> console = halvoren::ConsoleNumberOfName(options.console);
      const int error = options.console == "all" ? halvoren::RestoreEveryConsoleFont()
                        : console                ? halvoren::RestoreConsoleFontOf(*console)
                                                 : ENODEV;
      if (error == 0) return 0;
      const std::string line = halvoren::StandardErrorLine("cannot restore the font of " +
                                                           halvoren::Visible(options.console) +
                                                           ": " + std::strerror(error));
      std::fprintf(stderr, "%s\n", line.c_str());
      return 1;
    }
    case Options::Action::Run:
      break;
  }
  if (options.consoles != Options::Consoles::Own) return halvoren::RunOnTheConsoles(options);
  return halvoren::RunOnThisMachine(options);
}
