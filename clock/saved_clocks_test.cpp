#include "clock/saved_clocks.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_saved_clock_files.hpp"

namespace halvoren {
namespace {

using testing::FakeSavedClockFiles;
using testing::ManualRealtime;
using testing::ScopedTimeZone;
using testing::Utc;
using testing::UtcText;
using Result = SavedClockWrite::Result;
using Keeper = SavedClockWrite::Keeper;

// Both files there, holding a time of their own.
FakeSavedClockFiles BothFiles() {
  FakeSavedClockFiles files;
  files.files[kFakeHwclockPath] = {"2026-01-01 00:00:00\n", Utc("2026-01-01T00:00:00")};
  files.files[kTimesyncClockPath] = {"", Utc("2026-01-01T00:00:00")};
  return files;
}

// UTC to the second, whatever the time zone: fake-hwclock reads its file back as UTC.
TEST(SavedClocks, FakeHwclocksTextIsTheTimeInUtcToTheSecond) {
  const struct {
    const char* utc;
    const char* text;
  } cases[] = {
      {"2026-05-14T12:30:07.999999999", "2026-05-14 12:30:07\n"},
      {"1970-01-01T00:00:00", "1970-01-01 00:00:00\n"},
      {"2024-02-29T23:59:59.5", "2024-02-29 23:59:59\n"},
      {"2100-03-01T00:00:00", "2100-03-01 00:00:00\n"},
      {"2000-02-29T09:05:03", "2000-02-29 09:05:03\n"},
      {"9999-12-31T23:59:59.9", "9999-12-31 23:59:59\n"},
  };
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kathmandu"}) {
    ScopedTimeZone inZone(zone);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(zone) + " " + c.utc);
      EXPECT_EQ(FakeHwclockText(Utc(c.utc)), c.text);
    }
  }
}

// The one reading of the system time goes to both: the text to fake-hwclock's file, the
// whole time with its nanoseconds to the modification time of timesyncd's; backwards as well
// as forwards.
TEST(SavedClocks, BothFilesGetTheSystemTimeForwardsOrBackwards) {
  for (const char* now : {"2026-05-14T12:30:07.250000000", "2025-06-30T08:00:00.000000001"}) {
    SCOPED_TRACE(now);
    ScopedTimeZone inZone("Europe/Berlin");
    ManualRealtime system(Utc(now));
    FakeSavedClockFiles files = BothFiles();
    const std::vector<SavedClockWrite> writes = SavedClocks(system, files).WriteSystemTime();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].keeper, Keeper::FakeHwclock);
    EXPECT_EQ(writes[0].result, Result::Written);
    EXPECT_EQ(writes[0].path, "/etc/fake-hwclock.data");
    EXPECT_EQ(writes[0].text, FakeHwclockText(Utc(now)));
    EXPECT_EQ(UtcText(writes[0].time), now);
    EXPECT_EQ(files.files[kFakeHwclockPath].text, FakeHwclockText(Utc(now)));
    EXPECT_EQ(writes[1].keeper, Keeper::Timesyncd);
    EXPECT_EQ(writes[1].result, Result::Written);
    EXPECT_EQ(writes[1].path, "/var/lib/systemd/timesync/clock");
    EXPECT_EQ(UtcText(writes[1].time), now);
    EXPECT_EQ(UtcText(files.files[kTimesyncClockPath].modified), now);
    EXPECT_EQ(files.files[kTimesyncClockPath].text, "") << "timesyncd's file is only dated";
    EXPECT_TRUE(system.Sets().empty()) << "the system clock is only read";
  }
}

// A file that is not there belongs to a package that is not installed: nothing is made, and
// the other file is written all the same.
TEST(SavedClocks, AFileThatIsNotThereStaysNotThere) {
  for (const char* missing : {kFakeHwclockPath, kTimesyncClockPath}) {
    SCOPED_TRACE(missing);
    ManualRealtime system(Utc("2026-05-14T12:30:07"));
    FakeSavedClockFiles files = BothFiles();
    files.files.erase(missing);
    const std::vector<SavedClockWrite> writes = SavedClocks(system, files).WriteSystemTime();
    ASSERT_EQ(writes.size(), 2u);
    for (const SavedClockWrite& write : writes) {
      const bool isMissing = write.path == missing;
      EXPECT_EQ(write.result, isMissing ? Result::Absent : Result::Written) << write.path;
      EXPECT_EQ(write.error, isMissing ? ENOENT : 0) << write.path;
    }
    EXPECT_FALSE(files.files.contains(missing));
    EXPECT_EQ(files.files.size(), 1u);
  }
}

// Each refusal is a result with the errno in words, never a failure; the other file is written.
TEST(SavedClocks, EveryRefusalIsSaidAndTheOtherFileIsWritten) {
  const struct {
    int error;
    const char* words;
  } cases[] = {
      {EACCES, "Permission denied"},        {EROFS, "Read-only file system"},
      {ENOSPC, "No space left on device"},  {EDQUOT, "Disk quota exceeded"},
      {EIO, "Input/output error"},          {EPERM, "Operation not permitted"},
      {EISDIR, "Is a directory"},           {ELOOP, "Too many levels of symbolic links"},
      {ENXIO, "No such device or address"},
  };
  for (const auto& c : cases) {
    for (const char* refused : {kFakeHwclockPath, kTimesyncClockPath}) {
      SCOPED_TRACE(std::string(refused) + " " + c.words);
      ManualRealtime system(Utc("2026-05-14T12:30:07"));
      FakeSavedClockFiles files = BothFiles();
      const FakeSavedClockFiles before = files;
      files.refusals[refused] = c.error;
      std::vector<SavedClockWrite> writes;
      EXPECT_NO_THROW(writes = SavedClocks(system, files).WriteSystemTime());
      ASSERT_EQ(writes.size(), 2u);
      for (const SavedClockWrite& write : writes) {
        if (write.path == refused) {
          EXPECT_EQ(write.result, Result::Refused);
          EXPECT_EQ(write.error, c.error);
          EXPECT_EQ(write.problem, std::string(refused) + ": " + c.words);
          EXPECT_EQ(write.text, "") << "nothing was written";
          EXPECT_EQ(files.files[refused].text, before.files.at(refused).text);
          EXPECT_EQ(UtcText(files.files[refused].modified),
                    UtcText(before.files.at(refused).modified));
        } else {
          EXPECT_EQ(write.result, Result::Written) << write.path;
        }
      }
    }
  }
}

}  // namespace
}  // namespace halvoren
