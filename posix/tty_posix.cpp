#include "posix/tty_posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "text/failure.hpp"

namespace halvoren {

termios RawModeOf(const termios& cooked) {
  termios raw = cooked;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

namespace {

bool SetModes(int fd, int when, const termios& modes) {
  while (tcsetattr(fd, when, &modes) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool SameDevice(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// The terminal behind the descriptor opened once more, for writing, non-blocking: a new open
// file, whose flags are its own.
int OpenOwnNonBlocking(int fd) {
  if (!isatty(fd)) return -1;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int own = open(path.c_str(), flags);
  if (own < 0) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) == 0) own = open(name, flags);
  }
  return own;
}

timespec Milliseconds(long count) {
  return {count / 1000, (count % 1000) * 1'000'000};
}

// Open for reading: not closed, not write-only.
bool Readable(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

}  // namespace

Tty Tty::Open() {
  if (!isatty(STDIN_FILENO) && Readable(STDIN_FILENO)) return OpenRedirected();
  return OpenControlling();
}

Tty Tty::OpenRedirected() {
  return Tty(STDIN_FILENO, STDOUT_FILENO, false, std::nullopt);
}

Tty Tty::OpenControlling() {
  int input = -1;
  int output = -1;
  bool owns = false;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && SameDevice(STDIN_FILENO, STDOUT_FILENO)) {
    input = STDIN_FILENO;
    output = STDOUT_FILENO;
  } else {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      input = output = fd;
      owns = true;
    } else if (isatty(STDIN_FILENO)) {
      // A terminal on standard input that is not our controlling one (after setsid, say).
      input = output = STDIN_FILENO;
    } else {
      throw FatalFailure(
          "no terminal: standard input is neither a terminal nor readable, and there is no "
          "controlling terminal");
    }
  }
  termios saved{};
  if (tcgetattr(input, &saved) != 0) {
    const int error = errno;
    if (owns) close(input);
    throw FatalFailure(std::string("cannot read the terminal's modes: ") + std::strerror(error));
  }
  return Tty(input, output, owns, saved);
}

Tty::Tty(int inputFd, int outputFd, bool ownsFd, const std::optional<termios>& saved)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      ownsFd_(ownsFd),
      ownOutputFd_(OpenOwnNonBlocking(outputFd)),
      saved_(saved) {}

Tty::Tty(Tty&& other) noexcept
    : inputFd_(other.inputFd_),
      outputFd_(other.outputFd_),
      ownsFd_(other.ownsFd_),
      ownOutputFd_(other.ownOutputFd_),
      saved_(other.saved_) {
  other.ownsFd_ = false;
  other.ownOutputFd_ = -1;
}

Tty::~Tty() {
  if (ownsFd_) close(inputFd_);
  if (ownOutputFd_ >= 0) close(ownOutputFd_);
}

bool Tty::EnterRawMode(TypedBefore typed) {
  if (!saved_) return true;
  const termios raw = RawModeOf(*saved_);
  termios now{};
  const int when = typed == TypedBefore::Drop ? TCSAFLUSH : TCSANOW;
  // tcsetattr succeeds when any one change was made: read back to know that all were.
  if (SetModes(inputFd_, when, raw) && tcgetattr(inputFd_, &now) == 0 && SameModes(now, raw)) {
    return true;
  }
  SetModes(inputFd_, TCSANOW, *saved_);
  return false;
}

bool Tty::RestoreModes(std::chrono::milliseconds most) {
  if (!saved_) return true;
  constexpr long kLook = 2;  // milliseconds between looks at the output queue
  int queued = 0;
  for (long waited = 0; waited < most.count(); waited += kLook) {
    if (ioctl(outputFd_, TIOCOUTQ, &queued) != 0 || queued == 0) break;
    const timespec pause = Milliseconds(kLook);
    nanosleep(&pause, nullptr);
  }
  const bool restored = SetModes(inputFd_, TCSANOW, *saved_);
  tcflush(inputFd_, TCIFLUSH);  // keys typed meanwhile do not spill into the shell
  return restored;
}

bool Tty::WriteWithin(std::string_view bytes, std::chrono::milliseconds most) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  const int fd = ownOutputFd_ >= 0 ? ownOutputFd_ : outputFd_;
  while (!bytes.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    // Without a descriptor of its own, a write goes only where the output has room.
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if ((p.revents & POLLOUT) == 0) return false;  // POLLERR, POLLHUP: gone
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool Tty::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(outputFd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A descriptor someone else made non-blocking: wait until it takes more.
        pollfd p{outputFd_, POLLOUT, 0};
        poll(&p, 1, -1);
        continue;
      }
      return false;  // EIO, EPIPE: the terminal is gone
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Tty::ReadResult Tty::ReadAvailable(std::string& into, std::size_t most) {
  ReadResult result = ReadResult::Nothing;
  for (std::size_t taken = 0; taken < most;) {
    pollfd p{inputFd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return result;
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return result;
    char buffer[256];
    const ssize_t n = read(inputFd_, buffer, std::min(sizeof buffer, most - taken));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // With VMIN = 1 a read of nothing is the end of the input, as is EIO after a hang-up; on a
    // stream, the end of the stream.
    if (n <= 0) return ReadResult::HungUp;
    into.append(buffer, static_cast<std::size_t>(n));
    taken += static_cast<std::size_t>(n);
    result = ReadResult::Data;
  }
  return result;
}

std::optional<winsize> Tty::Size() const {
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return size;
}

}  // namespace halvoren
