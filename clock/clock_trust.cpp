/*
 * Decides whether the hardware clock's time can be taken without asking, and gives the reason as
 * one line for the log. GatherClockEvidence reads the devices and files and keeps what went wrong
 * as part of the evidence; JudgeClock then works on that evidence and the setting alone. Its
 * checks run in a fixed order and the first that fails supplies the line. The order matters,
 * because later checks use the reading and the record that earlier ones have found to be present.
 */
#include "clock/clock_trust.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace halvoren {
namespace {

constexpr std::size_t kMostRecordBytes = 4096;
constexpr std::time_t kSecondsPerDay = 24 * 60 * 60;

// "2027-03-02 08:14:05 UTC"
std::string UtcText(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[64];
  // std::tm counts years from 1900 and months from 0, hence the two additions.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// "2 days", "1 day", "less than a day"
std::string Days(std::time_t seconds) {
  // Whole days, cut and not rounded: 2 days, 14 hours and 33 minutes read "2 days".
  const std::time_t days = seconds / kSecondsPerDay;
  if (days == 0) return "less than a day";
  return std::to_string(days) + (days == 1 ? " day" : " days");
}

// The reason is set into the middle of a sentence, so it starts in lower case where it can and
// ends without punctuation.
ClockTrust NotTrusted(const std::string& why) {
  return {false, "clock not trusted: " + why + "; the form is shown"};
}

struct HealthFlag {
  unsigned flag;
  const char* words;
};
// The first matching row is the one reported, so the order is a ranking: with both battery flags
// set, the line speaks of the empty battery and not of the low one.
constexpr HealthFlag kHealthFlags[] = {{kRtcDataInvalid, "invalid data"},
                                       {kRtcBackupEmpty, "an empty battery"},
                                       {kRtcBackupLow, "a low battery"}};

// These two errors count as a driver that does not offer the query, which is no evidence against
// the clock. Another error, such as EIO, withholds the trust.
bool DriverTells(int error) {
  return error != ENOTTY && error != EINVAL;
}

// The hardware clock's fields as UTC seconds, in the time scale it keeps.
std::time_t SecondsOf(const RtcFields& fields, RtcTimeScale scale) {
  std::tm broken{};
  broken.tm_year = fields.year - 1900;
  broken.tm_mon = fields.month - 1;
  broken.tm_mday = fields.day;
  broken.tm_hour = fields.hour;
  broken.tm_min = fields.minute;
  broken.tm_sec = fields.second;
  // Lets mktime work out from the zone's rules whether summer time applies. In Berlin 2027-03-02
  // 09:14:05 is winter time and becomes 08:14:05 UTC.
  broken.tm_isdst = -1;
  return scale == RtcTimeScale::Utc ? timegm(&broken) : mktime(&broken);
}

// fake-hwclock's "2026-05-14 12:30:07" in UTC; nothing when the text is not of that form.
std::optional<std::time_t> FakeHwclockTime(const FileText& file) {
  if (file.error != 0) return std::nullopt;
  RtcFields fields;
  int consumed = 0;
  // %n stores the number of characters read and is not counted among the six results. The full
  // form has 19, so "2026-5-14 12:30:07" with its 18 is refused, while a line break after the time
  // does no harm.
  if (std::sscanf(file.text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &fields.year, &fields.month,
                  &fields.day, &fields.hour, &fields.minute, &fields.second, &consumed) != 6 ||
      consumed != 19) {
    return std::nullopt;
  }
  return SecondsOf(fields, RtcTimeScale::Utc);
}

}  // namespace

ClockTrust JudgeClock(const ClockEvidence& e, const ClockTrustSetting& setting) {
  // Must come first, as everything below dereferences the reading.
  if (!e.rtc) return NotTrusted("the hardware clock reads no time (" + e.rtcProblem + ")");
  const std::string rtc = "RTC " + UtcText(*e.rtc);
  // The flags mean something only when the query succeeded. For a driver that does not tell,
  // neither branch returns and the judgement goes on without them.
  if (e.healthError == 0) {
    for (const HealthFlag& flag : kHealthFlags) {
      if ((e.health & flag.flag) != 0) {
        return NotTrusted(rtc + ", but its driver reports " + flag.words);
      }
    }
  } else if (DriverTells(e.healthError)) {
    return NotTrusted(rtc + ", but its battery cannot be asked (" + std::strerror(e.healthError) +
                      ")");
  }
  if (!e.record)
    return NotTrusted(rtc + ", but no confirmation is recorded (" + e.recordProblem + ")");
  const std::string last = "last confirmed " + UtcText(e.record->time);
  // Asked before the comparison, so that an unknown id is not reported as a record of another
  // machine.
  if (e.machineId.empty()) return NotTrusted(rtc + ", but this machine's id is unknown");
  if (e.record->machineId != e.machineId) {
    return NotTrusted(rtc + ", but the recorded confirmation is of another machine (" +
                      e.record->machineId + ")");
  }
  // The same second passes; only an earlier reading fails.
  if (*e.rtc < e.record->time) return NotTrusted(rtc + " is before the " + last);
  for (const LowerBound& bound : e.lowerBounds) {
    if (*e.rtc < bound.time) {
      return NotTrusted(rtc + " is before " + bound.what + " (" + UtcText(bound.time) + ")");
    }
  }
  // Not negative, because a reading before the record has already been turned away.
  const std::time_t since = *e.rtc - e.record->time;
  const auto gap = std::chrono::duration_cast<std::chrono::seconds>(setting.plausibleGap).count();
  // Compared in seconds: 60 days are 5184000 s, and one second more fails. Days cuts the fraction,
  // so the line then says 60 days ago, more than 60 days.
  if (since > gap) {
    return NotTrusted(rtc + ", " + last + ", " + Days(since) + " ago: more than " +
                      Days(static_cast<std::time_t>(gap)));
  }
  // The larger minus the smaller, so a system clock that is behind counts like one that is ahead.
  // With the default setting 5 s apart still passes and 6 s does not.
  const std::time_t apart = e.system > *e.rtc ? e.system - *e.rtc : *e.rtc - e.system;
  if (apart > setting.agreement.count()) {
    return NotTrusted(rtc + ", but the system clock reads " + UtcText(e.system) + ", " +
                      std::to_string(apart) + " s apart");
  }
  return {true, "clock trusted: " + rtc + ", " + last + ", " + Days(since) + " ago"};
}

ClockEvidence GatherClockEvidence(RealtimeSource& systemTime, RtcDevice& rtc, AdjtimeFile& adjtime,
                                  SavedClockFiles& files) {
  ClockEvidence e;
  RtcFields fields;
  if (const int error = rtc.Read(fields); error != 0) {
    // The time scale is looked up only after a successful reading, so a device error is the one
    // reported even if the adjtime file is unusable too.
    e.rtcProblem = rtc.Name() + ": " + std::strerror(error);
  } else if (const AdjtimeReading scale = ReadAdjtime(adjtime.Read()); !scale.timeScale) {
    e.rtcProblem = scale.problem;
  } else {
    e.rtc = SecondsOf(fields, *scale.timeScale);
  }
  e.healthError = rtc.ReadHealth(e.health);

  const FileText record = files.Read(kConfirmationRecordPath, kMostRecordBytes);
  if (record.error != 0) {
    e.recordProblem = std::string(kConfirmationRecordPath) + ": " + std::strerror(record.error);
  } else {
    e.record = ReadConfirmation(record.text);
    // A file that can be read but does not parse gets its own reason, since there is no system
    // error to name.
    if (!e.record) e.recordProblem = std::string(kConfirmationRecordPath) + " is not a record";
  }
  e.machineId = MachineIdOf(files.Read(kMachineIdPath, kMostRecordBytes));

  std::timespec dated{};
  // A missing saved clock is no problem: it just adds no lower bound. The fraction of the file's
  // date is dropped.
  if (files.ModificationTime(kTimesyncClockPath, dated) == 0) {
    e.lowerBounds.push_back({"timesyncd's clock file", dated.tv_sec});
  }
  if (const auto saved = FakeHwclockTime(files.Read(kFakeHwclockPath, kMostRecordBytes))) {
    e.lowerBounds.push_back({"fake-hwclock's file", *saved});
  }
  // Read last, so the time spent on the files since the hardware clock was read counts towards the
  // difference that JudgeClock measures.
  e.system = systemTime.Now().tv_sec;
  return e;
}

}  // namespace halvoren
