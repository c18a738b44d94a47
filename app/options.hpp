#pragma once

#include <string>
#include <vector>

namespace halvoren {

// What the command line asks for. Without arguments the program runs on the real clock.
struct Options {
  enum class Action { Run, Help, Version, Usage };
  Action action = Action::Run;
  bool dryRun = false;
  std::string badArgument;  // for Action::Usage
};

Options ParseOptions(const std::vector<std::string>& arguments);

extern const char* const kHelpText;
extern const char* const kUsageText;
extern const char* const kVersionText;

}  // namespace halvoren
