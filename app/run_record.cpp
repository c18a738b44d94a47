/*
 * Turns the events of one run into system log lines as they happen, and into a list of lines for
 * standard error that is read out at the end. Started gives the terminal's name that later log
 * lines carry. Each step then reports its set or confirmation and its clock writes, and one of the
 * ending calls closes the story. Meanwhile a line for a sudden end by signal is kept worded in the
 * log, reworded when the stage or a step's result changes and withdrawn once an ending is logged.
 * EndNotes puts the kept writes, the dry run's results and the notes together in a fixed order.
 */
#include "app/run_record.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "text/outside_text.hpp"

namespace halvoren {
namespace {

// "at the time step", "on the error screen"
std::string Where(Stage stage) {
  // Only the error screen takes "on the"; the other stages read "at the", as in "at the finish".
  return std::string(stage == Stage::ErrorScreen ? "on the " : "at the ") + StageName(stage);
}

// "2026-05-14 14:30:07", from a reading of the system clock or the fields of the hardware's
template <typename Fields>
std::string DateAndTime(const Fields& f) {
  // snprintf cuts at the buffer's size and always ends the text with a null, so odd field values
  // cannot run past it.
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return text;
}

std::string LocalTime(const ClockReading& r) {
  return DateAndTime(r);
}

// The fields are printed as they were written, with no conversion; the scale only picks the word
// after them, so the line matches what the device was given.
std::string HardwareTime(const HardwareClockWrite& w) {
  return DateAndTime(w.fields) + (w.timeScale == RtcTimeScale::Utc ? " UTC" : " local time");
}

// "05-14-2026 14:30:07", as the fields show the date and time
std::string FieldsText(const ClockReading& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", r.month, r.day, r.year, r.hour,
                r.minute, r.second);
  return text;
}

std::string SavedTime(const SavedClockWrite& w) {
  std::tm utc{};
  // gmtime_r fills the caller's own tm and ignores the time zone, which is what makes the " UTC"
  // at the end true.
  gmtime_r(&w.time.tv_sec, &utc);
  // tm counts years from 1900 and months from 0: May 2026 arrives as 126 and 4 and becomes 2026
  // and 5.
  const RtcFields fields{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                         utc.tm_hour,        utc.tm_min,     utc.tm_sec};
  return DateAndTime(fields) + " UTC";
}

// "fake-hwclock's file", "timesyncd's clock file"
std::string SavedFile(const SavedClockWrite& w) {
  return w.keeper == SavedClockWrite::Keeper::FakeHwclock ? "fake-hwclock's file"
                                                          : "timesyncd's clock file";
}

// What a write does to its file: "set to", "dated".
std::string SavedChange(const SavedClockWrite& w) {
  return w.keeper == SavedClockWrite::Keeper::FakeHwclock ? "set to " : "dated ";
}

// ", the field taken as "05-14-2026"": what the operator confirmed, typed bytes and all
std::string AsTaken(std::string_view field) {
  return ", the field taken as \"" + Visible(field) + "\"";
}

// What the steps did by the time a signal ends the run: "the date was set, the time was not".
std::string WhatWasSet(bool dateSet, bool dateDone, bool timeDone) {
  // dateSet only words the case where the date is done and the time is not; with both done, set
  // and confirmed unchanged read the same.
  if (dateDone && timeDone) return "the date and time were confirmed";
  if (dateDone) {
    return std::string(dateSet ? "the date was set" : "the date was confirmed unchanged") +
           ", the time was not";
  }
  return "nothing was set";
}

std::string Seconds(std::chrono::seconds span) {
  const long long count = span.count();
  return std::to_string(count) + (count == 1 ? " second" : " seconds");
}

}  // namespace

std::string StandardErrorLine(std::string_view said) {
  return "halvoren: " + std::string(said);
}

std::string PermissionDeniedReport(const ClockPermissionDenied& denied) {
  return std::string(denied.what()) +
         "; the date and time were left as they are (halvoren --dry-run tries it without them)";
}

void RunRecord::Record(LogPriority priority, const std::string& line) {
  log_.Record(priority, line);
}

std::string RunRecord::OnTerminal() const {
  return " (on " + terminal_ + ")";
}

// Runs before Started, so there is no terminal name yet and the line goes out without OnTerminal.
// The hint about --dry-run is added for standard error alone.
void RunRecord::MissingRight() {
  const std::string line =
      "cannot set the clock: the CAP_SYS_TIME capability is missing (it needs root or that "
      "capability); nothing was shown, nothing was set";
  Record(LogPriority::Error, line);
  notes_.push_back(StandardErrorLine(line + "; halvoren --dry-run tries it without"));
}

void RunRecord::NoTerminal(std::string_view why) {
  const std::string line = std::string(why) + "; nothing was shown, nothing was set";
  Record(LogPriority::Error, line);
  notes_.push_back(StandardErrorLine(line));
}

void RunRecord::Started(std::string_view terminal) {
  // Made visible once here, so that every later line can append the name as it is. Called before
  // Started, OnTerminal would give " (on )".
  terminal_ = Visible(terminal);
  Record(LogPriority::Info, "started on " + terminal_);
  // The stage starts as the date step, so a signal that comes before the first EnteredStage
  // already has a line.
  PrepareSignalLine();
}

void RunRecord::EnteredStage(Stage stage) {
  stage_ = stage;
  PrepareSignalLine();
}

void RunRecord::PrepareSignalLine() {
  // Without this, a stage entered after the end was logged would put the signal line back, and a
  // late signal could log a second ending.
  if (endRecorded_) return;
  // With the date set and the program waiting for the time, this gives " at the time step; the
  // date was set, the time was not (on /dev/pts/3)". It is worded ahead because a signal handler
  // cannot safely build strings.
  const std::string end =
      " " + Where(stage_) + "; " +
      WhatWasSet(dateDone_ == StepDone::Set, dateDone_ != StepDone::No, timeDone_ != StepDone::No) +
      OnTerminal();
  log_.PrepareSignalLine(LogPriority::Warning, "ended by ", end);
}

void RunRecord::EndRecorded() {
  // Withdrawing alone would last only until the next PrepareSignalLine; the flag makes it final.
  endRecorded_ = true;
  log_.WithdrawSignalLine();
}

void RunRecord::ClockSet(Stage step, std::string_view field, const ClockReading& before,
                         const ClockReading& after) {
  (step == Stage::DateStep ? dateDone_ : timeDone_) = StepDone::Set;
  // Reworded before the log line is written, so a signal that lands between the two already counts
  // this step as done.
  PrepareSignalLine();
  Record(LogPriority::Notice, std::string(StageName(step)) + ": set the clock from " +
                                  LocalTime(before) + " to " + LocalTime(after) + " local time" +
                                  AsTaken(field) + OnTerminal());
}

// Counts as done but not as set: a signal after an unchanged date says "the date was confirmed
// unchanged, the time was not".
void RunRecord::ConfirmedUnchanged(Stage step, std::string_view field, const ClockReading& now) {
  (step == Stage::DateStep ? dateDone_ : timeDone_) = StepDone::ConfirmedUnchanged;
  PrepareSignalLine();
  Record(LogPriority::Notice, std::string(StageName(step)) + ": confirmed the clock unchanged at " +
                                  LocalTime(now) + " local time" + AsTaken(field) + OnTerminal());
}

void RunRecord::HardwareClockWritten(const HardwareClockWrite& write) {
  // Every result is kept, failures too, because EndNotes looks at the last one and matches the
  // writes with the saved clocks' by position.
  hardwareClockWrites_.push_back(write);
  using Result = HardwareClockWrite::Result;
  switch (write.result) {
    case Result::Written:
      Record(LogPriority::Info,
             "hardware clock " + write.device + " set to " + HardwareTime(write));
      return;
    case Result::NoDevice:
      Record(LogPriority::Warning, "hardware clock not set: there is none (" + write.problem + ")");
      return;
    case Result::Refused:
    case Result::UnknownScale:
      Record(LogPriority::Warning, "hardware clock not set: " + write.problem);
      return;
  }
}

void RunRecord::SavedClocksWritten(const std::vector<SavedClockWrite>& writes) {
  // One entry for each call, even an empty one: EndNotes pairs entry n with hardware write n, so a
  // step that reports one must report the other to keep them in line.
  savedClockWrites_.push_back(writes);
  for (const SavedClockWrite& write : writes) {
    switch (write.result) {
      case SavedClockWrite::Result::Written:
        Record(LogPriority::Info,
               SavedFile(write) + " " + write.path + " " + SavedChange(write) + SavedTime(write));
        break;
      case SavedClockWrite::Result::Absent:
        break;
      case SavedClockWrite::Result::Refused:
        Record(LogPriority::Warning, SavedFile(write) + " not written: " + write.problem);
        break;
    }
  }
}

void RunRecord::AnsweredN() {
  // Leaves the time step as not done, so the signal line goes on saying that the time was not set.
  Record(LogPriority::Notice, "time step: answered N; the time was not set" + OnTerminal());
}

namespace {

// "systemd-timesyncd (/run/systemd/timesync/synchronized)"
std::string SynchronizedBy(const Synchronization& seen) {
  const char* who = seen.by == Voucher::Kernel ? "the kernel" : "systemd-timesyncd";
  return std::string(who) + " (" + seen.evidence + ")";
}

}  // namespace

void RunRecord::SteppedAside(const Synchronization& seen, const ClockReading& now) {
  const std::string line = "the clock was synchronized by " + SynchronizedBy(seen) +
                           " before any key; the form stepped aside at " + LocalTime(now) +
                           " local time";
  Record(LogPriority::Notice, line + OnTerminal());
  // The ending is logged first and the signal line withdrawn after it; the other way round, a
  // signal between the two would leave the log with no ending at all.
  EndRecorded();
  notes_.push_back(StandardErrorLine(line));
}

void RunRecord::ConfirmationKept(const ConfirmationWrite& write) {
  // Its folder is the unit's state directory: a run without it keeps no record.
  if (write.error == ENOENT) return;
  // Any error but a missing folder is worth a warning, yet it adds no note for standard error and
  // does not change how the run ends.
  if (write.error != 0) {
    Record(LogPriority::Warning, "halvoren's record not kept: " + write.problem);
    return;
  }
  const std::string who = write.confirmation.by == Voucher::Operator
                              ? "the operator"
                              : VoucherWord(write.confirmation.by);
  // Only the first 23 characters of the record's text go into the line; who vouched is said in
  // words after them.
  Record(LogPriority::Info, "halvoren's record " + write.path + " set to " +
                                ConfirmationText(write.confirmation).substr(0, 23) +
                                ", vouched for by " + who);
}

void RunRecord::ClockJudged(const ClockTrust& trust) {
  Record(trust.trusted ? LogPriority::Notice : LogPriority::Info, trust.line);
  // Kept apart from the notes because EndNotes says it only for a dry run.
  clockJudgement_ = trust.line;
}

void RunRecord::Failed(std::string_view reason, bool plainly) {
  Record(LogPriority::Error, "ended by a failure: " + std::string(reason) + OnTerminal());
  EndRecorded();
  if (plainly) notes_.push_back(StandardErrorLine(reason));
}

void RunRecord::Ended(InputEnded::Cause cause, Stage stage) {
  std::string what;
  switch (cause) {
    case InputEnded::Cause::InputEnd:
      what = "the input ended";
      break;
    case InputEnded::Cause::HangUp:
      what = "the terminal hung up";
      break;
    case InputEnded::Cause::OutputGone:
      what = "the output went away";
      break;
    case InputEnded::Cause::NoKeyInTime:
      // The limit is read from the run's setting, so a limit of 1 gives "no key came for 1
      // second"; the zero only stands in where no limit was given.
      what = "no key came for " + Seconds(setting_.keyWaitLimit.value_or(std::chrono::seconds{0}));
      break;
  }
  what += " " + Where(stage);
  const bool atTheFinish = stage == Stage::Finish;
  const std::string line =
      what + (atTheFinish ? "; the date and time were confirmed" : "; nothing more was set");
  // An end at the finish is an ordinary one and logs as information; anywhere earlier it cut the
  // form short and logs as a warning.
  Record(atTheFinish ? LogPriority::Info : LogPriority::Warning, line + OnTerminal());
  EndRecorded();
  // At the finish the input may end as a key would: only the timeout is worth a word there.
  if (!atTheFinish || cause == InputEnded::Cause::NoKeyInTime) {
    notes_.push_back(StandardErrorLine(line));
  }
}

void RunRecord::Finished() {
  Record(LogPriority::Info, "finished" + OnTerminal());
  EndRecorded();
}

// Goes to standard error only; nothing is logged here.
void RunRecord::ReportFailed(std::string_view why) {
  notes_.push_back(StandardErrorLine(why));
}

void RunRecord::DryRunEnded(const ClockReading& now) {
  // Having this reading is also what marks the run as a dry run for EndNotes: without it, none of
  // the "dry run" lines appear.
  dryRunClock_ = now;
}

// The hardware clock comes first, then the story of the run, then what a dry run comes to.
// Every write comes before the notes of the run's end.
std::vector<std::string> RunRecord::EndNotes() const {
  std::vector<std::string> notes;
  // The last write is what the hardware clock holds now: an earlier one that failed was
  // mended by a later one.
  if (!hardwareClockWrites_.empty() &&
      hardwareClockWrites_.back().result != HardwareClockWrite::Result::Written) {
    // With a refused date step and a written time step the last result is Written, and nothing is
    // said; the log still has the earlier warning.
    const HardwareClockWrite& w = hardwareClockWrites_.back();
    const std::string why = w.result == HardwareClockWrite::Result::NoDevice
                                ? "there is none (" + w.problem + ")"
                                : w.problem;
    notes.push_back(StandardErrorLine("the hardware clock was not set: " + why +
                                      "; the system clock holds the confirmed time"));
  }
  // The same for the saved clocks' files: the last step's writes are what they hold now.
  if (!savedClockWrites_.empty()) {
    for (const SavedClockWrite& w : savedClockWrites_.back()) {
      // Absent files are passed over along with the written ones, so only a refusal reaches the
      // operator.
      if (w.result != SavedClockWrite::Result::Refused) continue;
      notes.push_back(StandardErrorLine(SavedFile(w) + " was not written: " + w.problem +
                                        "; the system clock holds the confirmed time"));
    }
  }
  if (dryRunClock_) {
    // Step by step, as the writes were made: the hardware clock's, then the files'.
    for (std::size_t step = 0; step < hardwareClockWrites_.size(); ++step) {
      // In a dry run a result of Written means "would have been written". Unlike the failures
      // above, every step is told: two steps with both files present give six lines.
      const HardwareClockWrite& w = hardwareClockWrites_[step];
      if (w.result == HardwareClockWrite::Result::Written) {
        notes.push_back(StandardErrorLine("dry run: the hardware clock " + w.device +
                                          " would have been set to " + HardwareTime(w)));
      }
      // A hardware write with no saved clocks' entry at its position still gets its own line, and
      // the index stays in range.
      if (step >= savedClockWrites_.size()) continue;
      for (const SavedClockWrite& s : savedClockWrites_[step]) {
        if (s.result != SavedClockWrite::Result::Written) continue;
        notes.push_back(StandardErrorLine("dry run: " + SavedFile(s) + " " + s.path +
                                          " would have been " + SavedChange(s) + SavedTime(s)));
      }
    }
  }
  if (dryRunClock_ && clockJudgement_) {
    notes.push_back(StandardErrorLine("dry run: " + *clockJudgement_));
  }
  // The run's own notes follow in the order they were made, so a clock that could not be written
  // is read before the line on how the run ended.
  notes.insert(notes.end(), notes_.begin(), notes_.end());
  if (dryRunClock_) {
    // Comes last, so the reading the clock would have closes the dry run's account.
    notes.push_back(
        StandardErrorLine("dry run: the clock would now read " + FieldsText(*dryRunClock_)));
  }
  return notes;
}

}  // namespace halvoren
