// The harness itself, checked against small shell commands whose output is known.
#include "tests/e2e/vterm_session.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>

#include "posix/tty_posix.hpp"
#include "terminal/pc_colours.hpp"

namespace halvoren::e2e {
namespace {

// Runs the script with `sh -c`. Scripts whose screen is examined mostly end in `sleep 30`, so the
// program is still there while the test looks; those that test the ending leave it out.
VtermSession::Options Shell(const std::string& script, testing::ScreenSize size = {}) {
  VtermSession::Options options;
  options.launch.program = "/bin/sh";
  options.launch.arguments = {"-c", script};
  options.launch.size = size;
  return options;
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. Rows
// come padded with blanks, which is why some callers add a trailing blank to show that nothing
// follows the text.
bool RowStartsWith(const VtermSession& s, int row, const std::string& text) {
  return s.RowText(row).rfind(text, 0) == 0;
}

struct ColorCase {
  // The parameters alone, without the "\033[" before them and the "m" after them, which the test
  // adds.
  const char* sgr;
  int foreground;
  int background;
  bool blink;
};

class SgrColors : public ::testing::TestWithParam<ColorCase> {};

TEST_P(SgrColors, ReachTheCellAsPaletteIndexes) {
  const ColorCase& c = GetParam();
  // The doubled backslash leaves the escape for the shell's printf to make. X takes the colours
  // under test, Y comes after a reset: once Y is in column 2, X has been processed, and Y shows
  // that the colours do not leak into the next cell.
  VtermSession s(Shell(std::string("printf '\\033[") + c.sgr + "mX\\033[0mY'; sleep 30"));
  ASSERT_TRUE(s.WaitFor([&] { return s.CellAt(1, 2).character == U'Y'; }));
  testing::ScreenCell cell = s.CellAt(1, 1);
  EXPECT_EQ(cell.character, U'X');
  EXPECT_EQ(cell.foreground, c.foreground);
  EXPECT_EQ(cell.background, c.background);
  EXPECT_EQ(cell.blink, c.blink);
  EXPECT_EQ(s.CellAt(1, 2).foreground, testing::kDefaultColor);
  EXPECT_EQ(s.CellAt(1, 2).background, testing::kDefaultColor);
}

// The table is written in PC colour numbers and converted, because the two orders differ: SGR 36
// on 44 is cyan on blue, 3 on 1 for the PC but 6 on 4 in ANSI. "1;33" expects the same foreground
// as "93", so bold has to brighten the colour.
INSTANTIATE_TEST_SUITE_P(
    Table, SgrColors,
    ::testing::Values(ColorCase{"36;44", AnsiColourOfPc(3), AnsiColourOfPc(1), false},
                      ColorCase{"93;44", AnsiColourOfPc(14), AnsiColourOfPc(1), false},
                      ColorCase{"1;33;44", AnsiColourOfPc(14), AnsiColourOfPc(1), false},
                      ColorCase{"0;93;41;5", AnsiColourOfPc(14), AnsiColourOfPc(4), true},
                      ColorCase{"31;46", AnsiColourOfPc(4), AnsiColourOfPc(3), false}),
    [](const ::testing::TestParamInfo<ColorCase>& param) {
      // A semicolon is not allowed in a test name: "36;44" gives "Sgr36_44".
      std::string name = std::string("Sgr") + param.param.sgr;
      std::replace(name.begin(), name.end(), ';', '_');
      return name;
    });

TEST(VtermSession, ShowsUtf8BoxDrawingAsUnicode) {
  // Nine bytes in octal, three for each character; 342 225 224 is U+2554. The last check wants a
  // blank in column 4, so each character has to take one column.
  VtermSession s(Shell("printf '\\342\\225\\224\\342\\225\\220\\342\\225\\227'; sleep 30"));
  ASSERT_TRUE(s.WaitFor([&] { return s.CellAt(1, 3).character == U'╗'; }));
  EXPECT_EQ(s.CellAt(1, 1).character, U'╔');
  EXPECT_EQ(s.CellAt(1, 2).character, U'═');
  EXPECT_TRUE(RowStartsWith(s, 1, "╔═╗ "));
}

struct CursorCase {
  const char* sequence;
  bool visible;
  bool blink;
  testing::CursorShape shape;
};

// "BlinkingBlock", "SteadyBarHidden": what the sequence leaves the cursor as.
std::string CursorCaseName(const ::testing::TestParamInfo<CursorCase>& param) {
  const CursorCase& c = param.param;
  // Indexed by the enumerator's value, so the order must stay that of testing::CursorShape.
  const char* const shapes[] = {"Block", "Underline", "Bar"};
  return std::string(c.blink ? "Blinking" : "Steady") + shapes[static_cast<int>(c.shape)] +
         (c.visible ? "" : "Hidden");
}

class CursorSequences : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorSequences, SetVisibilityAndShape) {
  const CursorCase& c = GetParam();
  // The text is written after the sequence under test, so its arrival shows that the sequence was
  // processed. It starts in column 12 and is four long, which leaves the cursor in column 16.
  VtermSession s(Shell(std::string("printf '") + c.sequence + "\\033[7;12Hdone'; sleep 30"));
  ASSERT_TRUE(s.WaitFor([&] { return RowStartsWith(s, 7, std::string(11, ' ') + "done"); }));
  testing::CursorState cursor = s.Cursor();
  EXPECT_EQ(cursor.row, 7);
  EXPECT_EQ(cursor.column, 16);
  EXPECT_EQ(cursor.visible, c.visible);
  EXPECT_EQ(cursor.blink, c.blink);
  EXPECT_EQ(cursor.shape, c.shape);
}

// The empty sequence pins the state the emulator starts in, a visible blinking block. The last
// case hides and shows the cursor again, which must not lose the steady bar.
INSTANTIATE_TEST_SUITE_P(
    Table, CursorSequences,
    ::testing::Values(CursorCase{"", true, true, testing::CursorShape::Block},
                      CursorCase{"\\033[?25l", false, true, testing::CursorShape::Block},
                      CursorCase{"\\033[2 q", true, false, testing::CursorShape::Block},
                      CursorCase{"\\033[3 q", true, true, testing::CursorShape::Underline},
                      CursorCase{"\\033[6 q\\033[?25l\\033[?25h", true, false,
                                 testing::CursorShape::Bar}),
    CursorCaseName);

TEST(VtermSession, KeepsTheRawBytesTheEmulatorSwallows) {
  VtermSession s(Shell("printf '\\033[?1c\\033[?2026h.\\033[?2026l'; sleep 30"));
  // Waits for the last sequence rather than for the dot, so that the comparison of the whole
  // output does not run on half of it.
  ASSERT_TRUE(s.WaitFor([&] { return s.RawOutput().find("\x1b[?2026l") != std::string::npos; }));
  EXPECT_EQ(s.RawOutput(), "\x1b[?1c\x1b[?2026h.\x1b[?2026l");
  EXPECT_EQ(s.CellAt(1, 1).character, U'.');
}

TEST(VtermSession, TypedKeysReachTheProgram) {
  VtermSession s(Shell("read line; printf 'got:%s;' \"$line\"; sleep 30"));
  s.SendKeys("abc\r");
  // Row 1 holds the terminal's echo of the typed line, so the program's answer is looked for in
  // row 2.
  EXPECT_TRUE(s.WaitFor([&] { return s.RowText(2).find("got:abc;") == 0; })) << s.RowText(2);
}

TEST(VtermSession, PassesTheEnvironmentGiven) {
  auto options = Shell("printf '%s|%s|%s|' \"$TERM\" \"$LANG\" \"$EXTRA\"; sleep 30");
  // LANG is not given here, yet C.UTF-8 is expected: the launch supplies it. The bar after each
  // value shows where it ends, so a blank inside "x y" cannot be mistaken for padding.
  options.launch.environment = {{"TERM", "linux"}, {"EXTRA", "x y"}};
  VtermSession s(options);
  EXPECT_TRUE(s.WaitFor([&] { return RowStartsWith(s, 1, "linux|C.UTF-8|x y|"); })) << s.RowText(1);
}

TEST(VtermSession, KeepsStandardErrorApartWhenAsked) {
  auto options = Shell("printf 'on screen'; printf 'to stderr\\n' >&2; exit 0");
  options.launch.separateStandardError = true;
  VtermSession s(options);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.StandardError(), "to stderr\n");
  EXPECT_TRUE(RowStartsWith(s, 1, "on screen ")) << s.RowText(1);
  EXPECT_EQ(s.RawOutput().find("to stderr"), std::string::npos);
}

TEST(VtermSession, ShowsStandardErrorOnTheScreenByDefault) {
  VtermSession s(Shell("printf 'to stderr' >&2; exit 0"));
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(s.StandardError(), "");
  EXPECT_TRUE(RowStartsWith(s, 1, "to stderr")) << s.RowText(1);
}

TEST(VtermSession, GivesTheProgramTheScreenSize) {
  // `stty size` prints rows before columns, the same order as in ScreenSize. Cells count from 1,
  // so row 30 is the last valid one and row 31 throws.
  VtermSession s(Shell("stty size; sleep 30", {30, 100}));
  EXPECT_TRUE(s.WaitFor([&] { return RowStartsWith(s, 1, "30 100 "); })) << s.RowText(1);
  EXPECT_EQ(s.Screen().Size().columns, 100);
  EXPECT_NO_THROW(s.CellAt(30, 100));
  EXPECT_THROW(s.CellAt(31, 1), std::out_of_range);
}

TEST(VtermSession, RunsTheProgramWithoutTheRightToSetTheClock) {
  VtermSession s(Shell("grep CapBnd /proc/self/status; sleep 30"));
  ASSERT_TRUE(s.WaitFor([&] { return RowStartsWith(s, 1, "CapBnd:"); }));
  // CAP_SYS_TIME is capability 25: bit 1 of the seventh hex digit from the right.
  std::string mask = s.RowText(1).substr(8, 16);
  // Sixteen digits, so the seventh from the right has index 9. In 000001fffdffffff that is d,
  // binary 1101, and d & 2 is 0: the right is gone. An f there would give 2.
  int digit = std::stoi(mask.substr(16 - 7, 1), nullptr, 16);
  EXPECT_EQ(digit & 2, 0) << mask;
}

struct ExitCase {
  const char* script;
  testing::ExitStatus expected;
};

class ExitStatuses : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatuses, AreReported) {
  VtermSession s(Shell(GetParam().script));
  ASSERT_TRUE(s.WaitForExit());
  // Ended() holds a value only once the program has ended, so the assertion above has to come
  // before this dereference.
  const testing::ExitStatus& got = *s.Ended();
  const testing::ExitStatus& want = GetParam().expected;
  EXPECT_EQ(got.exited, want.exited);
  EXPECT_EQ(got.code, want.code);
  EXPECT_EQ(got.signalled, want.signalled);
  EXPECT_EQ(got.signal, want.signal);
}

// `$$` is the shell's own process id, so the shell itself dies of the signal and no exit code is
// reported.
INSTANTIATE_TEST_SUITE_P(Table, ExitStatuses,
                         ::testing::Values(ExitCase{"exit 0", {true, 0, false, 0}},
                                           ExitCase{"exit 3", {true, 3, false, 0}},
                                           ExitCase{"kill -TERM $$", {false, 0, true, SIGTERM}},
                                           ExitCase{"kill -HUP $$", {false, 0, true, SIGHUP}}),
                         [](const ::testing::TestParamInfo<ExitCase>& param) {
                           const testing::ExitStatus& status = param.param.expected;
                           return status.exited ? "Exit" + std::to_string(status.code)
                                                : "Signal" + std::to_string(status.signal);
                         });

TEST(VtermSession, SignalsReachTheProgram) {
  VtermSession s(
      Shell("trap 'echo caught; exit 7' TERM; echo ready; while :; do sleep 0.05; done"));
  // "ready" is printed after the trap is set. A signal sent earlier would kill the shell by
  // default instead of reaching the handler. The short sleeps in the loop matter too: a shell runs
  // its trap only when the foreground command has finished.
  ASSERT_TRUE(s.WaitFor([&] { return RowStartsWith(s, 1, "ready"); }));
  s.SendSignal(SIGTERM);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(s.Ended()->exited);
  EXPECT_EQ(s.Ended()->code, 7);
}

TEST(VtermSession, SeesSettingsLeftChanged) {
  VtermSession s(Shell("stty raw -echo"));
  ASSERT_TRUE(s.WaitForExit());
  // The modes belong to the terminal and not to the process, so they can still be read after the
  // exit.
  EXPECT_FALSE(SameModes(s.ModesBeforeStart(), s.CurrentModes()));
}

TEST(VtermSession, SeesSettingsRestored) {
  VtermSession s(Shell("saved=$(stty -g); stty raw -echo; stty \"$saved\""));
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(SameModes(s.ModesBeforeStart(), s.CurrentModes()))
      << testing::DescribeModes(s.ModesBeforeStart()) << "\n"
      << testing::DescribeModes(s.CurrentModes());
}

TEST(VtermSession, AnswersNoQueryByDefault) {
  // Device attributes and the synchronized-output mode asked; the program waits for a reply.
  VtermSession s(Shell("stty raw -echo; printf '\\033[c\\033[?2026$p'; head -c 1 | od -c"));
  ASSERT_TRUE(s.WaitFor([&] { return s.RawOutput().find("2026$p") != std::string::npos; }));
  // `head` waits for a single byte, so any reply at all would let it finish and `od` print on row
  // 1. The wait gives a wrong reply time to show up before the row is found blank.
  ASSERT_TRUE(s.WaitUntilIdle());
  EXPECT_FALSE(s.Ended().has_value());
  EXPECT_EQ(s.RowText(1).find_first_not_of(' '), std::string::npos) << s.RowText(1);
}

TEST(VtermSession, AnswersTheSynchronizedOutputQueryWhenAsked) {
  // The query is printed in two pieces with a pause between them, so it usually arrives in two
  // reads and AnswerQueries has to find it across the seam. `head` takes 11 bytes, the exact
  // length of the reply below, and `od` prints each in a field four wide, hence the gaps in the
  // expected text.
  auto options = Shell(
      "stty raw -echo; printf '\\033[?20'; sleep 0.1; printf '26$p';"
      " head -c 11 | od -An -c");
  options.synchronizedOutputReply = "\x1b[?2026;2$y";
  VtermSession s(options);
  EXPECT_TRUE(s.WaitFor([&] {
    return s.RowText(1).find("033   [   ?   2   0   2   6") != std::string::npos;
  })) << s.RowText(1);
}

TEST(VtermSession, IdleWhenEveryTypedByteWasReadAndTheProgramWaitsAgain) {
  // `exec` makes cat the process whose reads and state the session watches, in place of the shell.
  // With echo off, "abc" in row 2 can come only from cat.
  VtermSession s(Shell("stty -echo; echo ready; exec cat"));
  ASSERT_TRUE(s.WaitFor([&] { return RowStartsWith(s, 1, "ready"); }));
  s.SendKeys("abc\r");
  ASSERT_TRUE(s.WaitUntilIdle());
  EXPECT_FALSE(s.Ended().has_value());
  EXPECT_TRUE(s.WaitFor([&] { return RowStartsWith(s, 2, "abc "); })) << s.RowText(2);
}

TEST(VtermSession, NotIdleWhileTypedBytesWaitUnread) {
  // A whole line: in canonical mode the kernel counts only complete lines as unread.
  VtermSession s(Shell("exec sleep 30"));
  s.SendKeys("x\r");
  // Asleep is not enough to be idle: `sleep` never reads, so the two typed bytes stay unread. The
  // full timeout passes when this succeeds, so it is kept short.
  EXPECT_FALSE(s.WaitUntilIdle(200ms));
}

TEST(VtermSession, WaitForGivesUpOnAConditionThatNeverHolds) {
  VtermSession s(Shell("sleep 30"));
  // Exercises the timeout alone: the program is still running afterwards, so the false does not
  // come from its ending.
  EXPECT_FALSE(s.WaitFor([] { return false; }, 50ms));
  EXPECT_FALSE(s.Ended().has_value());
}

}  // namespace
}  // namespace halvoren::e2e
