#pragma once

#include <sys/types.h>

#include <string_view>

namespace halvoren {

// The parent in the first bytes of a /proc/<pid>/stat line: the parent comes after the name,
// which may hold spaces and parentheses, so the last ")" ends the name. 0 when there is none.
pid_t ParentInStat(std::string_view stat);

// The parent of another process, from /proc/<pid>/stat; 0 when it cannot be read. Reads only
// the first bytes of the line, with a buffer of its own.
pid_t ParentOf(pid_t pid);

}  // namespace halvoren
