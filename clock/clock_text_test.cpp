/*
 * Checks the conversion between clock readings and their texts in both directions. One table of
 * texts drives two tests: the first hands them to a clock that records whatever it gets, which
 * isolates the reading rules, and the second sets a FakeClock in two time zones, which shows what
 * is accepted and which fields change. The tests for the other direction read a LocalClock over a
 * source held at a known instant, and a clock with a fixed reading for years from 89 to 9999.
 */
#include "clock/clock_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "clock/local_clock.hpp"
#include "text/failure.hpp"
#include "tests/support/failure_code.hpp"
#include "tests/support/fake_clock.hpp"

namespace halvoren {
namespace {

using testing::FakeClock;
using testing::ScopedTimeZone;

// The set cases run in both zones, since a mistake in converting between local time and UTC can
// stay hidden where the offset is zero.
constexpr const char* kZones[] = {"UTC", "Europe/Berlin"};

// Keeps what the texts hand to the clock, and takes everything: the reading rules alone.
class RecordingClock : public ClockDevice {
 public:
  // SetDateText and SetTimeText never read the clock, so the default reading only completes the
  // interface.
  ClockReading Read() override { return {}; }
  void SetDate(int year, int month, int day) override {
    // The year is padded to four digits so that small years stay visible: "12-25-0089" gives 0 *
    // 100 + 89 = 89 and is recorded as "date 0089-12-25".
    char text[64];
    std::snprintf(text, sizeof text, "date %04d-%02d-%02d", year, month, day);
    handed = text;
  }
  void SetTime(int hour, int minute, int second, int hundredths) override {
    char text[64];
    std::snprintf(text, sizeof text, "time %02d:%02d:%02d", hour, minute, second);
    handed = text;
    // Kept apart from the text, so that the table's times need not repeat a value that is the same
    // for all of them.
    handedHundredths = hundredths;
  }
  // Empty until a set operation arrives, which tells a text that failed before reaching the clock
  // from one whose value was handed over.
  std::optional<std::string> handed;
  // SetTimeText hands over 0, so -1 shows that SetTime was not called.
  int handedHundredths = -1;
};

enum class Operation { Date, Time };

// Three combinations occur: both results null for an unreadable text, only handed for a value the
// clock refuses, and both with the same words for a value that is set.
struct SetCase {
  Operation operation;
  const char* text;
  const char* handed;  // what reaches the clock; nullptr: the text cannot be read
  const char* set;     // what the clock then took; nullptr: a failure
};

constexpr Operation D = Operation::Date;
constexpr Operation T = Operation::Time;

// The digit counts decide many cases. "12-25-895" takes 89 as the first pair, then finds a single
// 5 where two digits are needed, and fails; "12-25-1989xyz" takes 19 and 89 and never looks
// further. "12:3" fails because minutes that end the text need two digits, while "12:3:" passes
// because a separator follows. "12:30:456" takes 45 as the seconds and leaves the 6.
const SetCase kSetCases[] = {
    // Dates read and set.
    {D, "12-25-89", "date 1989-12-25", "date 1989-12-25"},
    {D, "12/25/1989", "date 1989-12-25", "date 1989-12-25"},
    {D, "12/25-1989", "date 1989-12-25", "date 1989-12-25"},
    {D, "1-2-90", "date 1990-01-02", "date 1990-01-02"},
    {D, "12-25-1989xyz", "date 1989-12-25", "date 1989-12-25"},
    {D, "12-25-2001", "date 2001-12-25", "date 2001-12-25"},
    {D, "01-01-1970", "date 1970-01-01", "date 1970-01-01"},
    {D, "02-29-2000", "date 2000-02-29", "date 2000-02-29"},
    {D, "02-29-2024", "date 2024-02-29", "date 2024-02-29"},
    {D, "12-31-9999", "date 9999-12-31", "date 9999-12-31"},
    // Dates that cannot be read never reach the clock.
    {D, "", nullptr, nullptr},
    {D, "12", nullptr, nullptr},
    {D, "12-", nullptr, nullptr},
    {D, "12-25", nullptr, nullptr},
    {D, "12-25-", nullptr, nullptr},
    {D, "12-25-89 ", nullptr, nullptr},
    {D, "12-25-89x", nullptr, nullptr},
    {D, "12-25-895", nullptr, nullptr},
    {D, "12-25-198", nullptr, nullptr},
    {D, "12-25-7x", nullptr, nullptr},
    {D, " 12-25-1989", nullptr, nullptr},
    {D, "1 -25-1989", nullptr, nullptr},
    {D, "12- 5-1989", nullptr, nullptr},
    {D, "123-1-89", nullptr, nullptr},
    {D, "12.25.1989", nullptr, nullptr},
    {D, "x2-25-1989", nullptr, nullptr},
    // Dates read as they are and refused by the clock.
    {D, "12-25-7", "date 1907-12-25", nullptr},
    {D, "12-25-0089", "date 0089-12-25", nullptr},
    {D, "12-31-1969", "date 1969-12-31", nullptr},
    {D, "00-25-1989", "date 1989-00-25", nullptr},
    {D, "13-01-1989", "date 1989-13-01", nullptr},
    {D, "12-00-1989", "date 1989-12-00", nullptr},
    {D, "12-45-1989", "date 1989-12-45", nullptr},
    {D, "02-30-1989", "date 1989-02-30", nullptr},
    {D, "02-29-1990", "date 1990-02-29", nullptr},
    {D, "02-29-2100", "date 2100-02-29", nullptr},
    {D, "04-31-1989", "date 1989-04-31", nullptr},
    // Times read and set.
    {T, "12:30", "time 12:30:00", "time 12:30:00"},
    {T, "12.30", "time 12:30:00", "time 12:30:00"},
    {T, "12:30:", "time 12:30:00", "time 12:30:00"},
    {T, "9:05", "time 09:05:00", "time 09:05:00"},
    {T, "12:30:4", "time 12:30:04", "time 12:30:04"},
    {T, "12:30:456", "time 12:30:45", "time 12:30:45"},
    {T, "12:30:45 pm", "time 12:30:45", "time 12:30:45"},
    {T, "12:3:5", "time 12:03:05", "time 12:03:05"},
    {T, "12:3:", "time 12:03:00", "time 12:03:00"},
    {T, "1.3.5", "time 01:03:05", "time 01:03:05"},
    {T, "00:00:00", "time 00:00:00", "time 00:00:00"},
    {T, "23:59:59", "time 23:59:59", "time 23:59:59"},
    // Times that cannot be read never reach the clock.
    {T, "", nullptr, nullptr},
    {T, " 12:30", nullptr, nullptr},
    {T, "12:30 ", nullptr, nullptr},
    {T, "12-30", nullptr, nullptr},
    {T, "12:30x", nullptr, nullptr},
    {T, "12:30:x", nullptr, nullptr},
    {T, "12: 30", nullptr, nullptr},
    {T, "123:00", nullptr, nullptr},
    {T, "12", nullptr, nullptr},
    {T, "12:", nullptr, nullptr},
    {T, "12:3", nullptr, nullptr},
    // Times read as they are and refused by the clock.
    {T, "24:00", "time 24:00:00", nullptr},
    {T, "23:60", "time 23:60:00", nullptr},
    {T, "23:59:60", "time 23:59:60", nullptr},
    {T, "99:99:99", "time 99:99:99", nullptr},
};

// The conversion to Text makes a temporary that lives until the call returns, which is long enough
// for the reader inside, as it keeps only a reference to the text.
void Apply(const SetCase& c, ClockDevice& clock) {
  if (c.operation == Operation::Date) {
    SetDateText(clock, c.text);
  } else {
    SetTimeText(clock, c.text);
  }
}

// Runs the case and gives the error code of its failure, if it failed.
std::optional<int> FailureOf(const SetCase& c, ClockDevice& clock) {
  return testing::FailureCodeOf([&] { Apply(c, clock); });
}

TEST(SetText, ReadingRulesHandTheClockWhatTheTextSays) {
  for (const SetCase& c : kSetCases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    // A new clock for each case, so that a value left by an earlier one cannot pass for this
    // one's.
    RecordingClock clock;
    const std::optional<int> failure = FailureOf(c, clock);
    if (c.handed == nullptr) {
      EXPECT_EQ(failure, kIllegalFunctionCall);
      // The whole text must be read before the clock is called; a set made halfway through the
      // reading would show here.
      EXPECT_EQ(clock.handed, std::nullopt);
    } else {
      // Even "99:99:99" succeeds here: the reading rules check digits and separators and leave
      // ranges to the clock.
      EXPECT_EQ(failure, std::nullopt);
      // handed is not null in this branch, which matters because a std::string must not be
      // compared with a null pointer.
      EXPECT_EQ(clock.handed, c.handed);
      if (c.operation == Operation::Time) {
        EXPECT_EQ(clock.handedHundredths, 0);
      }
    }
  }
}

// On the clock device itself: a date keeps the time of day (hundredths too), a time keeps the
// date and has no hundredths; a failure leaves the clock alone.
TEST(SetText, TheClockTakesRealDatesAndTimesAndRefusesTheRest) {
  // The 36 hundredths are deliberately not zero: a date must leave them at 36 and a time must
  // bring them to 0, and a start at 0 could not tell the two apart.
  const FakeClock::Start start = {2026, 5, 14, 9, 41, 27, 36};
  for (const char* zone : kZones) {
    // The zone is in place before the clock is built and outlasts it, so starting, setting and
    // reading back happen in the same zone.
    ScopedTimeZone inZone(zone);
    for (const SetCase& c : kSetCases) {
      SCOPED_TRACE(std::string(zone) + ", text \"" + c.text + "\"");
      FakeClock clock(start);
      const std::optional<int> failure = FailureOf(c, clock);
      const ClockReading after = clock.Read();
      // Unreadable texts and refused values meet here: both give the same error code, make no set
      // and leave the reading as it was.
      if (c.set == nullptr) {
        EXPECT_EQ(failure, kIllegalFunctionCall);
        EXPECT_TRUE(clock.Source().Sets().empty());
        EXPECT_EQ(after, start);
        continue;
      }
      EXPECT_EQ(failure, std::nullopt);
      // A list of exactly one entry, so a second set would fail the case as well as a wrong one.
      EXPECT_EQ(clock.SetsMade(), std::vector<std::string>{c.set});
      // The set fields are copied from the new reading, so the last comparison speaks only for the
      // fields that had to stay. The values set are already checked through SetsMade.
      ClockReading onlyTheSetPartChanged = start;
      if (c.operation == Operation::Date) {
        onlyTheSetPartChanged.year = after.year;
        onlyTheSetPartChanged.month = after.month;
        onlyTheSetPartChanged.day = after.day;
      } else {
        onlyTheSetPartChanged.hour = after.hour;
        onlyTheSetPartChanged.minute = after.minute;
        onlyTheSetPartChanged.second = after.second;
        onlyTheSetPartChanged.hundredths = 0;
      }
      EXPECT_EQ(after, onlyTheSetPartChanged);
    }
  }
}

// The instant is given in UTC and the two texts in the zone's local time, so a row states the
// conversion as well as the rounding.
struct ReadCase {
  const char* zone;
  const char* utc;  // the instant the clock is at
  const char* date;
  const char* time;
};

const ReadCase kReadCases[] = {
    {"UTC", "1999-12-31T23:59:59", "12-31-1999", "23:59:59"},
    {"UTC", "2000-01-01T00:00:00", "01-01-2000", "00:00:00"},
    {"UTC", "2026-05-14T09:05:07.49", "05-14-2026", "09:05:07"},
    {"UTC", "2026-05-14T09:05:07.499999999", "05-14-2026", "09:05:07"},
    {"UTC", "2026-05-14T09:05:07.50", "05-14-2026", "09:05:08"},
    {"UTC", "2026-05-14T09:59:59.75", "05-14-2026", "10:00:00"},
    {"UTC", "1999-12-31T23:59:59.50", "12-31-1999", "24:00:00"},
    {"UTC", "2100-03-01T12:00:00", "03-01-2100", "12:00:00"},
    // Berlin is an hour ahead in winter and two in summer.
    {"Europe/Berlin", "1999-12-31T22:59:59", "12-31-1999", "23:59:59"},
    {"Europe/Berlin", "1999-12-31T23:00:00", "01-01-2000", "00:00:00"},
    {"Europe/Berlin", "2026-05-14T07:05:07.49", "05-14-2026", "09:05:07"},
    {"Europe/Berlin", "2026-05-14T07:05:07.50", "05-14-2026", "09:05:08"},
    {"Europe/Berlin", "2026-05-14T07:59:59.75", "05-14-2026", "10:00:00"},
    {"Europe/Berlin", "1999-12-31T22:59:59.50", "12-31-1999", "24:00:00"},
    {"Europe/Berlin", "2026-03-29T01:00:00", "03-29-2026", "03:00:00"},
};

TEST(GetText, DateAndRoundedTimeInLocalTime) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(std::string(c.zone) + " at " + c.utc);
    ScopedTimeZone inZone(c.zone);
    // GetDateText and GetTimeText each read the clock for themselves; a source that stands still
    // gives both the same instant.
    testing::ManualRealtime source(testing::Utc(c.utc));
    LocalClock clock(source);
    EXPECT_EQ(GetDateText(clock), c.date);
    EXPECT_EQ(GetTimeText(clock), c.time);
  }
}

// Outside 1900 to 2099 the rule for the year's first two digits says nothing: the text shows
// the year's four digits as they are.
class FixedReading : public ClockDevice {
 public:
  explicit FixedReading(ClockReading reading) : reading_(reading) {}
  ClockReading Read() override { return reading_; }
  // The set operations do nothing because GetDateText only reads.
  void SetDate(int, int, int) override {}
  void SetTime(int, int, int, int) override {}

 private:
  ClockReading reading_;
};

TEST(GetText, YearsOutsideTheTwoCenturiesKeepTheirFourDigits) {
  // The time fields keep their defaults, as GetDateText uses the date alone. The year is printed
  // as two pairs: 1899 gives 18 and 99, and 89 gives 00 and 89, hence "0089".
  const struct {
    ClockReading reading;
    const char* date;
  } cases[] = {
      {{1899, 12, 31}, "12-31-1899"}, {{1900, 1, 1}, "01-01-1900"},
      {{2099, 12, 31}, "12-31-2099"}, {{2100, 1, 1}, "01-01-2100"},
      {{9999, 12, 31}, "12-31-9999"}, {{89, 3, 5}, "03-05-0089"},
  };
  for (const auto& c : cases) {
    FixedReading clock(c.reading);
    EXPECT_EQ(GetDateText(clock), c.date);
  }
}

}  // namespace
}  // namespace halvoren
