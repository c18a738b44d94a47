/*
 * Runs a program, or a function in a forked child, on a pseudo-terminal and lets the test play the
 * person and the terminal around it. Open must come before the fork, since the child inherits the
 * slave and makes it its controlling terminal. The parent types and reads through the non-blocking
 * master, and keeps the slave open to look at modes, flags and unread input. CheckEnded is what
 * notices and reaps an ended child; until it has, the object treats the child as running.
 */
#include "tests/support/pty_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tests/support/guarded_exec.hpp"

namespace halvoren::testing {
namespace {

[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Reads a non-blocking descriptor until it has nothing more for now (EAGAIN), or ends.
std::string ReadWhatIsThere(int fd) {
  std::string got;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // End of file and errors other than EINTR end the read just as EAGAIN does; the caller gets
    // the bytes so far and cannot tell which it was.
    return got;
  }
}

std::vector<std::string> CommandLine(const LaunchOptions& options) {
  std::vector<std::string> command = {options.program};
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  return command;
}

}  // namespace

std::vector<std::string> ChildEnvironment(const LaunchOptions& options) {
  std::vector<std::pair<std::string, std::string>> base = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "HOME"}) {
    if (const char* value = std::getenv(passed)) base.emplace_back(passed, value);
  }
  for (const auto& [name, value] : options.environment) {
    // A name the test gives replaces the entry already there: with TERM=dumb the default TERM goes
    // first, so the program never sees two of them.
    std::erase_if(base, [&](const auto& entry) { return entry.first == name; });
    base.emplace_back(name, value);
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : base) entries.push_back(name + "=" + value);
  return entries;
}

namespace {

// The pointers lead into the given strings, which must outlive them unchanged; the null at the end
// is what execve stops at.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In a child: the signals as a shell leaves them (none blocked, none caught or ignored), and
// the slave as the controlling terminal and standard input, output and error. Only
// async-signal-safe calls.
bool BecomeChildOf(int slave) {
  // The signal mask and ignored signals survive an exec, so without this the program would inherit
  // whatever the test process had set.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  return login_tty(slave) == 0;
}

// In the child: only async-signal-safe calls from here to exec.
[[noreturn]] void ExecChild(int slave, int standardError, int errorPipe, char** argv, char** envp) {
  if (!BecomeChildOf(slave)) {
    int e = errno;
    (void)!write(errorPipe, &e, sizeof e);
    _exit(127);
  }
  // Must follow login_tty, which points standard error at the terminal along with the other two
  // streams.
  if (standardError >= 0) dup2(standardError, STDERR_FILENO);
  ExecWithoutClockCapability(argv, envp, errorPipe);
}

}  // namespace

void PtyProcess::Open(ScreenSize size) {
  winsize window{};
  window.ws_row = static_cast<unsigned short>(size.rows);
  window.ws_col = static_cast<unsigned short>(size.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &window) != 0) ThrowErrno("openpty");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Only the master becomes non-blocking. The slave's flags are shared with the child, which would
  // otherwise find its standard input non-blocking.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  termios cooked{};
  if (tcgetattr(slave_, &cooked) != 0) ThrowErrno("tcgetattr");
  cooked.c_iflag |= ICRNL | IXON;
  cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  if (tcsetattr(slave_, TCSANOW, &cooked) != 0) ThrowErrno("tcsetattr");
  // Read back instead of copied from cooked, because tcsetattr reports success even if it could
  // make only some of the changes.
  if (tcgetattr(slave_, &before_) != 0) ThrowErrno("tcgetattr");
}

PtyProcess::PtyProcess(const LaunchOptions& options) {
  Open(options.size);

  ExecLine line = UnderTheEmulator(CommandLine(options), ChildEnvironment(options));
  // Both arrays are ready before the fork, as the child may not allocate between fork and exec.
  auto argv = Pointers(line.command);
  auto envp = Pointers(line.environment);
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) ThrowErrno("pipe2");
  int childStandardError = -1;
  if (options.separateStandardError) {
    int standardErrorPipe[2];
    if (pipe2(standardErrorPipe, O_CLOEXEC) != 0) ThrowErrno("pipe2");
    standardError_ = standardErrorPipe[0];
    childStandardError = standardErrorPipe[1];
    fcntl(standardError_, F_SETFL, fcntl(standardError_, F_GETFL) | O_NONBLOCK);
  }

  pid_ = fork();
  if (pid_ < 0) ThrowErrno("fork");
  if (pid_ == 0) {
    close(errorPipe[0]);
    close(master_);
    ExecChild(slave_, childStandardError, errorPipe[1], argv.data(), envp.data());
  }
  // Without this close, the read in ThrowIfNotStarted would never see the end of the pipe after a
  // successful exec.
  close(errorPipe[1]);
  if (childStandardError >= 0) close(childStandardError);
  try {
    ThrowIfNotStarted(errorPipe[0], pid_, options.program);
  } catch (...) {
    pid_ = -1;
    throw;
  }
}

PtyProcess::PtyProcess(ScreenSize size, const std::string& term, const std::function<int()>& body) {
  Open(size);
  pid_ = fork();
  if (pid_ < 0) ThrowErrno("fork");
  if (pid_ == 0) {
    close(master_);
    if (!BecomeChildOf(slave_)) _exit(127);
    setenv("TERM", term.c_str(), 1);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // _exit keeps the child from running the test process's exit handlers and from flushing its
    // copied stdio buffers a second time.
    _exit(body());
  }
}

PtyProcess::~PtyProcess() {
  // Once the child is reaped, its process number may belong to another process, so only a child
  // not yet seen to end is killed.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (standardError_ >= 0) close(standardError_);
}

void PtyProcess::Write(std::string_view bytes) {
  WriteAll(master_, bytes);
}

void PtyProcess::WriteAsAnotherProgram(std::string_view bytes) {
  // Bytes written to the slave come out at the master like the program's own output, so
  // ReadAvailable returns both mixed.
  WriteAll(slave_, bytes);
}

void PtyProcess::WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // The terminal's buffer is full until the other side reads. The wait is bounded, but the
        // loop tries again until all bytes are taken.
        pollfd out{fd, POLLOUT, 0};
        poll(&out, 1, 100);
        continue;
      }
      ThrowErrno("write to the terminal");
    }
    // A write may take only part: if 4 of 10 bytes went, the next round starts at the fifth.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string PtyProcess::ReadAvailable() {
  return ReadWhatIsThere(master_);
}

std::string PtyProcess::ReadStandardError() {
  return standardError_ < 0 ? std::string() : ReadWhatIsThere(standardError_);
}

bool PtyProcess::WaitReadable(int timeoutMilliseconds) {
  pollfd in{master_, POLLIN, 0};
  // A hang-up without data also wakes poll, but counts as not readable.
  return poll(&in, 1, timeoutMilliseconds) > 0 && (in.revents & POLLIN);
}

void PtyProcess::CheckEnded() {
  if (ended_ || pid_ <= 0) return;
  int status = 0;
  // With WNOHANG a child still running gives 0, and the call returns with nothing changed. When
  // the child has ended, this reaps it and fills in usage_.
  if (wait4(pid_, &status, WNOHANG, &usage_) != pid_) return;
  ExitStatus result;
  result.waitStatus = status;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signalled = true;
    result.signal = WTERMSIG(status);
  }
  ended_ = result;
}

void PtyProcess::Signal(int signal) {
  if (pid_ > 0 && !ended_) kill(pid_, signal);
}

termios PtyProcess::CurrentModes() const {
  termios now{};
  if (tcgetattr(slave_, &now) != 0) ThrowErrno("tcgetattr");
  return now;
}

int PtyProcess::UnreadInputBytes() const {
  int count = 0;
  if (ioctl(slave_, FIONREAD, &count) != 0) ThrowErrno("FIONREAD");
  return count;
}

void PtyProcess::Resize(ScreenSize size) {
  winsize w{};
  w.ws_row = static_cast<unsigned short>(size.rows);
  w.ws_col = static_cast<unsigned short>(size.columns);
  // The kernel sends SIGWINCH to the terminal's foreground process group when the size really
  // changes.
  if (ioctl(master_, TIOCSWINSZ, &w) != 0) ThrowErrno("TIOCSWINSZ");
}

int PtyProcess::SlaveFileFlags() const {
  // The flags belong to the open file that parent and child share, so an O_NONBLOCK the program
  // left on shows up here.
  const int flags = fcntl(slave_, F_GETFL);
  if (flags < 0) ThrowErrno("F_GETFL");
  return flags;
}

void PtyProcess::StopOutput() {
  if (tcflow(slave_, TCOOFF) != 0) ThrowErrno("tcflow(TCOOFF)");
}

void PtyProcess::ResumeOutput() {
  if (tcflow(slave_, TCOON) != 0) ThrowErrno("tcflow(TCOON)");
}

void PtyProcess::HangUp() {
  if (master_ >= 0) close(master_);
  // Keeps a second HangUp and the destructor from closing a descriptor number that may have been
  // given out again.
  master_ = -1;
}

std::string DescribeModes(const termios& t) {
  std::ostringstream out;
  out << std::hex << "iflag=" << t.c_iflag << " oflag=" << t.c_oflag << " cflag=" << t.c_cflag
      << " lflag=" << t.c_lflag << " cc=";
  // The cast prints numbers instead of raw characters, in hex as set above: 127 appears as "7f,".
  for (cc_t c : t.c_cc) out << static_cast<int>(c) << ',';
  return out.str();
}

}  // namespace halvoren::testing
