#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/screen_size.hpp"

namespace halvoren::testing {

struct LaunchOptions {
  std::string program;
  std::vector<std::string> arguments;
  // Set in the child's environment on top of a small clean base (PATH, TERM=xterm-256color,
  // LANG=C.UTF-8, and the sanitizers' options when set here); an entry here wins.
  std::vector<std::pair<std::string, std::string>> environment;
  ScreenSize size;
  // When set, standard error goes to a pipe that the parent reads, not to the terminal, so a
  // test can tell what the program reports there from what it draws.
  bool separateStandardError = false;
};

// How a child ended.
struct ExitStatus {
  bool exited = false;  // by exit(): code is valid
  int code = 0;
  bool signalled = false;  // by a signal: signal is valid
  int signal = 0;
  int waitStatus = 0;  // as waitpid gives it
};

// A child process on the slave side of a new pseudo-terminal, which becomes its controlling
// terminal and its standard input, output and error. The terminal starts in the modes a shell
// leaves it in (line editing, echo, signals, flow control). The parent keeps the slave open
// too, so that the slave's modes can be read after the child has gone and no output is lost
// when it ends. The one pseudo-terminal harness of the tests and the benchmark: the child is a
// program, or a function of the test's own (the terminal backend's tests).
class PtyProcess {
 public:
  // Execs the program. It runs without CAP_SYS_TIME in its bounding set, or does not run at
  // all (guarded_exec.hpp), so no program under test can ever change the machine's clock.
  explicit PtyProcess(const LaunchOptions& options);
  // Runs `body` in a forked child with TERM set as given and no core dump; the child ends
  // with what `body` returns as its exit status. No program is started: the test's own code
  // runs there.
  PtyProcess(ScreenSize size, const std::string& term, const std::function<int()>& body);
  ~PtyProcess();  // kills a child that is still running
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  pid_t Pid() const { return pid_; }
  int MasterFd() const { return master_; }

  // Writes all bytes to the terminal's input, as typed keys.
  void Write(std::string_view bytes);
  // Writes all bytes to the terminal's output as another program on it would (the kernel,
  // systemd, wall): through the terminal's output processing as the child set it.
  void WriteAsAnotherProgram(std::string_view bytes);
  // Reads what is there without waiting; empty when nothing is.
  std::string ReadAvailable();
  // Waits until output is ready or the timeout passes; false on timeout.
  bool WaitReadable(int timeoutMilliseconds);
  // What the child has written to its separate standard error since the last call (nothing
  // unless the launch asked for it).
  std::string ReadStandardError();

  // Reaps the child if it has ended; then Ended() holds.
  void CheckEnded();
  const std::optional<ExitStatus>& Ended() const { return ended_; }
  const rusage& UsageAtEnd() const { return usage_; }
  void Signal(int signal);

  // The modes of the slave side: as they were just before the child started, and now.
  const termios& ModesBeforeStart() const { return before_; }
  termios CurrentModes() const;
  // Bytes typed that the child has not read yet.
  int UnreadInputBytes() const;
  void Resize(ScreenSize size);
  // The file status flags (O_NONBLOCK and the like) of the slave's open file, which the child's
  // standard input, output and error share with the parent's descriptor, as a shell's would.
  int SlaveFileFlags() const;
  // Stops and restarts the terminal's output, as Scroll Lock or tcflow(TCOOFF) does: the
  // child's writes wait meanwhile.
  void StopOutput();
  void ResumeOutput();
  // Closes the master side, as a terminal window that is closed does: the kernel hangs the
  // terminal up. Nothing can be read or typed afterwards.
  void HangUp();

 private:
  // Opens the pseudo-terminal, of the size and in a shell's modes.
  void Open(ScreenSize size);
  static void WriteAll(int fd, std::string_view bytes);

  int master_ = -1;
  int slave_ = -1;
  int standardError_ = -1;  // the parent's end of the pipe, or -1
  pid_t pid_ = -1;
  termios before_{};
  std::optional<ExitStatus> ended_;
  rusage usage_{};
};

// The child's environment: the small clean base with the launch's entries on top.
std::vector<std::string> ChildEnvironment(const LaunchOptions& options);

// Terminal modes as text for test messages. Whether two are the same is the terminal
// backend's SameModes (posix/tty_posix.hpp).
std::string DescribeModes(const termios& t);

}  // namespace halvoren::testing
