#pragma once

#include <string>
#include <string_view>

namespace halvoren {

// A text that came from outside the program (a file's line, TERM, a terminal's or a time
// zone's name) as it may be written to a terminal or the system log: every byte outside
// printable ASCII, and the backslash, as \xHH, so that no such text can move a cursor or set
// a mode, and the escaped form still reads back unambiguously.
std::string Visible(std::string_view outside);

}  // namespace halvoren
