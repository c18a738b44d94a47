/*
 * Turns a HalvorenLaunch and its log into the options a terminal session starts with, most of it
 * as environment variables. The launch supplies the values and switches for the fakes, the log the
 * file paths. RunPiped takes only the environment from the result, so a variable added here
 * reaches the runs without a terminal too.
 */
#include "tests/e2e/halvoren_launch.hpp"

#include <cstdlib>

namespace halvoren::e2e {
namespace {

// Under AddressSanitizer the preload comes before the sanitizer's runtime, which it would
// refuse to run with.
std::string SanitizerOptions() {
  const char* given = std::getenv("ASAN_OPTIONS");
  // Flags are separated by colons and the last one wins: "detect_leaks=0" becomes
  // "detect_leaks=0:verify_asan_link_order=0", and an unset or empty variable gives the added flag
  // alone.
  std::string options = given && *given ? std::string(given) + ":" : "";
  return options + "verify_asan_link_order=0";
}

}  // namespace

VtermSession::Options Options(const HalvorenLaunch& launch, const FakeClockLog& log) {
  VtermSession::Options options;
  options.launch.program = launch.program;
  options.launch.arguments = launch.arguments;
  options.launch.size = launch.size;
  options.launch.separateStandardError = launch.separateStandardError;
  options.launch.environment = {
      {"TERM", launch.term},
      {"LANG", "C.UTF-8"},
      {"TZ", launch.timeZone},
      {"LD_PRELOAD", launch.fakeClock},
      {"HALVOREN_FAKE_CLOCK_START", std::to_string(launch.clockStart)},
      {"HALVOREN_FAKE_CLOCK_LOG", log.Path()},
      {"HALVOREN_FAKE_CLOCK_EPERM", launch.denyClockPermission ? "1" : "0"},
      {"HALVOREN_FAKE_CLOCK_NO_CAP_SYS_TIME", launch.denyClockCapability ? "1" : "0"},
      {"HALVOREN_FAKE_RTC_LOG", log.RtcPath()},
      {"HALVOREN_FAKE_RTC_ERROR", launch.rtcError},
      {"HALVOREN_FAKE_SYSLOG", log.SyslogPath()},
      {"HALVOREN_FAKE_ROOT", log.RootPath()},
      {"HALVOREN_FAKE_DEV_LOG", log.DevLogPath()},
      {"HALVOREN_FAKE_KERNEL_MAXERROR_FILE", log.KernelMaxErrorPath()},
      {"HALVOREN_FAKE_RTC_TIME", launch.rtcTime},
      {"HALVOREN_FAKE_RTC_HEALTH", launch.rtcHealth},
      {"ASAN_OPTIONS", SanitizerOptions()},
  };
  // When empty, the variable is left out altogether, which a program can tell from one set to "".
  if (!launch.colorterm.empty()) {
    options.launch.environment.emplace_back("COLORTERM", launch.colorterm);
  }
  // Building the options also writes this text through the log, so call this before the program is
  // started.
  if (!launch.adjtime.empty()) {
    log.WriteAdjtime(launch.adjtime);
    options.launch.environment.emplace_back("HALVOREN_FAKE_ADJTIME", log.AdjtimePath());
  }
  return options;
}

}  // namespace halvoren::e2e
