#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/snapshot.hpp"
#include "terminal/renderer.hpp"

namespace halvoren {

// What a Linux virtual console shows, as its screen memory gives it. /dev/vcsaN: four bytes
// (rows, columns, cursor column, cursor row, counted from 0), then for each cell, row by row,
// the font position of its glyph and its VGA attribute. /dev/vcsuN, where the kernel keeps it
// (UTF-8 mode): each cell's character as a 32-bit Unicode value.
struct ScreenMemory {
  int rows = 0;
  int columns = 0;
  int cursorRow = 1;  // 1-based
  int cursorColumn = 1;
  std::vector<std::uint8_t> glyphs;
  std::vector<std::uint8_t> attributes;
  std::vector<char32_t> characters;  // empty where the kernel gave none

  friend bool operator==(const ScreenMemory&, const ScreenMemory&) = default;
};

// The bytes of /dev/vcsaN and of /dev/vcsuN (empty when it could not be read), in the
// machine's own byte order. None when they do not hold a whole screen.
std::optional<ScreenMemory> ParseScreenMemory(std::string_view vcsa, std::string_view vcsu);

// The VGA attribute the Linux console stores for a cell the renderer drew in a PC attribute,
// in reverse video or not: the console builds it from the colour, the bold of 90-97, blink
// and reverse, in that order.
std::uint8_t ConsoleAttribute(Attribute attribute, bool reverse);

// Compares each cell the console shows with the snapshot drawn there, at its place on a larger
// console (PlaceOnTerminal), and the cells around it with blanks of the last clear's colours:
// the character (from
// /dev/vcsuN; without it, the glyph of the ASCII characters only, as fonts keep ASCII in its
// place), and the attribute (only the background and blink of a blank, whose foreground an erase
// does not keep). With a 512-glyph font the console keeps the glyph's ninth bit in the attribute,
// which moves up by one bit and loses its blink: `shifted`.
ScreenDamage CompareScreen(const ScreenMemory& shown, const Snapshot& drawn, bool utf8,
                           bool shifted = false);

// Decides when to draw again what other writers spoilt on the console: each content is judged
// once, so that neither the program's own drawing nor a difference no repaint mends (a glyph
// the font lacks) is drawn again at every wake. The attributes' layout is the one the first
// screen fits everywhere.
class ScreenMender {
 public:
  // The damage to repaint for this reading of the screen memory; none to leave it.
  std::optional<ScreenDamage> Judge(ScreenMemory shown, const Snapshot& drawn, bool utf8);

 private:
  std::optional<ScreenMemory> judged_;
  bool shifted_ = false;
};

}  // namespace halvoren
