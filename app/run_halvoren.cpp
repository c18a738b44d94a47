#include "app/run_halvoren.hpp"

#include <exception>
#include <string>

#include "app/error_screen.hpp"
#include "app/program.hpp"
#include "app/run_record.hpp"
#include "clock/clock_trust.hpp"
#include "clock/confirmation_record.hpp"
#include "clock/local_clock.hpp"
#include "console/console.hpp"
#include "text/failure.hpp"

namespace halvoren {
namespace {

// Runs the program and reports what it could not recover from; the status to end with.
int ProgramStatus(Program& program, Console& console, RunRecord& record, bool redirected) {
  try {
    program.Run();
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const InputEnded& ended) {
    record.Ended(ended.cause, program.CurrentStage());
    console.HandBack();
    return 1;  // nothing more was confirmed
  } catch (const Failure& failure) {
    return ReportUntrapped(console, record, redirected, FailureMessage(failure));
  } catch (const ClockPermissionDenied& denied) {
    return ReportUntrapped(console, record, redirected, PermissionDeniedReport(denied));
  } catch (const std::exception& failure) {
    return ReportUntrapped(console, record, redirected, failure.what());
  }
}

// Judges the hardware clock for --trust-rtc and records the judgement; whether it is trusted.
bool Judged(std::chrono::days plausibleGap, Platform& platform, RunRecord& record) {
  const ClockTrust trust =
      JudgeClock(GatherClockEvidence(platform.SystemTime(), platform.HardwareClockDevice(),
                                     platform.Adjtime(), platform.ClockFiles()),
                 {plausibleGap});
  record.ClockJudged(trust);
  return trust.trusted;
}

}  // namespace

bool TrustedWithoutTheForm(const Options& options, Platform& platform) {
  if (!options.trustRtc) return false;
  RunRecord record(platform.Log(), {options.timeout});
  const bool trusted = Judged(*options.trustRtc, platform, record);
  if (trusted) platform.Summarize(record);
  for (const std::string& note : record.EndNotes()) platform.SayOnStandardError(note);
  return trusted;
}

int RunHalvoren(const Options& options, Platform& platform) {
  RunRecord record(platform.Log(), {options.timeout});
  const auto sayNotes = [&] {
    for (const std::string& note : record.EndNotes()) platform.SayOnStandardError(note);
  };

  // Nobody should type a date that cannot be set: the missing right is said before anything
  // is drawn.
  if (platform.MaySetTheClock() == false) {
    record.MissingRight();
    sayNotes();
    return 1;
  }

  // A hardware clock trusted by choice needs no form: nothing is drawn, nothing is set.
  if (options.trustRtc && Judged(*options.trustRtc, platform, record)) {
    platform.Summarize(record);
    sayNotes();
    return 0;
  }

  ConsoleBackend* backend = nullptr;
  try {
    backend = &platform.OpenTerminal();
  } catch (const InputEnded&) {
    record.NoTerminal("the output went away before anything was shown");
    sayNotes();
    return 1;
  } catch (const std::exception& failure) {
    record.NoTerminal(failure.what());
    sayNotes();
    return 1;
  }
  record.Started(platform.TerminalName());

  LocalClock clock(platform.SystemTime());
  HardwareClock hardwareClock(platform.SystemTime(), platform.HardwareClockDevice(),
                              platform.Adjtime());
  SavedClocks savedClocks(platform.SystemTime(), platform.ClockFiles());
  Console console(*backend);
  if (options.timeout) console.LimitKeyWaits(*options.timeout);
  Program program(console, clock, hardwareClock, savedClocks, record);
  ConfirmationRecord confirmations(platform.SystemTime(), platform.ClockFiles());
  program.KeepConfirmations(confirmations);
  if (!options.alwaysAsk) {
    if (SynchronizationSource* source = platform.WatchSynchronization()) {
      program.StepAsideFor(*source);
    }
  }

  int status = 1;
  try {
    status = ProgramStatus(program, console, record, platform.Redirected());
  } catch (const InputEnded& ended) {
    record.Ended(ended.cause, Stage::Report);  // during the report, which still says status 1
  } catch (const std::exception& failure) {
    record.ReportFailed(failure.what());  // said once the terminal is back
  }
  platform.RestoreTerminal();
  platform.Summarize(record);
  sayNotes();
  return status;
}

}  // namespace halvoren
