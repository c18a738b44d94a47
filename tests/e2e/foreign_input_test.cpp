// The whole program fed what terminals send besides keys (mouse reports, answers nobody asked
// for, strings), the keys of st, and what it leaves the terminal in: nothing typed that nobody
// typed, every terminal's keys read, every mode it set put back.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

struct Foreign {
  const char* name;
  std::string bytes;
};

void PrintTo(const Foreign& f, std::ostream* out) {
  *out << f.name;
}

class ForeignInput : public ::testing::TestWithParam<Foreign> {};

// Sent between Ctrl+Y and a typed date, so that anything it typed shows in the field, and
// anything it did as a key (Esc, Enter) ends the step too early.
TEST_P(ForeignInput, TypesNothingIntoTheField) {
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys("\x19");
  s.SendKeys(GetParam().bytes);
  s.SendKeys("05-14-2026");
  ASSERT_TRUE(s.WaitUntilIdle());
  EXPECT_TRUE(run.WaitForScreen(DateStepScreen("05-14-2026"), 1s))
      << run.DifferencesFrom(DateStepScreen("05-14-2026"));
  EXPECT_EQ(s.Screen().BellCount(), 0) << "a key was refused";
  EXPECT_EQ(run.Log().Contents(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ForeignInput,
    ::testing::Values(
        Foreign{"X10MouseReport", "\x1b[M !!"},
        Foreign{"X10MouseReportFarRight", "\x1b[M#\xff\x80"},
        Foreign{"SgrMouseReports", "\x1b[<0;12;40M\x1b[<0;12;40m"},
        Foreign{"UrxvtMouseReport", "\x1b[32;12;40M"},
        Foreign{"CursorPositionReport", "\x1b[12;40R"},  // Alt+F3 by its parameters
        Foreign{"OscColourAnswerEndedByBel", "\x1b]11;rgb:0000/0000/aaaa\x07"},
        Foreign{"OscEndedBySt", "\x1b]10;rgb:aaaa/aaaa/aaaa\x1b\\"},
        Foreign{"DcsAnswer", "\x1bP1$r0m\x1b\\"},
        Foreign{"ApcPmSos", "\x1b_Gi=1;OK\x1b\\\x1b^x\x1b\\\x1bXy\x1b\\"},
        Foreign{"LongClipboardAnswer", "\x1b]52;c;" + std::string(3000, 'Q') + "\x07"},
        Foreign{"OverlongSequence", "\x1b[" + std::string(80, '1') + "~"},
        Foreign{"OverlongSequenceAfterEsc", "\x1b\x1b[" + std::string(80, '1') + "~"}),
    [](const auto& test) { return std::string(test.param.name); });

HalvorenLaunch OnTerm(const char* term) {
  HalvorenLaunch launch = Halvoren();
  launch.term = term;
  return launch;
}

// st without keypad-transmit mode sends Ins and Del as CSI 4 h and CSI P, with it as CSI 2~ and
// CSI 3~ and its cursor keys in their SS3 forms: all of them work.
TEST(StKeys, InsDelAndTheCursorKeysInBothForms) {
  ProgramRun run(OnTerm("st-256color"));
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys("\x1bOH\x1b[P");         // Home, Del: "3-09-2026"
  s.SendKeys("\x1bOC\x1b[3~");        // Right, Del: "309-2026"
  s.SendKeys("\x1b[1~\x1bOF\x1bOD");  // Home, End, Left: on the last 6
  ASSERT_TRUE(s.WaitUntilIdle());
  EXPECT_TRUE(run.WaitForScreen(DateStepScreen("309-2026"), 1s))
      << run.DifferencesFrom(DateStepScreen("309-2026"));
  EXPECT_EQ(s.Cursor().column, kFieldColumn + 7);
  EXPECT_EQ(s.Cursor().shape, testing::CursorShape::Underline);
  s.SendKeys("\x1b[4h");  // Ins: overwrite, a block cursor
  ASSERT_TRUE(s.WaitFor([&] { return s.Cursor().shape == testing::CursorShape::Block; }, 1s));
  s.SendKeys("\x1b[2~");  // Ins again: insert
  ASSERT_TRUE(s.WaitFor([&] { return s.Cursor().shape == testing::CursorShape::Underline; }, 1s));
  EXPECT_EQ(s.Screen().BellCount(), 0);
}

// What the program switches on at the start it switches off at the end; mouse reports an
// earlier program left on are switched off for good.
struct TakeOver {
  const char* term;
  std::vector<std::string> atTheStart;
  std::vector<std::string> atTheEnd;
  std::vector<std::string> never;
};

void PrintTo(const TakeOver& t, std::ostream* out) {
  *out << t.term;
}

class TakeOverAndHandBack : public ::testing::TestWithParam<TakeOver> {};

const std::string kMouseReportsOff =
    "\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1015l";
const std::string kKeypadTransmitOn = "\x1b[?1h\x1b=";
const std::string kKeypadTransmitOff = "\x1b[?1l\x1b>";
const std::string kYellowCursor = "\x1b]12;rgb:ff/ff/55\x1b\\";
const std::string kCursorColourReset = "\x1b]112;\x07";
const std::string kAskCursorShape = "\x1bP$q q\x1b\\";

TEST_P(TakeOverAndHandBack, SetsAtTheStartWhatItResetsAtTheEnd) {
  const TakeOver& t = GetParam();
  ProgramRun run(OnTerm(t.term));
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  const std::string start = s.RawOutput();
  s.SendKeys("\r\rx");
  ASSERT_TRUE(s.WaitForExit());
  ASSERT_TRUE(EndedWithStatus(s, 0));
  const std::string end = s.RawOutput().substr(start.size());
  for (const std::string& bytes : t.atTheStart) {
    EXPECT_NE(start.find(bytes), std::string::npos) << ::testing::PrintToString(bytes);
  }
  for (const std::string& bytes : t.atTheEnd) {
    EXPECT_NE(end.find(bytes), std::string::npos) << ::testing::PrintToString(bytes);
  }
  for (const std::string& bytes : t.never) {
    EXPECT_EQ(s.RawOutput().find(bytes), std::string::npos) << ::testing::PrintToString(bytes);
  }
  // Mouse reports stay off: nothing switches them on again.
  EXPECT_EQ(s.RawOutput().find("\x1b[?1000h"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, TakeOverAndHandBack,
    ::testing::Values(
        TakeOver{"xterm-256color",
                 {kMouseReportsOff, kYellowCursor, kAskCursorShape},
                 {kCursorColourReset},
                 {kKeypadTransmitOn}},
        // urxvt knows no reset: its stock black and steady block.
        TakeOver{"rxvt-unicode",
                 {kMouseReportsOff, kYellowCursor, kAskCursorShape},
                 {"\x1b[2 q", "\x1b]12;rgb:00/00/00\x07"},
                 {kKeypadTransmitOn, kCursorColourReset}},
        TakeOver{"tmux-256color",
                 {kMouseReportsOff, kYellowCursor, kAskCursorShape},
                 {kCursorColourReset},
                 {kKeypadTransmitOn}},
        TakeOver{"st-256color",
                 {kMouseReportsOff, kKeypadTransmitOn},
                 {kKeypadTransmitOff},
                 {kYellowCursor}},
        TakeOver{"screen", {kMouseReportsOff}, {}, {"\x1b]", "\x1bP", " q", kKeypadTransmitOn}},
        TakeOver{"linux", {kMouseReportsOff}, {}, {"\x1b]", "\x1bP", kKeypadTransmitOn}},
        // A VT220 gets none of xterm's private modes, no OSC, no query, no mouse reset.
        TakeOver{"vt220",
                 {"\x1b[?7l"},
                 {"\x1b[?7h"},
                 {"\x1b]", "\x1bP", " q", "\x1b[?1036", "\x1b[?1049", "\x1b[?2026",
                  kMouseReportsOff, "\x1b[?9l", kKeypadTransmitOn}}),
    [](const auto& test) {
      std::string name = test.param.term;
      std::erase(name, '-');
      return name;
    });

}  // namespace
}  // namespace halvoren::e2e
