/*
 * Finds a process's parent through /proc: ParentOf reads the start of the stat line, ParentInStat
 * parses it, and 0 stands for not found.
 */
#include "posix/proc_stat_posix.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace halvoren {

pid_t ParentInStat(std::string_view stat) {
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string_view::npos) return 0;
  std::string_view rest = stat.substr(nameEnd + 1);  // " S 1234 ..."
  // Only the state letter lies between the name and the parent, so the first digits are the
  // parent's: " S 987 1234" gives 987, ended by the space.
  const std::size_t parentStart = rest.find_first_of("0123456789");
  if (parentStart == std::string_view::npos) return 0;
  pid_t parent = 0;
  for (char c : rest.substr(parentStart)) {
    if (c < '0' || c > '9') break;
    parent = parent * 10 + (c - '0');
  }
  return parent;
}

pid_t ParentOf(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // The name is at most 16 characters: the parent comes well within the first bytes.
  char line[256];
  const ssize_t length = read(fd, line, sizeof line - 1);
  close(fd);
  if (length <= 0) return 0;
  return ParentInStat(std::string_view(line, static_cast<std::size_t>(length)));
}

}  // namespace halvoren
