#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/console_list.hpp"

namespace halvoren {

// What the command line asks for. Without arguments the program runs on the real clock and
// waits for the operator as long as it takes.
struct Options {
  enum class Action { Run, Help, Version, Usage, RestoreConsoleFont };
  Action action = Action::Run;
  bool dryRun = false;
  std::optional<std::chrono::seconds> timeout;  // --timeout: the longest wait for a key
  bool alwaysAsk = false;  // --always-ask: the form stays up when the clock is synchronized
  // --trust-rtc: no form for a good hardware clock, at most this long after the last
  // confirmation
  std::optional<std::chrono::days> trustRtc;
  std::string usageError;  // for Action::Usage: what is wrong, in words
  std::string console;     // for Action::RestoreConsoleFont: the virtual console, "tty1"
  // Where the form comes up: on the program's own terminal, on each console the kernel writes
  // to (--all-consoles), or on each one given (--consoles=LIST).
  enum class Consoles { Own, Kernel, Given };
  Consoles consoles = Consoles::Own;
  std::vector<ConsoleChoice> consoleList;  // for Consoles::Given
};

// Reads the whole command line: a bad argument anywhere is a usage error, --help and
// --version included; "--" ends the options, and the program takes no other arguments.
Options ParseOptions(const std::vector<std::string>& arguments);

extern const char* const kHelpText;
extern const char* const kUsageText;  // the usage line and where to find more
extern const char* const kVersionText;

}  // namespace halvoren
