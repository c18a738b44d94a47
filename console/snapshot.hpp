#pragma once

#include <array>
#include <cstdint>

namespace halvoren {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kWindowLastRow = 24;  // rows 1 to 24 scroll; row 25 never does

// A PC text attribute: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
using Attribute = std::uint8_t;
constexpr Attribute MakeAttribute(int foreground, int background, bool blink) {
  return static_cast<Attribute>((foreground & 15) | ((background & 7) << 4) | (blink ? 0x80 : 0));
}
constexpr int ForegroundOf(Attribute a) {
  return a & 15;
}
constexpr int BackgroundOf(Attribute a) {
  return (a >> 4) & 7;
}
constexpr bool BlinkOf(Attribute a) {
  return (a & 0x80) != 0;
}

struct Cell {
  std::uint8_t code = ' ';
  Attribute attribute = MakeAttribute(7, 0, false);
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A snapshot of the screen: what the display must show at one moment, the cells and the
// visible cursor. The renderer turns the difference between two snapshots into bytes.
struct Snapshot {
  std::array<Cell, kRows * kColumns> cells{};
  int cursorRow = 1;     // 1 to 25
  int cursorColumn = 1;  // 1 to 80: the pending column 81 shows on column 80
  bool cursorVisible = false;
  int shapeStart = 7;  // scan lines 0 to 31, counted from the top of the cell
  int shapeStop = 7;
  // The colours of the last clear: a terminal larger than 80 x 25 shows them beyond the screen.
  Attribute clearAttribute = MakeAttribute(7, 0, false);

  Cell& At(int row, int column) { return cells[(row - 1) * kColumns + (column - 1)]; }
  const Cell& At(int row, int column) const { return cells[(row - 1) * kColumns + (column - 1)]; }
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

}  // namespace halvoren
