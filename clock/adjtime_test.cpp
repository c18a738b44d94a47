/*
 * Runs ReadAdjtime over a table of file contents and error numbers built in memory, so the host's
 * own /etc/adjtime plays no part. Each case gives the expected scale; where that is unknown, a
 * piece of the problem text must appear.
 */
#include "clock/adjtime.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

namespace halvoren {
namespace {

// Optionals, so the table can hold the unknown scale beside the two known ones and compare it with
// the reading directly.
const std::optional<RtcTimeScale> kUtc = RtcTimeScale::Utc;
const std::optional<RtcTimeScale> kLocal = RtcTimeScale::Local;
const std::optional<RtcTimeScale> kUnknown = std::nullopt;

// The scale is taken by position: "LOCAL" as the first line still gives UTC, since no third line
// follows, and a fourth line is ignored.
TEST(Adjtime, TheThirdLineNamesTheTimeScale) {
  const struct {
    const char* name;
    FileText file;
    std::optional<RtcTimeScale> timeScale;
    const char* problemHas;  // a piece of the problem's words, when the scale is unknown
  } cases[] = {
      {"as hwclock writes it", {0, "0.0 0 0\n0\nUTC\n"}, kUtc, ""},
      {"local", {0, "0.0 0 0\n0\nLOCAL\n"}, kLocal, ""},
      {"with drift figures", {0, "-1.234 1700000000 0.0\n1700000000\nLOCAL\n"}, kLocal, ""},
      {"no line break at the end", {0, "0.0 0 0\n0\nLOCAL"}, kLocal, ""},
      {"CR LF and trailing blanks", {0, "0.0 0 0\r\n0\r\nLOCAL \t\r\n"}, kLocal, ""},
      {"lines after the third", {0, "0.0 0 0\n0\nLOCAL\nUTC\n"}, kLocal, ""},
      {"no third line", {0, "0.0 0 0\n0\n"}, kUtc, ""},
      {"an empty third line", {0, "0.0 0 0\n0\n\n"}, kUtc, ""},
      {"an empty file", {0, ""}, kUtc, ""},
      {"no file", {ENOENT, ""}, kUtc, ""},
      {"lower case", {0, "0.0 0 0\n0\nlocal\n"}, kUnknown, "\"local\""},
      {"a word on the wrong line", {0, "LOCAL\n"}, kUtc, ""},
      {"something else", {0, "0.0 0 0\n0\nGMT\n"}, kUnknown, "neither UTC nor LOCAL"},
      {"leading blank", {0, "0.0 0 0\n0\n LOCAL\n"}, kUnknown, "third line"},
      // The line goes to standard error and the log: its control bytes shown, never sent.
      {"control bytes", {0, "0.0 0 0\n0\n\x1b[2J\x07UTC\n"}, kUnknown, "(\"\\x1b[2J\\x07UTC\")"},
      {"unreadable", {EACCES, ""}, kUnknown, "cannot read /etc/adjtime (Permission denied)"},
      {"a directory", {EISDIR, ""}, kUnknown, "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AdjtimeReading reading = ReadAdjtime(c.file);
    EXPECT_EQ(reading.timeScale, c.timeScale);
    // A known scale must come with no problem. Otherwise a piece is searched for, as the full
    // message also carries the path and the wording around it.
    if (c.timeScale) {
      EXPECT_EQ(reading.problem, "");
    } else {
      EXPECT_NE(reading.problem.find(c.problemHas), std::string::npos) << reading.problem;
    }
  }
}

}  // namespace
}  // namespace halvoren
