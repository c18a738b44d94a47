#include "posix/speaker_posix.hpp"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace halvoren {

namespace {

// The PC's timer runs at this rate; the speaker sounds at rate / divisor.
constexpr long kTimerRate = 1193180;
// KDMKTONE packs the length in milliseconds and the divisor in 16 bits each.
constexpr long kMost16Bits = 0xFFFF;

bool IsVirtualConsole(int fd) {
  char type = 0;
  return ioctl(fd, KDGKBTYPE, &type) == 0 && (type == KB_101 || type == KB_84);
}

}  // namespace

Speaker::Speaker(int fd) : fd_(fd), onConsole_(IsVirtualConsole(fd)) {}

bool Speaker::StartTone(int frequency, std::chrono::microseconds length) {
  if (frequency <= 0) return true;  // a silent tone: nothing to sound, nothing to fall back to
  if (!onConsole_) return false;
  if (ioctl(fd_, KDMKTONE, ToneArgument(frequency, length)) == 0) return true;
  // EPERM (not our controlling console), ENOTTY: it will not work next time either.
  onConsole_ = false;
  return false;
}

unsigned long ToneArgument(int frequency, std::chrono::microseconds length) {
  const long milliseconds =
      std::clamp<long>(static_cast<long>((length.count() + 500) / 1000), 1, kMost16Bits);
  const long divisor = std::clamp<long>(kTimerRate / std::max(frequency, 1), 1, kMost16Bits);
  return (static_cast<unsigned long>(milliseconds) << 16) | static_cast<unsigned long>(divisor);
}

void Speaker::Stop() {
  if (onConsole_) SilenceConsoleSpeaker(fd_);
}

void SilenceConsoleSpeaker(int fd) {
  ioctl(fd, KIOCSOUND, 0);
  ioctl(fd, KDMKTONE, 0);
}

}  // namespace halvoren
