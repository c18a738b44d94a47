/*
 * Turns the argument list into one Options value and holds the texts that the process entry
 * prints. ParseOptions goes through the arguments once, left to right, and has the values checked
 * as it meets them. The first bad argument ends the walk through UsageError. The action asked for
 * is kept aside until the walk is over, so a bad argument after --help still wins. Nothing is
 * printed here: the caller acts on the result.
 */
#include "app/options.hpp"

#include <string_view>

#include "text/outside_text.hpp"

namespace halvoren {

// The 60 days are written out here as well as in kDefaultTrustDays, so the two change together.
const char* const kHelpText =
    "Usage: halvoren [--dry-run] [--timeout=SECONDS] [--always-ask] [--trust-rtc[=DAYS]]\n"
    "                [--all-consoles | --consoles=LIST]\n"
    "       halvoren --restore-console-font TTY | --help | --version\n"
    "Make the operator confirm, and where need be correct, the system date and\n"
    "then the system time, on a full-screen form. Each confirmed step is written\n"
    "to the hardware clock, to fake-hwclock's and timesyncd's saved clocks where\n"
    "they are, and recorded in the system log. Until the first key, the form\n"
    "steps aside, status 0, when the clock is synchronized (timesyncd's marker\n"
    "or the kernel's own view).\n"
    "\n"
    "  --dry-run          run on a simulated clock that starts at the real time:\n"
    "                     no clock is touched and nothing is logged; at the end\n"
    "                     standard error says what the clocks would have got\n"
    "  --timeout=SECONDS  end when no key comes for that long at any wait, with\n"
    "                     status 1 before the finish, 0 at the finish\n"
    "  --always-ask       show the form however the clock was set\n"
    "  --trust-rtc[=DAYS] show no form when the hardware clock reads a good time:\n"
    "                     its battery is not reported low, it is at or after the\n"
    "                     time last confirmed on this machine and every saved\n"
    "                     clock, at most DAYS (60) after that confirmation, and\n"
    "                     the system clock agrees with it\n"
    "  --all-consoles     the form on each console the kernel writes to, as at\n"
    "                     boot; it is answered on the first one where a key is\n"
    "                     typed, and the others say where\n"
    "  --consoles=LIST    the same on the consoles given, as tty1,ttyS0=vt100: a\n"
    "                     name under /dev or a path, and its terminal type\n"
    "  --restore-console-font TTY\n"
    "                     give a virtual console (or all of them) back the font\n"
    "                     that a run killed while its form was up had replaced,\n"
    "                     and exit\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Setting the clock needs root or the CAP_SYS_TIME capability.\n"
    "Exit status: 0 when the program ran to its end; 1 when it could not do its\n"
    "work (no right to set the clock, no terminal, the input or the output gone\n"
    "or no key in time before the finish, a failure it could not recover from);\n"
    "2 for a bad command line.\n"
    "See halvoren(8) for the keys, the checks, the log and the boot-time unit.\n";

// Printed right after the error line and its line break, so it brings its own final newline.
const char* const kUsageText =
    "Usage: halvoren [--dry-run] [--timeout=SECONDS] [--always-ask] [--trust-rtc[=DAYS]]\n"
    "                [--all-consoles | --consoles=LIST]\n"
    "Try 'halvoren --help' for more information.\n";

// HALVOREN_VERSION has to expand to a string literal, since it is joined with its neighbours at
// compile time.
const char* const kVersionText =
    "halvoren " HALVOREN_VERSION
    "\nCopyright (C) 2026 The Halvoren authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

namespace {

// Kept without the equals sign: the bare form is compared with it, and its length plus one is
// where the value of the joined form starts.
constexpr std::string_view kTimeoutOption = "--timeout";
constexpr std::string_view kTrustRtcOption = "--trust-rtc";
// The plausible gap of --trust-rtc without a number, and the longest one it takes.
constexpr long long kDefaultTrustDays = 60;
// The usage message of --trust-rtc spells this limit out too.
constexpr long long kLongestTrustDays = 36'500;
// Includes the equals sign, since the list is required: a bare --consoles is an unknown option.
constexpr std::string_view kConsolesOption = "--consoles=";
// The longest wait a timeout may give: far beyond any boot, and within every clock's range.
constexpr long long kLongestTimeout = 2'147'483'647;

// A whole number from 1 to `most`, written in decimal digits only.
std::optional<long long> ReadPositive(std::string_view text, long long most) {
  // Ten characters are enough for 2147483647, and ten digits cannot overflow a long long, so the
  // loop needs no check of its own. Leading zeros count: 007 reads as 7, but eleven characters are
  // refused however small the value.
  if (text.empty() || text.size() > 10) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // "365" goes 3, 36, 365.
    value = value * 10 + (c - '0');
  }
  // Refuses digits that are out of range, such as 0, or 2147483648 for a timeout.
  if (value < 1 || value > most) return std::nullopt;
  return value;
}

std::optional<std::chrono::seconds> ReadSeconds(std::string_view text) {
  const std::optional<long long> value = ReadPositive(text, kLongestTimeout);
  if (!value) return std::nullopt;
  return std::chrono::seconds{*value};
}

// Starts from a fresh Options, so flags read before the bad argument are dropped: "--dry-run now"
// comes back with dryRun false.
Options UsageError(std::string message) {
  Options options;
  options.action = Options::Action::Usage;
  options.usageError = std::move(message);
  return options;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  std::optional<Options::Action> asked;  // --help or --version: the first one given
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument and a lone "-" count as plain arguments. After "--" this test takes
    // whatever follows, a second "--" included.
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      return UsageError("unexpected argument '" + Visible(argument) + "'");
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--dry-run") {
      options.dryRun = true;
    } else if (argument == "--help") {
      if (!asked) asked = Options::Action::Help;
    } else if (argument == "--version") {
      if (!asked) asked = Options::Action::Version;
    } else if (argument == kTimeoutOption || argument.starts_with("--timeout=")) {
      std::string value;
      if (argument == kTimeoutOption) {
        if (i + 1 == arguments.size()) return UsageError("option '--timeout' needs SECONDS");
        // Takes the next argument whatever it looks like and moves past it: "--timeout --dry-run"
        // fails on the value '--dry-run'.
        value = arguments[++i];
      } else {
        // Skips the nine characters of the name and the equals sign: "--timeout=30" leaves "30".
        value = argument.substr(kTimeoutOption.size() + 1);
      }
      // A repeated option overwrites the earlier value, so --timeout=5 --timeout=7 gives 7
      // seconds.
      options.timeout = ReadSeconds(value);
      if (!options.timeout) {
        return UsageError("--timeout needs a positive whole number of seconds, not '" +
                          Visible(value) + "'");
      }
    } else if (argument == "--all-consoles") {
      // Of this and --consoles the later one decides; a list read earlier stays in consoleList,
      // but consoles no longer points to it.
      options.consoles = Options::Consoles::Kernel;
    } else if (argument.starts_with(kConsolesOption)) {
      const std::string list = argument.substr(kConsolesOption.size());
      std::optional<std::vector<ConsoleChoice>> choices = ParseConsoleList(list);
      if (!choices)
        return UsageError("--consoles needs a list of consoles, not '" + Visible(list) + "'");
      options.consoles = Options::Consoles::Given;
      options.consoleList = std::move(*choices);
    } else if (argument == "--restore-console-font") {
      // The unit's way to give a console its font back after a kill.
      if (i + 1 == arguments.size()) return UsageError("option '" + argument + "' needs TTY");
      // Kept as given: the process entry resolves the name, or the word "all", and reports one it
      // cannot use.
      options.console = arguments[++i];
      if (!asked) asked = Options::Action::RestoreConsoleFont;
    } else if (argument == "--always-ask") {
      options.alwaysAsk = true;
    } else if (argument == kTrustRtcOption) {
      // The days are optional, so the bare form leaves the next argument alone: in "--trust-rtc 7"
      // the 7 is an unexpected argument.
      options.trustRtc = std::chrono::days{kDefaultTrustDays};
    } else if (argument.starts_with("--trust-rtc=")) {
      const std::string value = argument.substr(kTrustRtcOption.size() + 1);
      const std::optional<long long> days = ReadPositive(value, kLongestTrustDays);
      if (!days) {
        return UsageError("--trust-rtc needs a whole number of days from 1 to 36500, not '" +
                          Visible(value) + "'");
      }
      options.trustRtc = std::chrono::days{*days};
    } else {
      return UsageError("unknown option '" + Visible(argument) + "'");
    }
  }
  if (asked) options.action = *asked;
  return options;
}

}  // namespace halvoren
