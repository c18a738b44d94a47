// The POSIX terminal on a real pseudo-terminal: a child process takes the slave side as its
// controlling terminal and opens a PosixTerminal on it; the test holds the master side (the
// "terminal") and a descriptor of the slave, through which it reads the terminal's modes even
// after the child has died.
#include "console/posix/terminal_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "console/failure.hpp"

namespace halvoren {
namespace {

using Style = TerminalTraits::CursorStyle;

// ---------------------------------------------------------------------------------------------
// Pure parts: the traits from TERM, the raw modes, the setup and reset bytes.

struct TraitsCase {
  // TERM as the child would have it, with the traits expected from it. An empty string stands for
  // a terminal that names nothing.
  const char* term;
  bool backColorErase;
  Style cursorStyle;
};

class TraitsForTermTest : public ::testing::TestWithParam<TraitsCase> {};

// utf8 is checked with both values of the second argument, because it must come from the caller
// and not from the terminal's name.
TEST_P(TraitsForTermTest, FollowsTheTerminalFamily) {
  const TraitsCase& c = GetParam();
  const TerminalTraits traits = TraitsForTerm(c.term, false);
  EXPECT_EQ(traits.backColorErase, c.backColorErase);
  EXPECT_EQ(traits.cursorStyle, c.cursorStyle);
  EXPECT_FALSE(traits.utf8);
  EXPECT_FALSE(traits.synchronizedOutput);  // only ever after the terminal said so
  EXPECT_TRUE(TraitsForTerm(c.term, true).utf8);
}

// The names test how a family is recognised: "screen.xterm-256color" contains xterm yet must get
// the traits of screen, without back color erase and without a cursor style. "vt220" and the empty
// name must get the same traits as xterm.
INSTANTIATE_TEST_SUITE_P(Terms, TraitsForTermTest,
                         ::testing::Values(TraitsCase{"linux", true, Style::LinuxConsole},
                                           TraitsCase{"linux-16color", true, Style::LinuxConsole},
                                           TraitsCase{"screen", false, Style::None},
                                           TraitsCase{"screen.xterm-256color", false, Style::None},
                                           TraitsCase{"screen-256color", false, Style::None},
                                           TraitsCase{"tmux-256color", false, Style::Decscusr},
                                           TraitsCase{"tmux", false, Style::Decscusr},
                                           TraitsCase{"xterm-256color", true, Style::Decscusr},
                                           TraitsCase{"rxvt-unicode", true, Style::Decscusr},
                                           TraitsCase{"vt220", true, Style::Decscusr},
                                           TraitsCase{"", true, Style::Decscusr}));

// The input modes have every flag set that raw mode must clear, so a zero in the result shows that
// RawModeOf cleared it and that it was not merely absent.
TEST(RawModeOf, TurnsOffEverythingThatWouldEatAKey) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | IXOFF | IXANY | BRKINT | ISTRIP | INLCR | IGNCR | PARMRK;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ECHO | ECHONL | ICANON | ISIG | IEXTEN | ECHOE;
  cooked.c_cflag = CS7 | PARENB | CREAD;
  // Both values differ from what raw mode needs. VMIN 0 with VTIME 5 would let a read return empty
  // after half a second, and an empty read must mean the end of the input.
  cooked.c_cc[VMIN] = 0;
  cooked.c_cc[VTIME] = 5;
  cooked.c_cc[VERASE] = 0x7F;

  const termios raw = RawModeOf(cooked);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | IXOFF | IXANY | BRKINT | ISTRIP | INLCR | IGNCR | PARMRK),
            0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
  // The mask covers the character size and parity together, so one comparison shows that CS7
  // became CS8 and that PARENB went away.
  EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
  EXPECT_NE(raw.c_cflag & CREAD, 0u);  // what raw mode does not concern stays
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(raw.c_cc[VERASE], 0x7F);
  EXPECT_FALSE(SameModes(raw, cooked));
  // RawModeOf must be idempotent, or a second entry into raw mode would drift away from the modes
  // read back after the first.
  EXPECT_TRUE(SameModes(RawModeOf(raw), raw));  // entering twice changes nothing
}

// Shared by the setup and the reset tests: a TERM value and the full byte string expected for it.
// The comparison is exact, so an added, lost or reordered sequence fails.
struct SequenceCase {
  const char* term;
  const char* expected;
};

class SetupSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SetupSequenceTest, IsExactlyTheseBytes) {
  const SequenceCase& c = GetParam();
  // The last argument asks for the synchronized output query, the bytes ending in $p. The test
  // below passes false and expects the same bytes without it.
  EXPECT_EQ(SetupSequence(TraitsForTerm(c.term, true), true), c.expected);
}

// In order: autowrap off, so that a character in the last column cannot scroll the screen; the
// meta mode saved with s and then set with h; the cursor hidden; the query last.
INSTANTIATE_TEST_SUITE_P(
    Terms, SetupSequenceTest,
    ::testing::Values(
        SequenceCase{"xterm-256color", "\x1b[?7l\x1b[?1036s\x1b[?1036h\x1b[?25l\x1b[?2026$p"},
        SequenceCase{"tmux-256color", "\x1b[?7l\x1b[?1036s\x1b[?1036h\x1b[?25l\x1b[?2026$p"},
        SequenceCase{"screen", "\x1b[?7l\x1b[?1036s\x1b[?1036h\x1b[?25l\x1b[?2026$p"},
        // Neither the meta mode nor the query: old Linux consoles print what they do not know.
        SequenceCase{"linux", "\x1b[?7l\x1b[?25l"}));

TEST(SetupSequence, AfterAResumeDoesNotAskAgain) {
  EXPECT_EQ(SetupSequence(TraitsForTerm("xterm", true), false),
            "\x1b[?7l\x1b[?1036s\x1b[?1036h\x1b[?25l");
}

class ResetSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ResetSequenceTest, IsExactlyTheseBytes) {
  const SequenceCase& c = GetParam();
  // The reset undoes the setup: colors off, autowrap on, cursor shape back, cursor shown. Mode
  // 1036 ends in r, which restores the value saved by the setup's s, so a user's own setting
  // survives.
  EXPECT_EQ(ResetSequence(TraitsForTerm(c.term, true)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, ResetSequenceTest,
    ::testing::Values(SequenceCase{"xterm", "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1036r"},
                      SequenceCase{"tmux", "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1036r"},
                      // screen has no DECSCUSR: nothing to reset.
                      SequenceCase{"screen", "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1036r"},
                      // Never DECSCUSR on the Linux console; its own cursor sequence instead.
                      SequenceCase{"linux", "\x1b[0m\x1b[?7h\x1b[?0c\x1b[?25h"}));

TEST(ResetSequence, EndsSynchronizedOutputWhereItWasUsed) {
  // TraitsForTerm leaves synchronizedOutput false, so the test sets it by hand. The end of
  // synchronized output must come first: a terminal still holding back a frame would otherwise
  // hold back the rest of the reset too.
  TerminalTraits traits = TraitsForTerm("xterm", true);
  traits.synchronizedOutput = true;
  EXPECT_EQ(ResetSequence(traits), "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1036r");
}

// ---------------------------------------------------------------------------------------------
// On a pseudo-terminal.

// Generous: only a broken program ever meets it, and it turns a hang into a failure.
constexpr int kSafetyMilliseconds = 10'000;

// Text the child writes straight to the terminal, so that it arrives in order with the
// terminal's own bytes.
void Mark(std::string_view what) {
  const std::string text = "@@" + std::string(what) + "@@";
  // The result is ignored here: a marker that did not get through shows up in the test process,
  // where ReadUntil fails.
  [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
}

std::string Marker(std::string_view what) {
  return "@@" + std::string(what) + "@@";
}

// Puts the text on one row from column 1 on: the first letter of "SYNC-MARK" goes to column 1 and
// the last to column 9. The caller must choose a text that fits the row.
Frame FrameWithText(std::string_view text, int row) {
  Frame frame;
  for (std::size_t i = 0; i < text.size(); ++i) {
    frame.At(row, 1 + static_cast<int>(i)).code = static_cast<std::uint8_t>(text[i]);
  }
  return frame;
}

// A character key gives C and its code, so q is "C113" and Ctrl+C is "C3". Other kinds all give X,
// which is enough to tell that a key did not arrive as a character.
std::string Describe(const KeyEvent& key) {
  return (key.kind == KeyEvent::Kind::Character ? "C" : "X") + std::to_string(key.code);
}

// Reports every key as a marker until the letter q.
void EchoKeysUntilQ(PosixTerminal& terminal) {
  for (;;) {
    // Keys are polled before waiting, so those already received are reported first and the child
    // blocks only when none is left.
    const std::optional<KeyEvent> key = terminal.PollKey();
    if (!key) {
      terminal.WaitForInput(std::nullopt);
      continue;
    }
    // The size goes into each marker so that a test can see, along with the key, which size the
    // terminal object holds after a resize.
    Mark("key " + Describe(*key) + " size " + std::to_string(terminal.Rows()) + "x" +
         std::to_string(terminal.Columns()));
    if (*key == CharacterKey('q')) return;
  }
}

void WaitForever(PosixTerminal& terminal) {
  for (;;) {
    // Keys are taken and dropped. The function has no return, so a child in it ends by a signal or
    // by an exception such as InputEnded.
    while (terminal.PollKey()) {
    }
    terminal.WaitForInput(std::nullopt);
  }
}

// A child process whose controlling terminal is a fresh pseudo-terminal.
class PtyChild {
 public:
  // Returns only in the test process; the child runs the body and leaves through _exit. A gtest
  // check inside a body would fail in the child's copy of the test state, so bodies report through
  // markers and their status.
  PtyChild(const char* term, std::function<int()> body) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty";
      return;
    }
    termios cooked{};
    tcgetattr(slave_, &cooked);
    // These are flags that raw mode clears. Setting them here makes the modes before differ from
    // raw ones whatever openpty's defaults are, so a missing restore cannot go unnoticed.
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    tcsetattr(slave_, TCSANOW, &cooked);
    // Read back instead of copied from cooked, so that later comparisons are with what the kernel
    // really holds.
    tcgetattr(slave_, &before_);

    pid_ = fork();
    if (pid_ == 0) {
      // The child must not keep its copy of the master: with it open, closing the test's copy in
      // HangUp would not hang up the terminal.
      close(master_);
      login_tty(slave_);  // the slave becomes fds 0 to 2 and the controlling terminal
      setenv("TERM", term, 1);
      // Several tests kill the child with signals such as SIGSEGV and SIGABRT; the zero limit
      // keeps them from leaving core files.
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      int status = 0;
      try {
        status = body();
      } catch (const InputEnded&) {
        // The end of the input becomes status 1, which the hang-up test expects. Other standard
        // exceptions give 99 and a marker with their text, which then appears in the message of
        // the failed ReadUntil.
        status = 1;
      } catch (const std::exception& e) {
        Mark(std::string("exception ") + e.what());
        status = 99;
      }
      // Not exit: the child is a copy of the test program and must neither run its exit handlers
      // nor flush output buffered before the fork.
      _exit(status);
    }
  }

  ~PtyChild() {
    // The test for a positive pid matters: after a failed openpty it is still -1, and kill(-1)
    // would signal every process the user may signal. A reaped child is skipped because its pid
    // may already belong to another process.
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  const termios& ModesBefore() const { return before_; }
  termios ModesNow() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }

  // Reads the terminal until the child writes the marker; true when it came.
  bool ReadUntil(std::string_view what) { return ReadUntilText(Marker(what)); }

  // Reads the terminal until it has shown the text; true when it did.
  bool ReadUntilText(std::string_view text) {
    std::size_t at;
    // The search starts at from_, so taken bytes cannot match again. Bytes not yet taken can: two
    // calls for the same text without a Take between them find the same place.
    while ((at = output_.find(text, from_)) == std::string::npos) {
      // The limit applies to each wait for new bytes, not to the whole search. As the test holds
      // the slave open, a dead child gives no end of file here, only silence until the limit.
      if (!ReadSome()) {
        ADD_FAILURE() << "no " << Printable(text) << " in: " << Printable(output_.substr(from_));
        return false;
      }
    }
    // Bytes after the match stay for the next call. If "@@open@@" is found at 12, until_ becomes
    // 20 and Take returns everything from from_ up to there, marker included.
    until_ = at + text.size();
    return true;
  }

  // The bytes up to the end of what the last ReadUntil found.
  std::string Take() {
    std::string taken = output_.substr(from_, until_ - from_);
    from_ = until_;
    return taken;
  }

  // All bytes read so far that were not taken yet.
  std::string TakeRest() {
    std::string taken = output_.substr(from_);
    // Moves both positions to the end, so a following Take returns an empty string.
    from_ = until_ = output_.size();
    return taken;
  }

  // Bytes written to the master are input for the slave and pass through its line discipline. With
  // cooked modes, "\x03" would raise SIGINT instead of reaching the child as a byte.
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void Resize(unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    // When the size changes, the kernel sends SIGWINCH to the foreground process group of the
    // terminal, so the child needs no separate signal.
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Goes to the one process, not to its group.
  void Signal(int signal) { kill(pid_, signal); }

  void HangUp() {
    close(master_);
    // The -1 tells WaitForExit not to read and the destructor not to close a descriptor number
    // that may have been reused.
    master_ = -1;
  }

  // The child's wait status, reading the terminal meanwhile so that it never blocks writing.
  int WaitForExit() {
    int status = 0;
    for (int waited = 0; waited < kSafetyMilliseconds; waited += 10) {
      // WNOHANG gives 0 while the child runs. Waiting without it could deadlock: a child writing
      // to a full terminal would block, with nobody reading the master.
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        reaped_ = true;
        // What the child wrote just before its end may still be queued. A wait of 0 collects it
        // and stops as soon as nothing is left, so that TakeRest sees all of it.
        while (master_ >= 0 && ReadSome(0)) {
        }
        return status;
      }
      if (master_ < 0 || !ReadSome(10)) usleep(10'000);
    }
    ADD_FAILURE() << "the child did not end";
    // The child is not marked as reaped here, so the destructor still kills it.
    return -1;
  }

  static std::string Printable(std::string_view bytes) {
    std::string out;
    // Unsigned, or bytes from 0x80 up could be negative where char is signed and be taken for
    // control characters.
    for (unsigned char c : bytes) {
      if (c == 0x1b) {
        out += "\\e";
      } else if (c < 0x20 || c == 0x7F) {
        out += "\\x" + std::to_string(c);
      } else {
        out += static_cast<char>(c);
      }
    }
    return out;
  }

 private:
  bool ReadSome(int waitMilliseconds = kSafetyMilliseconds) {
    pollfd p{master_, POLLIN, 0};
    // False covers both a timeout and a failed poll; callers treat them alike, as nothing more to
    // read for now.
    if (poll(&p, 1, waitMilliseconds) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  termios before_{};
  // Everything read so far; it is never shortened. from_ is the end of what was taken and until_
  // the end of the last match, with from_ <= until_ <= output_.size().
  std::string output_;
  std::size_t from_ = 0;
  std::size_t until_ = 0;
};

// Names the flags itself instead of comparing with RawModeOf, so a mistake there cannot hide
// itself in the tests on the pseudo-terminal.
bool IsRaw(const termios& modes) {
  return (modes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 &&
         (modes.c_iflag & (IXON | ICRNL | ISTRIP)) == 0 && modes.c_cc[VMIN] == 1 &&
         modes.c_cc[VTIME] == 0;
}

TEST(PosixTerminalOnPty, RawWhileRunningAndTheSameModesAfterwards) {
  PtyChild child("xterm-256color", [] {
    auto terminal = PosixTerminal::Open();
    Mark("open");
    EchoKeysUntilQ(*terminal);
    terminal->Restore();
    Mark("restored");
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  EXPECT_TRUE(IsRaw(child.ModesNow()));
  // Equality, not a search: opening must send the setup and nothing else, with all of it out
  // before Open returns.
  EXPECT_EQ(child.Take(),
            SetupSequence(TraitsForTerm("xterm-256color", true), true) + Marker("open"));
  child.Type("q");
  ASSERT_TRUE(child.ReadUntil("restored"));
  // The modes are read only after the marker. Without that wait the test would race with the
  // child's Restore.
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  EXPECT_EQ(child.WaitForExit(), 0);
}

// The first Take removes the frame, so the second holds just what followed. The reset must stand
// once, before "restored", and nothing may stand between the two markers, where the second Restore
// and the destructor run.
TEST(PosixTerminalOnPty, RestoreSendsTheResetOnceAndLeavesTheScreen) {
  PtyChild child("linux", [] {
    auto terminal = PosixTerminal::Open();
    terminal->Show(FrameWithText("LAST-SCREEN", 3));
    Mark("shown");
    terminal->Restore();
    Mark("restored");
    terminal->Restore();  // the destructor restores once more: nothing more is sent
    terminal.reset();
    Mark("destroyed");
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("shown"));
  EXPECT_NE(child.Take().find("LAST-SCREEN"), std::string::npos);
  ASSERT_TRUE(child.ReadUntil("destroyed"));
  // No clearing and no cursor move: the last screen stays as it was.
  EXPECT_EQ(child.Take(),
            ResetSequence(TraitsForTerm("linux", true)) + Marker("restored") + Marker("destroyed"));
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(PosixTerminalOnPty, ControlKeysArriveAsKeysAndStopNothing) {
  PtyChild child("xterm", [] {
    auto terminal = PosixTerminal::Open();
    Mark("open");
    EchoKeysUntilQ(*terminal);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  // Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q, Ctrl+\, Ctrl+V, Ctrl+D: each one byte, each a key.
  const struct {
    const char* bytes;
    const char* key;
  } cases[] = {{"\x03", "C3"},  {"\x1a", "C26"}, {"\x13", "C19"}, {"\x11", "C17"},
               {"\x1c", "C28"}, {"\x16", "C22"}, {"\x04", "C4"},  {"\r", "C13"}};
  // With cooked modes these bytes would raise signals, pause the output, quote the next key or end
  // the input. "\r" checks ICRNL: it must arrive as 13, not as 10.
  for (const auto& c : cases) {
    child.Type(c.bytes);
    EXPECT_TRUE(child.ReadUntil(std::string("key ") + c.key + " size 25x80")) << c.key;
    child.Take();
  }
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 25x80"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(PosixTerminalOnPty, ALoneEscBecomesTheEscKeyAfterItsWait) {
  PtyChild child("xterm", [] {
    auto terminal = PosixTerminal::Open();
    Mark("open");
    EchoKeysUntilQ(*terminal);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  child.Type("\x1b");
  // An Esc byte also begins longer sequences, so it counts as a key of its own only when nothing
  // follows in time. The q must wait for this marker, or the two could be read together as Alt+q.
  EXPECT_TRUE(child.ReadUntil("key C27 size 25x80"));
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 25x80"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(PosixTerminalOnPty, AResizeRepaintsTheLastFrameWhole) {
  PtyChild child("xterm", [] {
    auto terminal = PosixTerminal::Open();
    terminal->Show(FrameWithText("RESIZE-MARK", 5));
    Mark("shown");
    terminal->Show(FrameWithText("RESIZE-MARK", 5));  // unchanged: nothing sent
    Mark("again");
    EchoKeysUntilQ(*terminal);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("shown"));
  EXPECT_NE(child.Take().find("RESIZE-MARK"), std::string::npos);
  ASSERT_TRUE(child.ReadUntil("again"));
  // The equal frame must send nothing. That makes the text seen after the resize a repaint and not
  // a late part of an earlier Show.
  EXPECT_EQ(child.Take(), Marker("again"));
  child.Resize(30, 100);
  // No key is typed yet, so the repaint has to come out of the child's waiting loop by itself. It
  // has no marker, hence the search for the frame's text.
  EXPECT_TRUE(child.ReadUntilText("RESIZE-MARK"));
  child.Take();
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 30x100"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(PosixTerminalOnPty, TonesOnAPtyRingTheBellAndFrequencyZeroIsSilent) {
  PtyChild child("xterm", [] {
    auto terminal = PosixTerminal::Open();
    Mark("open");
    terminal->StartTone(0, std::chrono::milliseconds(57));
    terminal->StopTone();
    Mark("silent");
    terminal->StartTone(900, std::chrono::milliseconds(57));
    Mark("tone");
    terminal->Bell();
    Mark("bell");
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  child.Take();
  ASSERT_TRUE(child.ReadUntil("bell"));
  // The markers separate the calls: nothing from frequency 0 or from StopTone, one BEL from the
  // tone of 900 and one from Bell.
  EXPECT_EQ(child.Take(), Marker("silent") + "\x07" + Marker("tone") + "\x07" + Marker("bell"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

TEST(PosixTerminalOnPty, AHangUpEndsTheWaitWithStatusOne) {
  PtyChild child("xterm", [] {
    signal(SIGHUP, SIG_IGN);  // as under nohup: the end of the input must end the program
    auto terminal = PosixTerminal::Open();
    Mark("open");
    WaitForever(*terminal);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  child.HangUp();
  const int status = child.WaitForExit();
  // WaitForever does not return, so status 1 can come only from the InputEnded handler in
  // PtyChild. Had SIGHUP killed the child, WIFEXITED would be false.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// In the reply, the number after the semicolon is the state of the mode: 0 unknown, 1 set, 2
// reset, 4 permanently reset. With 1 and 2 the program can switch it, so frames are wrapped; with
// 0 and 4 they are not.
struct SyncCase {
  const char* reply;
  bool wrapped;
};

class SynchronizedOutputTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SynchronizedOutputTest, FramesAreWrappedOnlyWhereTheTerminalKnowsTheMode) {
  const SyncCase c = GetParam();
  PtyChild child("xterm", [] {
    auto terminal = PosixTerminal::Open();
    Mark("open");
    EchoKeysUntilQ(*terminal);
    terminal->Show(FrameWithText("SYNC-MARK", 1));
    Mark("shown");
    terminal->Restore();
    Mark("restored");
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  EXPECT_NE(child.Take().find("\x1b[?2026$p"), std::string::npos);
  // The reply goes in ahead of the q, and the child shows its frame only after the q. So the reply
  // has been handled by then, without any delay in the test.
  child.Type(c.reply);
  child.Type("q");
  ASSERT_TRUE(child.ReadUntil("shown"));
  const std::string frame = child.Take();
  EXPECT_NE(frame.find("SYNC-MARK"), std::string::npos);
  EXPECT_EQ(frame.find("\x1b[?2026h") != std::string::npos, c.wrapped) << child.Printable(frame);
  EXPECT_EQ(frame.find("\x1b[?2026l") != std::string::npos, c.wrapped) << child.Printable(frame);
  ASSERT_TRUE(child.ReadUntil("restored"));
  // The final reset must follow the same answer: it ends synchronized output only where the
  // terminal said it knows the mode.
  EXPECT_EQ(child.Take().find("\x1b[?2026l") != std::string::npos, c.wrapped);
  EXPECT_EQ(child.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Replies, SynchronizedOutputTest,
                         ::testing::Values(SyncCase{"\x1b[?2026;0$y", false},
                                           SyncCase{"\x1b[?2026;1$y", true},
                                           SyncCase{"\x1b[?2026;2$y", true},
                                           SyncCase{"\x1b[?2026;4$y", false}));

TEST(PosixTerminalOnPty, AStopHandsTheTerminalBackAndAContinueTakesItAgain) {
  // A stop signal to a process group without a parent in the session is dropped, so a small
  // "shell" stays in the session and runs the terminal in a job of its own.
  PtyChild child("xterm", [] {
    // The job waits on this pipe until it has its own process group and is in the foreground.
    // Opening the terminal earlier could change its modes from the background, which stops a
    // process with SIGTTOU.
    int go[2];
    if (pipe(go) != 0) return 98;
    const pid_t job = fork();
    if (job == 0) {
      char byte;
      if (read(go[0], &byte, 1) != 1) _exit(97);
      auto terminal = PosixTerminal::Open();
      terminal->Show(FrameWithText("STOP-MARK", 4));
      Mark("pid " + std::to_string(getpid()));
      Mark("open");
      EchoKeysUntilQ(*terminal);
      // Returns into the PtyChild constructor of the job process, which ends there through _exit,
      // so the job does not run on into the shell's part.
      return 0;
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    if (write(go[1], "!", 1) != 1) return 96;
    // WUNTRACED makes waitpid report stops as well as the end. Each stop gives a marker and
    // another wait; the loop ends when the job has exited or was killed.
    int status = 0;
    while (waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) Mark("stopped");
    // The job's own status is passed on. The values from 95 to 98 tell which step failed, 95 being
    // a job that did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 95;
  });
  ASSERT_TRUE(child.ReadUntil("open"));
  const std::string opened = child.Take();
  // The 6 skips "@@pid " itself. In "@@pid 4711@@" the position is then that of the 4, and the
  // next "@@" ends the number. The test needs this pid because PtyChild knows only the shell's.
  const std::size_t at = opened.find("@@pid ") + 6;
  const pid_t job = std::stoi(opened.substr(at, opened.find("@@", at) - at));
  ASSERT_GT(job, 0);
  ASSERT_TRUE(IsRaw(child.ModesNow()));

  // Sent as a signal because Ctrl+Z is an ordinary key in raw mode.
  kill(job, SIGTSTP);
  ASSERT_TRUE(child.ReadUntil("stopped"));
  // The leading CAN byte cancels an escape sequence the signal may have cut in half, which would
  // otherwise swallow the start of the reset. A plain Restore does not send it.
  EXPECT_EQ(child.Take(), "\x18" + ResetSequence(TraitsForTerm("xterm", true)) + Marker("stopped"));
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));

  kill(job, SIGCONT);
  ASSERT_TRUE(child.ReadUntilText("STOP-MARK"));  // the whole frame again
  const std::string resumed = child.Take();
  // The setup must be sent again because the shell had the terminal meanwhile, but without the
  // query, as its answer is already known. A search is enough here, since the frame's bytes
  // follow.
  EXPECT_NE(resumed.find(SetupSequence(TraitsForTerm("xterm", true), false)), std::string::npos);
  EXPECT_TRUE(IsRaw(child.ModesNow()));
  child.Type("q");
  EXPECT_TRUE(child.ReadUntil("key C113 size 25x80"));
  EXPECT_EQ(child.WaitForExit(), 0);
}

struct SignalCase {
  int signal;
  bool writesReset;  // not after a hang-up: the terminal is gone
};

// Checks three things for each signal: the modes are back, the right bytes were sent, and the wait
// status still names the signal, so that a parent sees the true cause of death.
class SignalRestoreTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalRestoreTest, RestoresThenDiesOfTheSignal) {
  const SignalCase c = GetParam();
  PtyChild child("xterm", [] {
    auto terminal = PosixTerminal::Open();
    terminal->Show(FrameWithText("BEFORE-SIGNAL", 2));
    Mark("shown");
    WaitForever(*terminal);
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("shown"));
  // Drops the setup and the frame, so that TakeRest later holds only what the signal caused.
  child.Take();
  ASSERT_TRUE(IsRaw(child.ModesNow()));
  child.Signal(c.signal);
  const int status = child.WaitForExit();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  const std::string reset = "\x18" + ResetSequence(TraitsForTerm("xterm", true));
  // For SIGHUP the pseudo-terminal is in fact still open here, so the empty string shows that the
  // program wrote nothing, not that its bytes were lost. The modes must be restored even then.
  EXPECT_EQ(child.TakeRest(), c.writesReset ? reset : "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalRestoreTest,
                         ::testing::Values(SignalCase{SIGTERM, true}, SignalCase{SIGINT, true},
                                           SignalCase{SIGQUIT, true}, SignalCase{SIGHUP, false},
                                           SignalCase{SIGSEGV, true}, SignalCase{SIGABRT, true},
                                           SignalCase{SIGBUS, true}, SignalCase{SIGFPE, true},
                                           SignalCase{SIGILL, true}));

TEST(PosixTerminalOnPty, ACrashInsideTheProgramRestoresToo) {
  PtyChild child("xterm", [] {
    auto terminal = PosixTerminal::Open();
    Mark("shown");
    // abort unwinds nothing, so the terminal's destructor does not run and the restore has to come
    // from the handling of SIGABRT.
    std::abort();
    return 0;
  });
  ASSERT_TRUE(child.ReadUntil("shown"));
  child.Take();
  const int status = child.WaitForExit();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  EXPECT_TRUE(SameModes(child.ModesNow(), child.ModesBefore()));
  EXPECT_EQ(child.TakeRest(), "\x18" + ResetSequence(TraitsForTerm("xterm", true)));
}

}  // namespace
}  // namespace halvoren
