// What a confirmation leaves behind: the clock set only where the field was changed, the
// hardware clock written after each committed step, and the record in the system log; and a
// run that ends when nobody types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_run.hpp"

namespace halvoren {
namespace {

using std::chrono::seconds;
using testing::Outcome;
using testing::ScriptedRun;
using testing::Story;

const testing::FakeClock::Start kMay14 = {2026, 5, 14, 9, 41, 27};
const testing::FakeClock::Start kDecember22 = {2026, 12, 22, 10, 30, 5};
const Story kHappyPath = {"date field", "time field", "cleared"};

std::string Text(const RtcFields& f) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return text;
}

std::vector<std::string> Writes(const ScriptedRun& run) {
  std::vector<std::string> writes;
  for (const RtcFields& fields : run.rtc.writes) writes.push_back(Text(fields));
  return writes;
}

// Enter on both fields as they came from the clock: nothing is set, and the clock runs on with
// its seconds, also when midnight passes while a field is up. The hardware clock gets the
// time each step was confirmed at.
TEST(Confirmation, UnchangedFieldsSetNothingAndTheClockRunsOn) {
  const struct {
    const char* name;
    testing::FakeClock::Start start;
    ClockReading atTheEnd;
    std::vector<std::string> hardwareClock;
    std::vector<std::string> log;
  } cases[] = {
      {"in the morning",
       {2026, 5, 14, 9, 41, 27},
       {2026, 5, 14, 9, 41, 57},
       {"2026-05-14 09:41:37", "2026-05-14 09:41:47"},
       {"notice date step: confirmed the clock unchanged at 2026-05-14 09:41:37 local time, the "
        "field taken as \"05-14-2026\" (on /dev/pts/7)",
        "notice time step: confirmed the clock unchanged at 2026-05-14 09:41:47 local time, the "
        "field taken as \"09:41\" (on /dev/pts/7)"}},
      // The date field shows the 31st; by the Enter it is the 1st of January: a set of the
      // date in the field would put the clock back a whole day.
      {"across midnight",
       {2026, 12, 31, 23, 59, 55},
       {2027, 1, 1, 0, 0, 25},
       {"2027-01-01 00:00:05", "2027-01-01 00:00:15"},
       {"notice date step: confirmed the clock unchanged at 2027-01-01 00:00:05 local time, the "
        "field taken as \"12-31-2026\" (on /dev/pts/7)",
        "notice time step: confirmed the clock unchanged at 2027-01-01 00:00:15 local time, the "
        "field taken as \"00:00\" (on /dev/pts/7)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRun run(c.start);
    run.backend.thinkTime = seconds{10};
    run.backend.realtime = &run.clock.Source();
    const Outcome outcome = run.Play("{Enter}{Enter}x");
    EXPECT_EQ(outcome.ending, "status 0");
    EXPECT_EQ(outcome.story, kHappyPath);
    EXPECT_TRUE(outcome.sets.empty());
    EXPECT_TRUE(run.clock.Source().Sets().empty()) << "the clock was set";
    EXPECT_EQ(run.clock.Read(), c.atTheEnd) << "the clock did not run on";
    EXPECT_EQ(testing::RowText(run.backend.LastShown(), 1), std::string(80, ' '));
    EXPECT_EQ(Writes(run), c.hardwareClock);
    std::vector<std::string> confirmations;
    for (const std::string& line : run.log.lines) {
      if (line.find("confirmed") != std::string::npos) confirmations.push_back(line);
    }
    EXPECT_EQ(confirmations, c.log);
  }
}

// The hardware clock gets the system time after each committed step, whether the field went
// to the clock or was confirmed as it stood, and never after a refusal.
TEST(Confirmation, EachCommittedStepWritesTheHardwareClock) {
  const struct {
    const char* name;
    const char* zone;
    const char* adjtime;
    const char* keys;
    std::vector<std::string> writes;
  } cases[] = {
      {"both typed",
       "UTC",
       "0 0 0\n0\nUTC\n",
       "{CtrlY}05-14-2026{Enter}{CtrlY}14:30{Enter}x",
       {"2026-05-14 10:30:05", "2026-05-14 14:30:00"}},
      {"date confirmed, then N",
       "UTC",
       "0 0 0\n0\nUTC\n",
       "{Enter}{CtrlY}24:00{Enter}N",
       {"2026-12-22 10:30:05"}},
      {"time refused by the clock",
       "UTC",
       "0 0 0\n0\nUTC\n",
       "{Enter}{CtrlY}14-30{Enter}",
       {"2026-12-22 10:30:05"}},
      {"date refused by the clock, then both confirmed",
       "UTC",
       "0 0 0\n0\nUTC\n",
       "{CtrlY}02-30-2026{Enter}k{Enter}{Enter}x",
       {"2026-12-22 10:30:05", "2026-12-22 10:30:05"}},
      {"date refused by the step", "UTC", "0 0 0\n0\nUTC\n", "{CtrlY}{Enter}", {}},
      {"Berlin, the hardware clock in UTC",
       "Europe/Berlin",
       "0 0 0\n0\nUTC\n",
       "{Enter}{CtrlY}14:30{Enter}x",
       {"2026-12-22 09:30:05", "2026-12-22 13:30:00"}},
      {"Berlin, the hardware clock in local time",
       "Europe/Berlin",
       "0 0 0\n0\nLOCAL\n",
       "{Enter}{CtrlY}14:30{Enter}x",
       {"2026-12-22 10:30:05", "2026-12-22 14:30:00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRun run(kDecember22, c.zone);
    run.adjtime.file = {0, c.adjtime};
    run.Play(c.keys);
    EXPECT_EQ(Writes(run), c.writes);
  }
}

// A hardware clock that is missing or refuses changes nothing of the run: it goes on to its
// end, the log says why at each write, and standard error once at the end.
TEST(Confirmation, AHardwareClockThatCannotBeWrittenLeavesTheRunAsItWas) {
  const struct {
    int refusal;
    FileText adjtime;
    const char* logged;
    const char* said;
  } cases[] = {
      {ENOENT,
       {0, ""},
       "warning hardware clock not set: there is none (/dev/rtc0: No such file or directory)",
       "halvoren: the hardware clock was not set: there is none (/dev/rtc0: No such file or "
       "directory); the system clock holds the confirmed time"},
      {ENODEV,
       {0, ""},
       "warning hardware clock not set: there is none (/dev/rtc0: No such device)",
       "halvoren: the hardware clock was not set: there is none (/dev/rtc0: No such device); the "
       "system clock holds the confirmed time"},
      {EBUSY,
       {0, ""},
       "warning hardware clock not set: /dev/rtc0: Device or resource busy",
       "halvoren: the hardware clock was not set: /dev/rtc0: Device or resource busy; the system "
       "clock holds the confirmed time"},
      {EACCES,
       {0, ""},
       "warning hardware clock not set: /dev/rtc0: Permission denied",
       "halvoren: the hardware clock was not set: /dev/rtc0: Permission denied; the system clock "
       "holds the confirmed time"},
      {EINVAL,
       {0, ""},
       "warning hardware clock not set: /dev/rtc0: Invalid argument",
       "halvoren: the hardware clock was not set: /dev/rtc0: Invalid argument; the system clock "
       "holds the confirmed time"},
      {0,
       {EACCES, ""},
       "warning hardware clock not set: cannot read /etc/adjtime (Permission denied)",
       "halvoren: the hardware clock was not set: cannot read /etc/adjtime (Permission denied); "
       "the system clock holds the confirmed time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    ScriptedRun run(kDecember22);
    run.rtc.refusal = c.refusal;
    run.adjtime.file = c.adjtime;
    const Outcome outcome = run.Play("{CtrlY}05-14-2026{Enter}{CtrlY}14:30{Enter}x");
    EXPECT_EQ(outcome.ending, "status 0");
    EXPECT_EQ(outcome.story, kHappyPath) << "the error screen or another came up";
    EXPECT_EQ(outcome.sets, (std::vector<std::string>{"date 2026-05-14", "time 14:30:00"}));
    EXPECT_EQ(std::count(run.log.lines.begin(), run.log.lines.end(), c.logged), 2);
    EXPECT_EQ(run.record.EndNotes(), std::vector<std::string>{c.said});
  }
}

TEST(Confirmation, AFailedWriteThatALaterOneMendedIsNotSaidAtTheEnd) {
  ScriptedRun run(kDecember22);
  run.rtc.refusal = EBUSY;
  run.Play("{Enter}");
  run.rtc.refusal = 0;
  run.Play("{Enter}x");
  EXPECT_EQ(run.rtc.attempts, 2);
  EXPECT_TRUE(run.record.EndNotes().empty());
}

// The log of a whole run, as the system log keeps it.
TEST(Confirmation, TheLogTellsTheStoryOfTheRun) {
  const struct {
    const char* name;
    const char* keys;
    std::vector<std::string> log;
  } cases[] = {
      {"date typed, time confirmed",
       "{CtrlY}05-14-2026{Enter}{Enter}x",
       {"info started on /dev/pts/7",
        "notice date step: set the clock from 2026-12-22 10:30:05 to 2026-05-14 10:30:05 local "
        "time, the field taken as \"05-14-2026\" (on /dev/pts/7)",
        "info hardware clock /dev/rtc0 set to 2026-05-14 10:30:05 UTC",
        "notice time step: confirmed the clock unchanged at 2026-05-14 10:30:05 local time, the "
        "field taken as \"10:30\" (on /dev/pts/7)",
        "info hardware clock /dev/rtc0 set to 2026-05-14 10:30:05 UTC",
        "info finished (on /dev/pts/7)"}},
      {"time typed, then the answer N",
       "{Enter}{CtrlY}23:60{Enter}n",
       {"info started on /dev/pts/7",
        "notice date step: confirmed the clock unchanged at 2026-12-22 10:30:05 local time, the "
        "field taken as \"12-22-2026\" (on /dev/pts/7)",
        "info hardware clock /dev/rtc0 set to 2026-12-22 10:30:05 UTC",
        "notice time step: answered N; the time was not set (on /dev/pts/7)"}},
      {"a time set after the error screen",
       "{CtrlY}02-30-2026{Enter}k{Enter}{CtrlY}00:15{Enter}x",
       {"info started on /dev/pts/7",
        "notice date step: confirmed the clock unchanged at 2026-12-22 10:30:05 local time, the "
        "field taken as \"12-22-2026\" (on /dev/pts/7)",
        "info hardware clock /dev/rtc0 set to 2026-12-22 10:30:05 UTC",
        "notice time step: set the clock from 2026-12-22 10:30:05 to 2026-12-22 00:15:00 local "
        "time, the field taken as \"00:15\" (on /dev/pts/7)",
        "info hardware clock /dev/rtc0 set to 2026-12-22 00:15:00 UTC",
        "info finished (on /dev/pts/7)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRun run(kDecember22);
    run.Play(c.keys);
    EXPECT_EQ(run.log.lines, c.log);
  }
}

// Nobody at the keyboard: every wait ends after the limit. Before the finish nothing more is
// set and the run ends as at the end of the input; at the finish it ends as a key would.
TEST(Confirmation, NoKeyForTheLimitEndsTheRunAtAnyWait) {
  const struct {
    const char* name;
    const char* keys;
    const char* ending;
    std::vector<std::string> sets;
    const char* logged;
  } cases[] = {
      {"the date field",
       "",
       "ended at date step",
       {},
       "warning no key came for 30 seconds at the date step; nothing more was set (on "
       "/dev/pts/7)"},
      {"the date's message",
       "{CtrlY}{Enter}",
       "ended at date step",
       {},
       "warning no key came for 30 seconds at the date step; nothing more was set (on "
       "/dev/pts/7)"},
      {"the time field after a date was set",
       "{CtrlY}05-14-2026{Enter}",
       "ended at time step",
       {"date 2026-05-14"},
       "warning no key came for 30 seconds at the time step; nothing more was set (on "
       "/dev/pts/7)"},
      {"the time's question",
       "{Enter}{CtrlY}24:00{Enter}",
       "ended at time step",
       {},
       "warning no key came for 30 seconds at the time step; nothing more was set (on "
       "/dev/pts/7)"},
      {"the error screen",
       "{CtrlY}02-30-2026{Enter}",
       "ended at error screen",
       {},
       "warning no key came for 30 seconds on the error screen; nothing more was set (on "
       "/dev/pts/7)"},
      {"the finish",
       "{Enter}{CtrlY}14:30{Enter}",
       "status 0",
       {"time 14:30:00"},
       "info no key came for 30 seconds at the finish; the date and time were confirmed (on "
       "/dev/pts/7)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRun run(kDecember22, "UTC", seconds{30});
    run.backend.thinkTime = seconds{29};  // every key in time
    const TimePoint start = run.backend.Now();
    const Outcome outcome = run.Play(c.keys);
    EXPECT_EQ(outcome.ending, c.ending);
    EXPECT_EQ(outcome.sets, c.sets);
    const auto keys = static_cast<int>(testing::Keys(c.keys).size());
    EXPECT_EQ(run.backend.Now() - start, seconds{29 * keys + 30}) << "not after the limit";
    // Where the program ends the run itself, it says so; before the finish the process entry
    // records the end with the stage.
    if (outcome.ending == std::string("status 0")) {
      EXPECT_NE(std::find(run.log.lines.begin(), run.log.lines.end(), c.logged),
                run.log.lines.end());
    } else {
      run.record.Ended(InputEnded::Cause::NoKeyInTime, run.program.CurrentStage());
      EXPECT_EQ(run.log.lines.back(), c.logged);
    }
  }
}

TEST(Confirmation, KeysThatComeJustInTimeNeverEndTheRun) {
  ScriptedRun run(kMay14, "UTC", seconds{30});
  run.backend.thinkTime = seconds{30};
  const Outcome outcome = run.Play("{CtrlY}05-15-2026{Enter}{CtrlY}14:30{Enter}x");
  EXPECT_EQ(outcome.ending, "status 0");
  EXPECT_EQ(outcome.sets, (std::vector<std::string>{"date 2026-05-15", "time 14:30:00"}));
}

}  // namespace
}  // namespace halvoren
