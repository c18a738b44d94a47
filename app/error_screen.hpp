#pragma once

// The screens of a failure: the error screen the trap shows (program.hpp), and the report of
// what ends the run. A failure the trap does not take (one before it is armed, or one while the
// error screen shows), a FatalFailure (which no restart can mend: the right to set the clock
// missing, say) and any other exception end the run: the run hands it to ReportUntrapped,
// which records it and says it where someone can read it, and the process ends with status 1.

#include <string>
#include <string_view>

#include "app/run_record.hpp"
#include "console/console.hpp"
#include "text/failure.hpp"
#include "text/text.hpp"

namespace halvoren {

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
