// The process entry: reads the command line, and runs the program on this machine's
// terminal, clocks and log.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/run_halvoren.hpp"
#include "posix/capability_posix.hpp"
#include "posix/clock_posix.hpp"
#include "posix/console_font_posix.hpp"
#include "posix/rtc_posix.hpp"
#include "posix/syslog_posix.hpp"
#include "posix/terminal_backend_posix.hpp"

namespace halvoren {
namespace {

class PosixPlatform : public Platform {
 public:
  std::optional<bool> MaySetTheClock() override { return halvoren::MaySetTheClock(); }
  ConsoleBackend& OpenTerminal() override {
    backend_ = TerminalBackend::Open();
    return *backend_;
  }
  bool Redirected() const override { return backend_->Redirected(); }
  std::string TerminalName() const override { return backend_->Name(); }
  void RestoreTerminal() override {
    if (backend_) backend_->Restore();
  }
  RealtimeSource& SystemTime() override { return systemTime_; }
  RtcDevice& HardwareClockDevice() override { return rtc_; }
  AdjtimeFile& Adjtime() override { return adjtime_; }
  SystemLog& Log() override { return log_; }
  void SayOnStandardError(std::string_view line) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }

 private:
  std::unique_ptr<TerminalBackend> backend_;
  SystemRealtime systemTime_;
  PosixRtc rtc_;
  PosixAdjtime adjtime_;
  PosixSystemLog log_;
};

// Writes the whole text to standard output, as --help and --version do: a write that fails
// (a full disk, a closed output) is an error, said on standard error, status 1.
int Print(const char* text) {
  if (std::fputs(text, stdout) != EOF && std::fflush(stdout) == 0) return 0;
  const int error = errno;
  std::fprintf(stderr, "halvoren: write error: %s\n", std::strerror(error));
  return 1;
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
    case Options::Action::Usage:
      std::fprintf(stderr, "halvoren: %s\n%s", options.usageError.c_str(), halvoren::kUsageText);
      return 2;
    case Options::Action::RestoreConsoleFont: {
      const std::optional<int> console = halvoren::ConsoleNumberOfName(options.console);
      const int error = console ? halvoren::RestoreConsoleFontOf(*console) : ENODEV;
      if (error == 0) return 0;
      std::fprintf(stderr, "halvoren: cannot restore the font of %s: %s\n", options.console.c_str(),
                   std::strerror(error));
      return 1;
    }
    case Options::Action::Run:
      break;
  }
  halvoren::PosixPlatform platform;
  return halvoren::RunHalvoren(options, platform);
}
