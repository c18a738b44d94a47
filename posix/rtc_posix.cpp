/*
 * Sets and reads the hardware clock with ioctl calls on a device opened anew for each, and reads
 * the adjtime text through ReadRegularFile. The clock calls return 0 or an errno.
 */
#include "posix/rtc_posix.hpp"

#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "posix/regular_file_posix.hpp"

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
  // The kernel counts years from 1900 and months from 0: January 2024 is 124 and 0.
  time.tm_year = fields.year - 1900;
  time.tm_mon = fields.month - 1;
  time.tm_mday = fields.day;
  time.tm_hour = fields.hour;
  time.tm_min = fields.minute;
  time.tm_sec = fields.second;
  // The errno is saved before close, which could overwrite it.
  const int error = ioctl(fd, RTC_SET_TIME, &time) == 0 ? 0 : errno;
  close(fd);
  return error;
}

int PosixRtc::Read(RtcFields& fields) {
  const int fd = open(kRtcPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  rtc_time time{};
  const int error = ioctl(fd, RTC_RD_TIME, &time) == 0 ? 0 : errno;
  close(fd);
  if (error != 0) return error;
  // Reached only on success, so a failed read leaves the caller's fields as they were.
  fields = {time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
            time.tm_hour,        time.tm_min,     time.tm_sec};
  return 0;
}

int PosixRtc::ReadHealth(unsigned& flags) {
  const int fd = open(kRtcPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  unsigned int read = 0;
  const int error = ioctl(fd, RTC_VL_READ, &read) == 0 ? 0 : errno;
  close(fd);
  // On an error the caller's flags stay untouched.
  if (error == 0) flags = read;
  return error;
}

FileText PosixAdjtime::Read() {
  return ReadRegularFile(kAdjtimePath, kMostAdjtimeBytes);
}

}  // namespace halvoren
