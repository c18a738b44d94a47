#include "app/options.hpp"

namespace halvoren {

const char* const kHelpText =
    "Usage: halvoren [--dry-run]\n"
    "       halvoren --help | --version\n"
    "Make the operator confirm, and where need be correct, the system date and then the\n"
    "system time, on a full-screen form.\n"
    "\n"
    "  --dry-run   run on a simulated clock that starts at the real time; the system clock\n"
    "              is never touched, and at the end one line on standard error says what\n"
    "              the clock would read\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Setting the clock needs root or the CAP_SYS_TIME capability.\n"
    "Exit status: 0 when the program ran to its end, 1 on a failure it could not\n"
    "recover from, 2 for a bad command line.\n"
    "See halvoren(8) for the keys, the checks and the boot-time unit.\n";

const char* const kUsageText = "Usage: halvoren [--dry-run | --help | --version]\n";

const char* const kVersionText =
    "halvoren " HALVOREN_VERSION
    "\nCopyright (C) 2026 The Halvoren authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (const std::string& argument : arguments) {
    if (argument == "--dry-run") {
      options.dryRun = true;
    } else if (argument == "--help") {
      options.action = Options::Action::Help;
      return options;
    } else if (argument == "--version") {
      options.action = Options::Action::Version;
      return options;
    } else {
      options.action = Options::Action::Usage;
      options.badArgument = argument;
      return options;
    }
  }
  return options;
}

}  // namespace halvoren
