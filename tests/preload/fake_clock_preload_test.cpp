// The preloaded fake clock, tried on a probe program that reads and sets the clock through the
// C library, as the program does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/guarded_exec.hpp"

// Each test gives Probe a list of step words. Probe spawns the probe program with the fake loaded
// through LD_PRELOAD and returns its output lines, its wait status and the sets the fake logged.
// Tests match output lines to steps by position. The fake is steered through environment variables
// alone and keeps its time in the process's own memory, so every run starts afresh at kStart
// unless told otherwise. Other files the fake reads must be there before Probe is called, and
// those it writes are complete once Probe returns, because it waits for the child.
extern char** environ;

namespace {

// Far from the present, so a call that slipped past the fake would read a time decades later and
// fail ExpectNear.
constexpr long long kStart = 1'000'000'000;  // 2001-09-09T01:46:40Z
// Reads near a time: the fake runs on from it, and no probe takes a minute.
constexpr long long kSlack = 60;

struct ProbeRun {
  // The raw word from waitpid: 0 means a normal exit with code 0, and other values need WIFEXITED
  // and WEXITSTATUS. It stays -1 when the spawn failed.
  int status = -1;
  // Standard output alone; standard error is not captured.
  std::vector<std::string> lines;
  std::vector<std::string> log;
};

// Line ends are dropped, and a last line without one still counts. A stream that failed to open
// gives an empty list, the same as an empty file.
std::vector<std::string> LinesOf(std::istream& in) {
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the probe with the fake preloaded and the given settings, and gives its lines and the
// sets the fake recorded.
ProbeRun Probe(const std::vector<std::string>& steps,
               std::map<std::string, std::string> settings = {}) {
  // mkstemp writes the chosen name over the X's, so this string must be writable and names the
  // real file from then on.
  std::string logPath = ::testing::TempDir() + "fake_clock_log_XXXXXX";
  const int logFile = mkstemp(logPath.data());
  EXPECT_GE(logFile, 0);
  close(logFile);

  // emplace leaves an existing key alone, so a test's own value wins over these defaults; the last
  // test counts on that to replace LD_PRELOAD.
  settings.emplace("LD_PRELOAD", HALVOREN_FAKE_CLOCK_LIBRARY);
  settings.emplace("HALVOREN_FAKE_CLOCK_START", std::to_string(kStart));
  settings.emplace("HALVOREN_FAKE_CLOCK_LOG", logPath);
  // Makes local time in the probe UTC whatever this machine's zone is, so that times of day given
  // in steps can be compared with the log's UTC field.
  settings.emplace("TZ", "UTC");
  // A sanitized probe would insist on its runtime coming before the preloaded library.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Assigned, not emplaced: the option is added behind whatever this process inherited, so those
  // options still hold in the probe.
  settings["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string name = std::string(*entry).substr(0, std::string(*entry).find('='));
    // An inherited variable is left out if settings has its name, since two entries of one name
    // would leave it open which one getenv finds. Those with the fake clock's prefix are left out
    // even when not in settings, so that an EPERM setting around the test run, say, cannot leak
    // into a probe.
    if (settings.count(name) == 0 && name.rfind("HALVOREN_FAKE_CLOCK_", 0) != 0) {
      environment.push_back(*entry);
    }
  }
  for (const auto& [name, value] : settings) environment.push_back(name + "=" + value);

  std::vector<std::string> command = {HALVOREN_FAKE_CLOCK_PROBE};
  command.insert(command.end(), steps.begin(), steps.end());
  // From here on only the returned lists count: argv and envp are built from them, not from
  // command and environment.
  auto [arguments, emulatedEnvironment] = halvoren::testing::UnderTheEmulator(command, environment);
  // The pointers borrow the strings' own buffers, so the strings must stay alive and unchanged
  // until posix_spawn has returned. The null at the end is what marks the end of argv and envp.
  const auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
  };
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(emulatedEnvironment);

  int output[2];
  EXPECT_EQ(pipe(output), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Carried out in the child in this order: standard output becomes the pipe's write end, then the
  // read end, which the child does not need, is closed.
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Must come before the read loop: while this process holds a write end itself, read would never
  // see the end of the pipe and the test would hang.
  close(output[1]);
  EXPECT_EQ(spawned, 0);

  std::string text;
  char buffer[512];
  // The pipe is drained before waitpid. The other way round, a probe with more output than the
  // pipe holds would block in write while this process waited for it to exit.
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(output[0]);
  ProbeRun run;
  // After a failed spawn there is no child to wait for; status keeps its -1 and a check for 0
  // fails.
  if (spawned == 0) waitpid(child, &run.status, 0);
  std::istringstream stdoutLines(text);
  run.lines = LinesOf(stdoutLines);
  std::ifstream logLines(logPath);
  run.log = LinesOf(logLines);
  std::remove(logPath.c_str());
  return run;
}

// "1500000000.5" gives 1500000000, and a text without a dot is taken whole. An answer such as
// "EPERM" makes stoll throw, which fails the test.
long long Seconds(const std::string& line) {
  return std::stoll(line.substr(0, line.find('.')));
}

// The UTC time of a line of the fake's log.
std::string UtcField(const std::string& logLine) {
  // In "2000000000.250000000 2033-05-18T03:33:20Z clock_settime" the first blank is at 20, so
  // start is 21; the next is at 41, which leaves the 20 characters of the time.
  const std::size_t start = logLine.find(' ') + 1;
  return logLine.substr(start, logLine.find(' ', start) - start);
}

// The lower bound is exact because the fake runs forward from a set; the upper one leaves room for
// a slow machine. The line itself is printed on failure.
void ExpectNear(const std::string& line, long long time) {
  EXPECT_GE(Seconds(line), time) << line;
  EXPECT_LT(Seconds(line), time + kSlack) << line;
}

TEST(FakeClockPreload, EveryReadingStartsAtTheGivenTimeAndRunsOn) {
  const ProbeRun run =
      Probe({"realtime", "coarse", "gettimeofday", "time", "system-now", "realtime"});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 6u);
  for (const std::string& line : run.lines) ExpectNear(line, kStart);
  // Reads the digits after the dot as a whole number, so it is right only for nine of them: ".25"
  // would count as 25 nanoseconds. Hence only the two "realtime" lines are compared. At kStart the
  // product is about 10^18, well within a long long.
  const auto Nanoseconds = [](const std::string& line) {
    return std::stoll(line.substr(0, line.find('.'))) * 1'000'000'000 +
           std::stoll(line.substr(line.find('.') + 1));
  };
  EXPECT_LE(Nanoseconds(run.lines[0]), Nanoseconds(run.lines[5])) << "time never goes back";
  EXPECT_TRUE(run.log.empty());
}

TEST(FakeClockPreload, SetsAreRecordedAndReadsGoOnFromThem) {
  const ProbeRun run =
      Probe({"settime:2000000000.25", "realtime", "time", "settimeofday:1500000000.5",
             "gettimeofday", "coarse", "kernel-realtime"});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 7u);
  EXPECT_EQ(run.lines[0], "ok");
  ExpectNear(run.lines[1], 2'000'000'000);
  ExpectNear(run.lines[2], 2'000'000'000);
  EXPECT_EQ(run.lines[3], "ok");
  ExpectNear(run.lines[4], 1'500'000'000);
  ExpectNear(run.lines[5], 1'500'000'000);
  // Had the last set reached the real clock, this difference would be near zero; more than a day
  // apart shows that it did not.
  EXPECT_GT(std::llabs(Seconds(run.lines[6]) - 1'500'000'000), 86'400)
      << "the real clock is where it was";
  // The log holds the time asked for, not the time of writing: .5 through settimeofday is 500000
  // microseconds, which the fake turns into 500000000 nanoseconds.
  EXPECT_EQ(run.log, (std::vector<std::string>{
                         "2000000000.250000000 2033-05-18T03:33:20Z clock_settime",
                         "1500000000.500000000 2017-07-14T02:40:00Z settimeofday",
                     }));
}

// Every reading holds a time after 2038-01-19T03:14:07Z, the last second of a 32-bit time_t.
TEST(FakeClockPreload, SetsAndReadsPast2038) {
  // Cut to 32 bits, 2147483648 would become -2147483648, in 1901, and 2208988800 would become
  // -2085978496, so a narrowing anywhere on the way misses ExpectNear's window by decades.
  const struct {
    long long seconds;
    const char* utc;
  } cases[] = {
      {2'208'988'800, "2040-01-01T00:00:00Z"},
      {4'102'444'800, "2100-01-01T00:00:00Z"},
      {2'147'483'648, "2038-01-19T03:14:08Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utc);
    const std::string at = std::to_string(c.seconds);
    const ProbeRun run = Probe({"settime:" + at, "realtime", "time", "gettimeofday", "system-now",
                                "settimeofday:" + at, "realtime"});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 7u);
    EXPECT_EQ(run.lines[0], "ok");
    EXPECT_EQ(run.lines[5], "ok");
    for (const std::size_t reading : {1u, 2u, 3u, 4u, 6u})
      ExpectNear(run.lines[reading], c.seconds);
    EXPECT_EQ(run.log, (std::vector<std::string>{at + ".000000000 " + c.utc + " clock_settime",
                                                 at + ".000000000 " + c.utc + " settimeofday"}));
  }
}

// Each of the C library's open calls, with each ioctl, reaches the fake hardware clock: where
// off_t and time_t are 32 bits wide by default, each has two symbols.
TEST(FakeClockPreload, EveryOpenAndIoctlSymbolReachesTheFakeHardwareClock) {
  std::vector<std::string> ioctls = {"ioctl"};
#if __TIMESIZE == 32
  ioctls.push_back("__ioctl_time64");
#endif
  std::vector<std::string> steps;
  // Eight opens with each ioctl make 8 steps, or 16 where time_t is 32 bits wide by default, such
  // as "rtc-set-through:open,ioctl".
  for (const char* open : {"open", "open64", "openat", "openat64", "__open_2", "__open64_2",
                           "__openat_2", "__openat64_2"}) {
    for (const std::string& ioctl : ioctls)
      steps.push_back("rtc-set-through:" + (open + ("," + ioctl)));
  }
  std::string rtcLog = ::testing::TempDir() + "fake_rtc_log_XXXXXX";
  close(mkstemp(rtcLog.data()));
  const ProbeRun run = Probe(steps, {{"HALVOREN_FAKE_RTC_LOG", rtcLog}});
  std::ifstream in(rtcLog);
  const std::vector<std::string> writes = LinesOf(in);
  std::remove(rtcLog.c_str());
  ASSERT_EQ(run.status, 0);
  // An open that bypassed the fake could not give "ok": the fake answers EPERM to a hardware clock
  // request on a descriptor it did not hand out.
  EXPECT_EQ(run.lines, std::vector<std::string>(steps.size(), "ok"));
  EXPECT_EQ(writes, std::vector<std::string>(steps.size(), "/dev/rtc0 2040-02-29 00:00:00"));
}

// A 32-bit system's 32-bit time calls read and set the same fake; a time they cannot hold is
// EOVERFLOW, and the fake runs on past it.
TEST(FakeClockPreload, The32BitTimeCallsAreFakedToo) {
  // The probe itself is asked whether it has the 32-bit calls, in a run of its own, before the
  // real steps are tried.
  if (Probe({"narrow-time"}).lines == std::vector<std::string>{"no 32-bit time calls"}) {
    GTEST_SKIP() << "a 64-bit system has one time call of each kind";
  }
  const ProbeRun run = Probe({"narrow-realtime", "narrow-time", "narrow-gettimeofday",
                              "narrow-settime:1500000000", "narrow-realtime",
                              "narrow-settimeofday:1600000000", "narrow-time", "settime:2208988800",
                              "narrow-realtime", "narrow-gettimeofday", "narrow-time", "realtime"});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 12u);
  for (const std::size_t reading : {0u, 1u, 2u}) ExpectNear(run.lines[reading], kStart);
  EXPECT_EQ(run.lines[3], "ok");
  ExpectNear(run.lines[4], 1'500'000'000);
  EXPECT_EQ(run.lines[5], "ok");
  ExpectNear(run.lines[6], 1'600'000'000);
  EXPECT_EQ(run.lines[7], "ok");
  const std::string overflow = std::strerror(EOVERFLOW);
  EXPECT_EQ(std::vector<std::string>(run.lines.begin() + 8, run.lines.begin() + 11),
            std::vector<std::string>(3, overflow));
  // The 64-bit reading shows that the overflows were failures of the narrow calls alone and left
  // the fake time as it was.
  ExpectNear(run.lines[11], 2'208'988'800);
  // The 32-bit sets appear under the plain call names because they are passed on to the 64-bit
  // replacements, which do the recording.
  EXPECT_EQ(run.log, (std::vector<std::string>{
                         "1500000000.000000000 2017-07-14T02:40:00Z clock_settime",
                         "1600000000.000000000 2020-09-13T12:26:40Z settimeofday",
                         "2208988800.000000000 2040-01-01T00:00:00Z clock_settime",
                     }));
}

// The values sit on the edges. The fake's limit is 9223372036 less 946080000 seconds, or
// 8277292036: that second is refused, and one nanosecond before it is accepted. A full 1000000000
// nanoseconds or 1000000 microseconds is one too many.
TEST(FakeClockPreload, RefusesWhatTheKernelRefuses) {
  const ProbeRun run =
      Probe({"settime:-1", "settime:5.1000000000", "settime:8277292036",
             "settime:8277292035.999999999", "settimeofday:5.1000000", "settime-monotonic"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{"EINVAL", "EINVAL", "EINVAL", "ok", "EINVAL", "EINVAL"}));
  EXPECT_EQ(run.log,
            (std::vector<std::string>{"8277292035.999999999 2232-04-18T23:47:15Z clock_settime"}));
}

TEST(FakeClockPreload, WithoutTheRightToSetEverySetIsEpermAndTheTimeRunsOn) {
  // Both times are valid, since the fake checks the range first and would answer EINVAL to a bad
  // one. The refusal comes before the fake time is moved or a line is logged.
  const ProbeRun run = Probe({"settime:2000000000", "settimeofday:2000000000", "realtime"},
                             {{"HALVOREN_FAKE_CLOCK_EPERM", "1"}});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_EQ(run.lines[0], "EPERM");
  EXPECT_EQ(run.lines[1], "EPERM");
  ExpectNear(run.lines[2], kStart);
  EXPECT_TRUE(run.log.empty());
}

TEST(FakeClockPreload, OtherClocksAreTheRealOnes) {
  const ProbeRun run = Probe({"monotonic-drift"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"0"}));
}

// The system's clock as the program reaches it: refusals, the missing right, and the texts
// through the clock device.
TEST(FakeClockPreload, TheProgramsClockSetsThroughTheCLibrary) {
  const ProbeRun run = Probe({"system-set:1500000000", "system-set:-1", "date-text:12-25-1989",
                              "time-text:14:30", "date-text:02-30-1989"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, (std::vector<std::string>{"ok", "failure 5", "ok", "ok", "failure 5"}));
  // Five steps leave three lines, as the two failures record nothing. The second is compared by
  // date alone: its time of day has run on from 02:40:00 by however long the probe took, too far
  // from midnight for the date to change.
  ASSERT_EQ(run.log.size(), 3u);
  EXPECT_EQ(run.log[0], "1500000000.000000000 2017-07-14T02:40:00Z clock_settime");
  // The date kept the time of day the clock had, and the time kept the date.
  EXPECT_EQ(UtcField(run.log[1]).substr(0, 10), "1989-12-25") << run.log[1];
  EXPECT_EQ(run.log[2], "630599400.000000000 1989-12-25T14:30:00Z clock_settime");

  const ProbeRun denied =
      Probe({"system-set:1500000000", "time-text:14:30"}, {{"HALVOREN_FAKE_CLOCK_EPERM", "1"}});
  ASSERT_EQ(denied.lines.size(), 2u);
  for (const std::string& line : denied.lines) {
    EXPECT_EQ(line.rfind("fatal: ", 0), 0u) << line;
    EXPECT_NE(line.find("CAP_SYS_TIME"), std::string::npos) << line;
  }
  EXPECT_TRUE(denied.log.empty());
}

// The hardware clock: every set is logged with its fields, each refusal is answered where
// the kernel would answer it, and no hardware clock request reaches a real device.
TEST(FakeClockPreload, TheHardwareClockIsAFakeThatLogsEverySet) {
  // The fake answers ENOENT, ENODEV, EBUSY and EACCES at the open of the device, and EINVAL and
  // EPERM at the set.
  const struct {
    const char* error;
    const char* answer;
    bool logged;
  } cases[] = {
      {"", "ok", true},
      {"ENOENT", "No such file or directory", false},
      {"ENODEV", "No such device", false},
      {"EBUSY", "Device or resource busy", false},
      {"EACCES", "Permission denied", false},
      {"EINVAL", "Invalid argument", false},
      {"EPERM", "Operation not permitted", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::string rtcLog = ::testing::TempDir() + "fake_rtc_log_XXXXXX";
    close(mkstemp(rtcLog.data()));
    const ProbeRun run =
        Probe({"rtc-set:2026-05-14 14:30:07", "rtc-set-on:/dev/null"},
              {{"HALVOREN_FAKE_RTC_LOG", rtcLog}, {"HALVOREN_FAKE_RTC_ERROR", c.error}});
    std::ifstream in(rtcLog);
    const std::vector<std::string> writes = LinesOf(in);
    std::remove(rtcLog.c_str());
    ASSERT_EQ(run.status, 0);
    // The second answer does not depend on the row: /dev/null is not the fake's descriptor, so a
    // hardware clock request on it is EPERM.
    EXPECT_EQ(run.lines, (std::vector<std::string>{c.answer, "Operation not permitted"}));
    EXPECT_EQ(writes, c.logged ? std::vector<std::string>{"/dev/rtc0 2026-05-14 14:30:07"}
                               : std::vector<std::string>{});
    EXPECT_TRUE(run.log.empty()) << "the system clock was set";
  }
}

TEST(FakeClockPreload, AdjtimeIsTheTestsFileOrNone) {
  std::string adjtime = ::testing::TempDir() + "fake_adjtime_XXXXXX";
  const int file = mkstemp(adjtime.data());
  ASSERT_EQ(write(file, "0 0 0\n0\nLOCAL\n", 14), 14);
  close(file);
  EXPECT_EQ(Probe({"adjtime"}).lines, std::vector<std::string>{"No such file or directory"});
  EXPECT_EQ(Probe({"adjtime"}, {{"HALVOREN_FAKE_ADJTIME", adjtime}}).lines,
            std::vector<std::string>{"text 14"});
  EXPECT_EQ(Probe({"adjtime"},
                  {{"HALVOREN_FAKE_ADJTIME", adjtime}, {"HALVOREN_FAKE_ADJTIME_ERROR", "EACCES"}})
                .lines,
            std::vector<std::string>{"Permission denied"});
  std::remove(adjtime.c_str());
}

// The folders of the saved clocks are the test's own root's, or none: never this machine's.
TEST(FakeClockPreload, TheSavedClocksFoldersAreUnderTheTestsRootOrNone) {
  std::string root = ::testing::TempDir() + "fake_root_XXXXXX";
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  // Both steps carry the same moment: 1778769007 is 2026-05-14T14:30:07Z.
  const std::vector<std::string> steps = {"saved-text:2026-05-14 14:30:07",
                                          "saved-mtime:1778769007"};
  // Without a root the fake refuses the folders itself; with the empty root below, the real open
  // looks under it and finds nothing. Both come out as the same text.
  EXPECT_EQ(Probe(steps).lines,
            (std::vector<std::string>{"No such file or directory", "No such file or directory"}));
  const std::map<std::string, std::string> inRoot = {{"HALVOREN_FAKE_ROOT", root}};
  EXPECT_EQ(Probe(steps, inRoot).lines,
            (std::vector<std::string>{"No such file or directory", "No such file or directory"}))
      << "an empty root has neither file";
  std::filesystem::create_directories(root + "/etc");
  std::filesystem::create_directories(root + "/var/lib/systemd/timesync");
  // The temporary stream is closed at the end of the statement, so the old text is in the file
  // before the probe runs.
  std::ofstream(root + "/etc/fake-hwclock.data") << "2026-01-01 00:00:00\n";
  std::ofstream(root + "/var/lib/systemd/timesync/clock").flush();
  EXPECT_EQ(Probe(steps, inRoot).lines, (std::vector<std::string>{"ok", "ok"}));
  std::ifstream text(root + "/etc/fake-hwclock.data");
  // Exactly one line: the new text has replaced the old, not been added to it.
  EXPECT_EQ(LinesOf(text), std::vector<std::string>{"2026-05-14 14:30:07"});
  struct stat clock {};
  ASSERT_EQ(stat((root + "/var/lib/systemd/timesync/clock").c_str(), &clock), 0);
  EXPECT_EQ(clock.st_mtim.tv_sec, 1778769007);
  std::filesystem::remove_all(root);
}

// The tests run without CAP_SYS_TIME; the fake says the program has it unless told otherwise.
TEST(FakeClockPreload, TheCapabilityIsThereUnlessTheTestTakesItAway) {
  EXPECT_EQ(Probe({"capability"}).lines, std::vector<std::string>{"present"});
  // Only the effective bit is cleared and the permitted one stays set, so the answer must come
  // from the effective set.
  EXPECT_EQ(Probe({"capability"}, {{"HALVOREN_FAKE_CLOCK_NO_CAP_SYS_TIME", "1"}}).lines,
            std::vector<std::string>{"missing"});
}

TEST(FakeClockPreload, TheSystemLogGoesToTheTestsFile) {
  std::string syslogPath = ::testing::TempDir() + "fake_syslog_XXXXXX";
  close(mkstemp(syslogPath.data()));
  // The percent sign is deliberate input: used as a format instead of an argument, "% d" would be
  // taken for a number conversion and the text would come out changed.
  const ProbeRun run =
      Probe({"syslog:date step: 100% done"}, {{"HALVOREN_FAKE_SYSLOG", syslogPath}});
  std::ifstream in(syslogPath);
  const std::vector<std::string> lines = LinesOf(in);
  std::remove(syslogPath.c_str());
  ASSERT_EQ(lines.size(), 1u);
  // The process id between the brackets differs from run to run, so the line is checked from its
  // two ends.
  EXPECT_EQ(lines[0].rfind("authpriv.notice halvoren[", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("]: date step: 100% done")) << lines[0];
}

TEST(FakeClockPreload, TheProbeWillNotRunWithoutTheFake) {
  const ProbeRun run = Probe({"settime:1500000000"}, {{"LD_PRELOAD", ""}});
  // An exit code of 3 is not a raw status of 3, so it has to be taken out with the macros. No
  // output lines means that the set was not even answered.
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 3);
  EXPECT_TRUE(run.lines.empty());
}

}  // namespace
