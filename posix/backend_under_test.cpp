/*
 * Runs the terminal backend inside child processes and collects what they write, so that a test
 * can compare it. A child's body, often a BackendRun of queued steps, puts marks among the
 * terminal's bytes; the parent reads until a mark turns up and takes the bytes up to its end.
 * PtyChild keeps what it reads in output_, where from_ and until_ bound the piece found last. A
 * child without a terminal can be fed through a KeyStream; its output is read to the end and its
 * status collected afterwards.
 */
#include "posix/backend_under_test.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <utility>

#include "tests/support/printable_bytes.hpp"
#include "text/failure.hpp"

namespace halvoren::testing {

std::string SetupFor(std::string_view term, bool askForSynchronizedOutput) {
  return SetupSequence(TraitsForTerm(term, true), askForSynchronizedOutput,
                       TakeOverModesForTerm(term));
}

std::string ResetFor(std::string_view term) {
  return ResetSequence(TraitsForTerm(term, true), TakeOverModesForTerm(term));
}

// Bypasses stdio's buffer, so no mark is lost when a child leaves by _exit. A failed write is
// ignored here and shows up as a mark the test never finds.
void Mark(std::string_view what) {
  const std::string text = Marker(what);
  [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
}

std::string Marker(std::string_view what) {
  return "@@" + std::string(what) + "@@";
}

Snapshot SnapshotWithText(std::string_view text, int row) {
  Snapshot snapshot;
  for (std::size_t i = 0; i < text.size(); ++i) {
    snapshot.At(row, 1 + static_cast<int>(i)).code = static_cast<std::uint8_t>(text[i]);
  }
  return snapshot;
}

std::string Describe(const KeyEvent& key) {
  return (key.kind == KeyEvent::Kind::Character ? "C" : "X") + std::to_string(key.code);
}

// With ICANON off no line is gathered first, with ISIG off Ctrl-C arrives as a byte, and with
// IXON, ICRNL and ISTRIP off Ctrl-S, Enter and the eighth bit pass unchanged. VMIN 1 and VTIME 0
// make a read wait for one byte, without a timer.
bool IsRaw(const termios& modes) {
  return (modes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 &&
         (modes.c_iflag & (IXON | ICRNL | ISTRIP)) == 0 && modes.c_cc[VMIN] == 1 &&
         modes.c_cc[VTIME] == 0;
}

void EchoKeysUntilQ(TerminalBackend& backend) {
  for (;;) {
    const std::optional<KeyEvent> key = backend.PollKey();
    if (!key) {
      backend.SleepUntilInput(std::nullopt);
      continue;
    }
    Mark("key " + Describe(*key) + " size " + std::to_string(backend.Rows()) + "x" +
         std::to_string(backend.Columns()));
    if (*key == CharacterKey('q')) return;
  }
}

void WaitForever(TerminalBackend& backend) {
  for (;;) {
    while (backend.PollKey()) {
    }
    backend.SleepUntilInput(std::nullopt);
  }
}

int StatusOfTheEnd(TerminalBackend& backend) {
  try {
    WaitForever(backend);
  } catch (const InputEnded& ended) {
    // The 10 keeps small causes apart from status 0 and from PtyChild's 1: a cause of value 1
    // gives 11.
    return 10 + static_cast<int>(ended.cause);
  }
  return 0;  // the wait never ends but by the end of the input
}

BackendRun& BackendRun::Show(const Snapshot& snapshot) {
  // The step runs later, so it holds its own copy of the snapshot, not the caller's reference.
  return Then([snapshot](TerminalBackend& backend) { backend.Show(snapshot); });
}

BackendRun& BackendRun::Mark(std::string_view what) {
  return Then([what = std::string(what)](TerminalBackend&) { testing::Mark(what); });
}

BackendRun& BackendRun::Restore() {
  return Then([](TerminalBackend& backend) { backend.Restore(); });
}

BackendRun& BackendRun::Then(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

int BackendRun::operator()() const {
  // Opened when the run is called, not when steps are queued, so it belongs to the child. An
  // exception from a step destroys it before PtyChild's handler writes its mark.
  const std::unique_ptr<TerminalBackend> backend = TerminalBackend::Open();
  for (const Step& step : steps_) step(*backend);
  return 0;
}

PtyChild::PtyChild(const char* term, int rows, int columns, const std::function<int()>& body)
    : process_({rows, columns}, term, [&body] {
        try {
          return body();
        } catch (const InputEnded&) {
          return 1;
        } catch (const std::exception& e) {
          Mark(std::string("exception ") + e.what());
          return 99;
        }
      }) {}

// Searches what is already read before waiting for more. Only until_ moves, so a second search
// without Take() finds the same text again. With from_ 0 and "ab@@x@@cd" read, the marker of x is
// found at 2 and until_ becomes 7: Take() gives seven bytes and leaves "cd".
bool PtyChild::ReadUntilText(std::string_view text) {
  std::size_t at;
  while ((at = output_.find(text, from_)) == std::string::npos) {
    if (!ReadSome()) {
      ADD_FAILURE() << "no " << Printable(text) << " in: " << Printable(output_.substr(from_));
      return false;
    }
  }
  until_ = at + text.size();
  return true;
}

std::string PtyChild::Take() {
  std::string taken = output_.substr(from_, until_ - from_);
  from_ = until_;
  return taken;
}

std::string PtyChild::TakeRest() {
  std::string taken = output_.substr(from_);
  from_ = until_ = output_.size();
  return taken;
}

void PtyChild::HangUp() {
  process_.HangUp();
  hungUp_ = true;
}

int PtyChild::WaitForExit() {
  for (int waited = 0; waited < kSafetyMilliseconds; waited += 10) {
    process_.CheckEnded();
    if (const auto& ended = process_.Ended()) {
      // Output may still wait in the terminal after the child has ended; reading it now lets
      // TakeRest() return all of it.
      while (!hungUp_ && ReadSome(0)) {
      }
      return ended->waitStatus;
    }
    // The sleep keeps the loop from spinning when a read comes back empty at once, or when nothing
    // is read after a hang-up.
    if (hungUp_ || !ReadSome(10)) usleep(10'000);
  }
  ADD_FAILURE() << "the child did not end";
  return -1;
}

// False for a timeout and for an empty read alike. The wait starts anew with each call, so it
// limits silence, not the whole search.
bool PtyChild::ReadSome(int waitMilliseconds) {
  if (!process_.WaitReadable(waitMilliseconds)) return false;
  const std::string got = process_.ReadAvailable();
  output_ += got;
  return !got.empty();
}

KeyStream::KeyStream() {
  int fds[2];
  if (pipe(fds) == 0) {
    read = fds[0];
    write = fds[1];
  }
}

KeyStream::~KeyStream() {
  CloseWrite();
  if (read >= 0) close(read);
}

void KeyStream::Send(std::string_view bytes) const {
  ASSERT_EQ(::write(write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Setting -1 makes a second call, such as the destructor's, do nothing.
void KeyStream::CloseWrite() {
  if (write >= 0) close(write);
  write = -1;
}

void KeyStream::BecomeStandardInput() const {
  dup2(read, STDIN_FILENO);
  close(read);
  // The child's own copy of the write end would keep the pipe open, and the end of the input would
  // never come.
  close(write);
}

pid_t RunWithoutTerminal(int input, int output, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    // A new session has no controlling terminal, so the child cannot reach the test's own through
    // /dev/tty.
    setsid();
    if (input >= 0) {
      dup2(input, STDIN_FILENO);
    } else {
      close(STDIN_FILENO);
    }
    dup2(output, STDOUT_FILENO);
    setenv("TERM", "xterm", 1);
    int status = 0;
    try {
      status = body();
    } catch (const FatalFailure& e) {
      Mark(std::string("fatal ") + e.what());
      status = 42;
    } catch (const std::exception& e) {
      Mark(std::string("exception ") + e.what());
      status = 99;
    }
    // Leaves without running the exit handlers or flushing the stdio buffers copied from the test
    // process.
    _exit(status);
  }
  return pid;
}

// The end comes only when no process holds the write end any more, so the caller must have closed
// its own copy.
std::string ReadToTheEnd(int fd) {
  std::string all;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kSafetyMilliseconds) <= 0) {
      ADD_FAILURE() << "the output did not end";
      return all;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return all;
    all.append(buffer, static_cast<std::size_t>(n));
  }
}

// Blocks until the child ends and reaps it, so it works once for each pid.
int ExitStatusOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace halvoren::testing
