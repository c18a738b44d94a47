#include "app/run_halvoren.hpp"

#include <exception>
#include <string>

#include "app/error_screen.hpp"
#include "app/program.hpp"
#include "app/run_record.hpp"
#include "clock/local_clock.hpp"
#include "console/console.hpp"
#include "text/failure.hpp"

namespace halvoren {
namespace {

struct Run {
  Program& program;
  Console& console;
  RunRecord& record;
  bool redirected;

  // Runs the program and reports what it could not recover from; the status to end with.
  int ToTheEnd() {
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
    } catch (const std::exception& failure) {
      return ReportUntrapped(console, record, redirected, failure.what());
    }
  }
};

}  // namespace

int RunHalvoren(const Options& options, Platform& platform) {
  NoSystemLog noLog;
  SystemLog& log = options.dryRun ? static_cast<SystemLog&>(noLog) : platform.Log();
  RunRecord record(log, {options.timeout, options.dryRun});
  const auto sayNotes = [&] {
    for (const std::string& note : record.EndNotes()) platform.SayOnStandardError(note);
  };

  // Nobody should type a date that cannot be set: the missing right is said before anything
  // is drawn. A dry run sets nothing and needs no right.
  if (!options.dryRun && platform.MaySetTheClock() == false) {
    record.MissingRight();
    sayNotes();
    return 1;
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

  SimulatedRealtime simulatedTime(platform.SystemTime());
  RealtimeSource& time =
      options.dryRun ? static_cast<RealtimeSource&>(simulatedTime) : platform.SystemTime();
  LocalClock clock(time);
  DryRunRtc dryRunDevice(platform.HardwareClockDevice().Name());
  HardwareClock hardwareClock(
      time, options.dryRun ? static_cast<RtcDevice&>(dryRunDevice) : platform.HardwareClockDevice(),
      platform.Adjtime());
  Console console(*backend);
  if (options.timeout) console.LimitKeyWaits(*options.timeout);
  Program program(console, clock, hardwareClock, record);

  int status = 1;
  std::string reportFailed;
  try {
    status = Run{program, console, record, platform.Redirected()}.ToTheEnd();
  } catch (const InputEnded& ended) {
    record.Ended(ended.cause, Stage::Report);  // during the report, which still says status 1
  } catch (const std::exception& failure) {
    reportFailed = failure.what();  // said once the terminal is back
  }
  platform.RestoreTerminal();
  sayNotes();
  if (!reportFailed.empty()) platform.SayOnStandardError("halvoren: " + reportFailed);
  if (options.dryRun) platform.SayOnStandardError(DryRunSummary(clock));
  return status;
}

}  // namespace halvoren
