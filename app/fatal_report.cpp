#include "app/fatal_report.hpp"

#include <chrono>

namespace halvoren {
namespace {

// Long enough that a key typed just before the report appeared does not dismiss it unread.
constexpr auto kPause = std::chrono::milliseconds(500);

}  // namespace

int FatalReport(Console& console, Terminal& terminal, std::string_view message) {
  console.PrintLine("");
  console.PrintLine(Text(message));
  console.PrintText("Hit any key to return to system");
  console.Flush();
  terminal.SleepUntil(terminal.Now() + kPause);
  while (!console.ReadKey().empty()) {
  }
  console.WaitKey();
  console.PrintLine("");
  console.HandBack();
  return 1;
}

}  // namespace halvoren
