#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_process.hpp"
#include "tests/support/vterm_screen.hpp"

namespace halvoren::e2e {

using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds kPatience = 5s;

// A program running in a pseudo-terminal, its output shown on an emulated screen of the same
// size. Everything the program writes is also kept as raw bytes. Nothing answers the
// program's queries, except the one about the cursor shape and, when asked for, the one about
// synchronized output.
class VtermSession {
 public:
  struct Options {
    testing::LaunchOptions launch;
    // When set, sent back each time the program asks whether synchronized output is
    // supported (DECRQM for mode 2026), e.g. "\x1b[?2026;2$y".
    std::optional<std::string> synchronizedOutputReply;
    // Sent back each time the program asks for the cursor shape (DECRQSS), as a terminal that
    // does not tell it answers; none: no answer.
    std::optional<std::string> cursorShapeReply = "\x1bP0$r\x1b\\";
  };

  explicit VtermSession(Options options);

  pid_t Pid() const { return process_.Pid(); }
  std::chrono::steady_clock::time_point StartedAt() const { return startedAt_; }

  // Types the bytes, as the keys of a terminal send them.
  void SendKeys(std::string_view bytes);
  void SendSignal(int signal) { process_.Signal(signal); }
  // Writes to the screen as another program on the same terminal would.
  void WriteAsAnotherProgram(std::string_view bytes) { process_.WriteAsAnotherProgram(bytes); }
  void Resize(testing::ScreenSize size);

  // Takes in the program's output until the condition holds or the timeout passes; false
  // on timeout. The condition is checked after every piece of output and every 10 ms.
  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kPatience);
  bool WaitForExit(std::chrono::milliseconds timeout = kPatience);
  // Waits until the program has read every byte typed so far and sleeps, waiting again (not
  // for a time of its own, as for a tone to end), and takes in all it wrote before.
  bool WaitUntilIdle(std::chrono::milliseconds timeout = kPatience);
  // Takes in whatever output is there, waiting at most the given time for the first of it.
  void Pump(std::chrono::milliseconds wait = 0ms);

  const std::optional<testing::ExitStatus>& Ended() const { return process_.Ended(); }
  const rusage& UsageAtEnd() const { return process_.UsageAtEnd(); }
  const std::string& RawOutput() const { return raw_; }
  // What the program wrote to standard error so far, when the launch kept it apart.
  const std::string& StandardError() const { return standardError_; }
  const testing::VtermScreen& Screen() const { return screen_; }
  testing::ScreenCell CellAt(int row, int column) const { return screen_.CellAt(row, column); }
  std::string RowText(int row) const { return screen_.RowText(row); }
  testing::CursorState Cursor() const { return screen_.Cursor(); }
  const termios& ModesBeforeStart() const { return process_.ModesBeforeStart(); }
  termios CurrentModes() const { return process_.CurrentModes(); }

 private:
  // Answers each query that arrived since the last look.
  void AnswerQueries();
  struct Query {
    std::string_view question;
    std::optional<std::string> reply;
    size_t scanFrom = 0;
  };

  std::chrono::steady_clock::time_point startedAt_;
  testing::VtermScreen screen_;
  testing::PtyProcess process_;
  std::vector<Query> queries_;
  std::string raw_;
  std::string standardError_;
  std::uint64_t bytesReadBeforeTyping_ = 0;
  std::uint64_t bytesTypedUnconfirmed_ = 0;
};

}  // namespace halvoren::e2e
