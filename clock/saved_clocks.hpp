#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "clock/adjtime.hpp"
#include "clock/realtime_source.hpp"

namespace halvoren {

inline constexpr const char* kFakeHwclockPath = "/etc/fake-hwclock.data";
inline constexpr const char* kTimesyncClockPath = "/var/lib/systemd/timesync/clock";

// The files in which a machine without a hardware clock keeps the time for its next boot. The
// real ones are on disk; tests see every change. Each operation answers 0, or the errno of why
// it was not done: ENOENT when the file or its folder is not there, and then nothing is made.
// A file of another kind than a regular file is refused and left as it is.
class SavedClockFiles {
 public:
  virtual ~SavedClockFiles() = default;
  // Only looks: 0 when a regular file is there.
  virtual int Look(const std::string& path) = 0;
  // Puts the text in place of the file's in one step: whenever the machine stops, the file
  // holds the old text or the new one, whole. The file keeps its owner and mode.
  virtual int Replace(const std::string& path, std::string_view text) = 0;
  virtual int SetModificationTime(const std::string& path, const std::timespec& time) = 0;
  // As Replace, and where the file is not there but its folder is, makes it.
  virtual int Make(const std::string& path, std::string_view text) = 0;
  // The text of the regular file, when it holds at most `mostBytes`.
  virtual FileText Read(const std::string& path, std::size_t mostBytes) = 0;
  // The regular file's modification time, into `time`.
  virtual int ModificationTime(const std::string& path, std::timespec& time) = 0;
};

// What became of keeping the system time in one of these files.
struct SavedClockWrite {
  enum class Keeper {
    FakeHwclock,  // the text of the time, read back by fake-hwclock at boot
    Timesyncd     // the file's modification time, which timesyncd takes as the least time
  };
  enum class Result {
    Written,
    Absent,  // not there: the package that keeps it is not installed
    Refused  // there, but it could not be written, or is not a regular file
  };
  Keeper keeper = Keeper::FakeHwclock;
  Result result = Result::Written;
  std::string path;
  std::timespec time{};  // the system time kept, or that would have been
  std::string text;      // what fake-hwclock's file holds after a write; empty for timesyncd
  int error = 0;         // the errno, for Absent and Refused
  std::string problem;   // the reason in words, for Refused
};

// "2026-05-14 12:30:07\n": the time in UTC to the second, as `fake-hwclock save` writes it.
std::string FakeHwclockText(const std::timespec& time);

// Keeps the system time, after the operator has confirmed it, in each of these files that is
// there, forwards or backwards. Nothing that goes wrong here is a failure: each write says
// what happened, and the run goes on.
class SavedClocks {
 public:
  SavedClocks(RealtimeSource& systemTime, SavedClockFiles& files)
      : systemTime_(systemTime), files_(files) {}
  // One write for each file, fake-hwclock's first, both of one reading of the system time.
  std::vector<SavedClockWrite> WriteSystemTime();

 private:
  RealtimeSource& systemTime_;
  SavedClockFiles& files_;
};

}  // namespace halvoren
