#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvoren {

// One console the form comes up on: its device and the terminal type it is drawn for.
struct ConsoleChoice {
  std::string name;  // "tty1", "ttyS0", or a device's absolute path
  std::string term;  // empty: the type the kernel's command line or the default gives
  friend bool operator==(const ConsoleChoice&, const ConsoleChoice&) = default;
};

// The consoles in the kernel's list (/sys/class/tty/console/active: names apart by blanks),
// each once and in that order; tty0, the foreground virtual console, stands for the one named
// in `foregroundVt` (/sys/class/tty/tty0/active), tty1 when that says nothing.
std::vector<std::string> ActiveConsoles(std::string_view active, std::string_view foregroundVt);

// A list given by hand: "tty1,ttyS0=vt100", each entry a console and, after "=", its terminal
// type. None when an entry is empty or names no terminal device.
std::optional<std::vector<ConsoleChoice>> ParseConsoleList(std::string_view list);

// A virtual console: tty1 to tty63, by name or as /dev/ttyN.
bool IsVirtualConsole(std::string_view console);

// The terminal type of a console, as systemd gives it to a login prompt there: linux on a
// virtual console; on any other, systemd.tty.term.NAME= of the kernel's command line, else its
// TERM=, else vt220.
std::string TermOfConsole(std::string_view console, std::string_view commandLine);

// A console as the forms take it: the device, the name the others and the log give it, and
// the terminal type to draw for.
struct FormConsole {
  std::string device;  // "/dev/ttyS0"
  std::string name;    // "ttyS0"
  std::string term;
  friend bool operator==(const FormConsole&, const FormConsole&) = default;
};
// The consoles chosen, each once, with their terminal types: the chosen one, else as
// TermOfConsole gives it.
std::vector<FormConsole> FormConsoles(const std::vector<ConsoleChoice>& chosen,
                                      std::string_view commandLine);

// The device of a console: "/dev/" and the name, or the path as it is.
std::string DeviceOfConsole(std::string_view console);
// The console as the forms name it to each other and in the log: "ttyS0", "pts/3".
std::string ShortNameOfConsole(std::string_view console);

}  // namespace halvoren
