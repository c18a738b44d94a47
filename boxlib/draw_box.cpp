#include "boxlib/draw_box.hpp"

#include <cmath>
#include <cstdint>

#include "text/text.hpp"

namespace halvoren {
namespace {

constexpr int kTopLeft = 201;
constexpr int kTopRight = 187;
constexpr int kBottomLeft = 200;
constexpr int kBottomRight = 188;
constexpr int kRun = 205;
constexpr int kSide = 186;

// Every piece goes out with PrintLine, so each is followed by a line break; a frame that
// touches rows 24 or 25 therefore scrolls the window while it is drawn.
void Piece(Console& console, int row, int column, const Text& text) {
  console.Locate(row, column);
  console.PrintLine(text);
}

}  // namespace

void DrawBox(Console& console, const int& left, const int& right, const int& top,
             const int& bottom) {
  Piece(console, top, left, CharText(kTopLeft));
  Piece(console, top, right, CharText(kTopRight));
  Piece(console, bottom, left, CharText(kBottomLeft));
  Piece(console, bottom, right, CharText(kBottomRight));

  // The run width is 16-bit arithmetic; right <= left makes it negative, which fails here.
  const auto runWidth = static_cast<std::int16_t>(right - left - 1);
  const Text run = Copies(runWidth, kRun);
  Piece(console, top, left + 1, run);
  Piece(console, bottom, left + 1, run);

  // The side-row counter is a single-precision number that only takes whole values.
  const float firstRow = static_cast<float>(top + 1);
  const float lastRow = static_cast<float>(bottom - 1);
  for (float row = firstRow; row <= lastRow; row += 1.0F) {
    const int sideRow = static_cast<int>(std::lround(row));
    Piece(console, sideRow, left, CharText(kSide));
    Piece(console, sideRow, right, CharText(kSide));
  }
}

}  // namespace halvoren
