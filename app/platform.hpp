#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "clock/hardware_clock.hpp"
#include "clock/realtime_source.hpp"
#include "clock/saved_clocks.hpp"
#include "clock/synchronization.hpp"
#include "clock/system_log.hpp"
#include "console/console_backend.hpp"

namespace halvoren {

class RunRecord;

// What a run needs of the machine: the right to set the clock, the terminal, the clocks, the
// log and standard error. The process entry gives the real ones; tests give fakes.
class Platform {
 public:
  virtual ~Platform() = default;

  // Whether this process holds the right to set the system clock; nothing when it cannot
  // tell.
  virtual std::optional<bool> MaySetTheClock() = 0;
  // Takes the terminal over and gives the console's backend on it. Throws FatalFailure when
  // there is none, InputEnded when its output is gone.
  virtual ConsoleBackend& OpenTerminal() = 0;
  // Of the open terminal: keys come from a stream, not a keyboard.
  virtual bool Redirected() const = 0;
  virtual std::string TerminalName() const = 0;
  // Starts watching for the system clock's synchronization, once the terminal is open, so that
  // its waits wake when it may have come; nothing where it cannot be watched.
  virtual SynchronizationSource* WatchSynchronization() { return nullptr; }
  // Hands the terminal back as it was found; nothing when none was opened.
  virtual void RestoreTerminal() = 0;

  virtual RealtimeSource& SystemTime() = 0;
  virtual RtcDevice& HardwareClockDevice() = 0;
  virtual AdjtimeFile& Adjtime() = 0;
  // The files where the next boot looks for the confirmed time.
  virtual SavedClockFiles& ClockFiles() = 0;
  virtual SystemLog& Log() = 0;
  // One line on standard error.
  virtual void SayOnStandardError(std::string_view line) = 0;
  // At the end of a run, tells the record what the run comes to on this machine; a real run
  // has nothing to add.
  virtual void Summarize(RunRecord&) {}
};

}  // namespace halvoren
