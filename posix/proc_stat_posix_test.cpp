#include "posix/proc_stat_posix.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halvoren {
namespace {

TEST(ParentInStat, ThePidAfterTheLastParenthesisOfTheName) {
  const struct {
    const char* stat;
    pid_t parent;
  } cases[] = {
      {"1234 (bash) S 987 1234 1234 34816", 987},
      {"1234 (a) 1 (2) S 42 1234", 42},  // a name with spaces, digits and parentheses
      {"1234 ()9) R 7 1", 7},
      {"1234 (cut", 0},  // no end of the name in the bytes read
      {"1234 (bash) S", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParentInStat(c.stat), c.parent) << c.stat;
}

TEST(ParentOf, ReadsTheParentOfALiveProcessWhateverItsName) {
  EXPECT_EQ(ParentOf(getpid()), getppid());
  int named[2], done[2];
  ASSERT_EQ(pipe(named), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_NAME, "a) 1 (2", 0, 0, 0);
    char byte = '!';
    if (write(named[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) _exit(1);
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(named[0], &byte, 1), 1);
  EXPECT_EQ(ParentOf(child), getpid());
  ASSERT_EQ(write(done[1], &byte, 1), 1);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(ParentOf(child), 0);  // reaped: there is no /proc entry to read
  for (int fd : {named[0], named[1], done[0], done[1]}) close(fd);
}

}  // namespace
}  // namespace halvoren
