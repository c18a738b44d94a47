/*
 * Checks the screen model through its public calls alone: each test builds a fresh screen, drives
 * it with Locate, SetColor and the print calls, then compares cells and cursor. Two views of the
 * cursor are checked side by side, since CursorRow and CursorColumn tell where the next character
 * goes while the snapshot tells where the cursor is shown, and the two differ in the pending
 * state. Limits and edge cases sit in parameter tables, whose last argument builds the name of
 * each case. Tests about scrolling first mark the rows, so that a moved row can be told from one
 * that stayed.
 */
#include "console/screen_model.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "text/failure.hpp"
#include "tests/support/failure_code.hpp"

namespace halvoren {
namespace {

// Reads codes only, so colours need a check of their own. The result has 80 characters, and column
// n is at index n - 1.
std::string RowText(const ScreenModel& screen, int row) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    text += static_cast<char>(screen.View().At(row, column).code);
  }
  return text;
}

std::string Padded(const std::string& text) {
  // The text must not be longer than a row: the subtraction is unsigned and would wrap to a huge
  // count, which the string constructor refuses by throwing.
  return text + std::string(kColumns - text.size(), ' ');
}

// Puts a distinct mark at the start of every row, so that scrolling shows.
void MarkRows(ScreenModel& screen) {
  // Each mark gets its own Locate and no line break, so even the one on row 25 scrolls nothing.
  // The cursor is left at row 25, column 6, and tests that care about it must locate again.
  for (int row = 1; row <= kRows; ++row) {
    screen.Locate(row, 1);
    screen.PrintText("row" + std::to_string(row));
  }
}

// Takes the call as a function so that it runs inside FailureCodeOf, where the failure is turned
// into a code to compare.
void ExpectFailure(const std::function<void()>& call) {
  EXPECT_EQ(testing::FailureCodeOf(call), kIllegalFunctionCall);
}

TEST(ScreenModel, StartState) {
  const ScreenModel screen;
  EXPECT_EQ(screen.ForegroundNumber(), 7);
  EXPECT_EQ(screen.BackgroundNumber(), 0);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_FALSE(screen.Pending());
  const Snapshot& snapshot = screen.View();
  EXPECT_FALSE(snapshot.cursorVisible);
  EXPECT_EQ(snapshot.shapeStart, 7);
  EXPECT_EQ(snapshot.shapeStop, 7);
  EXPECT_EQ(snapshot.cursorRow, 1);
  EXPECT_EQ(snapshot.cursorColumn, 1);
  for (const Cell& cell : snapshot.cells) {
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside Cell{...} would split the macro's arguments.
    EXPECT_EQ(cell, (Cell{' ', MakeAttribute(7, 0, false)}));
  }
}

// ---- SetColor -------------------------------------------------------------------------------

struct ColorCase {
  int foreground;
  int background;
  Attribute attribute;
};

// Checks both sides of a colour: the attribute stored in a cell is reduced to what a cell can
// hold, while the screen still reports the numbers it was given.
class SetColorLimits : public ::testing::TestWithParam<ColorCase> {};

TEST_P(SetColorLimits, MakeTheAttribute) {
  ScreenModel screen;
  screen.SetColor(GetParam().foreground, GetParam().background);
  // Colours show only in cells written after SetColor, so one character is printed to get hold of
  // the attribute.
  screen.PrintText("x");
  EXPECT_EQ(screen.View().At(1, 1).attribute, GetParam().attribute);
  EXPECT_EQ(screen.ForegroundNumber(), GetParam().foreground);
  EXPECT_EQ(screen.BackgroundNumber(), GetParam().background);
}

// The table covers both ends of each range. In 30 on 9, the foreground is 16 + 14, giving colour
// 14 with blink, and the background is 9 % 8 = 1. In 7 on 8 the background wraps to 0, so the cell
// looks like the start colours although the screen reports background 8.
INSTANTIATE_TEST_SUITE_P(Table, SetColorLimits,
                         ::testing::Values(ColorCase{3, 1, MakeAttribute(3, 1, false)},
                                           ColorCase{14, 1, MakeAttribute(14, 1, false)},
                                           ColorCase{14, 4, MakeAttribute(14, 4, false)},
                                           ColorCase{0, 0, MakeAttribute(0, 0, false)},
                                           ColorCase{15, 7, MakeAttribute(15, 7, false)},
                                           ColorCase{16, 0, MakeAttribute(0, 0, true)},
                                           ColorCase{30, 9, MakeAttribute(14, 1, true)},
                                           ColorCase{31, 15, MakeAttribute(15, 7, true)},
                                           ColorCase{7, 8, MakeAttribute(7, 0, false)}),
                         [](const ::testing::TestParamInfo<ColorCase>& param) {
                           return "Foreground" + std::to_string(param.param.foreground) +
                                  "Background" + std::to_string(param.param.background);
                         });

TEST(SetColor, OneArgumentKeepsTheOther) {
  ScreenModel screen;
  screen.SetColor(3, 1);
  screen.SetColor(14, std::nullopt);
  EXPECT_EQ(screen.ForegroundNumber(), 14);
  EXPECT_EQ(screen.BackgroundNumber(), 1);
  // The foreground must now be 14 from the second call, not 3 from the first: an omitted argument
  // keeps the latest value.
  screen.SetColor(std::nullopt, 4);
  EXPECT_EQ(screen.ForegroundNumber(), 14);
  EXPECT_EQ(screen.BackgroundNumber(), 4);
}

TEST(SetColor, FailuresLeaveTheColours) {
  ScreenModel screen;
  // Colours other than the start ones, so that a failing call that reset them would show too. Each
  // bad value lies just outside its range: 32 and -1 for the foreground, 16 and -1 for the
  // background.
  screen.SetColor(3, 1);
  ExpectFailure([&] { screen.SetColor(32, 1); });
  ExpectFailure([&] { screen.SetColor(-1, 1); });
  ExpectFailure([&] { screen.SetColor(3, 16); });
  ExpectFailure([&] { screen.SetColor(3, -1); });
  ExpectFailure([&] { screen.SetColor(4, 16); });  // a good foreground is not taken either
  ExpectFailure([&] { screen.SetColor(std::nullopt, std::nullopt); });
  EXPECT_EQ(screen.ForegroundNumber(), 3);
  EXPECT_EQ(screen.BackgroundNumber(), 1);
}

TEST(SetColor, DoesNotChangeTheScreen) {
  ScreenModel screen;
  // The cell takes its attribute at the moment of printing, so the later SetColor must leave it at
  // 7 on 0.
  screen.PrintText("a");
  screen.SetColor(14, 4);
  EXPECT_EQ(screen.View().At(1, 1).attribute, MakeAttribute(7, 0, false));
}

// ---- ClearScreen ----------------------------------------------------------------------------

TEST(ClearScreen, CyanOnBlueOnAllRows) {
  ScreenModel screen;
  // Fills every row with something to erase, row 25 included, because ClearScreen is not confined
  // to the scrolling window.
  MarkRows(screen);
  // Gives the cursor a position, visibility and shape that all differ from the start state;
  // otherwise the checks at the end could not tell what was kept from what was reset.
  screen.Locate(10, 10, 1, 0, 7);
  screen.SetColor(3, 1);
  screen.ClearScreen();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // ASSERT rather than EXPECT stops at the first wrong cell; otherwise one fault could report
      // all 2000. The streamed row and column say which cell it was.
      ASSERT_EQ(screen.View().At(row, column), (Cell{' ', MakeAttribute(3, 1, false)}))
          << row << "," << column;
    }
  }
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.View().cursorRow, 1);
  EXPECT_EQ(screen.View().cursorColumn, 1);
  EXPECT_TRUE(screen.View().cursorVisible);  // visibility and shape stay
  EXPECT_EQ(screen.View().shapeStart, 0);
  EXPECT_EQ(screen.View().shapeStop, 7);
}

TEST(ClearScreen, EndsThePendingState) {
  ScreenModel screen;
  // One character in column 80 is the shortest way into the pending state. Without the clear, the
  // cursor would be reported at row 6, column 1.
  screen.Locate(5, 80);
  screen.PrintText("x");
  ASSERT_TRUE(screen.Pending());
  screen.ClearScreen();
  EXPECT_FALSE(screen.Pending());
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

// ---- Locate ---------------------------------------------------------------------------------

constexpr std::optional<int> kNone = std::nullopt;

// The arguments of one Locate call; an argument left out is kNone.
struct LocateArgs {
  std::optional<int> row, column, visible = kNone, start = kNone, stop = kNone;
};

// A Locate after another (or on the start state: row 1, column 1, hidden, shape 7 to 7), and
// what the cursor then is. What a call leaves out it keeps; it always ends the pending state.
struct LocateCase {
  const char* name;
  std::optional<LocateArgs> before;
  const char* printedBefore;  // after the first call: "x" in column 80 leaves the state pending
  LocateArgs call;
  int row, column;
  bool visible;
  int shapeStart, shapeStop;
};

// Runs up to three steps: an optional first Locate, an optional print that must leave the state
// pending, and the call under test. Both the logical cursor and the snapshot are compared, and
// they must agree because a Locate never ends at column 81.
class Locate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locate, TakesWhatIsGivenAndKeepsTheRest) {
  const LocateCase& c = GetParam();
  ScreenModel screen;
  if (c.before) {
    const LocateArgs& b = *c.before;
    screen.Locate(b.row, b.column, b.visible, b.start, b.stop);
  }
  // An empty string means that nothing is printed. The pointer is read without a test, so a case
  // must give "" and not null.
  if (*c.printedBefore != '\0') {
    screen.PrintText(c.printedBefore);
    // If the set-up did not reach the pending state the case would prove nothing, so the test
    // stops here.
    ASSERT_TRUE(screen.Pending());
  }
  screen.Locate(c.call.row, c.call.column, c.call.visible, c.call.start, c.call.stop);
  EXPECT_EQ(screen.CursorRow(), c.row);
  EXPECT_EQ(screen.CursorColumn(), c.column);
  EXPECT_FALSE(screen.Pending());
  const Snapshot& view = screen.View();
  EXPECT_EQ(view.cursorRow, c.row);
  EXPECT_EQ(view.cursorColumn, c.column);
  EXPECT_EQ(view.cursorVisible, c.visible);
  EXPECT_EQ(view.shapeStart, c.shapeStart);
  EXPECT_EQ(view.shapeStop, c.shapeStop);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Locate,
    ::testing::Values(
        LocateCase{"RowAndColumn", std::nullopt, "", {25, 80}, 25, 80, false, 7, 7},
        LocateCase{
            "ColumnAloneKeepsTheRow", LocateArgs{6, 51}, "", {kNone, 55}, 6, 55, false, 7, 7},
        LocateCase{"RowAloneKeepsTheColumn", LocateArgs{6, 51}, "", {9, kNone}, 9, 51, false, 7, 7},
        LocateCase{"RowColumnAndVisibility", std::nullopt, "", {11, 51, 1}, 11, 51, true, 7, 7},
        // The shape is remembered while hidden.
        LocateCase{
            "RowColumnAndHidden", LocateArgs{11, 51, 1}, "", {11, 51, 0}, 11, 51, false, 7, 7},
        LocateCase{"VisibilityWithBothScanLinesKeepsPosition",
                   LocateArgs{6, 51},
                   "",
                   {kNone, kNone, 1, 0, 7},
                   6,
                   51,
                   true,
                   0,
                   7},
        LocateCase{"ScanLinesAloneKeepPositionAndVisibility",
                   LocateArgs{6, 51, 1},
                   "",
                   {kNone, kNone, kNone, 6, 7},
                   6,
                   51,
                   true,
                   6,
                   7},
        LocateCase{"StartLineAloneSetsBoth",
                   std::nullopt,
                   "",
                   {kNone, kNone, kNone, 3},
                   1,
                   1,
                   false,
                   3,
                   3},
        LocateCase{"ShapeMayHaveStartBelowStop",
                   std::nullopt,
                   "",
                   {kNone, kNone, 1, 31, 0},
                   1,
                   1,
                   true,
                   31,
                   0},
        LocateCase{
            "NothingGivenChangesNothing", LocateArgs{4, 5}, "", {kNone, kNone}, 4, 5, false, 7, 7},
        LocateCase{"EndsThePendingState", LocateArgs{3, 80}, "x", {kNone, 10}, 3, 10, false, 7, 7}),
    [](const ::testing::TestParamInfo<LocateCase>& test) { return test.param.name; });

struct LocateFailureCase {
  const char* name;
  std::optional<int> row, column, visible, start, stop;
};

class LocateFailures : public ::testing::TestWithParam<LocateFailureCase> {};

TEST_P(LocateFailures, FailAndKeepThePosition) {
  ScreenModel screen;
  // A position away from the start state, so that both a partly taken call and a reset to row 1,
  // column 1 would show.
  screen.Locate(6, 51, 0, 7, 7);
  const auto& c = GetParam();
  ExpectFailure([&] { screen.Locate(c.row, c.column, c.visible, c.start, c.stop); });
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_EQ(screen.CursorColumn(), 51);
  EXPECT_EQ(screen.View().cursorRow, 6);
  EXPECT_EQ(screen.View().cursorColumn, 51);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocateFailures,
    ::testing::Values(LocateFailureCase{"Row0", 0, 1, kNone, kNone, kNone},
                      LocateFailureCase{"Row26", 26, 1, kNone, kNone, kNone},
                      LocateFailureCase{"Column0", 1, 0, kNone, kNone, kNone},
                      LocateFailureCase{"Column81", 1, 81, kNone, kNone, kNone},
                      LocateFailureCase{"Column81Alone", kNone, 81, kNone, kNone, kNone},
                      LocateFailureCase{"RowNegative", -1, kNone, kNone, kNone, kNone},
                      LocateFailureCase{"Visibility2", 1, 1, 2, kNone, kNone},
                      LocateFailureCase{"VisibilityNegative", 1, 1, -1, kNone, kNone},
                      LocateFailureCase{"StartLine32", 1, 1, 1, 32, 7},
                      LocateFailureCase{"StopLine32", 1, 1, 1, 7, 32},
                      LocateFailureCase{"StartLineNegative", 1, 1, 1, -1, 7},
                      LocateFailureCase{"StopWithoutStart", 1, 1, 1, kNone, 7},
                      LocateFailureCase{"StopAlone", kNone, kNone, kNone, kNone, 7},
                      LocateFailureCase{"GoodRowBadColumn", 10, 81, kNone, kNone, kNone}),
    [](const ::testing::TestParamInfo<LocateFailureCase>& info) { return info.param.name; });

// ---- The pending column ---------------------------------------------------------------------

struct PendingCase {
  int row;
  int nextRow;  // CursorRow in the pending state, and where the next character goes
};

// Follows the cursor through the pending state in two steps: x fills column 80 and moves nothing,
// then y triggers the put-off break. Between the two, the logical cursor already names the next
// row while the shown one stays on column 80.
class PendingColumn : public ::testing::TestWithParam<PendingCase> {};

TEST_P(PendingColumn, AfterACharacterInColumn80) {
  ScreenModel screen;
  MarkRows(screen);
  screen.Locate(GetParam().row, 80);
  screen.PrintText("x");
  EXPECT_TRUE(screen.Pending());
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), GetParam().nextRow);
  EXPECT_EQ(screen.View().cursorRow, GetParam().row);  // shown on column 80 of its row
  EXPECT_EQ(screen.View().cursorColumn, 80);
  // Read before y is printed: from row 24 the coming scroll moves this x up to row 23.
  EXPECT_EQ(screen.View().At(GetParam().row, 80).code, 'x');

  screen.PrintText("y");
  EXPECT_FALSE(screen.Pending());
  EXPECT_EQ(screen.CursorRow(), GetParam().nextRow);
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_EQ(screen.View().At(GetParam().nextRow, 1).code, 'y');
}

// From rows 1 and 23 the next character goes one row down. From row 24 the window scrolls, so the
// row number stays 24. From row 25, outside the window, the cursor goes back up to row 24.
INSTANTIATE_TEST_SUITE_P(Rows, PendingColumn,
                         ::testing::Values(PendingCase{1, 2}, PendingCase{23, 24},
                                           PendingCase{24, 24}, PendingCase{25, 24}),
                         [](const ::testing::TestParamInfo<PendingCase>& param) {
                           return "Row" + std::to_string(param.param.row);
                         });

TEST(PendingColumn, LineBreakFromPendingMovesOneRow) {
  ScreenModel screen;
  screen.Locate(5, 80);
  // PrintLine breaks once after the x. That break uses up the pending state, so the cursor lands
  // on row 6; breaking for the pending column as well would give row 7.
  screen.PrintLine("x");
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_FALSE(screen.Pending());
}

// ---- Line breaks and scrolling --------------------------------------------------------------

struct BreakCase {
  int row;
  int rowAfter;
  bool scrolls;
};

// Prints one character and a line end on a marked screen, then compares all 25 rows with a model
// of the expected text built by hand.
class LineBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaks, ScrollOnlyFromRows24And25) {
  const auto& c = GetParam();
  ScreenModel screen;
  MarkRows(screen);
  // Set after the marks are printed, so the row that a scroll brings in has colours that no other
  // blank cell has.
  screen.SetColor(3, 1);
  screen.Locate(c.row, 10);
  screen.PrintLine("z");
  EXPECT_EQ(screen.CursorRow(), c.rowAfter);
  EXPECT_EQ(screen.CursorColumn(), 1);

  // One element more than there are rows: index 0 stays unused, so that rows can be counted from 1
  // as on the screen.
  std::vector<std::string> expected(kRows + 1);
  for (int row = 1; row <= kRows; ++row) expected[row] = Padded("row" + std::to_string(row));
  // Index 9 is column 10, where the cursor was put; the marks are at most five characters long and
  // do not reach it.
  expected[c.row][9] = 'z';
  if (c.scrolls) {
    // Going upwards in row number, each row takes its successor before that one is overwritten.
    // Row 25 is left out, so a z printed on row 24 is expected on row 23, but one printed on row
    // 25 stays where it is.
    for (int row = 1; row <= 23; ++row) expected[row] = expected[row + 1];
    expected[24] = Padded("");
  }
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(RowText(screen, row), expected[row]) << row;
  if (c.scrolls) {
    for (int column = 1; column <= kColumns; ++column) {
      // The new row is filled with the current colours, 3 on 1, and not with those of the rows
      // around it.
      EXPECT_EQ(screen.View().At(24, column), (Cell{' ', MakeAttribute(3, 1, false)}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LineBreaks,
                         ::testing::Values(BreakCase{1, 2, false}, BreakCase{23, 24, false},
                                           BreakCase{24, 24, true}, BreakCase{25, 24, true}),
                         [](const ::testing::TestParamInfo<BreakCase>& param) {
                           return "Row" + std::to_string(param.param.row);
                         });

TEST(LineBreaks, Row25IsNeverMoved) {
  ScreenModel screen;
  MarkRows(screen);
  const std::string row25 = RowText(screen, 25);
  // More scrolls than the window has rows, so every mark in it is gone by the end. Each pass
  // writes on row 24 and scrolls, which leaves the last line, line29, on row 23 above a blank row
  // 24.
  for (int i = 0; i < 30; ++i) {
    screen.Locate(24, 1);
    screen.PrintLine("line" + std::to_string(i));
  }
  EXPECT_EQ(RowText(screen, 25), row25);
  EXPECT_EQ(RowText(screen, 23), Padded("line29"));
  EXPECT_EQ(RowText(screen, 24), Padded(""));
}

TEST(LineBreaks, WritingOnRow25ThenBreakingScrollsTheWindow) {
  ScreenModel screen;
  MarkRows(screen);
  screen.Locate(25, 1);
  screen.PrintLine("bottom");
  EXPECT_EQ(RowText(screen, 25), Padded("bottom"));
  // Row 1 now holds the mark of row 2, which shows that the window scrolled although the text was
  // written below it.
  EXPECT_EQ(RowText(screen, 1).substr(0, 4), "row2");
  EXPECT_EQ(screen.CursorRow(), 24);
}

TEST(LineBreaks, TextRunningPastRow24ScrollsAndContinues) {
  ScreenModel screen;
  screen.Locate(24, 79);
  screen.PrintText(std::string(1, 'a'));  // fits: column 79
  screen.PrintText(std::string("b"));     // column 80, pending
  screen.PrintText(std::string("c"));     // breaks: scroll, row 24 column 1
  // Both letters were written on row 24 and went up one row when c forced the scroll.
  EXPECT_EQ(screen.View().At(23, 79).code, 'a');
  EXPECT_EQ(screen.View().At(23, 80).code, 'b');
  EXPECT_EQ(screen.View().At(24, 1).code, 'c');
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.CursorColumn(), 2);
}

// ---- PrintText and PrintLine ----------------------------------------------------------------

TEST(PrintText, WritesInTheCurrentColoursAndMovesTheCursor) {
  ScreenModel screen;
  screen.SetColor(14, 1);
  screen.Locate(21, 50);
  screen.PrintText("Halvoren");
  // Column 50 is index 49. The eight characters fill columns 50 to 57, which leaves the cursor at
  // 58, on a cell that still has the start colours.
  EXPECT_EQ(RowText(screen, 21).substr(49, 8), "Halvoren");
  EXPECT_EQ(screen.View().At(21, 50).attribute, MakeAttribute(14, 1, false));
  EXPECT_EQ(screen.View().At(21, 58).attribute, MakeAttribute(7, 0, false));
  EXPECT_EQ(screen.CursorRow(), 21);
  EXPECT_EQ(screen.CursorColumn(), 58);
  EXPECT_EQ(screen.View().cursorColumn, 58);
}

struct FitCase {
  const char* name;
  int column;
  int length;
  int firstRow;  // where the first character lands
  int firstColumn;
  int rowAfter;  // CursorRow / CursorColumn afterwards
  int columnAfter;
};

// Each case prints one text from row 5 and checks where its first character landed and where the
// cursor ended, which together tell an early break from a late one.
class FitRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRule, BreaksOnlyWhenTheTextDoesNotFit) {
  const auto& c = GetParam();
  ScreenModel screen;
  screen.Locate(5, c.column);
  std::string text;
  // Starts every text with A, the letter looked for below, and goes round the alphabet so that
  // long texts stay within letters.
  for (int i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
  screen.PrintText(text);
  EXPECT_EQ(screen.View().At(c.firstRow, c.firstColumn).code, 'A') << c.name;
  EXPECT_EQ(screen.CursorRow(), c.rowAfter) << c.name;
  EXPECT_EQ(screen.CursorColumn(), c.columnAfter) << c.name;
}

// From column 75 there is room for 81 - 75 = 6 characters: six stay on row 5, while seven move to
// row 6 and end at column 8. A text that just fills the row leaves the pending state, reported as
// row 6, column 1. Text from column 1 never breaks first, so 200 characters fill rows 5 and 6 and
// put 40 on row 7, with the cursor at column 41.
INSTANTIATE_TEST_SUITE_P(
    Table, FitRule,
    ::testing::Values(FitCase{"TenAt75", 75, 10, 6, 1, 6, 11},
                      FitCase{"SixAt75Fits", 75, 6, 5, 75, 6, 1},  // fits; ends pending
                      FitCase{"SevenAt75Breaks", 75, 7, 6, 1, 6, 8},
                      FitCase{"OneAt80", 80, 1, 5, 80, 6, 1}, FitCase{"TwoAt80", 80, 2, 6, 1, 6, 3},
                      FitCase{"EightyFrom1", 1, 80, 5, 1, 6, 1},
                      FitCase{"EightyOneFrom1", 1, 81, 5, 1, 6, 2},
                      FitCase{"TwoHundredFrom1", 1, 200, 5, 1, 7, 41}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

TEST(PrintText, TenCharactersAtColumn75LeaveTheRestOfTheRowAlone) {
  ScreenModel screen;
  screen.Locate(5, 75);
  screen.PrintText("0123456789");
  // Text that does not fit moves as a whole: nothing of it may be left in columns 75 to 80.
  EXPECT_EQ(RowText(screen, 5), Padded(""));
  EXPECT_EQ(RowText(screen, 6), Padded("0123456789"));
}

TEST(PrintText, EightyOneFromColumn1) {
  ScreenModel screen;
  screen.Locate(3, 1);
  screen.PrintText(std::string(80, '=') + "+");
  // Row 2 must stay blank and the text must start on row 3: being too long for a row causes no
  // break when the cursor is already at column 1.
  EXPECT_EQ(RowText(screen, 2), Padded(""));
  EXPECT_EQ(RowText(screen, 3), std::string(80, '='));
  EXPECT_EQ(RowText(screen, 4), Padded("+"));
}

TEST(PrintText, FitRuleFromThePendingState) {
  ScreenModel screen;
  screen.Locate(5, 80);
  screen.PrintText("x");   // pending: rest of row is 0
  screen.PrintText("ab");  // column 81, not 1: a line break first, then no second break
  EXPECT_EQ(screen.View().At(6, 1).code, 'a');
  EXPECT_EQ(screen.View().At(6, 2).code, 'b');
  EXPECT_EQ(RowText(screen, 7), Padded(""));
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_EQ(screen.CursorColumn(), 3);
}

TEST(PrintText, EmptyTextDoesNothing) {
  ScreenModel screen;
  screen.Locate(5, 80);
  screen.PrintText("x");
  // View returns a reference to the live snapshot, so a copy is needed; comparing the reference
  // with itself would always succeed.
  const Snapshot before = screen.View();
  screen.PrintText("");
  EXPECT_EQ(screen.View(), before);
  // Checked apart from the snapshot, which shows column 80 and does not tell whether a line break
  // is pending.
  EXPECT_TRUE(screen.Pending());
  EXPECT_EQ(screen.CursorRow(), 6);
}

TEST(PrintText, StoresEveryCode) {
  ScreenModel screen;
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end.
  screen.PrintText(std::string("\x00\x07\x0d\x0a\xff", 5));
  EXPECT_EQ(screen.View().At(1, 1).code, 0);
  EXPECT_EQ(screen.View().At(1, 2).code, 7);
  EXPECT_EQ(screen.View().At(1, 3).code, 13);
  EXPECT_EQ(screen.View().At(1, 4).code, 10);
  // Fails if the character were widened with its sign, since a char of \xff may be negative. Codes
  // 13 and 10 are stored like any other and do not move the cursor to a new row.
  EXPECT_EQ(screen.View().At(1, 5).code, 255);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 6);
}

TEST(PrintText, BlinkingForeground) {
  ScreenModel screen;
  screen.SetColor(30, 4);
  screen.PrintText("!");
  EXPECT_TRUE(BlinkOf(screen.View().At(1, 1).attribute));
  EXPECT_EQ(ForegroundOf(screen.View().At(1, 1).attribute), 14);
  EXPECT_EQ(BackgroundOf(screen.View().At(1, 1).attribute), 4);
}

TEST(PrintLine, EmptyTextOnlyBreaks) {
  ScreenModel screen;
  screen.Locate(7, 30);
  const Snapshot before = screen.View();
  screen.PrintLine("");
  // Only the cells are compared, because the cursor in the snapshot does move.
  EXPECT_EQ(screen.View().cells, before.cells);
  EXPECT_EQ(screen.CursorRow(), 8);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(PrintLine, WritesThenBreaks) {
  ScreenModel screen;
  screen.Locate(23, 5);
  screen.PrintLine("abc");
  // The four blanks are columns 1 to 4, before the cursor's column 5. The break from row 23 goes
  // to row 24 without a scroll, so the text is still on its row.
  EXPECT_EQ(RowText(screen, 23), Padded("    abc"));
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.View().cursorRow, 24);
  EXPECT_EQ(screen.View().cursorColumn, 1);
}

TEST(View, FollowsTheCursor) {
  ScreenModel screen;
  screen.Locate(12, 40, 1);
  screen.PrintText("ab");
  EXPECT_EQ(screen.View().cursorRow, 12);
  // Two characters from column 40 end at 42; PrintText has to bring the snapshot up to date
  // itself, with no Locate after it.
  EXPECT_EQ(screen.View().cursorColumn, 42);
  EXPECT_TRUE(screen.View().cursorVisible);
}

}  // namespace
}  // namespace halvoren
