#include "app/run_halvoren.hpp"

#include <exception>
#include <string>

#include "app/fatal_report.hpp"
#include "app/program.hpp"
#include "app/run_record.hpp"
#include "console/clock/local_clock.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"

namespace halvoren {
namespace {

// "Illegal function call in system_clock.cpp at line 120"
std::string Describe(const Failure& failure) {
  std::string file = failure.Where().file;
  if (const auto slash = file.rfind('/'); slash != std::string::npos) file.erase(0, slash + 1);
  return std::string(ErrorMessage(failure.Code())) + " in " + file + " at line " +
         std::to_string(failure.Where().line);
}

struct Run {
  Program& program;
  Console& console;
  Terminal& terminal;
  RunRecord& record;
  bool redirected;

  // The failure nothing trapped: on the screen where there is a keyboard to dismiss it;
  // without a terminal, on standard error instead of into the screen's bytes.
  int Report(const std::string& reason) {
    record.Failed(reason, redirected);
    if (!redirected) return FatalReport(console, terminal, reason);
    console.HandBack();
    return 1;
  }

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
      return Report(Describe(failure));
    } catch (const std::exception& failure) {
      return Report(failure.what());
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

  Terminal* terminal = nullptr;
  try {
    terminal = &platform.OpenTerminal();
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
  Console console(*terminal);
  if (options.timeout) console.LimitKeyWaits(*options.timeout);
  Program program(console, clock, hardwareClock, record);

  int status = 1;
  std::string reportFailed;
  try {
    status = Run{program, console, *terminal, record, platform.Redirected()}.ToTheEnd();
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
