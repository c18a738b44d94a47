/*
 * Builds expected screens cell by cell in layers: a step's screen starts as a copy of the one
 * before it, gets its box, and may then get message lines over that. Later writes replace earlier
 * cells, so the order of calls matters. Rows and columns count from 1, as on a terminal, and
 * become array indices only in Put.
 */
#include "tests/e2e/program_screens.hpp"

namespace halvoren::e2e {
namespace {

// PC text-mode numbering, where blue is 1 and red 4; ANSI colour numbers have those two the other
// way round.
constexpr int kCyan = 3;
constexpr int kBlue = 1;
constexpr int kYellow = 14;
constexpr int kRed = 4;

// The field's cells: the text, then blanks up to the width.
std::string FieldCells(std::string_view text, size_t width) {
  std::string cells(text.substr(0, width));
  cells.resize(width, ' ');
  return cells;
}

// The mask's length sets the field's width: "HH:MM" gives five cells. With top 5 the frame takes
// rows 5 to 8, prompt and field share row 6, and the mask is on row 7.
void PutStep(ExpectedScreen& screen, int top, std::string_view prompt, std::string_view field,
             std::string_view mask) {
  PutFrame(screen, 13, 62, top, top + 3, kCyan, kBlue);
  Put(screen, top + 1, 15, prompt, kCyan, kBlue);
  Put(screen, top + 1, kFieldColumn, FieldCells(field, mask.size()), kCyan, kBlue);
  Put(screen, top + 2, kFieldColumn, mask, kCyan, kBlue);
}

}  // namespace

void Put(ExpectedScreen& screen, int row, int column, std::u32string_view text, int foreground,
         int background) {
  // Nothing wraps or clips here, so the text must fit in its row.
  for (char32_t c : text) screen[row - 1][column++ - 1] = {c, foreground, background};
}

void Put(ExpectedScreen& screen, int row, int column, std::string_view ascii, int foreground,
         int background) {
  for (char c : ascii) {
    screen[row - 1][column++ - 1] = {static_cast<char32_t>(c), foreground, background};
  }
}

void PutFrame(ExpectedScreen& screen, int left, int right, int top, int bottom, int foreground,
              int background) {
  // The corners take one column each: edges 13 and 62 leave a run of 48.
  const std::u32string run(static_cast<size_t>(right - left - 1), U'═');
  Put(screen, top, left, U"╔" + run + U"╗", foreground, background);
  Put(screen, bottom, left, U"╚" + run + U"╝", foreground, background);
  for (int row = top + 1; row < bottom; ++row) {
    Put(screen, row, left, U"║", foreground, background);
    Put(screen, row, right, U"║", foreground, background);
  }
}

ExpectedScreen DateStepScreen(std::string_view dateField) {
  ExpectedScreen screen = TitleScreen();
  PutStep(screen, 5, "Be sure to enter the correct Date:  ", dateField, "MM-DD-YYYY");
  return screen;
}

ExpectedScreen TimeStepScreen(std::string_view dateField, std::string_view timeField) {
  ExpectedScreen screen = DateStepScreen(dateField);
  PutStep(screen, 10, "Be sure to enter the correct Time:  ", timeField, "HH:MM");
  return screen;
}

void PutDateMessages(ExpectedScreen& screen) {
  // Row 10 is also the top edge of the time step's box, so these lines belong on a screen without
  // that box.
  Put(screen, 9, 14, "I don't think that is the right date", kCyan, kBlue);
  Put(screen, 10, 14, "Please try again. Press any key to continue", kCyan, kBlue);
}

void PutTimeMessages(ExpectedScreen& screen) {
  Put(screen, 14, 14, "I don't think that is the right time", kCyan, kBlue);
  Put(screen, 15, 14, "Do you want to try again? (Y/N)", kCyan, kBlue);
}

ExpectedScreen ErrorScreen() {
  ExpectedScreen screen = BlankScreen(kYellow, kRed);
  PutFrame(screen, 18, 61, 9, 11, kYellow, kRed);
  // The 40 characters fill columns 20 to 59, leaving one blank inside each edge of the frame.
  Put(screen, 10, 20, "Program Error!  Press any key to restart", kYellow, kRed);
  return screen;
}

std::string ScreenText(const testing::VtermScreen& screen) {
  std::string text;
  for (int row = 1; row <= screen.Size().rows; ++row) text += screen.RowText(row) + "\n";
  return text;
}

}  // namespace halvoren::e2e
