#pragma once

#include <optional>
#include <string>

namespace halvoren {

// The text of a file, or why it could not be read.
struct FileText {
  int error = 0;  // the errno of the failed open or read; 0 when the text is there
  std::string text;
};

// The time scale the hardware clock keeps.
enum class RtcTimeScale { Utc, Local };

inline constexpr const char* kAdjtimePath = "/etc/adjtime";

// What /etc/adjtime says about the hardware clock: its third line is "UTC" or "LOCAL", as
// hwclock and timedatectl write it. No file, or a file without a third line, means UTC, as
// it does to them. Anything else leaves the time scale unknown, with the problem in words.
struct AdjtimeReading {
  std::optional<RtcTimeScale> timeScale;
  std::string problem;  // when the time scale is unknown
};
AdjtimeReading ReadAdjtime(const FileText& file);

}  // namespace halvoren
