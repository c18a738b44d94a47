/*
 * Drives a RunRecord through the calls of a run and compares what comes out in three places: the
 * lines gathered in the log, the signal line the log holds ready, and the end notes meant for
 * standard error. Log lines only accumulate, while the signal line is replaced as the run moves on
 * and is emptied once an end is recorded. The end notes reflect what the record holds when asked,
 * so a later result can replace an earlier one. The texts are mostly compared whole, so a change
 * of wording in the record has to be matched here.
 */
#include "app/run_record.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fake_hardware_clock.hpp"

namespace halvoren {
namespace {

using Cause = InputEnded::Cause;
using std::chrono::seconds;
using testing::RecordingLog;

// How a run that lost its keyboard, its screen or its operator is recorded, and what standard
// error gets: at the finish only the timeout is worth a line there.
TEST(RunRecord, EveryEndSaysWhatEndedAndWhere) {
  // The cause picks the first words and the stage the place, with "on the" for the error screen
  // and "at the" for the others. The finish also changes the ending to "were confirmed" and the
  // level from warning to info.
  const struct {
    Cause cause;
    Stage stage;
    const char* logged;
    const char* said;  // "" for nothing
  } cases[] = {
      {Cause::InputEnd, Stage::DateStep,
       "warning the input ended at the date step; nothing more was set (on /dev/tty1)",
       "halvoren: the input ended at the date step; nothing more was set"},
      {Cause::OutputGone, Stage::TimeStep,
       "warning the output went away at the time step; nothing more was set (on /dev/tty1)",
       "halvoren: the output went away at the time step; nothing more was set"},
      {Cause::HangUp, Stage::ErrorScreen,
       "warning the terminal hung up on the error screen; nothing more was set (on /dev/tty1)",
       "halvoren: the terminal hung up on the error screen; nothing more was set"},
      {Cause::NoKeyInTime, Stage::DateStep,
       "warning no key came for 1 second at the date step; nothing more was set (on /dev/tty1)",
       "halvoren: no key came for 1 second at the date step; nothing more was set"},
      {Cause::NoKeyInTime, Stage::Report,
       "warning no key came for 1 second at the report; nothing more was set (on /dev/tty1)",
       "halvoren: no key came for 1 second at the report; nothing more was set"},
      {Cause::InputEnd, Stage::Finish,
       "info the input ended at the finish; the date and time were confirmed (on /dev/tty1)", ""},
      {Cause::HangUp, Stage::Finish,
       "info the terminal hung up at the finish; the date and time were confirmed (on /dev/tty1)",
       ""},
      {Cause::NoKeyInTime, Stage::Finish,
       "info no key came for 1 second at the finish; the date and time were confirmed (on "
       "/dev/tty1)",
       "halvoren: no key came for 1 second at the finish; the date and time were confirmed"},
  };
  for (const auto& c : cases) {
    // Names the row when a check fails, since the rows share the same expectations.
    SCOPED_TRACE(c.logged);
    RecordingLog log;
    // One second gives the singular "1 second"; the plural has its own test with 300.
    RunRecord record(log, {seconds{1}});
    record.Started("/dev/tty1");
    record.Ended(c.cause, c.stage);
    // Started supplies the first line and also the name in brackets that closes the second.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"info started on /dev/tty1", c.logged}));
    const std::vector<std::string> said = record.EndNotes();
    // An empty text starts with its terminating zero, so the test is false and no note at all is
    // expected, rather than one empty note.
    EXPECT_EQ(said, *c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
}

// A signal that ends the run leaves a line that says where it stood and what was set by then;
// once the end is recorded, none.
TEST(RunRecord, TheSignalLineFollowsTheStageAndTheSteps) {
  RecordingLog log;
  RunRecord record(log, {});
  EXPECT_EQ(log.signalLine, "") << "nothing to say before the start";
  record.Started("/dev/tty1");
  // No stage was entered yet: Started alone puts the run at the date step. No signal is raised
  // either; the line already waits in the log, with SIG? where a signal would be named.
  EXPECT_EQ(log.signalLine,
            "warning ended by SIG? at the date step; nothing was set (on /dev/tty1)");
  const ClockReading reading{2026, 5, 14, 14, 30, 7};
  // The two readings are the clock before and after the set. They are equal here because the
  // signal line depends on the step, not on the times.
  record.ClockSet(Stage::DateStep, "05-14-2026", reading, reading);
  record.EnteredStage(Stage::TimeStep);
  // Two calls made this line: ClockSet changed what was done, EnteredStage changed the place.
  EXPECT_EQ(log.signalLine,
            "warning ended by SIG? at the time step; the date was set, the time was not (on "
            "/dev/tty1)");
  // Confirming without a change completes the time step just as a set does. With one step set and
  // the other left unchanged, the line speaks of both as confirmed.
  record.ConfirmedUnchanged(Stage::TimeStep, "14:30", reading);
  record.EnteredStage(Stage::Finish);
  EXPECT_EQ(log.signalLine,
            "warning ended by SIG? at the finish; the date and time were confirmed (on "
            "/dev/tty1)");
  // Moving to another screen changes only the place; what was confirmed before stays in the line.
  record.EnteredStage(Stage::ErrorScreen);
  EXPECT_EQ(log.signalLine,
            "warning ended by SIG? on the error screen; the date and time were confirmed (on "
            "/dev/tty1)");
  record.Finished();
  EXPECT_EQ(log.signalLine, "");
  // A stage entered after the end must not bring the line back, or a signal arriving then would
  // record a second end.
  record.EnteredStage(Stage::Finish);
  EXPECT_EQ(log.signalLine, "") << "the end is recorded already";
}

// A date left as it was has its own wording, distinct from "the date was set", and both ways of
// ending a run early withdraw the signal line.
TEST(RunRecord, TheSignalLineSaysADateConfirmedUnchanged) {
  // Both passes are alike up to the time step and differ only in the call that ends the run.
  for (const bool failed : {false, true}) {
    RecordingLog log;
    RunRecord record(log, {});
    record.Started("/dev/tty1");
    record.ConfirmedUnchanged(Stage::DateStep, "05-14-2026", ClockReading{2026, 5, 14, 14, 30, 7});
    record.EnteredStage(Stage::TimeStep);
    EXPECT_EQ(log.signalLine,
              "warning ended by SIG? at the time step; the date was confirmed unchanged, the "
              "time was not (on /dev/tty1)");
    if (failed) {
      // The false keeps the failure out of the end notes, which this test does not look at.
      record.Failed("no clock", false);
    } else {
      record.Ended(Cause::HangUp, Stage::TimeStep);
    }
    EXPECT_EQ(log.signalLine, "") << "withdrawn with the end's own line";
  }
}

TEST(RunRecord, TheTimeoutCountsItsSeconds) {
  RecordingLog log;
  RunRecord record(log, {seconds{300}});
  record.Ended(Cause::NoKeyInTime, Stage::TimeStep);
  // Started was not called, so the line of the end is the first one. If it were missing, at(0)
  // would throw and fail the test instead of reading past the vector.
  EXPECT_NE(log.lines.at(0).find("no key came for 300 seconds at the time step"), std::string::npos)
      << log.lines.at(0);
}

TEST(RunRecord, AFailureIsLoggedAndSaidPlainlyOnlyWhereNoScreenShowsIt) {
  for (const bool plainly : {false, true}) {
    RecordingLog log;
    RunRecord record(log, {});
    record.Started("standard input");
    // The flag decides only about the end notes: the log gets the same error line in both passes.
    record.Failed("permission denied: setting the clock needs root", plainly);
    EXPECT_EQ(log.lines.back(),
              "error ended by a failure: permission denied: setting the clock needs root (on "
              "standard input)");
    // The note carries the bare reason, without the words "ended by a failure" and without the
    // terminal's name that the log line has.
    EXPECT_EQ(record.EndNotes(),
              plainly ? std::vector<std::string>{"halvoren: permission denied: setting the clock "
                                                 "needs root"}
                      : std::vector<std::string>{});
  }
}

// Neither call follows Started, so no terminal is named in brackets. Both reports stay in the
// record, in the order of the calls.
TEST(RunRecord, BeforeAnythingIsShown) {
  RecordingLog log;
  RunRecord record(log, {});
  record.MissingRight();
  record.NoTerminal("standard input is not a terminal");
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "error cannot set the clock: the CAP_SYS_TIME capability is missing (it needs "
                "root or that capability); nothing was shown, nothing was set",
                "error standard input is not a terminal; nothing was shown, nothing was set"}));
  // The hint at the dry run belongs to standard error only; the log line for the missing right
  // ends before it.
  EXPECT_EQ(record.EndNotes(),
            (std::vector<std::string>{
                "halvoren: cannot set the clock: the CAP_SYS_TIME capability is missing (it needs "
                "root or that capability); nothing was shown, nothing was set; halvoren "
                "--dry-run tries it without",
                "halvoren: standard input is not a terminal; nothing was shown, nothing was set"}));
}

// A dry run says at the end what it would have written where, one line for each write, after
// what the hardware clock holds and before the rest of the run's story; then what the clock
// would read.
TEST(RunRecord, ADryRunSaysWhatTheHardwareClockWouldHaveGot) {
  RecordingLog log;
  RunRecord record(log, {std::nullopt});
  // With its scale and result left alone, a write counts as one that went through in UTC, as the
  // first expected note shows.
  HardwareClockWrite write;
  write.device = "/dev/rtc0";
  write.fields = {2026, 5, 14, 14, 30, 0};
  record.HardwareClockWritten(write);
  // The same object is changed and recorded again. The first note must still say 14:30:00 UTC, so
  // the record may not depend on the caller's object after the call returns.
  write.timeScale = RtcTimeScale::Local;
  write.fields.second = 9;
  record.HardwareClockWritten(write);
  EXPECT_EQ(record.EndNotes().size(), 0u) << "a real run says nothing of a write that went through";
  record.Ended(Cause::InputEnd, Stage::Report);
  // This call is what turns the writes recorded so far into notes. Its own note gives the time to
  // the second, so the last number does not show.
  record.DryRunEnded({2026, 5, 14, 14, 30, 9, 50});
  EXPECT_EQ(record.EndNotes(), (std::vector<std::string>{
                                   "halvoren: dry run: the hardware clock /dev/rtc0 would have "
                                   "been set to 2026-05-14 14:30:00 UTC",
                                   "halvoren: dry run: the hardware clock /dev/rtc0 would have "
                                   "been set to 2026-05-14 14:30:09 local time",
                                   "halvoren: the input ended at the report; nothing more was set",
                                   "halvoren: dry run: the clock would now read 05-14-2026 "
                                   "14:30:09"}));
}

// Of the writes only the last tells what the hardware clock holds; one that failed is said
// first, and a dry run's write that failed would have set nothing.
TEST(RunRecord, ADryRunsFailedLastWriteIsSaidFirst) {
  RecordingLog log;
  RunRecord record(log, {});
  HardwareClockWrite write;
  write.device = "/dev/rtc0";
  write.fields = {2026, 5, 14, 14, 30, 0};
  record.HardwareClockWritten(write);
  // Only the result and the problem change; the device and the fields remain from the write that
  // went through.
  write.result = HardwareClockWrite::Result::UnknownScale;
  write.problem = "/etc/adjtime: no UTC or LOCAL";
  record.HardwareClockWritten(write);
  record.DryRunEnded({2026, 5, 14, 14, 31, 0, 0});
  // The notes do not follow the order of the calls: the failure was recorded second and comes
  // first. It gets no "would have been set" line, so two writes and the end make three notes.
  EXPECT_EQ(record.EndNotes(),
            (std::vector<std::string>{
                "halvoren: the hardware clock was not set: /etc/adjtime: no UTC or LOCAL; the "
                "system clock holds the confirmed time",
                "halvoren: dry run: the hardware clock /dev/rtc0 would have been set to "
                "2026-05-14 14:30:00 UTC",
                "halvoren: dry run: the clock would now read 05-14-2026 14:31:00"}));
}

// The terminal's name and a field come from outside: their control bytes go to the log as
// \xHH, where they cannot move the cursor of whoever reads it.
TEST(RunRecord, TextsFromOutsideShowTheirControlBytes) {
  RecordingLog log;
  RunRecord record(log, {});
  record.Started("/dev/pts/\x1b[2J9");
  const ClockReading at{2026, 1, 1, 10, 0, 0};
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, \x1b8026
  // would be read as one escape, too large for a char.
  record.ConfirmedUnchanged(Stage::DateStep,
                            "01-01-\x1b"
                            "8026",
                            at);
  // The field holds a bell byte, then a real backslash and a zero. The backslash is written as
  // \x5c, so typed text cannot pass for an escaped byte.
  record.ClockSet(Stage::TimeStep, "10:\x07\\0", at, at);
  // The doubled backslashes stand for one each, so the log has the four characters \x1b in place
  // of one byte. The terminal's name is escaped again in the brackets of the later lines.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "info started on /dev/pts/\\x1b[2J9",
                "notice date step: confirmed the clock unchanged at 2026-01-01 10:00:00 local "
                "time, the field taken as \"01-01-\\x1b8026\" (on /dev/pts/\\x1b[2J9)",
                "notice time step: set the clock from 2026-01-01 10:00:00 to 2026-01-01 10:00:00 "
                "local time, the field taken as \"10:\\x07\\x5c0\" (on /dev/pts/\\x1b[2J9)"}));
}

TEST(RunRecord, WordsTheLinesOfOtherPlaces) {
  EXPECT_EQ(StandardErrorLine("write error: No space left on device"),
            "halvoren: write error: No space left on device");
  EXPECT_EQ(PermissionDeniedReport(ClockPermissionDenied()),
            "permission denied: setting the clock needs root or the CAP_SYS_TIME capability; the "
            "date and time were left as they are (halvoren --dry-run tries it without them)");
}

// Builds the result of one saved clock's write. A nonzero error is an errno value and gives the
// problem text as path and reason; zero leaves the problem empty.
SavedClockWrite Saved(SavedClockWrite::Keeper keeper, SavedClockWrite::Result result,
                      int error = 0) {
  SavedClockWrite write;
  write.keeper = keeper;
  write.result = result;
  // Any keeper but FakeHwclock gets timesyncd's path, so the helper fits only these two.
  write.path =
      keeper == SavedClockWrite::Keeper::FakeHwclock ? kFakeHwclockPath : kTimesyncClockPath;
  // The fraction is just short of a full second, yet the log is expected to say 14:30:00: the time
  // is cut, not rounded.
  write.time = {1'778'769'000, 999'000'000};  // 2026-05-14 14:30:00.999 UTC
  write.error = error;
  if (error != 0) write.problem = write.path + ": " + std::strerror(error);
  return write;
}

// Each file written is a line of the log; a file that is not there, not a word; one that could
// not be written, a warning, and the line at the end only when the last step's write failed.
TEST(RunRecord, TheSavedClocksAreLoggedAndAFailureSaidAtTheEnd) {
  using Keeper = SavedClockWrite::Keeper;
  using Result = SavedClockWrite::Result;
  RecordingLog log;
  RunRecord record(log, {});
  HardwareClockWrite busy;
  busy.result = HardwareClockWrite::Result::Refused;
  busy.problem = "/dev/rtc0: Device or resource busy";
  record.HardwareClockWritten(busy);
  // One step's results come in one call, and each file is judged alone: here one is written and
  // the other refused.
  record.SavedClocksWritten({Saved(Keeper::FakeHwclock, Result::Written),
                             Saved(Keeper::Timesyncd, Result::Refused, EACCES)});
  EXPECT_EQ(record.EndNotes(),
            (std::vector<std::string>{
                "halvoren: the hardware clock was not set: /dev/rtc0: Device or resource busy; "
                "the system clock holds the confirmed time",
                "halvoren: timesyncd's clock file was not written: "
                "/var/lib/systemd/timesync/clock: Permission denied; the system clock holds the "
                "confirmed time"}));
  // This second call stands for a later step and replaces the results of the first. The absent
  // file carries an error and a problem text too, but its result alone keeps it silent.
  record.SavedClocksWritten({Saved(Keeper::FakeHwclock, Result::Refused, ENOSPC),
                             Saved(Keeper::Timesyncd, Result::Absent, ENOENT)});
  // The log keeps the history of both calls: one line for the hardware clock, two from the first
  // call and one from the second, where the absent file adds none.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "warning hardware clock not set: /dev/rtc0: Device or resource busy",
                "info fake-hwclock's file /etc/fake-hwclock.data set to 2026-05-14 14:30:00 UTC",
                "warning timesyncd's clock file not written: /var/lib/systemd/timesync/clock: "
                "Permission denied",
                "warning fake-hwclock's file not written: /etc/fake-hwclock.data: No space left "
                "on device"}));
  // Timesyncd's note is gone, because its refusal was replaced by the absent result, although the
  // log above still has the warning.
  EXPECT_EQ(record.EndNotes(),
            (std::vector<std::string>{
                "halvoren: the hardware clock was not set: /dev/rtc0: Device or resource busy; "
                "the system clock holds the confirmed time",
                "halvoren: fake-hwclock's file was not written: /etc/fake-hwclock.data: No space "
                "left on device; the system clock holds the confirmed time"}))
      << "the last write is what the files hold";
  record.SavedClocksWritten(
      {Saved(Keeper::FakeHwclock, Result::Written), Saved(Keeper::Timesyncd, Result::Written)});
  // The note that remains is the hardware clock's, since no later write of it was recorded.
  EXPECT_EQ(record.EndNotes().size(), 1u) << "a later write mended the file";
}

}  // namespace
}  // namespace halvoren
