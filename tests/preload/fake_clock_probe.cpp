// Runs under the preloaded fake clock for its test: each argument is one step, and each step
// prints one line. It refuses to run without the fake, so it can never set the real clock.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clock/clock_text.hpp"
#include "clock/local_clock.hpp"
#include "posix/capability_posix.hpp"
#include "posix/clock_posix.hpp"
#include "posix/rtc_posix.hpp"
#include "posix/saved_clock_files_posix.hpp"
#include "posix/syslog_posix.hpp"
#include "text/failure.hpp"

namespace {

// "2000000000.25" as seconds and a fraction of the given number of digits.
void ParseTime(const std::string& text, long long& seconds, long& fraction, int digits) {
  // Without a dot, find gives npos and the whole text is the seconds.
  const std::size_t dot = text.find('.');
  seconds = std::stoll(text.substr(0, dot));
  std::string part = dot == std::string::npos ? "" : text.substr(dot + 1);
  // Zeros go on the right, so with nine digits "25" becomes 250000000, and a missing fraction
  // becomes 0. A longer part is kept whole, which lets a test ask for 1000000000 nanoseconds, a
  // value the clock must refuse.
  if (static_cast<int>(part.size()) < digits) part.resize(digits, '0');
  fraction = std::stol(part);
}

// This reads errno, so it has to take the result of the call directly, with nothing between that
// could change errno.
std::string Answer(int result) {
  if (result == 0) return "ok";
  return errno == EPERM ? "EPERM" : errno == EINVAL ? "EINVAL" : "errno " + std::to_string(errno);
}

// A function of the C library (or the fake) by its symbol's name, whatever the headers call.
template <typename Function>
Function Symbol(const char* name) {
  void* symbol = dlsym(RTLD_DEFAULT, name);
  Function function = nullptr;
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

// Opens /dev/rtc0 through the open call of the given symbol's name, sets it through the C
// library's ioctl of the given name, and closes it.
std::string SetRtcThrough(const std::string& openName, const std::string& ioctlName) {
  int fd = -1;
  if (openName.starts_with("__openat")) {
    fd = Symbol<int (*)(int, const char*, int)>(openName.c_str())(AT_FDCWD, "/dev/rtc0", O_RDWR);
  } else if (openName.starts_with("openat")) {
    fd = Symbol<int (*)(int, const char*, int, ...)>(openName.c_str())(AT_FDCWD, "/dev/rtc0",
                                                                       O_RDWR);
  } else if (openName.starts_with("__open")) {
    fd = Symbol<int (*)(const char*, int)>(openName.c_str())("/dev/rtc0", O_RDWR);
  } else {
    fd = Symbol<int (*)(const char*, int, ...)>(openName.c_str())("/dev/rtc0", O_RDWR);
  }
  if (fd < 0) return std::strerror(errno);
  rtc_time time{};
  time.tm_year = 140;
  time.tm_mday = 29;
  time.tm_mon = 1;
  const int result =
      Symbol<int (*)(int, unsigned long, ...)>(ioctlName.c_str())(fd, RTC_SET_TIME, &time);
  const int error = errno;
  close(fd);
  return result == 0 ? "ok" : std::strerror(error);
}

// The 32-bit time calls of a system whose time_t is 32 bits wide by default, called by their
// plain names as code built without _TIME_BITS=64 calls them.
#if __TIMESIZE == 32
struct NarrowTimespec {
  std::int32_t seconds, nanoseconds;
};
struct NarrowTimeval {
  std::int32_t seconds, microseconds;
};

std::string NarrowStep(const std::string& name, const std::string& argument) {
  char line[64];
  if (name == "narrow-realtime") {
    NarrowTimespec now{};
    if (Symbol<int (*)(clockid_t, NarrowTimespec*)>("clock_gettime")(CLOCK_REALTIME, &now) != 0)
      return std::strerror(errno);
    std::snprintf(line, sizeof line, "%ld.%09ld", static_cast<long>(now.seconds),
                  static_cast<long>(now.nanoseconds));
    return line;
  }
  if (name == "narrow-gettimeofday") {
    NarrowTimeval now{};
    if (Symbol<int (*)(NarrowTimeval*, void*)>("gettimeofday")(&now, nullptr) != 0)
      return std::strerror(errno);
    std::snprintf(line, sizeof line, "%ld.%06ld", static_cast<long>(now.seconds),
                  static_cast<long>(now.microseconds));
    return line;
  }
  if (name == "narrow-time") {
    std::int32_t stored = 0;
    const std::int32_t returned = Symbol<std::int32_t (*)(std::int32_t*)>("time")(&stored);
    if (stored != returned) return "time() stored another value than it returned";
    return returned == -1 ? std::strerror(errno) : std::to_string(returned);
  }
  const std::int32_t seconds = static_cast<std::int32_t>(std::stol(argument));
  if (name == "narrow-settime") {
    const NarrowTimespec wanted = {seconds, 0};
    return Answer(Symbol<int (*)(clockid_t, const NarrowTimespec*)>("clock_settime")(CLOCK_REALTIME,
                                                                                     &wanted));
  }
  if (name == "narrow-settimeofday") {
    const NarrowTimeval wanted = {seconds, 0};
    return Answer(Symbol<int (*)(const NarrowTimeval*, void*)>("settimeofday")(&wanted, nullptr));
  }
  return "unknown step " + name;
}
#else
std::string NarrowStep(const std::string&, const std::string&) {
  return "no 32-bit time calls";
}
#endif

// The kernel's clock, past the C library and so past the fake: through the call that takes a
// 64-bit time_t, which a 32-bit system has under its own number.
timespec Kernel(clockid_t clock) {
  timespec now{};
#ifdef SYS_clock_gettime64
  syscall(SYS_clock_gettime64, clock, &now);
#else
  syscall(SYS_clock_gettime, clock, &now);
#endif
  return now;
}

std::string Step(const std::string& step) {
  const std::size_t colon = step.find(':');
  const std::string name = step.substr(0, colon);
  const std::string argument = colon == std::string::npos ? "" : step.substr(colon + 1);
  char line[128];
  if (name == "realtime" || name == "coarse") {
    timespec now{};
    clock_gettime(name == "realtime" ? CLOCK_REALTIME : CLOCK_REALTIME_COARSE, &now);
    std::snprintf(line, sizeof line, "%lld.%09ld", static_cast<long long>(now.tv_sec), now.tv_nsec);
    return line;
  }
  if (name == "gettimeofday") {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::snprintf(line, sizeof line, "%lld.%06ld", static_cast<long long>(now.tv_sec),
                  static_cast<long>(now.tv_usec));
    return line;
  }
  if (name == "time") {
    time_t stored = 0;
    const time_t returned = time(&stored);
    if (stored != returned) return "time() stored another value than it returned";
    return std::to_string(static_cast<long long>(returned));
  }
  if (name == "kernel-realtime") return std::to_string(Kernel(CLOCK_REALTIME).tv_sec);
  if (name == "monotonic-drift") {  // the library's monotonic clock against the kernel's
    timespec library{};
    clock_gettime(CLOCK_MONOTONIC, &library);
    return std::to_string(Kernel(CLOCK_MONOTONIC).tv_sec - library.tv_sec);
  }
  if (name.starts_with("narrow-")) return NarrowStep(name, argument);
  if (name == "rtc-set-through") {  // "rtc-set-through:open64,ioctl"
    const std::size_t comma = argument.find(',');
    return SetRtcThrough(argument.substr(0, comma), argument.substr(comma + 1));
  }
  long long seconds = 0;
  long fraction = 0;
  if (name == "settime") {
    ParseTime(argument, seconds, fraction, 9);
    const timespec wanted = {static_cast<time_t>(seconds), fraction};
    return Answer(clock_settime(CLOCK_REALTIME, &wanted));
  }
  if (name == "settime-monotonic") {
    const timespec wanted = {1, 0};
    return Answer(clock_settime(CLOCK_MONOTONIC, &wanted));
  }
  if (name == "settimeofday") {
    ParseTime(argument, seconds, fraction, 6);
    const timeval wanted = {static_cast<time_t>(seconds), fraction};
    return Answer(settimeofday(&wanted, nullptr));
  }
  // The program's own ways to the hardware clock, /etc/adjtime, its right and the log.
  if (name == "rtc-set") {  // "rtc-set:2026-05-14 14:30:07"
    halvoren::RtcFields fields;
    std::sscanf(argument.c_str(), "%d-%d-%d %d:%d:%d", &fields.year, &fields.month, &fields.day,
                &fields.hour, &fields.minute, &fields.second);
    const int error = halvoren::PosixRtc().Set(fields);
    return error == 0 ? "ok" : std::strerror(error);
  }
  if (name == "rtc-set-on") {  // a hardware clock request on a descriptor of another file
    const int fd = open(argument.c_str(), O_RDONLY | O_CLOEXEC);
    rtc_time time{};
    time.tm_year = 126;
    time.tm_mday = 1;
    const int result = ioctl(fd, RTC_SET_TIME, &time);
    const int error = errno;
    close(fd);
    return result == 0 ? "ok" : std::strerror(error);
  }
  if (name == "adjtime") {
    const halvoren::FileText file = halvoren::PosixAdjtime().Read();
    return file.error != 0 ? std::strerror(file.error) : "text " + std::to_string(file.text.size());
  }
  if (name == "saved-text") {  // "saved-text:2026-05-14 14:30:07", to fake-hwclock's file
    const int error =
        halvoren::PosixSavedClockFiles().Replace(halvoren::kFakeHwclockPath, argument + "\n");
    return error == 0 ? "ok" : std::strerror(error);
  }
  if (name == "saved-mtime") {  // "saved-mtime:1778769007", to timesyncd's file
    const int error = halvoren::PosixSavedClockFiles().SetModificationTime(
        halvoren::kTimesyncClockPath, {static_cast<time_t>(std::stoll(argument)), 0});
    return error == 0 ? "ok" : std::strerror(error);
  }
  if (name == "capability") {
    const std::optional<bool> may = halvoren::MaySetTheClock();
    return !may ? "unknown" : *may ? "present" : "missing";
  }
  if (name == "syslog") {
    halvoren::PosixSystemLog().Record(halvoren::LogPriority::Notice, argument);
    return "ok";
  }
  // The program's own way to the clock: the device and the texts over the system's clock.
  halvoren::SystemRealtime system;
  halvoren::LocalClock device(system);
  try {
    if (name == "system-set") {
      ParseTime(argument, seconds, fraction, 9);
      system.Set({static_cast<time_t>(seconds), fraction});
      return "ok";
    }
    if (name == "system-now") return std::to_string(system.Now().tv_sec);
    if (name == "date-text") {
      halvoren::SetDateText(device, argument);
      return "ok";
    }
    if (name == "time-text") {
      halvoren::SetTimeText(device, argument);
      return "ok";
    }
  } catch (const halvoren::Failure& failure) {
    return "failure " + std::to_string(failure.Code());
  } catch (const halvoren::FatalFailure& fatal) {
    return std::string("fatal: ") + fatal.what();
  }
  return "unknown step " + step;
}

}  // namespace

int main(int argc, char** argv) {
  // The lookup searches the objects loaded into the process, so it finds the name just when one of
  // them exports it. It must stay ahead of the loop, since a step may set the clock as soon as it
  // runs.
  if (dlsym(RTLD_DEFAULT, "halvoren_fake_clock_active") == nullptr) {
    std::fputs("fake_clock_probe: the fake clock is not preloaded; not touching the clock\n",
               stderr);
    return 3;
  }
  for (int i = 1; i < argc; ++i) std::printf("%s\n", Step(argv[i]).c_str());
  return 0;
}
