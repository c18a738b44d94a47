// The real program in a pseudo-terminal: its first complete screen (the title with the date
// step), the key that finishes it, and the terminal it leaves behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

// The terminal types the program tells apart, with what their keys send and what the
// program must never send them.
struct TerminalCase {
  // Goes into `HalvorenLaunch::term` through On, and with its punctuation replaced it becomes the
  // test's name through Name.
  const char* term;
  const char* f1;
  const char* keypadCentre;
  // The other family's cursor-shape sequence: DECSCUSR would print a stray "q" on an old
  // Linux console; the Linux cursor-size sequence means nothing to xterm.
  const char* foreignCursorSequence;
  // The shape the emulator shows for the insert mode's thin cursor, where the terminal is
  // told shapes in a way the emulator understands.
  std::optional<testing::CursorShape> insertShape;
};

// The one case with an `insertShape`, so the one for which the first screen's cursor shape is
// compared. Its forbidden pattern is the Linux console's cursor sequence, such as "\x1b[?2c".
const TerminalCase kXterm{"xterm-256color", "\x1bOP", "\x1b[E", R"(\x1b\[\?[0-9;]*c)",
                          testing::CursorShape::Underline};
// The console's F1 and keypad centre differ from xterm's. Its forbidden pattern needs the blank
// before the "q", as in "\x1b[4 q", so other sequences are not caught by it.
const TerminalCase kLinux{"linux", "\x1b[[A", "\x1b[G", R"(\x1b\[[0-9]* q)", std::nullopt};
// Sends the same keys as xterm and must not get the Linux sequence either, but has no shape to
// expect: the shape check is skipped for it.
const TerminalCase kScreen{"screen", "\x1bOP", "\x1b[E", R"(\x1b\[\?[0-9;]*c)", std::nullopt};

// GoogleTest finds this by argument-dependent lookup and prints it in failure messages, so it has
// to stay in the namespace of TerminalCase.
void PrintTo(const TerminalCase& t, std::ostream* out) {
  *out << "TERM=" << t.term;
}

// GoogleTest takes only letters, digits and underscores in a parameter's name: "xterm-256color"
// becomes "xterm_256color". The cast matters because std::isalnum is undefined for negative char
// values.
std::string Name(const TerminalCase& t) {
  std::string name;
  for (char c : std::string(t.term)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

HalvorenLaunch On(const TerminalCase& terminal, testing::ScreenSize size = {}) {
  HalvorenLaunch launch = Halvoren();
  launch.term = terminal.term;
  launch.size = size;
  return launch;
}

// Built once at the first call and kept until the test program ends, so callers may hold the
// reference.
const ExpectedScreen& FirstScreen() {
  static const ExpectedScreen screen = DateStepScreen(kStartDate);
  return screen;
}

// Enter in the date field and in the time field, each confirming the clock's own value, which
// sets nothing and writes the hardware clock: the program then waits for the finishing key.
::testing::AssertionResult ReachTheFinish(ProgramRun& run) {
  // Each key is sent only after the screen it belongs to has appeared, so a failure names the step
  // that was missed. Callers wrap the result in ASSERT_TRUE, since their later checks mean nothing
  // before the finish.
  if (!run.WaitForScreen(FirstScreen())) {
    return ::testing::AssertionFailure() << "no date step:\n" << run.DifferencesFrom(FirstScreen());
  }
  run.Session().SendKeys("\r");
  const ExpectedScreen timeStep = TimeStepScreen(kStartDate, kStartTime);
  if (!run.WaitForScreen(timeStep)) {
    return ::testing::AssertionFailure() << "no time step:\n" << run.DifferencesFrom(timeStep);
  }
  run.Session().SendKeys("\r");
  // The second Enter leaves the time step on the screen, so no change of cells tells that it was
  // taken. The count of hardware clock writes does: one for each confirmed step.
  if (!run.WaitForHardwareClockWrites(2)) {
    return ::testing::AssertionFailure() << "the two steps were not both confirmed";
  }
  // A program that ended by itself here would otherwise let the tests of the finishing keys pass
  // without their key having done anything.
  if (run.Session().Ended()) return ::testing::AssertionFailure() << "ended before the finish";
  return ::testing::AssertionSuccess();
}

class FirstScreenOn : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(FirstScreenOn, ShowsTheTitleAndTheDateStepCellByCell) {
  ProgramRun run(On(GetParam()));
  // The result is dropped on purpose: after a timeout the next line fails with the list of
  // differing cells, which says more than a plain false.
  run.WaitForScreen(FirstScreen());
  EXPECT_EQ(run.DifferencesFrom(FirstScreen()), "");
  const testing::CursorState cursor = run.Session().Cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 6);
  EXPECT_EQ(cursor.column, 61) << "the cursor is not right after the prefilled date";
  if (GetParam().insertShape) {
    EXPECT_EQ(cursor.shape, *GetParam().insertShape);
  }
  EXPECT_FALSE(run.Session().Ended().has_value());
  EXPECT_EQ(run.Log().Contents(), "") << "the clock was set before anything was confirmed";
}

TEST_P(FirstScreenOn, NoAlternateScreenAndNoForeignCursorSequence) {
  ProgramRun run(On(GetParam()));
  ASSERT_TRUE(ReachTheFinish(run));
  run.Session().SendKeys("a");
  ASSERT_TRUE(run.Session().WaitForExit());
  // Taken after the exit, when WaitForExit has pumped once more, so the searches also cover what
  // the program writes while it ends.
  const std::string& raw = run.Session().RawOutput();
  for (const char* alternate : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"}) {
    EXPECT_EQ(raw.find(alternate), std::string::npos) << "switches to the alternate screen";
  }
  EXPECT_FALSE(std::regex_search(raw, std::regex(GetParam().foreignCursorSequence)));
}

TEST_P(FirstScreenOn, NumericPadCentreKeyDoesNotFinishALetterDoes) {
  ProgramRun run(On(GetParam()));
  ASSERT_TRUE(ReachTheFinish(run));
  const ExpectedScreen atTheFinish = TimeStepScreen(kStartDate, kStartTime);
  run.Session().SendKeys(GetParam().keypadCentre);
  // Idle means the key's bytes were read and the program blocks again. Without this wait the two
  // checks below could pass merely because the key had not been handled yet.
  ASSERT_TRUE(run.Session().WaitUntilIdle()) << "the program did not go back to waiting";
  EXPECT_FALSE(run.Session().Ended().has_value());
  EXPECT_EQ(run.DifferencesFrom(atTheFinish), "");

  run.Session().SendKeys("x");
  ASSERT_TRUE(run.Session().WaitForExit());
  EXPECT_TRUE(EndedWithStatus(run.Session(), 0));
  EXPECT_EQ(run.DifferencesFrom(BlankScreen(3, 1)), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, FirstScreenOn, ::testing::Values(kXterm, kLinux, kScreen),
                         [](const auto& info) { return Name(info.param); });

// On a larger terminal (a framebuffer console of 160 x 50, a maximised window) the screen stands
// in its middle, and all around it is blue.
TEST(FirstScreen, OnALargerTerminalItStandsInTheMiddleAndTheRestIsBlue) {
  // Half the spare cells, rounded down, go above and to the left, and positions count from 1. For
  // 30 rows (30 - 25) / 2 + 1 = 3, for 100 columns (100 - 80) / 2 + 1 = 11; for 50 rows 25 / 2 + 1
  // = 13.
  const struct {
    testing::ScreenSize size;
    int top, left;  // the screen's first cell
  } cases[] = {{{30, 100}, 3, 11}, {{50, 160}, 13, 41}, {{60, 200}, 18, 61}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size.columns << "x" << c.size.rows);
    ProgramRun run(On(kXterm, c.size));
    const testing::VtermScreen& screen = run.Session().Screen();
    // Screen and margin must match in the same look. `screen` refers to the session's live
    // emulator, which WaitFor feeds between two checks, so the condition sees new cells each time.
    run.Session().WaitFor([&] {
      return Differences(screen, FirstScreen(), c.top, c.left).empty() &&
             MarginDifferences(screen, 1, c.top, c.left).empty();
    });
    EXPECT_EQ(Joined(Differences(screen, FirstScreen(), c.top, c.left)), "");
    EXPECT_EQ(Joined(MarginDifferences(screen, 1, c.top, c.left)), "");
    ASSERT_TRUE(run.Session().WaitFor([&] { return run.Session().Cursor().visible; }));
    // Both the offset and the field's place count from 1, hence the - 1. The 10 added to the
    // column is the length of the prefilled date.
    EXPECT_EQ(run.Session().Cursor().row, c.top - 1 + kFieldRow);
    EXPECT_EQ(run.Session().Cursor().column, c.left - 1 + kFieldColumn + 10);
  }
}

struct FinishingKey {
  const char* name;
  TerminalCase terminal;
  std::string bytes;
};

void PrintTo(const FinishingKey& k, std::ostream* out) {
  *out << k.name;
}

class FinishingKeys : public ::testing::TestWithParam<FinishingKey> {};

TEST_P(FinishingKeys, EndWithStatusZeroOnABlankCyanOnBlueScreen) {
  ProgramRun run(On(GetParam().terminal));
  ASSERT_TRUE(ReachTheFinish(run));
  run.Session().SendKeys(GetParam().bytes);
  ASSERT_TRUE(run.Session().WaitForExit());
  EXPECT_TRUE(EndedWithStatus(run.Session(), 0));
  // As with the first screen, a timeout is left for the next line to report cell by cell.
  run.WaitForScreen(BlankScreen(3, 1));
  EXPECT_EQ(run.DifferencesFrom(BlankScreen(3, 1)), "");
  EXPECT_TRUE(run.Session().Cursor().visible) << "the cursor is not given back";
  EXPECT_TRUE(ModesRestored(run.Session()));
  EXPECT_EQ(run.Log().Contents(), "") << "confirming set the clock";
  // The two writes are those of ReachTheFinish. A third would mean that the last key, Enter above
  // all, was taken as another confirmation.
  EXPECT_EQ(run.Log().RtcWrites().size(), 2u) << "the finishing key wrote the hardware clock";
}

// Ctrl-C and Ctrl-Z are sent as plain bytes. They finish with status 0 only if the terminal hands
// them over as keys; turned into SIGINT or SIGTSTP they would kill or stop the program. Esc is
// also the first byte of F1 and Left, so both the lone byte and the longer sequences are tried.
INSTANTIATE_TEST_SUITE_P(
    Keys, FinishingKeys,
    ::testing::Values(FinishingKey{"Letter", kXterm, "a"},
                      FinishingKey{"CapitalLetter", kXterm, "N"},
                      FinishingKey{"Enter", kXterm, "\r"}, FinishingKey{"Esc", kXterm, "\x1b"},
                      FinishingKey{"CtrlC", kXterm, "\x03"}, FinishingKey{"CtrlZ", kXterm, "\x1a"},
                      FinishingKey{"F1", kXterm, kXterm.f1}, FinishingKey{"Left", kXterm, "\x1b[D"},
                      FinishingKey{"LinuxF1", kLinux, kLinux.f1},
                      FinishingKey{"LinuxEnter", kLinux, "\r"},
                      FinishingKey{"ScreenLeft", kScreen, "\x1b[D"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SignalCase {
  int signal;
};

class SignalsFromOutside : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalsFromOutside, EndTheProgramWithTheTerminalRestored) {
  ProgramRun run(On(kXterm));
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(FirstScreen()));
  // Raw mode and the underline cursor must be in force before the signal is sent; otherwise
  // finding the modes and the block cursor afterwards would not show that anything was restored.
  ASSERT_FALSE(SameModes(s.ModesBeforeStart(), s.CurrentModes()))
      << "the program did not put the terminal into raw mode";
  ASSERT_EQ(s.Cursor().shape, testing::CursorShape::Underline);
  s.SendSignal(GetParam().signal);
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(ModesRestored(s));
  EXPECT_TRUE(s.WaitFor([&] {
    return s.Cursor().visible && s.Cursor().shape == testing::CursorShape::Block;
  })) << "the cursor is not given back as it was";
  EXPECT_EQ(run.Log().Contents(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsFromOutside,
                         ::testing::Values(SignalCase{SIGTERM}, SignalCase{SIGHUP},
                                           SignalCase{SIGINT}, SignalCase{SIGQUIT}),
                         [](const auto& info) {
                           // Gives the name without its prefix, "TERM" for SIGTERM, which is a
                           // valid test name as it stands.
                           return std::string(sigabbrev_np(info.param.signal));
                         });

}  // namespace
}  // namespace halvoren::e2e
