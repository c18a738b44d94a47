#include "posix/regular_file_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/scratch_folder.hpp"

namespace halvoren {
namespace {

using testing::ScratchFolder;

// Only a regular file of bounded size is read; any other is refused at once, never waited on:
// a FIFO without a writer would block a plain open for ever, a device could be endless.
TEST(ReadRegularFile, OnlyARegularFileOfBoundedSizeIsRead) {
  ScratchFolder folder;
  folder.Write("adjtime", "0.0 0 0\n0\nUTC\n");
  folder.Write("empty", "");
  folder.Write("full", std::string(64, 'x'));
  folder.Write("over", std::string(65, 'x'));
  symlink((folder / "adjtime").c_str(), (folder / "link").c_str());
  mkdir((folder / "folder").c_str(), 0755);
  mkfifo((folder / "fifo").c_str(), 0644);
  const struct {
    std::string path;
    int error;
    std::string text;
  } cases[] = {
      {folder / "adjtime", 0, "0.0 0 0\n0\nUTC\n"},
      {folder / "empty", 0, ""},
      {folder / "full", 0, std::string(64, 'x')},
      {folder / "over", EFBIG, ""},
      {folder / "link", 0, "0.0 0 0\n0\nUTC\n"},
      {folder / "missing", ENOENT, ""},
      {folder / "folder", EISDIR, ""},
      {folder / "fifo", ENXIO, ""},
      {"/dev/zero", ENXIO, ""},
  };
  // In a child with an alarm, so that a read that blocks ends the test instead of hanging it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(10);
    int wrong = 0;
    for (const auto& c : cases) {
      const FileText read = ReadRegularFile(c.path.c_str(), 64);
      if (read.error != c.error || read.text != c.text) ++wrong;
    }
    _exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the reads did not end: a file was waited on";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (const auto& c : cases) {
    if (c.path == folder / "fifo") continue;  // not again in this process: it could block
    const FileText read = ReadRegularFile(c.path.c_str(), 64);
    EXPECT_EQ(read.error, c.error) << c.path;
    EXPECT_EQ(read.text, c.text) << c.path;
  }
}

TEST(OpenRegularFile, NoFollowRefusesALinkAndEveryOpenIsClosedOnExec) {
  ScratchFolder folder;
  folder.Write("file", "x");
  symlink((folder / "file").c_str(), (folder / "link").c_str());
  EXPECT_EQ(OpenRegularFile(AT_FDCWD, (folder / "link").c_str(), O_RDONLY | O_NOFOLLOW).error,
            ELOOP);
  const OpenedFile file = OpenRegularFile(AT_FDCWD, (folder / "file").c_str(), O_RDONLY);
  ASSERT_EQ(file.error, 0);
  EXPECT_EQ(file.status.st_size, 1);
  EXPECT_NE(fcntl(file.fd.Get(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(fcntl(file.fd.Get(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(OpenFolder(folder / "file").error, ENOTDIR);
  EXPECT_EQ(OpenFolder(folder / "missing").error, ENOENT);
}

}  // namespace
}  // namespace halvoren
