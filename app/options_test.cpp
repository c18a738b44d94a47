/*
 * Checks ParseOptions by handing it whole command lines and comparing the Options that come back,
 * and checks that the help and usage texts mention what they should. The larger tests are tables:
 * a loop parses the arguments of a row, compares the action and the exact error message, and goes
 * on to the parsed values where the line was good. No clock or terminal is involved, since parsing
 * just returns a value.
 */
#include "app/options.hpp"

#include <gtest/gtest.h>

namespace halvoren {
namespace {

using Action = Options::Action;
using std::chrono::seconds;

// One row of the CommandLines table: the arguments without the program name, then what is expected
// of them. For a row that expects Usage, dryRun and timeout are not compared.
struct OptionsCase {
  std::vector<std::string> arguments;
  Action action;
  bool dryRun;
  std::optional<seconds> timeout;
  std::string usageError;
};

// Puts brackets around each argument so that a failure shows where one ends: "--timeout 30" as two
// arguments gives [--timeout][30], and an empty argument gives [], which differs from (none) for
// no arguments.
std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) shown += "[" + argument + "]";
  return shown.empty() ? "(none)" : shown;
}

// The rows cover which action wins, what counts as an argument, and the edges of the timeout.
// 2147483647 is the last value taken; 2147483648 fails on its range, and the row of twenty nines
// on its length before a digit is read.
TEST(Options, CommandLines) {
  // A typed empty optional, to keep the rows short where no timeout is expected.
  const std::optional<seconds> none;
  const std::vector<OptionsCase> cases = {
      {{}, Action::Run, false, none, ""},
      {{"--dry-run"}, Action::Run, true, none, ""},
      {{"--help"}, Action::Help, false, none, ""},
      {{"--version"}, Action::Version, false, none, ""},
      {{"--dry-run", "--help"}, Action::Help, true, none, ""},
      {{"--help", "--version"}, Action::Help, false, none, ""},
      {{"--version", "--help"}, Action::Version, false, none, ""},
      // A bad argument anywhere is a usage error, also after --help.
      {{"--help", "--bogus"}, Action::Usage, false, none, "unknown option '--bogus'"},
      {{"--bogus", "--help"}, Action::Usage, false, none, "unknown option '--bogus'"},
      {{"-n"}, Action::Usage, false, none, "unknown option '-n'"},
      {{"--dry-run", "now"}, Action::Usage, true, none, "unexpected argument 'now'"},
      {{"--dryrun"}, Action::Usage, false, none, "unknown option '--dryrun'"},
      {{"--dry-run=yes"}, Action::Usage, false, none, "unknown option '--dry-run=yes'"},
      {{""}, Action::Usage, false, none, "unexpected argument ''"},
      {{"-"}, Action::Usage, false, none, "unexpected argument '-'"},
      // "--" ends the options; the program takes no other arguments.
      {{"--"}, Action::Run, false, none, ""},
      {{"--dry-run", "--"}, Action::Run, true, none, ""},
      {{"--", "--help"}, Action::Usage, false, none, "unexpected argument '--help'"},
      {{"--", "--"}, Action::Usage, false, none, "unexpected argument '--'"},
      // The timeout, in both forms, a positive whole number of seconds.
      {{"--timeout=30"}, Action::Run, false, seconds{30}, ""},
      {{"--timeout", "30"}, Action::Run, false, seconds{30}, ""},
      {{"--timeout=1", "--dry-run"}, Action::Run, true, seconds{1}, ""},
      {{"--timeout=5", "--timeout=7"}, Action::Run, false, seconds{7}, ""},
      {{"--timeout=007"}, Action::Run, false, seconds{7}, ""},
      {{"--timeout=2147483647"}, Action::Run, false, seconds{2147483647}, ""},
      {{"--timeout", "--dry-run"},
       Action::Usage,
       false,
       none,
       "--timeout needs a positive whole number of seconds, not '--dry-run'"},
      {{"--timeout"}, Action::Usage, false, none, "option '--timeout' needs SECONDS"},
      {{"--timeout="},
       Action::Usage,
       false,
       none,
       "--timeout needs a positive whole number of seconds, not ''"},
      {{"--timeout=0"},
       Action::Usage,
       false,
       none,
       "--timeout needs a positive whole number of seconds, not '0'"},
      {{"--timeout=-5"},
       Action::Usage,
       false,
       none,
       "--timeout needs a positive whole number of seconds, not '-5'"},
      {{"--timeout=+5"},
       Action::Usage,
       false,
       none,
       "--timeout needs a positive whole number of seconds, not '+5'"},
      {{"--timeout=1.5"},
       Action::Usage,
       false,
       none,
       "--timeout needs a positive whole number of seconds, not '1.5'"},
      {{"--timeout= 5"},
       Action::Usage,
       false,
       none,
       "--timeout needs a positive whole number of seconds, not ' 5'"},
      {{"--timeout=5s"},
       Action::Usage,
       false,
       none,
       "--timeout needs a positive whole number of seconds, not '5s'"},
      {{"--timeout=2147483648"},
       Action::Usage,
       false,
       none,
       "--timeout needs a positive whole number of seconds, not '2147483648'"},
      {{"--timeout=99999999999999999999"},
       Action::Usage,
       false,
       none,
       "--timeout needs a positive whole number of seconds, not '99999999999999999999'"},
      {{"--timeout=30", "--help"}, Action::Help, false, seconds{30}, ""},
      {{"--timeoutx=3"}, Action::Usage, false, none, "unknown option '--timeoutx=3'"},
      {{"--restore-console-font", "tty1"}, Action::RestoreConsoleFont, false, none, ""},
      {{"--restore-console-font"},
       Action::Usage,
       false,
       none,
       "option '--restore-console-font' needs TTY"},
      // What the command line gave is said on standard error with its control bytes shown.
      {{"--\x1b[2J"}, Action::Usage, false, none, "unknown option '--\\x1b[2J'"},
      {{"now\x07"}, Action::Usage, false, none, "unexpected argument 'now\\x07'"},
      {{"--timeout=5\x1b[H"},
       Action::Usage,
       false,
       none,
       "--timeout needs a positive whole number of seconds, not '5\\x1b[H'"},
  };
  for (const OptionsCase& c : cases) {
    // Adds the command line to the message of a failed check in this pass of the loop; without it
    // a failure would not say which row it came from.
    SCOPED_TRACE(Shown(c.arguments));
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.action, c.action);
    // Compared for good command lines too, where the message has to be empty.
    EXPECT_EQ(options.usageError, c.usageError);
    // A usage error comes back in a fresh Options that keeps nothing of the flags before it, so
    // there is nothing more to compare.
    if (c.action == Action::Usage) continue;
    EXPECT_EQ(options.dryRun, c.dryRun);
    EXPECT_EQ(options.timeout, c.timeout);
    if (c.action == Action::RestoreConsoleFont) {
      // The terminal name has to be the last argument of such a row.
      EXPECT_EQ(options.console, c.arguments.back());
    }
  }
}

// Looks for the spellings as the help shows them, placeholder included, so rewording
// "--timeout=SECONDS" there fails here. CAP_SYS_TIME is no option, but the help has to name the
// capability that setting the clock needs.
TEST(Options, HelpNamesEveryOption) {
  for (const char* option :
       {"--dry-run", "--timeout=SECONDS", "--help", "--version", "CAP_SYS_TIME"}) {
    // The streamed option says which one is missing.
    EXPECT_NE(std::string(kHelpText).find(option), std::string::npos) << option;
  }
}

// The usage text is what follows an error message, so it has to lead on to the full help.
TEST(Options, TheUsageSaysWhereToLookFurther) {
  EXPECT_NE(std::string(kUsageText).find("Try 'halvoren --help'"), std::string::npos);
}

// --always-ask and --trust-rtc, with or without its days.
TEST(Options, AlwaysAskAndTrustRtc) {
  // The days are a plain optional number here: empty means that --trust-rtc was not given, while
  // the bare option expects the default of 60. The rows with 36500 and 36501 stand on both sides
  // of the upper limit, and 0 lies just below the lower one.
  const struct {
    std::vector<std::string> arguments;
    bool alwaysAsk;
    std::optional<int> days;
    std::string usageError;
  } cases[] = {
      {{}, false, std::nullopt, ""},
      {{"--always-ask"}, true, std::nullopt, ""},
      {{"--trust-rtc"}, false, 60, ""},
      {{"--trust-rtc=7", "--always-ask"}, true, 7, ""},
      {{"--trust-rtc=36500"}, false, 36500, ""},
      {{"--trust-rtc=0"},
       false,
       std::nullopt,
       "--trust-rtc needs a whole number of days from 1 to 36500, not '0'"},
      {{"--trust-rtc=36501"},
       false,
       std::nullopt,
       "--trust-rtc needs a whole number of days from 1 to 36500, not '36501'"},
      {{"--trust-rtc="},
       false,
       std::nullopt,
       "--trust-rtc needs a whole number of days from 1 to 36500, not ''"},
      {{"--trust-rtc", "7"}, false, std::nullopt, "unexpected argument '7'"},
      {{"--always-ask=yes"}, false, std::nullopt, "unknown option '--always-ask=yes'"},
  };
  for (const auto& c : cases) {
    const Options options = ParseOptions(c.arguments);
    SCOPED_TRACE(Shown(c.arguments));
    // A row has no action of its own: a message means Usage, an empty one means Run.
    EXPECT_EQ(options.action, c.usageError.empty() ? Action::Run : Action::Usage);
    EXPECT_EQ(options.usageError, c.usageError);
    if (!c.usageError.empty()) continue;
    EXPECT_EQ(options.alwaysAsk, c.alwaysAsk);
    // First whether the option was seen at all, then its number of days.
    EXPECT_EQ(options.trustRtc.has_value(), c.days.has_value());
    if (c.days) {
      EXPECT_EQ(options.trustRtc->count(), *c.days);
    }
  }
}

}  // namespace
}  // namespace halvoren

namespace halvoren {
namespace {

// Covers the choice of consoles: the default, the kernel's consoles, a list with and without a
// terminal type, and lists that are refused.
TEST(Options, WhereTheFormComesUp) {
  using Consoles = Options::Consoles;
  EXPECT_EQ(ParseOptions({}).consoles, Consoles::Own);
  EXPECT_EQ(ParseOptions({"--all-consoles"}).consoles, Consoles::Kernel);
  // Just the prefix up to the first equals sign is cut off, so the one in ttyS0=vt100 reaches the
  // list parser and separates the name from the terminal type.
  const Options given = ParseOptions({"--dry-run", "--consoles=tty1,ttyS0=vt100"});
  EXPECT_EQ(given.action, Options::Action::Run);
  EXPECT_EQ(given.consoles, Consoles::Given);
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  // A console without a type has an empty one.
  EXPECT_EQ(given.consoleList, (std::vector<ConsoleChoice>{{"tty1", ""}, {"ttyS0", "vt100"}}));
  // A trailing comma makes the whole list bad: the tty1 before it is not kept, and the message
  // quotes the list as it was given.
  const Options bad = ParseOptions({"--consoles=tty1,"});
  EXPECT_EQ(bad.action, Options::Action::Usage);
  EXPECT_EQ(bad.usageError, "--consoles needs a list of consoles, not 'tty1,'");
  // An empty list is an error too and does not fall back to the program's own terminal.
  EXPECT_EQ(ParseOptions({"--consoles="}).action, Options::Action::Usage);
  for (const char* option : {"--all-consoles", "--consoles=LIST"}) {
    EXPECT_NE(std::string(kHelpText).find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace halvoren
