/*
 * Runs the form on the consoles named by the options or by the kernel, and returns the status
 * RunConsoleForms gives. The choice becomes a list of devices with terminal types. For each one
 * the callback gets the console and a ClaimLine, which LineClaim wraps as the RunClaim the form
 * expects. The console is taken before the form is called, so one that cannot be taken never
 * claims the run.
 */
#include "app/all_consoles.hpp"

#include <optional>
#include <vector>

#include "app/console_list.hpp"
#include "posix/console_forms_posix.hpp"
#include "text/outside_text.hpp"

namespace halvoren {
namespace {

constexpr const char* kKernelConsoles = "/sys/class/tty/console/active";
constexpr const char* kForegroundConsole = "/sys/class/tty/tty0/active";
constexpr const char* kKernelCommandLine = "/proc/cmdline";

// The run's claim over the line to the parent.
class LineClaim : public RunClaim {
 public:
  explicit LineClaim(ClaimLine& line) : line_(line) {}
  News Claim() override { return NewsOf(line_.Claim()); }
  std::optional<News> Look() override {
    const std::optional<ClaimLine::News> news = line_.Look();
    if (!news) return std::nullopt;
    return NewsOf(*news);
  }

 private:
  static News NewsOf(const ClaimLine::News& news) {
    switch (news.answer) {
      case ClaimLine::Answer::Ours:
        return {News::Kind::Ours, ""};
      case ClaimLine::Answer::Taken:
        return {News::Kind::Taken, news.where};
      case ClaimLine::Answer::Ended:
        // Only Taken carries a console name; Ended leaves `where` empty.
        break;
    }
    return {News::Kind::Ended, ""};
  }

  ClaimLine& line_;
};

std::vector<ConsoleChoice> ChosenConsoles(const Options& options) {
  if (options.consoles != Options::Consoles::Kernel) return options.consoleList;
  std::vector<ConsoleChoice> chosen;
  for (const std::string& name :
       ActiveConsoles(ReadKernelText(kKernelConsoles), ReadKernelText(kForegroundConsole))) {
    // The empty term leaves the terminal type to FormConsoles, which looks for it on the kernel
    // command line.
    chosen.push_back({name, ""});
  }
  return chosen;
}

}  // namespace

int RunOnConsoles(const Options& options, const FormRun& form, const ConsolesSay& say) {
  const std::vector<FormConsole> consoles =
      FormConsoles(ChosenConsoles(options), ReadKernelText(kKernelCommandLine));
  // RunConsoleForms is never called with an empty list.
  if (consoles.empty()) {
    say(LogPriority::Notice, "no console to show the form on: the kernel writes to none");
    return 0;
  }
  std::vector<ConsoleForm> forms;
  for (const FormConsole& console : consoles) {
    forms.push_back({console.device, console.name, console.term});
  }
  return RunConsoleForms(forms, [&](const ConsoleForm& console, ClaimLine& line) {
    // A failure here ends this console's callback with status 1, before any claim is made.
    if (const std::optional<std::string> problem = TakeConsole(console.device)) {
      say(LogPriority::Error, "no form on " + Visible(console.name) + ": " + Visible(*problem));
      return 1;
    }
    LineClaim claim(line);
    return form(claim, console.name, line.Fd());
  });
}

}  // namespace halvoren
