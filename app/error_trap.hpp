#pragma once

// What becomes of a failure, all in one place (error_trap.cpp):
//
// - Once the program has first cleared the screen, the error trap is armed: a Failure raised
//   anywhere in the program (the clock refusing the 30th of February, say) unwinds to the trap
//   in Program::Run, which shows the error screen and, after a key, restarts the program from
//   the top with every variable empty again. The restart is the trap's loop, not a call, so a
//   thousand restarts cost what one does.
// - A failure the trap does not take (one before it is armed, or one while the error screen
//   shows), a FatalFailure (which no restart can mend: the right to set the clock missing, say)
//   and any other exception end the run: the process entry hands it to ReportUntrapped, which
//   records it and says it where someone can read it, and the process ends with status 1.

#include <string>
#include <string_view>

#include "app/run_record.hpp"
#include "console/console.hpp"
#include "text/failure.hpp"
#include "text/text.hpp"

namespace halvoren {

// The trap's state: armed once the screen is first cleared, and again after each restart.
// (The error screen shows outside the trap: a failure there is never trapped.)
struct ErrorTrap {
  bool armed = false;
};

// Clears the screen yellow on red, frames "Program Error!  Press any key to restart" and waits
// for a key; gives the key.
Text ShowErrorScreen(Console& console);

// A failure as the fatal report says it: "Illegal function call in clock_text.cpp at line
// 120".
std::string FailureMessage(const Failure& failure);

// Reports a failure that nothing trapped, on the console where the program stands: a line
// break, the message, a line break, "Hit any key to return to system", a short pause and one
// key. The console is handed back; the status is 1, since the program did not do its work.
int FatalReport(Console& console, std::string_view message);

// A failure nothing trapped, recorded and said where someone can read it: on the screen
// (FatalReport) where there is a keyboard to dismiss it; where the input is redirected, the
// record says it on standard error at the end instead, and the console is handed back as it
// stands. The status to end with, 1.
int ReportUntrapped(Console& console, RunRecord& record, bool redirected,
                    const std::string& message);

}  // namespace halvoren
