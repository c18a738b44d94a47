// Editing the date field with the keys a real xterm sends, each seen in the field's cells and
// in the cursor, and dates set through such edits.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/program_under_test.hpp"

namespace halvoren::e2e {
namespace {

// What xterm sends for the editor's keys (normal cursor-key mode, Backspace as DEL).
const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";
const std::string kIns = "\x1b[2~";
const std::string kDel = "\x1b[3~";
const std::string kBackspace = "\x7f";
const std::string kCtrlLeft = "\x1b[1;5D";
const std::string kCtrlRight = "\x1b[1;5C";
const std::string kCtrlY = "\x19";

constexpr auto U = testing::CursorShape::Underline;  // insert mode
constexpr auto B = testing::CursorShape::Block;      // overwrite mode

// From the prefilled 03-09-2026 with the cursor right after it, in insert mode.
struct Edit {
  const char* name;
  std::string keys;
  std::string field;  // what the field's ten cells show
  int cursorColumn;
  testing::CursorShape shape;
  int bells;  // refused keys sound the refusal tone, a bell on this terminal
};

void PrintTo(const Edit& e, std::ostream* out) {
  *out << e.name;
}

class DateFieldEdits : public ::testing::TestWithParam<Edit> {};

TEST_P(DateFieldEdits, ShowInTheFieldAndTheCursor) {
  const Edit& e = GetParam();
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  ASSERT_TRUE(s.WaitUntilIdle());
  s.SendKeys(e.keys);
  ASSERT_TRUE(s.WaitUntilIdle());
  const ExpectedScreen expected = DateStepScreen(e.field);
  run.WaitForScreen(expected);
  EXPECT_EQ(run.DifferencesFrom(expected), "");
  s.WaitFor([&] { return s.Cursor().column == e.cursorColumn && s.Cursor().shape == e.shape; });
  EXPECT_EQ(s.Cursor().row, kFieldRow);
  EXPECT_EQ(s.Cursor().column, e.cursorColumn);
  EXPECT_EQ(s.Cursor().shape, e.shape);
  EXPECT_TRUE(s.Cursor().visible);
  EXPECT_EQ(s.Screen().BellCount(), e.bells);
  EXPECT_FALSE(s.Ended().has_value());
  EXPECT_EQ(run.Log().Contents(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DateFieldEdits,
    ::testing::Values(
        Edit{"Left", kLeft, "03-09-2026", 60, U, 0},
        Edit{"LeftLeftRight", kLeft + kLeft + kRight, "03-09-2026", 60, U, 0},
        Edit{"RightAtTheFieldsEndIsRefused", kRight, "03-09-2026", 61, U, 1},
        Edit{"Home", kHome, "03-09-2026", 51, U, 0},
        Edit{"LeftAtHomeIsRefused", kHome + kLeft, "03-09-2026", 51, U, 1},
        Edit{"HomeThenEnd", kHome + kEnd, "03-09-2026", 61, U, 0},
        Edit{"DelAtHome", kHome + kDel, "3-09-2026", 51, U, 0},
        Edit{"DelInTheMiddle", kHome + kRight + kRight + kDel, "0309-2026", 53, U, 0},
        Edit{"DelAfterTheTextIsRefused", kDel, "03-09-2026", 61, U, 1},
        Edit{"Backspace", kBackspace, "03-09-202", 60, U, 0},
        Edit{"BackspaceInTheMiddle", kLeft + kBackspace, "03-09-206", 59, U, 0},
        Edit{"BackspaceAtHomeIsRefused", kHome + kBackspace, "03-09-2026", 51, U, 1},
        Edit{"CtrlYEmptiesTheField", kCtrlY, "", 51, U, 0},
        Edit{"InsSwitchesToOverwrite", kIns, "03-09-2026", 61, B, 0},
        Edit{"InsTwiceBackToInsert", kIns + kIns, "03-09-2026", 61, U, 0},
        Edit{"OverwriteAtHome", kHome + kIns + "1", "13-09-2026", 52, B, 0},
        Edit{"InsertAtHomePushesTheLastOut", kHome + "1", "103-09-202", 52, U, 0},
        Edit{"TypingInAFullFieldIsRefused", "7", "03-09-2026", 61, U, 1},
        Edit{"CtrlLeftWithoutSpacesGoesHome", kCtrlLeft, "03-09-2026", 51, U, 0},
        Edit{"CtrlRightWithoutSpacesGoesToTheEnd", kHome + kCtrlRight, "03-09-2026", 61, U, 0},
        Edit{"CtrlLeftToTheLastWord", kCtrlY + "05 14 2026" + kCtrlLeft, "05 14 2026", 57, U, 0},
        Edit{"CtrlLeftTwice", kCtrlY + "05 14 2026" + kCtrlLeft + kCtrlLeft, "05 14 2026", 54, U,
             0},
        Edit{"CtrlRightToTheSecondWord", kCtrlY + "05 14 2026" + kHome + kCtrlRight, "05 14 2026",
             54, U, 0},
        Edit{"CtrlYThenTyping", kCtrlY + "12-2", "12-2", 55, U, 0},
        Edit{"RightPastTheTextAddsABlank", kCtrlY + "12" + kRight + "3", "12 3", 55, U, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Dates set through edits, Enter at the end.
struct EditedDate {
  const char* name;
  std::string keys;
  std::string field;    // the date field once the time step is up
  std::string dateSet;  // the date the clock took, in UTC
  testing::CursorShape timeFieldShape;
};

void PrintTo(const EditedDate& e, std::ostream* out) {
  *out << e.name;
}

class EditedDates : public ::testing::TestWithParam<EditedDate> {};

TEST_P(EditedDates, AreSetAsEdited) {
  const EditedDate& e = GetParam();
  ProgramRun run(Halvoren());
  VtermSession& s = run.Session();
  ASSERT_TRUE(run.WaitForScreen(DateStepScreen(kStartDate)));
  s.SendKeys(e.keys + "\r");
  const ExpectedScreen timeStep = TimeStepScreen(e.field, kStartTime);
  ASSERT_TRUE(run.WaitForScreen(timeStep)) << run.DifferencesFrom(timeStep);
  ASSERT_TRUE(run.WaitForSets(1));
  const auto sets = SetsMade(run);
  ASSERT_EQ(sets.size(), 1u) << run.Log().Contents();
  EXPECT_EQ(DateOf(sets[0]), e.dateSet);
  // The time field opens in the mode the date field was left in.
  EXPECT_EQ(s.Cursor().row, kTimeFieldRow);
  EXPECT_EQ(s.Cursor().shape, e.timeFieldShape);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditedDates,
    ::testing::Values(
        // Overwrite the month and the day, take the year back by two and type it anew.
        EditedDate{"OverwriteThenBackspaceAndAppend",
                   kHome + kIns + "05" + kRight + "14" + kEnd + kBackspace + kBackspace + "27",
                   "05-14-2027", "2027-05-14", B},
        // Word moves, deletes and inserts.
        EditedDate{"WordMovesDeletesAndInserts",
                   kCtrlLeft + kDel + kDel + "11" + kCtrlRight + kLeft + kLeft + kDel + "3",
                   "11-09-2036", "2036-11-09", U}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvoren::e2e
