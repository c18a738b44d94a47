#pragma once

#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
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

// The terminal the program runs on: the descriptors to read keys from and to write the screen to,
// and the modes it had before the program took it over. Or the redirected form, where the keys come
// from a stream on standard input and the screen goes to standard output: no modes to change there.
class Tty {
 public:
  enum class ReadResult { Data, Nothing, HungUp };
  // A flood of input is taken in bites, so that keys already read are handed on in between.
  static constexpr std::size_t kMostPerRead = 4096;

  // Standard input when it is a terminal (with standard output when that is the same terminal,
  // else /dev/tty); the redirected form when standard input is a readable stream but no
  // terminal; else the controlling terminal, /dev/tty. Throws FatalFailure when there is none.
  static Tty Open();

  Tty(Tty&& other) noexcept;
  Tty& operator=(Tty&&) = delete;
  ~Tty();

  int InputFd() const { return inputFd_; }
  int OutputFd() const { return outputFd_; }
  // A non-blocking descriptor of the program's own for the terminal on the output, so that a
  // write that must not wait changes no flag of the open file it shares with the shell; -1
  // where the output is no terminal (or it could not be opened again).
  int OwnOutputFd() const { return ownOutputFd_; }
  // Keys come from a stream on standard input, not from a terminal.
  bool Redirected() const { return !saved_; }
  // The terminal's modes before the start; none in the redirected form.
  const std::optional<termios>& SavedModes() const { return saved_; }

  // What raw mode does to the keys typed before it: dropped (at the start), or kept for the
  // program (after a resume: typed since the continue).
  enum class TypedBefore { Drop, Keep };
  // Enters raw mode and checks that the driver took all of it; false (and the former modes
  // back) if not. Safe to call again (after a resume, say). Nothing to do when redirected.
  bool EnterRawMode(TypedBefore typed);
  // Puts the modes found at the start back, dropping unread input. Waits at most `most` for the
  // output to drain (a serial line changed under its last bytes garbles them), then changes the
  // modes at once: a stopped output waits forever. Nothing when redirected.
  bool RestoreModes(std::chrono::milliseconds most);

  // Writes all the bytes, however many calls it takes. False when the terminal has hung up.
  bool WriteAll(std::string_view bytes);
  // Writes the bytes as far as the terminal takes them within the time, however its output
  // stands (stopped, or its reader gone). False when not all of them went.
  bool WriteWithin(std::string_view bytes, std::chrono::milliseconds most);
  // Appends what can be read without blocking, at most `most` bytes.
  ReadResult ReadAvailable(std::string& into, std::size_t most = kMostPerRead);

  // The size of the terminal that shows the screen; none when the output is no terminal.
  std::optional<winsize> Size() const;

 private:
  static Tty OpenControlling();
  static Tty OpenRedirected();
  Tty(int inputFd, int outputFd, bool ownsFd, const std::optional<termios>& saved);

  int inputFd_;
  int outputFd_;
  bool ownsFd_;  // /dev/tty was opened for us and is closed at the end
  int ownOutputFd_ = -1;
  std::optional<termios> saved_;
};

}  // namespace halvoren
