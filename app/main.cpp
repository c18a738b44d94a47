// The process entry: reads the command line, takes over the terminal, runs the program and
// hands the terminal back on every way out.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/fatal_report.hpp"
#include "app/options.hpp"
#include "app/program.hpp"
#include "console/clock/local_clock.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "console/posix/clock_posix.hpp"
#include "console/posix/terminal_posix.hpp"

namespace halvoren {
namespace {

// "Illegal function call in system_clock.cpp at line 120"
std::string Describe(const Failure& failure) {
  std::string file = failure.Where().file;
  if (const auto slash = file.rfind('/'); slash != std::string::npos) file.erase(0, slash + 1);
  return std::string(ErrorMessage(failure.Code())) + " in " + file + " at line " +
         std::to_string(failure.Where().line);
}

// Runs the program and reports what it could not recover from; the status to end with.
int RunToTheEnd(Program& program, Console& console, Terminal& terminal, bool interactive) {
  try {
    program.Run();
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const InputEnded&) {
    console.HandBack();
    return 1;  // nothing more was confirmed
  } catch (const Failure& failure) {
    return FatalReport(console, terminal, Describe(failure), interactive);
  } catch (const std::exception& failure) {
    return FatalReport(console, terminal, failure.what(), interactive);
  }
}

int RunProgram(bool dryRun) {
  std::unique_ptr<PosixTerminal> terminal;
  try {
    terminal = PosixTerminal::Open();
  } catch (const InputEnded&) {
    return 1;  // the output went away before anything was shown
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "halvoren: %s\n", failure.what());
    return 1;
  }

  SystemRealtime systemTime;
  SimulatedRealtime simulatedTime(systemTime);
  LocalClock clock(dryRun ? static_cast<RealtimeSource&>(simulatedTime)
                          : static_cast<RealtimeSource&>(systemTime));
  Console console(*terminal);
  Program program(console, clock);

  int status = 1;
  std::string reportFailed;
  try {
    status = RunToTheEnd(program, console, *terminal, !terminal->Redirected());
  } catch (const InputEnded&) {
    // The terminal went away during the report.
  } catch (const std::exception& failure) {
    reportFailed = failure.what();  // said once the terminal is back
  }
  terminal->Restore();
  if (!reportFailed.empty()) std::fprintf(stderr, "halvoren: %s\n", reportFailed.c_str());
  if (dryRun) std::fprintf(stderr, "%s\n", DryRunSummary(clock).c_str());
  return status;
}

}  // namespace
}  // namespace halvoren

int main(int argc, char** argv) {
  using halvoren::Options;
  const Options options = halvoren::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  switch (options.action) {
    case Options::Action::Help:
      std::fputs(halvoren::kHelpText, stdout);
      return 0;
    case Options::Action::Version:
      std::fputs(halvoren::kVersionText, stdout);
      return 0;
    case Options::Action::Usage:
      std::fprintf(stderr, "halvoren: unknown argument '%s'\n%s", options.badArgument.c_str(),
                   halvoren::kUsageText);
      return 2;
    case Options::Action::Run:
      break;
  }
  return halvoren::RunProgram(options.dryRun);
}
