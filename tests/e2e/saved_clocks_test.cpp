// The saved clocks on the real program: fake-hwclock's file and timesyncd's clock file, under
// the stand-in root the preload gives the program, hold the confirmed time after the run.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

constexpr const char* kCtrlY = "\x19";
constexpr const char* kFakeHwclock = "/etc/fake-hwclock.data";
constexpr const char* kTimesync = "/var/lib/systemd/timesync/clock";

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::timespec Modified(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mtim;
}

// Every path under the root, from it.
std::vector<std::string> AllUnder(const std::string& root) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    paths.push_back(entry.path().string().substr(root.size()));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The whole confirmation with a typed date and time, to the end.
void ConfirmDateAndTime(ProgramRun& run, const std::string& date, const std::string& time) {
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys(kCtrlY + date + "\r");
  ASSERT_TRUE(run.WaitForScreen(TimeStepScreen(date, kStartTime)));
  s.SendKeys(kCtrlY + time + "\r");
  ASSERT_TRUE(run.WaitForScreen(TimeStepScreen(date, time)));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendKeys("x");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));
}

// Backwards from the time the files held: both get the confirmed time, whole, and the folders
// hold nothing else after.
TEST(SavedClocks, BothFilesHoldTheConfirmedTimeAfterTheRun) {
  HalvorenLaunch launch = Halvoren();
  launch.separateStandardError = true;
  ProgramRun run(launch);
  run.Log().MakeUnderRoot(kFakeHwclock, "2026-03-09 10:15:05\n");
  run.Log().MakeUnderRoot(kTimesync, "");
  ConfirmDateAndTime(run, "01-02-2025", "08:00");
  const std::string text = Contents(run.Log().UnderRoot(kFakeHwclock));
  EXPECT_TRUE(text.starts_with("2025-01-02 08:00:0") && text.ends_with("\n") && text.size() == 20)
      << text;
  const std::timespec dated = Modified(run.Log().UnderRoot(kTimesync));
  EXPECT_GE(dated.tv_sec, UtcEpoch(2025, 1, 2, 8, 0, 0));
  EXPECT_LT(dated.tv_sec, UtcEpoch(2025, 1, 2, 8, 0, 30));
  EXPECT_EQ(AllUnder(run.Log().RootPath()),
            (std::vector<std::string>{"/etc", kFakeHwclock, "/var", "/var/lib", "/var/lib/systemd",
                                      "/var/lib/systemd/timesync", kTimesync}));
  const std::vector<std::string> log = run.Log().SyslogLines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "authpriv.info halvoren: fake-hwclock's file /etc/fake-hwclock.data set to " +
                          text.substr(0, 19) + " UTC"),
            log.end())
      << ::testing::PrintToString(log);
  EXPECT_EQ(run.Session().StandardError(), "");
}

// Where neither package is installed, nothing is made; a file that cannot be replaced (a
// folder in its place) is said once at the end, and the other file is written.
TEST(SavedClocks, NoFileIsMadeAndOneThatCannotBeWrittenIsSaidAtTheEnd) {
  {
    HalvorenLaunch launch = Halvoren();
    launch.separateStandardError = true;
    ProgramRun run(launch);
    ConfirmDateAndTime(run, "05-14-2026", "14:30");
    EXPECT_EQ(AllUnder(run.Log().RootPath()), std::vector<std::string>{});
    EXPECT_EQ(run.Session().StandardError(), "");
  }
  HalvorenLaunch launch = Halvoren();
  launch.separateStandardError = true;
  ProgramRun run(launch);
  std::filesystem::create_directories(run.Log().UnderRoot(kFakeHwclock));
  run.Log().MakeUnderRoot(kTimesync, "");
  ConfirmDateAndTime(run, "05-14-2026", "14:30");
  EXPECT_TRUE(std::filesystem::is_directory(run.Log().UnderRoot(kFakeHwclock)));
  EXPECT_EQ(Modified(run.Log().UnderRoot(kTimesync)).tv_sec / 60,
            UtcEpoch(2026, 5, 14, 14, 30, 0) / 60);
  EXPECT_EQ(run.Session().StandardError(),
            "halvoren: fake-hwclock's file was not written: /etc/fake-hwclock.data: Is a "
            "directory; the system clock holds the confirmed time\n");
}

// The dry run leaves both files as they were and says what they would have got.
TEST(SavedClocks, TheDryRunChangesNeitherFile) {
  HalvorenLaunch launch = Halvoren();
  launch.arguments = {"--dry-run"};
  launch.separateStandardError = true;
  ProgramRun run(launch);
  run.Log().MakeUnderRoot(kFakeHwclock, "2026-03-09 10:15:05\n");
  run.Log().MakeUnderRoot(kTimesync, "");
  const std::timespec before = Modified(run.Log().UnderRoot(kTimesync));
  ConfirmDateAndTime(run, "05-14-2026", "14:30");
  EXPECT_EQ(Contents(run.Log().UnderRoot(kFakeHwclock)), "2026-03-09 10:15:05\n");
  EXPECT_EQ(Modified(run.Log().UnderRoot(kTimesync)).tv_sec, before.tv_sec);
  EXPECT_EQ(Modified(run.Log().UnderRoot(kTimesync)).tv_nsec, before.tv_nsec);
  const std::string& said = run.Session().StandardError();
  EXPECT_NE(said.find("halvoren: dry run: fake-hwclock's file /etc/fake-hwclock.data would have "
                      "been set to 2026-05-14 14:30:00 UTC\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("halvoren: dry run: timesyncd's clock file /var/lib/systemd/timesync/clock "
                      "would have been dated 2026-05-14 14:30:00 UTC\n"),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace halvoren::e2e
