#include "app/error_trap.hpp"

#include <chrono>

#include "app/program.hpp"
#include "boxlib/draw_box.hpp"

namespace halvoren {
namespace {

constexpr int kErrorForeground = 14;  // yellow
constexpr int kErrorBackground = 4;   // red

// Long enough that a key typed just before the report appeared does not dismiss it unread.
constexpr auto kReportPause = std::chrono::milliseconds(500);

}  // namespace

void Program::Run() {
  // The restart is this loop, not a call: a thousand restarts cost what one does.
  for (;;) {
    bool trapped = false;
    try {
      MainSequence();
    } catch (const Failure&) {
      if (!errorTrap_.armed) throw;
      trapped = true;
    }
    if (trapped) {
      // Out of the handler first: the failure and everything it abandoned are gone now. Out of
      // the try too: a failure on the error screen goes on to the fatal report.
      stage_ = Stage::ErrorScreen;
      state_.keyText = ShowErrorScreen(console_);
      RestartProgram();
    }
  }
}

void Program::RestartProgram() {
  state_ = MainModuleState{};
  editor_ = EdiinpState{};
  errorTrap_ = ErrorTrap{};
}

Text ShowErrorScreen(Console& console) {
  console.SetColor(kErrorForeground, kErrorBackground);
  console.ClearScreen();
  DrawBox(console, 18, 61, 9, 11);
  console.Locate(10, 20, 0);
  console.PrintLine("Program Error!  Press any key to restart");
  return console.WaitKey();
}

std::string FailureMessage(const Failure& failure) {
  std::string file = failure.Where().file;
  if (const auto slash = file.rfind('/'); slash != std::string::npos) file.erase(0, slash + 1);
  return std::string(ErrorMessage(failure.Code())) + " in " + file + " at line " +
         std::to_string(failure.Where().line);
}

int FatalReport(Console& console, std::string_view message) {
  console.PrintLine("");
  console.PrintLine(Text(message));
  console.PrintText("Hit any key to return to system");
  console.Pause(kReportPause);
  while (!console.ReadKey().empty()) {
  }
  console.WaitKey();
  console.PrintLine("");
  console.HandBack();
  return 1;
}

int ReportUntrapped(Console& console, RunRecord& record, bool redirected,
                    const std::string& message) {
  record.Failed(message, redirected);
  if (!redirected) return FatalReport(console, message);
  console.HandBack();
  return 1;
}

}  // namespace halvoren
