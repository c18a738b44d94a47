#include "app/options.hpp"

#include <gtest/gtest.h>

namespace halvoren {
namespace {

using Action = Options::Action;

struct OptionsCase {
  std::vector<std::string> arguments;
  Action action;
  bool dryRun;
  std::string badArgument;
};

TEST(Options, CommandLines) {
  const std::vector<OptionsCase> cases = {
      {{}, Action::Run, false, ""},
      {{"--dry-run"}, Action::Run, true, ""},
      {{"--help"}, Action::Help, false, ""},
      {{"--version"}, Action::Version, false, ""},
      {{"--dry-run", "--help"}, Action::Help, true, ""},
      {{"-n"}, Action::Usage, false, "-n"},
      {{"--dry-run", "now"}, Action::Usage, true, "now"},
      {{"--dryrun"}, Action::Usage, false, "--dryrun"},
      {{""}, Action::Usage, false, ""},
  };
  for (const OptionsCase& c : cases) {
    const Options options = ParseOptions(c.arguments);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(options.action, c.action) << shown;
    EXPECT_EQ(options.dryRun, c.dryRun) << shown;
    EXPECT_EQ(options.badArgument, c.badArgument) << shown;
  }
}

TEST(Options, HelpNamesEveryOption) {
  for (const char* option : {"--dry-run", "--help", "--version", "CAP_SYS_TIME"}) {
    EXPECT_NE(std::string(kHelpText).find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace halvoren
