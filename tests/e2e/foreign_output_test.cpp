// Other programs writing to the same terminal while the form is up, as the kernel and systemd
// do on the first console at boot: keys still land in the field, Ctrl+L, a bell's question and
// the error screen show the screen whole again, and the clock gets the date the screen showed.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "terminal/pc_colours.hpp"
#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

// systemd's status lines, in its colours, and the kernel's: with output processing off a bare
// "\n" steps down without returning, and enough of them scroll the form up.
std::string ForeignLines() {
  std::string lines;
  for (int n = 0; n < 12; ++n) {
    lines += "[\x1b[0;32m  OK  \x1b[0m] Started \x1b[0;1;39mJournal Service\x1b[0m.\n";
    lines += "[   12.345678] random: crng init done\n";
  }
  return lines;
}

std::string FieldOnScreen(const VtermSession& s) {
  std::string text;
  for (int column = kFieldColumn; column < kFieldColumn + 10; ++column) {
    text += testing::Utf8(s.CellAt(kFieldRow, column).character);
  }
  return text;
}

HalvorenLaunch On(const char* term) {
  HalvorenLaunch launch = Halvoren();
  launch.term = term;
  return launch;
}

class ForeignOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(ForeignOutput, KeysLandInTheFieldCtrlLShowsTheFormAndTheClockGetsWhatItShowed) {
  ProgramRun run(On(GetParam()));
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.WriteAsAnotherProgram(ForeignLines());
  s.Pump(std::chrono::milliseconds(50));
  ASSERT_NE(run.DifferencesFrom(DateStepScreen(kStartDate)), "") << "the form was not spoilt";

  // Backspace and 4: the 4 is drawn in the field's last cell, in the field's colours, wherever
  // the other program left the cursor and whatever colours it set. (Only what changed is sent:
  // the rest of the field shows again with the whole screen.)
  s.SendKeys("\x7f");
  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendKeys("4");
  ASSERT_TRUE(s.WaitUntilIdle());
  s.Pump();
  const testing::ScreenCell four = s.CellAt(kFieldRow, kFieldColumn + 9);
  EXPECT_EQ(four.character, U'4');
  EXPECT_EQ(four.background, AnsiColourOfPc(1));
  EXPECT_EQ(four.foreground, AnsiColourOfPc(3));
  EXPECT_FALSE(four.bold);
  EXPECT_EQ(s.Cursor().row, kFieldRow);
  EXPECT_EQ(s.Cursor().column, kFieldColumn + 10);

  s.SendKeys("\x0c");  // Ctrl+L
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen("03-09-2024")))
      << run.DifferencesFrom(DateStepScreen("03-09-2024"));
  EXPECT_EQ(s.Cursor().row, kFieldRow);
  EXPECT_EQ(s.Cursor().column, kFieldColumn + 10);

  const std::string shown = FieldOnScreen(s);  // MM-DD-YYYY
  s.SendKeys("\r");
  ASSERT_TRUE(run.WaitForSets(1));
  EXPECT_EQ(DateOf(SetsMade(run).at(0)),
            shown.substr(6, 4) + "-" + shown.substr(0, 2) + "-" + shown.substr(3, 2))
      << run.Log().Contents();
  ASSERT_TRUE(run.WaitForScreen(TimeStepScreen("03-09-2024", kStartTime)));
}

TEST_P(ForeignOutput, ARefusalsQuestionShowsWholeAndCtrlLShowsItAgainWithoutAnsweringIt) {
  ProgramRun run(On(GetParam()));
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.WriteAsAnotherProgram(ForeignLines());
  s.SendKeys(
      "\x19"
      "13-09-2026\r");
  ExpectedScreen refused = DateStepScreen("13-09-2026");
  PutDateMessages(refused);
  EXPECT_TRUE(run.WaitForScreen(refused)) << run.DifferencesFrom(refused);
  EXPECT_EQ(s.Screen().BellCount(), 1);

  // At the question, Ctrl+L shows it whole again and does not answer it.
  ASSERT_TRUE(s.WaitUntilIdle());
  s.WriteAsAnotherProgram(ForeignLines());
  s.SendKeys("\x0c");
  EXPECT_TRUE(run.WaitForScreen(refused)) << run.DifferencesFrom(refused);
  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendKeys("x");
  EXPECT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)))
      << run.DifferencesFrom(DateStepScreen(kStartDate));
}

TEST_P(ForeignOutput, TheFinishLeavesTheScreenBlankWhateverWasWrittenOverIt) {
  ProgramRun run(On(GetParam()));
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys("\r");
  ASSERT_TRUE(run.WaitForScreen(TimeStepScreen(kStartDate, kStartTime)));
  s.SendKeys("\r");
  ASSERT_TRUE(run.WaitForHardwareClockWrites(2));  // both confirmed as filled
  s.WriteAsAnotherProgram(ForeignLines());
  s.SendKeys("x");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_EQ(run.DifferencesFrom(BlankScreen(3, 1)), "");
}

TEST_P(ForeignOutput, TheErrorScreenAndTheRestartShowWhole) {
  ProgramRun run(On(GetParam()));
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendKeys(
      "\x19"
      "02-30-2026");
  ASSERT_TRUE(s.WaitUntilIdle());
  s.WriteAsAnotherProgram(ForeignLines());
  s.SendKeys("\r");
  EXPECT_TRUE(run.WaitForScreen(ErrorScreen())) << run.DifferencesFrom(ErrorScreen());
  ASSERT_TRUE(s.WaitUntilIdle());
  s.WriteAsAnotherProgram(ForeignLines());
  s.SendKeys("x");
  EXPECT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)))
      << run.DifferencesFrom(DateStepScreen(kStartDate));
}

// Digits another program wrote over a field, the cursor saved and put back around them, as
// a terminal without screen memory keeps them: the next step and the finish show the fields
// as they were taken, and the log says what was.
TEST_P(ForeignOutput, WhatWasTakenShowsAtTheNextStepAndTheFinishWhateverWasWrittenOverIt) {
  HalvorenLaunch launch = On(GetParam());
  launch.clockStart = UtcEpoch(2026, 1, 1, 10, 0, 0);
  ProgramRun run(launch);
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen("01-01-2026")));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.WriteAsAnotherProgram(
      "\x1b"
      "7\x1b[6;57H2019\x1b"
      "8");
  ASSERT_TRUE(s.WaitFor([&] { return FieldOnScreen(s) == "01-01-2019"; }))
      << "the other program's digits are not on the screen";
  s.SendKeys("\r");
  ASSERT_TRUE(run.WaitForHardwareClockWrites(1));
  EXPECT_TRUE(run.WaitForScreen(TimeStepScreen("01-01-2026", "10:00")))
      << run.DifferencesFrom(TimeStepScreen("01-01-2026", "10:00"));
  EXPECT_TRUE(run.Log().Contents().empty()) << "the clock was set: " << run.Log().Contents();
  const std::vector<std::string> log = run.Log().SyslogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_TRUE(log[1].starts_with(
      "authpriv.notice halvoren: date step: confirmed the clock unchanged at 2026-01-01 10:00:"))
      << log[1];
  EXPECT_NE(log[1].find(" local time, the field taken as \"01-01-2026\" (on /dev/pts/"),
            std::string::npos)
      << log[1];

  // Over both fields while the time step waits: the finish shows them as taken.
  ASSERT_TRUE(s.WaitUntilIdle());
  s.WriteAsAnotherProgram(
      "\x1b"
      "7\x1b[6;57H2019\x1b[11;51H23:59\x1b"
      "8");
  s.SendKeys("\r");
  ASSERT_TRUE(run.WaitForHardwareClockWrites(2));
  EXPECT_TRUE(run.WaitForScreen(TimeStepScreen("01-01-2026", "10:00")))
      << run.DifferencesFrom(TimeStepScreen("01-01-2026", "10:00"));
  s.SendKeys("x");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_TRUE(EndedWithStatus(s, 0));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ForeignOutput,
                         ::testing::Values("xterm-256color", "linux", "screen"),
                         [](const auto& info) {
                           std::string name;
                           for (char c : std::string(info.param))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// Modes another program may leave on the terminal that change where and how later text goes;
// after each, with text of its own, Ctrl+L shows the form exactly, on the normal screen, and
// the next keys land in the field.
struct ForeignModes {
  const char* name;
  const char* bytes;
};

class ForeignModesThenCtrlL : public ::testing::TestWithParam<ForeignModes> {};

TEST_P(ForeignModesThenCtrlL, ShowsTheFormExactlyAndTheNextKeysLandInTheField) {
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.WriteAsAnotherProgram(std::string(GetParam().bytes) + "\x1b[5;3Hforeign text\r\nlqqk more");
  s.Pump(std::chrono::milliseconds(20));
  s.SendKeys("\x0c");  // Ctrl+L
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)))
      << run.DifferencesFrom(DateStepScreen(kStartDate));
  EXPECT_FALSE(s.Screen().AlternateScreen());
  EXPECT_FALSE(s.Screen().ReverseScreen());
  EXPECT_EQ(s.Cursor().row, kFieldRow);
  EXPECT_EQ(s.Cursor().column, kFieldColumn + 10);

  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendKeys(
      "\x1b[D\x1b[D\x7f"
      "7");  // Left, Left, Backspace, 7: "03-09-2726"
  EXPECT_TRUE(run.WaitForScreen(DateStepScreen("03-09-2726")))
      << run.DifferencesFrom(DateStepScreen("03-09-2726"));
  EXPECT_EQ(s.Cursor().column, kFieldColumn + 8);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ForeignModesThenCtrlL,
    ::testing::Values(
        ForeignModes{"ScrollRegionAndOriginMode", "\x1b[5;10r\x1b[?6h"},
        ForeignModes{"ReverseVideo", "\x1b[?5h"}, ForeignModes{"InsertMode", "\x1b[4h"},
        ForeignModes{"G0LineDrawing", "\x1b(0"}, ForeignModes{"ShiftedOut", "\x1b)0\x0e"},
        ForeignModes{"AutowrapOff", "\x1b[?7l"}, ForeignModes{"AutowrapOn", "\x1b[?7h"},
        ForeignModes{"AlternateScreen", "\x1b[?1049h"},
        ForeignModes{"AlternateScreenLeft", "\x1b[?1049h\x1b[?1049l"},
        ForeignModes{"FullReset",
                     "\x1b"
                     "c"},
        ForeignModes{"AlignmentPattern", "\x1b#8"},
        ForeignModes{"CursorSavedInOtherColours",
                     "\x1b[1;7;31m\x1b(0\x1b"
                     "7\x1b[0m\x1b[?1049h"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvoren::e2e
