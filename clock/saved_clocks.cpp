/*
 * Keeps one reading of the system time in two files: as UTC text in one, as the modification time
 * of the other. Each file's errno is turned into its own result, so a failure on the first does
 * not stop the second.
 */
#include "clock/saved_clocks.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace halvoren {
namespace {

// Fills in the result of one file's answer.
void Answered(SavedClockWrite& write, int error) {
  write.error = error;
  if (error == 0) return;
  write.result =
      error == ENOENT ? SavedClockWrite::Result::Absent : SavedClockWrite::Result::Refused;
  write.problem = write.path + ": " + std::strerror(error);
  // The text stands for what the file holds after a write, so it is emptied when nothing was
  // written.
  write.text.clear();
}

}  // namespace

std::string FakeHwclockText(const std::timespec& time) {
  std::tm utc{};
  gmtime_r(&time.tv_sec, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d\n", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::vector<SavedClockWrite> SavedClocks::WriteSystemTime() {
  // Read once, so both files keep the same moment.
  const std::timespec now = systemTime_.Now();
  SavedClockWrite fakeHwclock;
  fakeHwclock.keeper = SavedClockWrite::Keeper::FakeHwclock;
  fakeHwclock.path = kFakeHwclockPath;
  fakeHwclock.time = now;
  fakeHwclock.text = FakeHwclockText(now);
  Answered(fakeHwclock, files_.Replace(fakeHwclock.path, fakeHwclock.text));

  SavedClockWrite timesyncd;
  timesyncd.keeper = SavedClockWrite::Keeper::Timesyncd;
  timesyncd.path = kTimesyncClockPath;
  timesyncd.time = now;
  Answered(timesyncd, files_.SetModificationTime(timesyncd.path, now));
  return {fakeHwclock, timesyncd};
}

}  // namespace halvoren
