/*
 * Works out which consoles get a form, and each one's device, short name and terminal type. It
 * works on text alone: callers pass in what they read from the kernel. Names come from
 * ActiveConsoles or ParseConsoleList as ConsoleChoice entries or plain names, and FormConsoles
 * turns the choices into the final list without repeats.
 */
#include "app/console_list.hpp"

#include <algorithm>

namespace halvoren {
namespace {

constexpr std::string_view kBlanks = " \t\n";
constexpr std::string_view kDevices = "/dev/";
constexpr int kLastVirtualConsole = 63;

// The words of a text apart by blanks.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  for (;;) {
    const std::size_t start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return words;
    text.remove_prefix(start);
    // Where no blank follows, find gives npos and min turns it into the size, so the last word is
    // kept. The splits below use the same step.
    const std::size_t end = std::min(text.find_first_of(kBlanks), text.size());
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A name of a device under /dev, or an absolute path: no empty part, no "." or "..".
bool NamesADevice(std::string_view console) {
  // Only one leading slash is dropped, so "//ttyS0" fails on its empty first part, as "/dev/" does
  // on its last.
  if (console.starts_with('/')) console.remove_prefix(1);
  for (;;) {
    const std::size_t end = std::min(console.find('/'), console.size());
    const std::string_view part = console.substr(0, end);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == console.size()) return true;
    console.remove_prefix(end + 1);
  }
}

}  // namespace

std::vector<std::string> ActiveConsoles(std::string_view active, std::string_view foregroundVt) {
  const std::vector<std::string_view> foreground = Words(foregroundVt);
  // "tty0" stands for the console in the foreground, so it is replaced by that one's name, or by
  // tty1 when none is given.
  const std::string vt = foreground.empty() ? "tty1" : std::string(foreground.front());
  std::vector<std::string> consoles;
  for (const std::string_view word : Words(active)) {
    const std::string console = word == "tty0" ? vt : std::string(word);
    // With tty1 in front, "tty0 tty1 ttyS0" gives tty1 and ttyS0, in the order of the first
    // mention.
    if (std::find(consoles.begin(), consoles.end(), console) == consoles.end()) {
      consoles.push_back(console);
    }
  }
  return consoles;
}

// One bad entry refuses the whole list. An empty list or a comma at the end leaves an empty name,
// which is refused as well.
std::optional<std::vector<ConsoleChoice>> ParseConsoleList(std::string_view list) {
  std::vector<ConsoleChoice> choices;
  for (;;) {
    const std::size_t end = std::min(list.find(','), list.size());
    const std::string_view entry = list.substr(0, end);
    // The first '=' divides name from term. "ttyS0" leaves the term empty, to be found later, but
    // "ttyS0=" is an error.
    const std::size_t equals = std::min(entry.find('='), entry.size());
    ConsoleChoice choice{std::string(entry.substr(0, equals)), ""};
    if (equals < entry.size()) {
      choice.term = entry.substr(equals + 1);
      if (choice.term.empty()) return std::nullopt;
    }
    if (!NamesADevice(choice.name)) return std::nullopt;
    choices.push_back(std::move(choice));
    if (end == list.size()) return choices;
    list.remove_prefix(end + 1);
  }
}

bool IsVirtualConsole(std::string_view console) {
  if (console.starts_with(kDevices)) console.remove_prefix(kDevices.size());
  if (!console.starts_with("tty")) return false;
  const std::string_view number = console.substr(3);
  // Takes tty1 to tty63. IsDigits refuses an empty number, so front() is valid, and two digits at
  // most keep stoi within range.
  if (!IsDigits(number) || number.size() > 2 || number.front() == '0') return false;
  return std::stoi(std::string(number)) <= kLastVirtualConsole;
}

std::string TermOfConsole(std::string_view console, std::string_view commandLine) {
  if (IsVirtualConsole(console)) return "linux";
  // The short name makes "/dev/ttyS0" and "ttyS0" look for the same key.
  const std::string ownKey = "systemd.tty.term." + ShortNameOfConsole(console) + "=";
  std::optional<std::string> own;
  std::optional<std::string> all;
  // The last word of each kind counts, as the kernel's command line is read.
  for (const std::string_view word : Words(commandLine)) {
    if (word.starts_with(ownKey)) own = word.substr(ownKey.size());
    if (word.starts_with("TERM=")) all = word.substr(5);
  }
  // An empty value counts as none, even after a filled one: "TERM=vt100 TERM=" gives vt220.
  if (own && !own->empty()) return *own;
  if (all && !all->empty()) return *all;
  return "vt220";
}

std::vector<FormConsole> FormConsoles(const std::vector<ConsoleChoice>& chosen,
                                      std::string_view commandLine) {
  std::vector<FormConsole> consoles;
  for (const ConsoleChoice& choice : chosen) {
    const std::string device = DeviceOfConsole(choice.name);
    // Compared by device path, so "ttyS0" and "/dev/ttyS0" are one console; the first entry wins,
    // with its term.
    if (std::any_of(consoles.begin(), consoles.end(),
                    [&](const FormConsole& c) { return c.device == device; })) {
      continue;
    }
    const std::string term =
        choice.term.empty() ? TermOfConsole(choice.name, commandLine) : choice.term;
    consoles.push_back({device, ShortNameOfConsole(choice.name), term});
  }
  return consoles;
}

std::string DeviceOfConsole(std::string_view console) {
  // An absolute path stays as it is, even outside /dev.
  if (console.starts_with('/')) return std::string(console);
  return std::string(kDevices) + std::string(console);
}

std::string ShortNameOfConsole(std::string_view console) {
  if (console.starts_with(kDevices)) console.remove_prefix(kDevices.size());
  return std::string(console);
}

}  // namespace halvoren
