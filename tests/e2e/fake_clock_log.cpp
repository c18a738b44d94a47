#include "tests/e2e/fake_clock_log.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace halvoren::e2e {

namespace {

// Returns the path of a new, empty file. mkstemp writes the unique name over the X's in `pattern`
// itself, and the file stays behind to hold that name.
std::string FreshFile(const char* kind) {
  const char* directory = std::getenv("TMPDIR");
  std::string pattern =
      std::string(directory && *directory ? directory : "/tmp") + "/halvoren-" + kind + "-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "mkstemp");
  close(fd);
  return pattern;
}

std::string FreshFolder(const char* kind) {
  const char* directory = std::getenv("TMPDIR");
  std::string pattern =
      std::string(directory && *directory ? directory : "/tmp") + "/halvoren-" + kind + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  return pattern;
}

std::string ContentsOf(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A last line without a newline still counts, and a file that cannot be opened gives no lines.
std::vector<std::string> LinesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ContentsOf(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Members are initialized in the order the class declares them, so rootPath_ must stay declared
// before maxErrorPath_, which is built from it. The maximum error file is only named here, not
// created, because its absence means an unsynchronized clock. It lies beside the root folder,
// which therefore starts empty.
FakeClockLog::FakeClockLog()
    : path_(FreshFile("fake-clock")),
      rtcPath_(FreshFile("fake-rtc")),
      syslogPath_(FreshFile("fake-syslog")),
      adjtimePath_(FreshFile("fake-adjtime")),
      rootPath_(FreshFolder("fake-root")),
      devLogPath_(FreshFile("fake-dev-log")),
      maxErrorPath_(rootPath_ + ".maxerror") {
  // The fresh name, now a socket's.
  std::remove(devLogPath_.c_str());
  devLog_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating zero: where sun_path has 108 bytes, as on Linux,
  // 107 characters is the longest that passes.
  if (devLog_ < 0 || devLogPath_.size() >= sizeof address.sun_path) {
    throw std::runtime_error("no socket for the fake /dev/log");
  }
  std::memcpy(address.sun_path, devLogPath_.c_str(), devLogPath_.size() + 1);
  if (bind(devLog_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::system_error(errno, std::generic_category(), "bind " + devLogPath_);
  }
}

FakeClockLog::~FakeClockLog() {
  for (const std::string* path :
       {&path_, &rtcPath_, &syslogPath_, &adjtimePath_, &devLogPath_, &maxErrorPath_}) {
    std::remove(path->c_str());
  }
  // With an error code remove_all reports a failed removal there and does not throw it out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(rootPath_, ignored);
  if (devLog_ >= 0) close(devLog_);
}

std::vector<std::string> FakeClockLog::DevLogLines() const {
  // Drops the process id, which changes from run to run: "<85>halvoren[1234]: text" becomes
  // "<85>halvoren: text". A line of another shape is kept as it came.
  static const std::regex kProcessId(R"(^(<[0-9]+>[^\[ ]+)\[[0-9]+\](: .*)$)");
  std::vector<std::string> lines;
  char datagram[4096];
  for (;;) {
    // Each datagram is one line. MSG_DONTWAIT makes recv fail once the queue is empty, which ends
    // the loop; without it the call would wait for another line.
    const ssize_t n = recv(devLog_, datagram, sizeof datagram, MSG_DONTWAIT);
    if (n < 0) break;
    const std::string line(datagram, static_cast<std::size_t>(n));
    std::smatch m;
    lines.push_back(std::regex_match(line, m, kProcessId) ? m.str(1) + m.str(2) : line);
  }
  return lines;
}

std::string FakeClockLog::Contents() const {
  return ContentsOf(path_);
}

std::vector<std::string> FakeClockLog::RtcWrites() const {
  return LinesOf(rtcPath_);
}

std::vector<std::string> FakeClockLog::SyslogLines() const {
  // The same trimming for the file's form, where a facility and a space stand before the name:
  // "authpriv.notice halvoren[1234]: text" loses "[1234]".
  static const std::regex kProcessId(R"(^(\S+ [^\[ ]+)\[[0-9]+\](: .*)$)");
  std::vector<std::string> lines;
  for (const std::string& line : LinesOf(syslogPath_)) {
    std::smatch m;
    lines.push_back(std::regex_match(line, m, kProcessId) ? m.str(1) + m.str(2) : line);
  }
  return lines;
}

void FakeClockLog::WriteAdjtime(std::string_view text) const {
  std::ofstream(adjtimePath_) << text;
}

void FakeClockLog::SynchronizeKernel(long microseconds) const {
  // Written aside and renamed, so that the program never reads half of it.
  const std::string aside = maxErrorPath_ + ".new";
  // The temporary stream is closed at the end of this statement, so the text is complete before
  // the rename puts it in place.
  std::ofstream(aside) << microseconds << "\n";
  std::filesystem::rename(aside, maxErrorPath_);
}

std::string FakeClockLog::UnderRoot(std::string_view path) const {
  // Plain joining, so `path` needs its leading slash. The filesystem `/` operator would drop the
  // root when given an absolute path.
  return rootPath_ + std::string(path);
}

void FakeClockLog::MakeUnderRoot(std::string_view path, std::string_view text) const {
  const std::filesystem::path file = UnderRoot(path);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

std::vector<ClockSet> FakeClockLog::Sets() const {
  // The fraction must have exactly nine digits, so it reads directly as nanoseconds: "5.000000007"
  // is 5 s and 7 ns.
  static const std::regex kLine(R"(^(-?[0-9]+)\.([0-9]{9}) \S+ (\S+)$)");
  std::vector<ClockSet> sets;
  std::istringstream lines(Contents());
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, kLine)) {
      throw std::runtime_error("unreadable line in the fake clock's log: " + line);
    }
    ClockSet set;
    set.time.tv_sec = static_cast<std::time_t>(std::stoll(m[1]));
    set.time.tv_nsec = std::stol(m[2]);
    set.call = m[3];
    sets.push_back(set);
  }
  return sets;
}

// timegm carries out-of-range fields over and does not refuse them: 30 February 2026 gives the
// epoch of 2 March.
std::time_t UtcEpoch(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

// The nanoseconds are padded to nine digits, so 1 s and 5 ns after the epoch reads "1970-01-01
// 00:00:01.000000005".
std::string UtcText(const std::timespec& time) {
  std::tm t{};
  gmtime_r(&time.tv_sec, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%09ld", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, time.tv_nsec);
  return text;
}

}  // namespace halvoren::e2e
