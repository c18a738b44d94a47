#include "terminal/screen_memory.hpp"

#include <algorithm>
#include <cstring>

#include "terminal/cp437.hpp"

namespace halvoren {
namespace {

constexpr std::size_t kHeaderSize = 4;

// The Linux console's DEC graphics set, 0x60 to 0x7E, as Unicode: what /dev/vcsuN holds for a
// piece drawn from it before the kernel began to keep the characters themselves.
constexpr char32_t kConsoleGraphics[] = {
    0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2591, 0x240B, 0x2518,
    0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524,
    0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

// What the console must show for one cell of the snapshot.
struct Expected {
  char32_t character = U' ';
  char32_t alsoCharacter = U' ';           // a second form /dev/vcsuN may hold
  std::optional<std::uint8_t> asciiGlyph;  // the font position where it is known
  std::uint8_t attribute = 0;
  std::uint8_t attributeMask = 0xFF;  // the bits that can be seen
};

constexpr std::uint8_t kBackgroundAndBlink = 0xF0;

Expected ExpectedFor(const Cell& cell, bool utf8) {
  Expected e;
  bool reverse = false;
  if (utf8) {
    e.character = e.alsoCharacter = Cp437ToUnicode(cell.code);
    if (e.character < 0x7F) e.asciiGlyph = static_cast<std::uint8_t>(e.character);
  } else {
    const NarrowGlyph narrow = Cp437ToNarrowGlyph(cell.code);
    const auto byte = static_cast<unsigned char>(narrow.byte);
    reverse = narrow.reverse;
    e.character = e.alsoCharacter = byte;
    if (narrow.lineDrawing) {
      // The kernel keeps the byte sent for what it draws from the graphics set; what it read
      // back from the font before it kept characters is the piece's own code point.
      if (byte >= 0x60 && byte <= 0x7E) e.alsoCharacter = kConsoleGraphics[byte - 0x60];
    } else {
      e.asciiGlyph = byte;
    }
  }
  e.attribute = ConsoleAttribute(cell.attribute, reverse);
  if (e.character == U' ' && !reverse) e.attributeMask = kBackgroundAndBlink;
  return e;
}

bool AttributeFits(std::uint8_t shown, const Expected& e, bool shifted) {
  if (shifted) return (((shown >> 1) ^ e.attribute) & e.attributeMask & 0x7F) == 0;
  return ((shown ^ e.attribute) & e.attributeMask) == 0;
}

bool CharacterFits(const ScreenMemory& shown, std::size_t at, const Expected& e) {
  if (!shown.characters.empty()) {
    const char32_t c = shown.characters[at];
    return c == e.character || c == e.alsoCharacter;
  }
  return !e.asciiGlyph || shown.glyphs[at] == *e.asciiGlyph;
}

}  // namespace

std::optional<ScreenMemory> ParseScreenMemory(std::string_view vcsa, std::string_view vcsu) {
  if (vcsa.size() < kHeaderSize) return std::nullopt;
  ScreenMemory memory;
  memory.rows = static_cast<unsigned char>(vcsa[0]);
  memory.columns = static_cast<unsigned char>(vcsa[1]);
  memory.cursorColumn = static_cast<unsigned char>(vcsa[2]) + 1;
  memory.cursorRow = static_cast<unsigned char>(vcsa[3]) + 1;
  const auto cells =
      static_cast<std::size_t>(memory.rows) * static_cast<std::size_t>(memory.columns);
  // A console of more than 255 rows or columns has its header cut to 255: its cells cannot
  // be placed, and the sizes do not agree.
  if (cells == 0 || vcsa.size() != kHeaderSize + 2 * cells) return std::nullopt;
  memory.glyphs.resize(cells);
  memory.attributes.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    std::uint16_t word;
    std::memcpy(&word, vcsa.data() + kHeaderSize + 2 * i, sizeof word);
    memory.glyphs[i] = static_cast<std::uint8_t>(word & 0xFF);
    memory.attributes[i] = static_cast<std::uint8_t>(word >> 8);
  }
  if (vcsu.size() == 4 * cells) {
    memory.characters.resize(cells);
    for (std::size_t i = 0; i < cells; ++i) {
      std::uint32_t value;
      std::memcpy(&value, vcsu.data() + 4 * i, sizeof value);
      memory.characters[i] = static_cast<char32_t>(value);
    }
  }
  return memory;
}

std::uint8_t ConsoleAttribute(Attribute attribute, bool reverse) {
  const int foreground = ForegroundOf(attribute);
  int a = (foreground & 7) | (BackgroundOf(attribute) << 4);
  if (reverse) a = (a & 0x88) | (((a >> 4) | (a << 4)) & 0x77);
  if (BlinkOf(attribute)) a ^= 0x80;
  if (foreground >= 8) a ^= 0x08;  // the bold of 90-97
  return static_cast<std::uint8_t>(a);
}

ScreenDamage CompareScreen(const ScreenMemory& shown, const Snapshot& drawn, bool utf8,
                           bool shifted) {
  ScreenDamage damage;
  // The screen stands where the renderer put it on a console of this size.
  const ScreenPlace place = PlaceOnTerminal(shown.rows, shown.columns);
  const int rows = std::min(kRows, shown.rows);
  const int columns = std::min(kColumns, shown.columns);
  const auto index = [&](int row, int column) {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(shown.columns) +
           static_cast<std::size_t>(column - 1);
  };

  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Expected e = ExpectedFor(drawn.At(row, column), utf8);
      const std::size_t at = index(row + place.top, column + place.left);
      if (!CharacterFits(shown, at, e) || !AttributeFits(shown.attributes[at], e, shifted)) {
        damage.cells.set(static_cast<std::size_t>((row - 1) * kColumns + (column - 1)));
      }
    }
  }

  const Expected around = ExpectedFor({' ', drawn.clearAttribute}, utf8);
  const auto onScreen = [&](int row, int column) {
    return row > place.top && row <= place.top + rows && column > place.left &&
           column <= place.left + columns;
  };
  for (int row = 1; row <= shown.rows && !damage.outside; ++row) {
    for (int column = 1; column <= shown.columns; ++column) {
      if (onScreen(row, column)) continue;
      const std::size_t at = index(row, column);
      if (!CharacterFits(shown, at, around) ||
          !AttributeFits(shown.attributes[at], around, shifted)) {
        damage.outside = true;
        break;
      }
    }
  }

  const bool cursorShows =
      drawn.cursorVisible && drawn.shapeStart <= drawn.shapeStop && drawn.cursorRow <= rows;
  if (cursorShows) {
    const int column = std::clamp(drawn.cursorColumn, 1, kColumns) + place.left;
    damage.cursor = shown.cursorRow != drawn.cursorRow + place.top || shown.cursorColumn != column;
  }
  return damage;
}

std::optional<ScreenDamage> ScreenMender::Judge(ScreenMemory shown, const Snapshot& drawn,
                                                bool utf8) {
  if (judged_ && *judged_ == shown) return std::nullopt;
  ScreenDamage damage = CompareScreen(shown, drawn, utf8, shifted_);
  // A screen that fits the other layout everywhere is in that layout: no plain one does, as
  // no cell but black on black reads the same moved by a bit.
  if (damage.Any() && !CompareScreen(shown, drawn, utf8, !shifted_).Any()) {
    shifted_ = !shifted_;
    damage = {};
  }
  judged_ = std::move(shown);
  if (!damage.Any()) return std::nullopt;
  return damage;
}

}  // namespace halvoren
