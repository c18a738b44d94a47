#include "posix/rtc_posix.hpp"

#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace halvoren {
namespace {

constexpr const char* kRtcPath = "/dev/rtc0";
constexpr std::size_t kMostAdjtimeBytes = 4096;

}  // namespace

std::string PosixRtc::Name() const {
  return kRtcPath;
}

int PosixRtc::Set(const RtcFields& fields) {
  const int fd = open(kRtcPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  rtc_time time{};
  time.tm_year = fields.year - 1900;
  time.tm_mon = fields.month - 1;
  time.tm_mday = fields.day;
  time.tm_hour = fields.hour;
  time.tm_min = fields.minute;
  time.tm_sec = fields.second;
  const int error = ioctl(fd, RTC_SET_TIME, &time) == 0 ? 0 : errno;
  close(fd);
  return error;
}

FileText PosixAdjtime::Read() {
  FileText file;
  const int fd = open(kAdjtimePath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno, ""};
  char buffer[512];
  while (file.text.size() < kMostAdjtimeBytes) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      file = {errno, ""};
      break;
    }
    if (got == 0) break;
    file.text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return file;
}

}  // namespace halvoren
