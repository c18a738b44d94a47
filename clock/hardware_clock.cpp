/*
 * Converts between epoch time and the hardware clock's broken-down fields, and writes the system
 * time to the device. The write settles the time scale first, then reads the system clock, then
 * sets the device, and puts the outcome of each step in the returned result instead of throwing.
 * Local conversions follow the process's time zone.
 */
#include "clock/hardware_clock.hpp"

#include <cerrno>
#include <cstring>

namespace halvoren {
namespace {

// No device node, a node without a driver, a driver without a device.
bool MeansNoDevice(int error) {
  return error == ENOENT || error == ENODEV || error == ENXIO;
}

}  // namespace

RtcFields RtcFieldsOf(const std::timespec& time, RtcTimeScale scale) {
  std::tm broken{};
  if (scale == RtcTimeScale::Utc) {
    gmtime_r(&time.tv_sec, &broken);
  } else {
    localtime_r(&time.tv_sec, &broken);
  }
  return {broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday,
          broken.tm_hour,        broken.tm_min,     broken.tm_sec};
}

std::time_t SecondsOf(const RtcFields& fields, RtcTimeScale scale) {
  std::tm broken{};
  broken.tm_year = fields.year - 1900;
  broken.tm_mon = fields.month - 1;
  broken.tm_mday = fields.day;
  broken.tm_hour = fields.hour;
  broken.tm_min = fields.minute;
  broken.tm_sec = fields.second;
  // With -1 mktime works out itself whether summer time holds; a fixed 0 would put local summer
  // times an hour off.
  broken.tm_isdst = -1;
  return scale == RtcTimeScale::Utc ? timegm(&broken) : mktime(&broken);
}

HardwareClockWrite HardwareClock::WriteSystemTime() {
  HardwareClockWrite write;
  write.device = device_.Name();
  const AdjtimeReading adjtime = ReadAdjtime(adjtime_.Read());
  // Returns before the device is touched: a guessed scale could set it wrong by the whole zone
  // offset.
  if (!adjtime.timeScale) {
    write.result = HardwareClockWrite::Result::UnknownScale;
    write.problem = adjtime.problem;
    return write;
  }
  write.timeScale = *adjtime.timeScale;
  // Filled in before the device answers, so a refused write still reports the time it tried.
  write.fields = RtcFieldsOf(systemTime_.Now(), write.timeScale);
  write.error = device_.Set(write.fields);
  if (write.error == 0) return write;
  write.result = MeansNoDevice(write.error) ? HardwareClockWrite::Result::NoDevice
                                            : HardwareClockWrite::Result::Refused;
  write.problem = write.device + ": " + std::strerror(write.error);
  return write;
}

}  // namespace halvoren
