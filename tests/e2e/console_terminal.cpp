/*
 * Plays the keyboard and the screen at the master end of a pseudo-terminal pair. Type writes keys
 * to the master; Pump moves what the slave side wrote into both the raw transcript and the
 * emulator. Nothing reads in the background, so Shows and the other views of the output are only
 * as fresh as the last Pump or WaitFor.
 */
#include "tests/e2e/console_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace halvoren::e2e {
namespace {

// Reads errno, so it has to come straight after the failed call.
[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

ConsoleTerminal::ConsoleTerminal(testing::ScreenSize size, bool sizeUnknown) : screen_(size) {
  // Left zeroed, this reports 0 x 0, while the emulator still gets its real size.
  winsize window{};
  if (!sizeUnknown) {
    window.ws_row = static_cast<unsigned short>(size.rows);
    window.ws_col = static_cast<unsigned short>(size.columns);
  }
  if (openpty(&master_, &slave_, nullptr, nullptr, &window) != 0) ThrowErrno("openpty");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Pump reads until nothing is left; on a blocking master its last read would hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  path_ = ttyname(slave_);
  termios cooked{};
  if (tcgetattr(slave_, &cooked) != 0) ThrowErrno("tcgetattr");
  cooked.c_iflag |= ICRNL | IXON;
  cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  if (tcsetattr(slave_, TCSANOW, &cooked) != 0) ThrowErrno("tcsetattr");
  // Read back, not copied from `cooked`: tcsetattr reports success even if only some of the
  // changes took.
  if (tcgetattr(slave_, &before_) != 0) ThrowErrno("tcgetattr");
}

ConsoleTerminal::~ConsoleTerminal() {
  close(master_);
  close(slave_);
}

void ConsoleTerminal::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      ThrowErrno("write to the console");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ConsoleTerminal::Pump(std::chrono::milliseconds wait) {
  pollfd p{master_, POLLIN, 0};
  // A timeout and a failed poll both end here, with nothing taken in.
  if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    raw_.append(buffer, static_cast<std::size_t>(n));
    screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

bool ConsoleTerminal::WaitFor(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Pump();
  for (;;) {
    if (condition()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The condition was tested after the last Pump, so output arriving right at the deadline still
    // counts.
    if (left <= std::chrono::milliseconds(0)) return false;
    Pump(std::min(left, std::chrono::milliseconds(10)));
  }
}

bool ConsoleTerminal::Shows(std::string_view text) const {
  // Rows count from 1, and text that wraps onto a second row is not found.
  for (int row = 1; row <= screen_.Size().rows; ++row) {
    if (screen_.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

termios ConsoleTerminal::CurrentModes() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

}  // namespace halvoren::e2e
