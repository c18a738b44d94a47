#pragma once

// What the terminal backend's tests share: a child process on a fresh pseudo-terminal, read up
// to the marks it makes; a child with no terminal at all; and the runs of the backend that most
// of those children make.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/snapshot.hpp"
#include "posix/terminal_backend_posix.hpp"
#include "tests/support/pty_process.hpp"

namespace halvoren::testing {

// Generous: only a broken program ever meets it, and it turns a hang into a failure.
inline constexpr int kSafetyMilliseconds = 10'000;

// What the program sends to take the terminal named by TERM over and to hand it back.
std::string SetupFor(std::string_view term, bool askForSynchronizedOutput);
std::string ResetFor(std::string_view term);

// Text the child writes straight to its standard output, so that it arrives in order with the
// terminal's own bytes; and that text as the test looks for it.
void Mark(std::string_view what);
std::string Marker(std::string_view what);

Snapshot SnapshotWithText(std::string_view text, int row);
// A key as "C<code>" for a character, "X<scan code>" for an extended key.
std::string Describe(const KeyEvent& key);
// The terminal's modes hand over every key as it is typed.
bool IsRaw(const termios& modes);

// Reports every key as the mark "key <key> size <rows>x<columns>" until the letter q.
void EchoKeysUntilQ(TerminalBackend& backend);
// Takes keys and waits for more until the input ends (InputEnded) or a signal ends the process.
void WaitForever(TerminalBackend& backend);
// Waits for keys until the end, and tells by the exit status why it came: 10 and the cause.
int StatusOfTheEnd(TerminalBackend& backend);

// A child's run of the backend: opens it, takes the steps in order, and ends with status 0.
// Callable, so that it is a child's body as it is.
class BackendRun {
 public:
  using Step = std::function<void(TerminalBackend&)>;

  BackendRun& Show(const Snapshot& snapshot);
  BackendRun& Show(std::string_view text, int row) { return Show(SnapshotWithText(text, row)); }
  BackendRun& Mark(std::string_view what);
  BackendRun& EchoKeysUntilQ() { return Then(testing::EchoKeysUntilQ); }
  BackendRun& WaitForever() { return Then(testing::WaitForever); }
  BackendRun& Restore();
  BackendRun& Then(Step step);

  int operator()() const;

 private:
  std::vector<Step> steps_;
};

// A child process whose controlling terminal is a fresh pseudo-terminal (the tests' shared
// one), and what it writes there, read up to the marks it makes. The child's InputEnded is
// status 1; any other exception is marked "exception <what>", status 99.
class PtyChild {
 public:
  PtyChild(const char* term, const std::function<int()>& body) : PtyChild(term, 25, 80, body) {}
  PtyChild(const char* term, int rows, int columns, const std::function<int()>& body);

  const termios& ModesBefore() const { return process_.ModesBeforeStart(); }
  termios ModesNow() const { return process_.CurrentModes(); }

  // Reads the terminal until the child writes the marker; true when it came.
  bool ReadUntil(std::string_view what) { return ReadUntilText(Marker(what)); }
  // Reads the terminal until it has shown the text; true when it did.
  bool ReadUntilText(std::string_view text);
  // The bytes up to the end of what the last ReadUntil found.
  std::string Take();
  // All bytes read so far that were not taken yet.
  std::string TakeRest();

  void Type(std::string_view bytes) { process_.Write(bytes); }
  void Resize(int rows, int columns) { process_.Resize({rows, columns}); }
  void Signal(int signal) { process_.Signal(signal); }
  // The terminal's output stops (Scroll Lock, tcflow): the child's writes wait meanwhile.
  void StopOutput() { process_.StopOutput(); }
  void ResumeOutput() { process_.ResumeOutput(); }
  void HangUp();

  // The child's wait status, reading the terminal meanwhile so that it never blocks writing.
  int WaitForExit();

 private:
  bool ReadSome(int waitMilliseconds = kSafetyMilliseconds);

  PtyProcess process_;
  bool hungUp_ = false;
  std::string output_;
  std::size_t from_ = 0;
  std::size_t until_ = 0;
};

// A pipe whose read end becomes a child's standard input.
struct KeyStream {
  int read = -1;
  int write = -1;
  KeyStream();
  ~KeyStream();
  void Send(std::string_view bytes) const;
  void CloseWrite();
  // In the child: the read end as standard input.
  void BecomeStandardInput() const;
};

// Starts a child without any terminal: its own session, standard input and output as given
// (no standard input for -1), TERM=xterm. A FatalFailure is marked "fatal <what>", status 42;
// another exception "exception <what>", status 99. Returns its pid.
pid_t RunWithoutTerminal(int input, int output, const std::function<int()>& body);
// Everything until the end of the output.
std::string ReadToTheEnd(int fd);
// The child's exit status; -1 when a signal ended it.
int ExitStatusOf(pid_t pid);

}  // namespace halvoren::testing
