#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace halvoren::e2e {

// One set the preloaded fake clock accepted: the realtime it was set to, and the call.
struct ClockSet {
  std::timespec time{};
  std::string call;  // "clock_settime" or "settimeofday"
};

// Fresh, empty files for the preloaded fakes to write to, removed at the end: the sets of the
// system clock, the writes of the hardware clock and the lines of the system log; and the
// file the fake reads in place of /etc/adjtime, when a test writes one.
class FakeClockLog {
 public:
  FakeClockLog();
  ~FakeClockLog();
  FakeClockLog(const FakeClockLog&) = delete;
  FakeClockLog& operator=(const FakeClockLog&) = delete;

  const std::string& Path() const { return path_; }
  std::string Contents() const;
  // Every line read as "<seconds>.<nanoseconds> <UTC time> <call>"; a line that does not
  // read so throws, so a change of the format cannot pass for "no sets".
  std::vector<ClockSet> Sets() const;

  const std::string& RtcPath() const { return rtcPath_; }
  // "/dev/rtc0 2026-05-14 14:30:00", one line per write the hardware clock took.
  std::vector<std::string> RtcWrites() const;

  const std::string& SyslogPath() const { return syslogPath_; }
  // "authpriv.notice halvoren: <line>", the process id left out.
  std::vector<std::string> SyslogLines() const;

  // The socket that stands in for /dev/log, and the lines that came to it, as
  // "<priority>halvoren: <line>", the process id left out. Each is read once.
  const std::string& DevLogPath() const { return devLogPath_; }
  std::vector<std::string> DevLogLines() const;

  const std::string& AdjtimePath() const { return adjtimePath_; }
  void WriteAdjtime(std::string_view text) const;

  // The file whose text is the maximum error the fake adjtimex reports; without it the
  // kernel's clock is unsynchronized.
  const std::string& KernelMaxErrorPath() const { return maxErrorPath_; }
  // The kernel now says the clock is synchronized, with this maximum error.
  void SynchronizeKernel(long microseconds) const;

  // The folder that stands in for / where the saved clocks' files are kept, at first empty.
  const std::string& RootPath() const { return rootPath_; }
  // That file of this machine, "/etc/fake-hwclock.data", under the root, with its folders.
  std::string UnderRoot(std::string_view path) const;
  void MakeUnderRoot(std::string_view path, std::string_view text) const;

 private:
  std::string path_;
  std::string rtcPath_;
  std::string syslogPath_;
  std::string adjtimePath_;
  std::string rootPath_;
  std::string devLogPath_;
  int devLog_ = -1;
  std::string maxErrorPath_;
};

// Epoch seconds of a time given in UTC.
std::time_t UtcEpoch(int year, int month, int day, int hour, int minute, int second);
// "2026-05-14 14:30:00.000000000" in UTC, for comparing sets in readable form.
std::string UtcText(const std::timespec& time);

}  // namespace halvoren::e2e
