/*
 * Draws the restart screen and ends a run that failed for good. ReportUntrapped records the
 * failure first, then either shows the report and waits for a key or, with redirected input, only
 * hands the console back.
 */
#include "app/error_screen.hpp"

#include <chrono>

#include "boxlib/draw_box.hpp"

namespace halvoren {
namespace {

constexpr int kErrorForeground = 14;  // yellow
constexpr int kErrorBackground = 4;   // red

// Long enough that a key typed just before the report appeared does not dismiss it unread.
constexpr auto kReportPause = std::chrono::milliseconds(500);

}  // namespace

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
  // "/build/clock/clock_text.cpp" becomes "clock_text.cpp"; a name without a slash stays whole.
  if (const auto slash = file.rfind('/'); slash != std::string::npos) file.erase(0, slash + 1);
  return std::string(ErrorMessage(failure.Code())) + " in " + file + " at line " +
         std::to_string(failure.Where().line);
}

int FatalReport(Console& console, std::string_view message) {
  console.PrintLine("");
  console.PrintLine(Text(message));
  console.PrintText("Hit any key to return to system");
  console.Pause(kReportPause);
  // Empties what was typed before or during the pause, so that the wait below takes a fresh key.
  while (!console.ReadKey().empty()) {
  }
  console.WaitKey();
  console.PrintLine("");
  // Comes after the key, so the report stays up until it has been read.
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
