#include "posix/saved_clock_files_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.hpp"

namespace halvoren {
namespace {

using testing::ContentsOf;
using testing::ScratchFolder;
using testing::StatusOf;
using Names = std::vector<std::string>;

constexpr const char* kOld = "2026-01-01 00:00:00\n";
constexpr const char* kNew = "2026-05-14 12:30:07\n";
// Of another length than the texts above: replaced through a new file and a rename.
constexpr const char* kShort = "2026-01-01\n";

// Runs the body in a child process; its answer (an errno) comes back as the exit status.
int InChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(10);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes away what lets root past the files' permissions and owners, as for a user who is not.
bool DropFileOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER, CAP_CHOWN}) {
    data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
  }
  return syscall(SYS_capset, &header, data) == 0;
}

TEST(PosixSavedClockFiles, AReplaceIsTheWholeTextWithTheOldOwnerAndMode) {
  for (const char* old : {kOld, kShort}) {
    for (const mode_t mode : {0644, 0600, 0444}) {
      for (const uid_t owner : {0u, 1234u}) {
        SCOPED_TRACE(std::string(old) + std::to_string(mode) + " " + std::to_string(owner));
        ScratchFolder folder;
        const std::string path = folder.Write("fake-hwclock.data", old);
        chmod(path.c_str(), mode);
        ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
        PosixSavedClockFiles files;
        EXPECT_EQ(files.Replace(path, kNew), 0);
        EXPECT_EQ(ContentsOf(path), kNew);
        const struct stat status = StatusOf(path);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(status.st_uid, owner);
        EXPECT_EQ(status.st_gid, owner);
        EXPECT_EQ(folder.Names(), Names{"fake-hwclock.data"}) << "a new file was left behind";
        EXPECT_EQ(files.Replace(path, kOld), 0) << "and back";
        EXPECT_EQ(ContentsOf(path), kOld);
      }
    }
  }
}

// A text of the file's own length is written over the old one in its place: the same file,
// and only the file needs to be writable, as the unit's sandbox allows; another length needs
// the folder for its new file.
TEST(PosixSavedClockFiles, ATextOfTheSameLengthIsWrittenInPlace) {
  ScratchFolder folder;
  const std::string path = folder.Write("fake-hwclock.data", kOld);
  const ino_t before = StatusOf(path).st_ino;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  EXPECT_EQ(InChild([&] {
              return DropFileOverrides() ? PosixSavedClockFiles().Replace(path, kNew) : -1;
            }),
            0);
  EXPECT_EQ(ContentsOf(path), kNew);
  EXPECT_EQ(StatusOf(path).st_ino, before) << "not in place";
  EXPECT_EQ(InChild([&] {
              return DropFileOverrides() ? PosixSavedClockFiles().Replace(path, kShort) : -1;
            }),
            EACCES);
  chmod(folder.Path().c_str(), 0755);
  EXPECT_EQ(ContentsOf(path), kNew);
  EXPECT_EQ(folder.Names(), Names{"fake-hwclock.data"});
}

TEST(PosixSavedClockFiles, TheModificationTimeIsSetToTheNanosecondForwardsOrBackwards) {
  ScratchFolder folder;
  const std::string path = folder.Write("clock", "");
  const std::timespec accessed[2] = {{1'600'000'000, 5}, {1'900'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), accessed, 0), 0);
  PosixSavedClockFiles files;
  for (const std::timespec time : {std::timespec{1'778'761'807, 250'000'000},
                                   std::timespec{1'000'000'000, 1}, std::timespec{0, 0}}) {
    EXPECT_EQ(files.SetModificationTime(path, time), 0);
    const struct stat status = StatusOf(path);
    EXPECT_EQ(status.st_mtim.tv_sec, time.tv_sec);
    EXPECT_EQ(status.st_mtim.tv_nsec, time.tv_nsec);
    EXPECT_EQ(status.st_atim.tv_sec, 1'600'000'000) << "the access time is not the clock";
    EXPECT_EQ(status.st_size, 0);
  }
}

// Where no file is, none is made: not in a folder that is there, not a folder that is not.
TEST(PosixSavedClockFiles, NothingIsMadeWhereThereIsNoFile) {
  ScratchFolder folder;
  PosixSavedClockFiles files;
  for (const std::string& path : {folder / "clock", folder / "timesync/clock"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(files.Look(path), ENOENT);
    EXPECT_EQ(files.Replace(path, kNew), ENOENT);
    EXPECT_EQ(files.SetModificationTime(path, {1'778'761'807, 0}), ENOENT);
    EXPECT_EQ(folder.Names(), Names{});
  }
}

// A link, a folder or a FIFO in the file's place is refused and left as it is; a link's
// target is not reached; nothing waits on the FIFO.
TEST(PosixSavedClockFiles, AFileOfAnotherKindIsRefusedAndLeftAsItIs) {
  ScratchFolder folder;
  const std::string target = folder.Write("target", kOld);
  symlink(target.c_str(), (folder / "link").c_str());
  mkdir((folder / "folder").c_str(), 0755);
  mkfifo((folder / "fifo").c_str(), 0644);
  const struct {
    const char* name;
    int error;
    mode_t kind;
  } cases[] = {{"link", ELOOP, S_IFLNK}, {"folder", EISDIR, S_IFDIR}, {"fifo", ENXIO, S_IFIFO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    const int wrong = InChild([&] {
      PosixSavedClockFiles files;
      int misses = 0;
      misses += files.Look(path) != c.error;
      misses += files.Replace(path, kNew) != c.error;
      misses += files.SetModificationTime(path, {1'000'000'000, 0}) != c.error;
      return misses;
    });
    EXPECT_EQ(wrong, 0) << "not each operation answered the errno, or one waited";
    EXPECT_EQ(StatusOf(path).st_mode & S_IFMT, c.kind);
    EXPECT_NE(StatusOf(path).st_mtim.tv_sec, 1'000'000'000);
  }
  EXPECT_EQ(ContentsOf(target), kOld);
  EXPECT_EQ(folder.Names(), (Names{"fifo", "folder", "link", "target"}));
}

// The process stopped after the new file is written and before it takes the old one's place,
// as at a power cut: the file holds its old text, whole, and the next replace works.
TEST(PosixSavedClockFiles, APowerCutBeforeTheRenameLeavesTheOldTextWhole) {
  ScratchFolder folder;
  const std::string path = folder.Write("fake-hwclock.data", kShort);
  const int status = InChild([&] {
    PosixSavedClockFiles files([] { _exit(100); });
    files.Replace(path, kNew);
    return 1;
  });
  ASSERT_EQ(status, 100) << "the replace did not reach the point before its rename";
  EXPECT_EQ(ContentsOf(path), kShort);
  const Names names = folder.Names();
  ASSERT_EQ(names.size(), 2u);
  const std::string& left = names[0] == "fake-hwclock.data" ? names[1] : names[0];
  EXPECT_TRUE(left.starts_with(".fake-hwclock.data.")) << left;
  EXPECT_EQ(ContentsOf(folder / left), kNew) << "the new file was not yet whole";
  EXPECT_EQ(PosixSavedClockFiles().Replace(path, kNew), 0);
  EXPECT_EQ(ContentsOf(path), kNew);
}

// A refusal while the new file is made or written leaves the old text whole and no new file:
// a folder that cannot be written, a file that grows past what the process may write, a time
// on someone else's file.
TEST(PosixSavedClockFiles, ARefusalLeavesTheOldFileWholeAndNoNewOne) {
  ScratchFolder folder;
  const std::string path = folder.Write("fake-hwclock.data", kShort);
  const std::string clock = folder.Write("clock", "");
  ASSERT_EQ(chown(clock.c_str(), 1234, 1234), 0);

  EXPECT_EQ(InChild([&] {
              signal(SIGXFSZ, SIG_IGN);
              const rlimit fiveBytes{5, 5};
              setrlimit(RLIMIT_FSIZE, &fiveBytes);
              return PosixSavedClockFiles().Replace(path, kNew);
            }),
            EFBIG);
  EXPECT_EQ(ContentsOf(path), kShort);
  EXPECT_EQ(folder.Names(), (Names{"clock", "fake-hwclock.data"}));

  EXPECT_EQ(InChild([&] {
              return DropFileOverrides()
                         ? PosixSavedClockFiles().SetModificationTime(clock, {1'000'000'000, 0})
                         : 0;
            }),
            EPERM);
  EXPECT_NE(StatusOf(clock).st_mtim.tv_sec, 1'000'000'000);

  ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
  EXPECT_EQ(
      InChild([&] { return DropFileOverrides() ? PosixSavedClockFiles().Replace(path, kNew) : 0; }),
      EACCES);
  chmod(folder.Path().c_str(), 0755);
  EXPECT_EQ(ContentsOf(path), kShort);
  EXPECT_EQ(folder.Names(), (Names{"clock", "fake-hwclock.data"}));
}

}  // namespace
}  // namespace halvoren
