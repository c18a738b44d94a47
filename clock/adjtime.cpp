/*
 * Turns the text of /etc/adjtime, or the errno from reading it, into a time scale or a problem in
 * words, without touching the file itself.
 */
#include "clock/adjtime.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "text/outside_text.hpp"

namespace halvoren {
namespace {

// The line with this 0-based number, without its line break; empty past the last line.
std::string_view Line(std::string_view text, int number) {
  for (; number > 0; --number) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
  return text.substr(0, text.find('\n'));
}

std::string_view WithoutTrailingBlanks(std::string_view line) {
  // Only the end is trimmed, so " LOCAL" keeps its blank and matches neither word.
  const std::size_t last = line.find_last_not_of(" \t\r");
  return last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1);
}

}  // namespace

AdjtimeReading ReadAdjtime(const FileText& file) {
  // Tested before the general error, because a missing file means UTC while other errors leave the
  // scale unknown.
  if (file.error == ENOENT) return {RtcTimeScale::Utc, ""};
  if (file.error != 0) {
    return {std::nullopt,
            std::string("cannot read ") + kAdjtimePath + " (" + std::strerror(file.error) + ")"};
  }
  const std::string_view scale = WithoutTrailingBlanks(Line(file.text, 2));
  if (scale.empty() || scale == "UTC") return {RtcTimeScale::Utc, ""};
  if (scale == "LOCAL") return {RtcTimeScale::Local, ""};
  return {std::nullopt, std::string(kAdjtimePath) +
                            " says neither UTC nor LOCAL on its third line (\"" + Visible(scale) +
                            "\")"};
}

}  // namespace halvoren
