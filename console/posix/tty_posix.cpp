/*
 * Chooses the descriptors for keys and frames, switches the terminal between its former modes and
 * raw mode, and moves bytes both ways. Open takes one of two paths: a redirected input gets no
 * saved modes, while a terminal has its modes read before anything alters them. Those optional
 * saved modes steer the rest, since without them EnterRawMode and RestoreModes change nothing and
 * report success. ReadAvailable polls first and returns at once when nothing is there, while
 * WriteAll waits until the bytes are taken or a write fails.
 */
#include "console/posix/tty_posix.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/failure.hpp"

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
  // Compares the device each descriptor refers to, so two separately opened descriptors of one
  // terminal match; a failed fstat counts as different.
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// Open for reading: not closed, not write-only.
bool Readable(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

}  // namespace

Tty Tty::Open() {
  // isatty is also false for a closed descriptor, hence the second test: closed or write-only
  // standard input leads to the terminal path.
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
  // With standard output sent to a file this fails, and /dev/tty gets the frames instead of the
  // file.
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
      throw FatalFailure("halvoren needs a terminal");
    }
  }
  termios saved{};
  if (tcgetattr(input, &saved) != 0) {
    // No Tty exists yet whose destructor would close the descriptor.
    if (owns) close(input);
    throw FatalFailure("halvoren needs a terminal");
  }
  return Tty(input, output, owns, saved);
}

Tty::Tty(int inputFd, int outputFd, bool ownsFd, const std::optional<termios>& saved)
    : inputFd_(inputFd), outputFd_(outputFd), ownsFd_(ownsFd), saved_(saved) {}

Tty::Tty(Tty&& other) noexcept
    : inputFd_(other.inputFd_),
      outputFd_(other.outputFd_),
      ownsFd_(other.ownsFd_),
      saved_(other.saved_) {
  // Without this both destructors would close the same number, which may belong to another file by
  // then.
  other.ownsFd_ = false;
}

Tty::~Tty() {
  if (ownsFd_) close(inputFd_);
}

bool Tty::EnterRawMode() {
  if (!saved_) return true;
  // Derived from the saved modes, not the present ones, so a repeated call asks for the same
  // result.
  const termios raw = RawModeOf(*saved_);
  termios now{};
  // tcsetattr succeeds when any one change was made: read back to know that all were.
  if (SetModes(inputFd_, TCSAFLUSH, raw) && tcgetattr(inputFd_, &now) == 0 && SameModes(now, raw)) {
    return true;
  }
  // Undoes a partial change; TCSANOW does not drop unread input as TCSAFLUSH does.
  SetModes(inputFd_, TCSANOW, *saved_);
  return false;
}

bool Tty::RestoreModes() {
  return !saved_ || SetModes(inputFd_, TCSAFLUSH, *saved_);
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
  // Bytes may have been appended even when HungUp comes back, because the end can follow data
  // within one call.
  ReadResult result = ReadResult::Nothing;
  for (std::size_t taken = 0; taken < most;) {
    pollfd p{inputFd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return result;
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return result;
    char buffer[256];
    // With most at 300, the first read asks for 256 bytes and, if it gets them, the next for 44.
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
