#pragma once

#include <optional>
#include <string>

#include "terminal/screen_memory.hpp"

namespace halvoren {

// The number of the virtual console a terminal device is (/dev/ttyN: major 4, minor 1 to 63);
// none for anything else: a pseudo-terminal, a serial line (major 4 too, from minor 64),
// /dev/console, /dev/tty0.
std::optional<int> VirtualConsoleNumber(unsigned major, unsigned minor);

// The screen memory of the virtual console the program runs on: /dev/vcsaN, whose poll reports
// POLLPRI whenever the console's contents change (another writer's or the program's own), and
// /dev/vcsuN where the kernel has it.
class ScreenMemoryWatch {
 public:
  // None where the terminal is no virtual console or its screen memory cannot be read (root
  // and the tty group only may).
  static std::optional<ScreenMemoryWatch> Open(int terminalFd);
  ScreenMemoryWatch(ScreenMemoryWatch&& other) noexcept;
  ScreenMemoryWatch& operator=(ScreenMemoryWatch&& other) noexcept;
  ScreenMemoryWatch(const ScreenMemoryWatch&) = delete;
  ScreenMemoryWatch& operator=(const ScreenMemoryWatch&) = delete;
  ~ScreenMemoryWatch();

  // Polled for POLLPRI; POLLERR or POLLHUP there mean the console is gone.
  int WakeFd() const { return vcsa_; }
  // What the console shows now; none when it can no longer be read. Reading ends a wake.
  std::optional<ScreenMemory> Read();

 private:
  ScreenMemoryWatch(int vcsa, int vcsu) : vcsa_(vcsa), vcsu_(vcsu) {}
  void Close();

  int vcsa_ = -1;
  int vcsu_ = -1;  // -1 where the kernel has no characters to give
};

}  // namespace halvoren
