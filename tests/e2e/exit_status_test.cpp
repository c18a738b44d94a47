// The exit status and the line on standard error of each way out that has no screen to show
// it: the help that cannot be written, a bad command line, and the program with no terminal
// at all (keys from a pipe, the screen to standard output).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/e2e/piped_run.hpp"
#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

PipedRun RunWithoutTerminal(std::vector<std::string> arguments, const std::string& input = "",
                            const std::string& outputFile = "", bool denyPermission = false) {
  HalvorenLaunch launch = Halvoren();
  launch.arguments = std::move(arguments);
  launch.denyClockPermission = denyPermission;
  FakeClockLog log;
  PipedRun run = RunPiped(launch, log, input, outputFile);
  EXPECT_EQ(log.Contents(), "") << "confirming the clock as it stood set it";
  return run;
}

// As `date --help >/dev/full` does: the output could not be written, so status 1 and why.
TEST(ExitStatus, HelpAndVersionThatCannotBeWrittenEndWithStatusOne) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const PipedRun full = RunWithoutTerminal({option}, "", "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.standardError, "halvoren: write error: No space left on device\n");
    const PipedRun written = RunWithoutTerminal({option});
    EXPECT_EQ(written.status, 0);
    EXPECT_NE(written.output.find("halvoren"), std::string::npos);
    EXPECT_EQ(written.standardError, "");
  }
}

TEST(ExitStatus, ABadCommandLineIsStatusTwoAndSaysWhereToLook) {
  const struct {
    std::vector<std::string> arguments;
    const char* first;
  } cases[] = {
      {{"--help", "--bogus"}, "halvoren: unknown option '--bogus'\n"},
      {{"--version", "now"}, "halvoren: unexpected argument 'now'\n"},
      {{"--", "--help"}, "halvoren: unexpected argument '--help'\n"},
      {{"--timeout=0"}, "halvoren: --timeout needs a positive whole number of seconds, not '0'\n"},
      {{"--timeout"}, "halvoren: option '--timeout' needs SECONDS\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const PipedRun run = RunWithoutTerminal(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "") << "a usage error wrote to standard output";
    EXPECT_TRUE(run.standardError.starts_with(c.first)) << run.standardError;
    EXPECT_TRUE(run.standardError.ends_with("Try 'halvoren --help' for more information.\n"))
        << run.standardError;
  }
}

TEST(ExitStatus, TwoDashesEndTheOptionsAndTheProgramRuns) {
  const PipedRun run = RunWithoutTerminal({"--"}, "\r\rx");
  EXPECT_EQ(run.status, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
}

// With no terminal the report goes to standard error; the screen's bytes on standard output
// do not carry it.
TEST(ExitStatus, WithoutATerminalTheReportGoesToStandardError) {
  const PipedRun run = RunWithoutTerminal({},
                                          "\x19"
                                          "05-14-2026\r",
                                          "", true);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output.find("permission denied"), std::string::npos)
      << "the report went into the screen's bytes";
  EXPECT_EQ(run.output.find("Hit any key"), std::string::npos);
  EXPECT_TRUE(
      run.standardError.starts_with("halvoren: permission denied: setting the clock "
                                    "needs root or the CAP_SYS_TIME capability"))
      << run.standardError;
  EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1);
}

// The input ends, or the output is gone, before the finish: status 1 and one line saying
// which. At the finish the end of the input counts as its key.
TEST(ExitStatus, TheEndOfTheInputOrTheOutputBeforeTheFinishIsStatusOneAndSaysWhich) {
  const struct {
    const char* keys;
    const char* outputFile;
    int status;
    const char* said;
  } cases[] = {
      {"", "", 1, "halvoren: the input ended at the date step; nothing more was set\n"},
      {"\r", "", 1, "halvoren: the input ended at the time step; nothing more was set\n"},
      {"\r\r", "", 0, ""},
      {"\r\r", "/dev/full", 1,
       "halvoren: the output went away before anything was shown; nothing was shown, nothing "
       "was set\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " " + c.outputFile);
    const PipedRun run = RunWithoutTerminal({}, c.keys, c.outputFile);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.standardError, c.said);
  }
}

}  // namespace
}  // namespace halvoren::e2e
