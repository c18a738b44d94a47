#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/stage.hpp"
#include "clock/clock_device.hpp"
#include "clock/clock_trust.hpp"
#include "clock/confirmation_record.hpp"
#include "clock/hardware_clock.hpp"
#include "clock/realtime_source.hpp"
#include "clock/saved_clocks.hpp"
#include "clock/synchronization.hpp"
#include "clock/system_log.hpp"
#include "text/failure.hpp"

namespace halvoren {

// A line for standard error: "halvoren: " and what is said. Every line the operator reads
// there is made by this.
std::string StandardErrorLine(std::string_view said);

// The report of a set refused for want of the right: the cause, and what became of the date
// and time.
std::string PermissionDeniedReport(const ClockPermissionDenied& denied);

// The story of one run: a line in the system log for everything done to the clock and for
// the way the run ended, and the few lines that standard error gets once the terminal is back
// (what went wrong beside the screen, what a dry run would have done).
class RunRecord {
 public:
  struct Setting {
    std::optional<std::chrono::seconds> keyWaitLimit;
  };
  RunRecord(SystemLog& log, Setting setting) : log_(log), setting_(setting) {}

  // Ends the run before anything is drawn: the right to set the clock is missing.
  void MissingRight();
  // Ends the run before anything is drawn: no terminal to run on, or its output is gone.
  void NoTerminal(std::string_view why);
  void Started(std::string_view terminal);
  // A step handed its field, as it was taken, to the clock: the clock before and after, in
  // local time.
  void ClockSet(Stage step, std::string_view field, const ClockReading& before,
                const ClockReading& after);
  // A step's field was committed as it was filled from the clock: nothing set.
  void ConfirmedUnchanged(Stage step, std::string_view field, const ClockReading& now);
  void HardwareClockWritten(const HardwareClockWrite& write);
  // A file that is not there belongs to a package that is not installed: not a word of it.
  void SavedClocksWritten(const std::vector<SavedClockWrite>& writes);
  void AnsweredN();
  // Before any key the clock was synchronized by someone else: the form stepped aside, with
  // the clock reading this, in local time.
  void SteppedAside(const Synchronization& seen, const ClockReading& now);
  // Halvoren's record kept; not a word where its folder is not there.
  void ConfirmationKept(const ConfirmationWrite& write);
  // What --trust-rtc found of the hardware clock, before anything is drawn.
  void ClockJudged(const ClockTrust& trust);
  // The failure that ends the run with the report; `plainly` also says it on standard error,
  // where there is no screen to show it.
  void Failed(std::string_view reason, bool plainly);
  // The keyboard or the screen went, or no key came in time: before the finish this ends the
  // run with nothing more set; at the finish it ends it as the last key would.
  void Ended(InputEnded::Cause cause, Stage stage);
  void Finished();
  // The program waits in this stage now: a signal that ends the run here gets a line that says
  // where, and what was set by then.
  void EnteredStage(Stage stage);
  // The fatal report itself failed: said once the terminal is back.
  void ReportFailed(std::string_view why);
  // The run was a dry run, and the clock would read this now: standard error is told what the
  // hardware clock would have been given and what the clock would read.
  void DryRunEnded(const ClockReading& now);

  // What standard error gets once the terminal is back, in order.
  std::vector<std::string> EndNotes() const;

 private:
  void Record(LogPriority priority, const std::string& line);
  std::string OnTerminal() const;
  // Words the signal line for the stage and what the steps did by now; none once the end is
  // recorded.
  void PrepareSignalLine();
  void EndRecorded();

  SystemLog& log_;
  Setting setting_;
  std::string terminal_;
  std::vector<std::string> notes_;
  std::vector<HardwareClockWrite> hardwareClockWrites_;
  std::vector<std::vector<SavedClockWrite>> savedClockWrites_;  // each step's, one for each file
  std::optional<ClockReading> dryRunClock_;
  // For the signal line: where the run stands and what each step did to the clock.
  Stage stage_ = Stage::DateStep;
  enum class StepDone : std::uint8_t { No, Set, ConfirmedUnchanged };
  StepDone dateDone_ = StepDone::No;
  StepDone timeDone_ = StepDone::No;
  bool endRecorded_ = false;
  std::optional<std::string> clockJudgement_;
};

}  // namespace halvoren
