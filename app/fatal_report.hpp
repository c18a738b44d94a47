#pragma once

#include <string_view>

#include "console/console.hpp"
#include "console/terminal.hpp"

namespace halvoren {

// Reports a failure that nothing trapped, on the console where the program stands: a line
// break, the message, a line break, "Hit any key to return to system", a short pause and one
// key. The console is handed back; the process then ends with status 1, since the program did
// not do its work. (Without a keyboard the report goes to standard error instead.)
int FatalReport(Console& console, Terminal& terminal, std::string_view message);

}  // namespace halvoren
