/*
 * Checks DrawBox through a Console on a FakeBackend by reading the cells back from the console's
 * Snapshot. One test covers an ordinary frame cell by cell; two parameterized suites cover frames
 * whose edges touch or cross and frames that fail partway; the last test covers scrolling. The
 * expected screens depend on DrawBox's order: four corners, top run, bottom run, then the sides
 * from the top down.
 */
#include "boxlib/draw_box.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/failure.hpp"
#include "tests/support/failure_code.hpp"
#include "tests/support/fake_backend.hpp"
#include "tests/support/screen_text.hpp"

namespace halvoren {
namespace {

using testing::RegionText;
using Rows = std::vector<std::string>;

constexpr Attribute kCyanOnBlue = MakeAttribute(3, 1, false);
constexpr Attribute kYellowOnBlue = MakeAttribute(14, 1, false);

class DrawBoxTest : public ::testing::Test {
 protected:
  // The blank screen is cyan on blue, so a test that draws in another colour can tell border cells
  // from untouched ones.
  DrawBoxTest() {
    console.SetColor(3, 1);
    console.ClearScreen();
  }
  const Snapshot& Screen() const { return console.Screen().View(); }

  // Declared before console, which takes a reference to it, so it is constructed first and
  // destroyed last.
  testing::FakeBackend backend;
  Console console{backend};
};

TEST_F(DrawBoxTest, TitleBoxCellByCell) {
  // Something already inside the frame must stay, in its own colours.
  console.Locate(21, 50);
  console.PrintText("inside");
  console.SetColor(14, 1);
  DrawBox(console, 48, 73, 20, 23);

  const Rows expected = {
      "╔════════════════════════╗",
      "║ inside                 ║",
      "║                        ║",
      "╚════════════════════════╝",
  };
  EXPECT_EQ(RegionText(Screen(), 20, 48, 23, 73), expected);
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const bool border = (row == 20 || row == 23)
                              ? (column >= 48 && column <= 73)
                              : (row > 20 && row < 23 && (column == 48 || column == 73));
      const Cell& cell = Screen().At(row, column);
      EXPECT_EQ(cell.attribute, border ? kYellowOnBlue : kCyanOnBlue) << row << "," << column;
      if (!border && !(row == 21 && column >= 50 && column <= 55)) {
        EXPECT_EQ(cell.code, ' ') << row << "," << column;
      }
    }
  }
  // The last piece is the right side on row 22; its line break leaves the cursor at row 23, column
  // 1.
  EXPECT_EQ(console.CursorRow(), 23);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.Screen().ForegroundNumber(), 14) << "DrawBox keeps the current colours";
}

struct DegenerateCase {
  const char* name;
  int left, right, top, bottom;
  int regionTop, regionBottom;  // the rows shown in `rows`, columns left..right
  Rows rows;
  int cursorRow;
};

class DegenerateFrame : public DrawBoxTest, public ::testing::WithParamInterface<DegenerateCase> {};

// The cursor ends one row below the last piece: for top 3 and bottom 6 that is the side on row 5,
// so row 6. Without side rows it is the bottom run, so top 7 and bottom 5 also give 6. Where both
// edges share row 5, the bottom pieces replace the top ones because they are drawn later.
TEST_P(DegenerateFrame, DrawsWhatTheCoordinatesGive) {
  const DegenerateCase& c = GetParam();
  DrawBox(console, c.left, c.right, c.top, c.bottom);
  EXPECT_EQ(RegionText(Screen(), c.regionTop, c.left, c.regionBottom, c.right), c.rows);
  EXPECT_EQ(console.CursorRow(), c.cursorRow);
  EXPECT_EQ(console.CursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DegenerateFrame,
    ::testing::Values(
        DegenerateCase{"EmptyRuns", 10, 11, 3, 6, 3, 6, {"╔╗", "║║", "║║", "╚╝"}, 6},
        DegenerateCase{"OneRowBottomOverTop", 10, 14, 5, 5, 4, 6, {"     ", "╚═══╝", "     "}, 6},
        DegenerateCase{"NoSideRows", 10, 14, 5, 6, 5, 7, {"╔═══╗", "╚═══╝", "     "}, 7},
        DegenerateCase{"BottomAboveTop", 10, 14, 7, 5, 5, 7, {"╚═══╝", "     ", "╔═══╗"}, 6}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailingCase {
  const char* name;
  int left, right, top, bottom;
  Rows rowsAfter;  // rows 1 and 2, columns 1..6, after the failure
};

class FailingFrame : public DrawBoxTest, public ::testing::WithParamInterface<FailingCase> {};

// The corners are drawn before the run width is used, so with left and right both 3 the right
// corners already cover the left ones when the width 3 - 3 - 1 = -1 fails. Column 81 fails at the
// second corner, leaving just the first; row 26 fails at the third, leaving the two on top.
TEST_P(FailingFrame, FailsWithCodeFiveLeavingWhatWasDrawn) {
  const FailingCase& c = GetParam();
  EXPECT_EQ(testing::FailureCodeOf([&] { DrawBox(console, c.left, c.right, c.top, c.bottom); }),
            kIllegalFunctionCall);
  EXPECT_EQ(RegionText(Screen(), 1, 1, 2, 6), c.rowsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FailingFrame,
    ::testing::Values(FailingCase{"TopOutside", 1, 6, 0, 2, {"      ", "      "}},
                      FailingCase{"LeftOutside", 0, 6, 1, 2, {"      ", "      "}},
                      FailingCase{"RightOutside", 1, 81, 1, 2, {"╔     ", "      "}},
                      FailingCase{"BottomOutside", 1, 6, 1, 26, {"╔    ╗", "      "}},
                      FailingCase{"RightOnLeft", 3, 3, 1, 2, {"  ╗   ", "  ╝   "}},
                      FailingCase{"RightLeftOfLeft", 5, 2, 1, 2, {" ╗  ╔ ", " ╝  ╚ "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawBoxTest, FrameOnTheLastRowsScrollsWhileItIsDrawn) {
  console.Locate(1, 1);
  console.PrintText("top line");
  DrawBox(console, 10, 14, 23, 24);
  // Each piece on row 24 scrolls the window after it, so the top line has gone and the frame
  // is broken: the top corners and the bottom left one end three rows up, the bottom right
  // corner two, each run one.
  EXPECT_EQ(RegionText(Screen(), 1, 1, 1, 8), Rows{"        "});
  // Row 22 holds two pieces: the bottom right corner, drawn on row 24 and moved up twice, and the
  // top run, drawn on row 23 and moved up once.
  EXPECT_EQ(RegionText(Screen(), 19, 10, 25, 14),
            (Rows{"     ", "╔   ╗", "╚    ", " ═══╝", " ═══ ", "     ", "     "}));
}

}  // namespace
}  // namespace halvoren
