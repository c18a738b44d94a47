#pragma once

#include <sys/ioctl.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

namespace halvoren {

// The modes that make the terminal hand over every key as bytes: no echo, no line editing, no
// signals from Ctrl+C, Ctrl+Z or Ctrl+\, no flow control from Ctrl+S and Ctrl+Q, 8-bit clean,
// and a read returns as soon as one byte is there.
termios RawModeOf(const termios& cooked);

// Whether two sets of modes are the same in every field the terminal driver keeps.
bool SameModes(const termios& a, const termios& b);

// The controlling terminal: the descriptors to read keys from and to write frames to, and the
// modes it had before the program took it over.
class Tty {
 public:
  enum class ReadResult { Data, Nothing, HungUp };

  // Takes the controlling terminal: standard input when it is a terminal (and standard output
  // when that is the same terminal), else /dev/tty. Throws FatalFailure when there is none.
  static Tty OpenControlling();

  Tty(Tty&& other) noexcept;
  Tty& operator=(Tty&&) = delete;
  ~Tty();

  int InputFd() const { return inputFd_; }
  int OutputFd() const { return outputFd_; }
  const termios& SavedModes() const { return saved_; }

  // Enters raw mode and checks that the driver took all of it; false (and the former modes
  // back) if not. Safe to call again (after a resume, say).
  bool EnterRawMode();
  // Puts the modes found at the start back, dropping unread input.
  bool RestoreModes();

  // Writes all the bytes, however many calls it takes. False when the terminal has hung up.
  bool WriteAll(std::string_view bytes);
  // Appends what can be read without blocking.
  ReadResult ReadAvailable(std::string& into);

  std::optional<winsize> Size() const;

 private:
  Tty(int inputFd, int outputFd, bool ownsFd, const termios& saved);

  int inputFd_;
  int outputFd_;
  bool ownsFd_;  // /dev/tty was opened for us and is closed at the end
  termios saved_;
};

}  // namespace halvoren
