/*
 * Keeps the 80 x 25 screen in a snapshot and turns each call into changes to its cells and cursor.
 * The logical cursor, row_ and column_, may stand at column 81 after a character in column 80; the
 * line break is then put off until the next character or line end needs it. PrintText applies the
 * fit rule, PutChar writes one cell, and LineBreak moves down or scrolls. Public methods that move
 * the cursor finish with SyncCursor, which copies the position to the snapshot.
 */
#include "console/screen_model.hpp"

#include <algorithm>

#include "text/failure.hpp"

namespace halvoren {

namespace {

bool InRange(std::optional<int> value, int low, int high) {
  return !value || (*value >= low && *value <= high);
}

}  // namespace

ScreenModel::ScreenModel() {
  const Cell blank{' ', MakeAttribute(7, 0, false)};
  snapshot_.cells.fill(blank);
  snapshot_.cursorVisible = false;
  snapshot_.shapeStart = 7;
  snapshot_.shapeStop = 7;
  SyncCursor();
}

Attribute ScreenModel::CurrentAttribute() const {
  // Foreground 30 gives colour 14 with blink, and background 9 gives 1; the numbers as set stay in
  // the fields.
  return MakeAttribute(foreground_ % 16, background_ % 8, foreground_ >= 16);
}

void ScreenModel::SetColor(std::optional<int> foreground, std::optional<int> background) {
  if (!foreground && !background) throw Failure(kIllegalFunctionCall);
  if (!InRange(foreground, 0, 31) || !InRange(background, 0, 15)) {
    throw Failure(kIllegalFunctionCall);
  }
  if (foreground) foreground_ = *foreground;
  if (background) background_ = *background;
}

void ScreenModel::ClearScreen() {
  const Cell blank{' ', CurrentAttribute()};
  snapshot_.cells.fill(blank);  // rows 1 to 24, then row 25: all alike
  snapshot_.clearAttribute = blank.attribute;
  row_ = 1;
  column_ = 1;
  SyncCursor();
}

void ScreenModel::Locate(std::optional<int> row, std::optional<int> column,
                         std::optional<int> visible, std::optional<int> startLine,
                         std::optional<int> stopLine) {
  // Everything is checked before anything is taken, so a failing call changes nothing.
  if (!InRange(row, 1, kRows) || !InRange(column, 1, kColumns) || !InRange(visible, 0, 1) ||
      !InRange(startLine, 0, 31) || !InRange(stopLine, 0, 31)) {
    throw Failure(kIllegalFunctionCall);
  }
  if (stopLine && !startLine) throw Failure(kIllegalFunctionCall);

  if (visible) snapshot_.cursorVisible = *visible == 1;
  if (startLine) {
    snapshot_.shapeStart = *startLine;
    snapshot_.shapeStop = stopLine ? *stopLine : *startLine;
  }
  if (row) row_ = *row;
  if (column) column_ = *column;
  SyncCursor();
}

void ScreenModel::PrintText(const Text& text) {
  if (text.empty()) return;
  const int rest = kColumns + 1 - column_;
  // At column 75 six characters fit, so seven start on the next row. At column 1 a break would
  // gain nothing, so longer text starts there and wraps.
  if (static_cast<int>(text.size()) > rest && column_ != 1) LineBreak();
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
  SyncCursor();
}

void ScreenModel::PrintLine(const Text& text) {
  PrintText(text);
  LineBreak();
  SyncCursor();
}

int ScreenModel::CursorRow() const {
  if (!Pending()) return row_;
  return row_ < kWindowLastRow ? row_ + 1 : kWindowLastRow;
}

int ScreenModel::CursorColumn() const {
  return Pending() ? 1 : column_;
}

void ScreenModel::LineBreak() {
  // Row 25 lies outside the window: a break from it scrolls rows 1 to 24 and lands on row 24.
  if (row_ >= kWindowLastRow) {
    Scroll();
    row_ = kWindowLastRow;
  } else {
    ++row_;
  }
  column_ = 1;
}

void ScreenModel::Scroll() {
  auto first = snapshot_.cells.begin();
  auto windowEnd = first + kWindowLastRow * kColumns;
  // Source and target overlap; copying forward is right because the target starts first.
  std::copy(first + kColumns, windowEnd, first);
  std::fill(windowEnd - kColumns, windowEnd, Cell{' ', CurrentAttribute()});
}

void ScreenModel::PutChar(std::uint8_t code) {
  if (Pending()) LineBreak();
  snapshot_.At(row_, column_) = Cell{code, CurrentAttribute()};
  ++column_;
}

void ScreenModel::SyncCursor() {
  snapshot_.cursorRow = row_;
  snapshot_.cursorColumn = std::min(column_, kColumns);
}

}  // namespace halvoren
