#include "terminal/console_font.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "terminal/cp437.hpp"

namespace halvoren {
namespace {

// The largest cell the kernel's own 8 x 16 font can replace without becoming unreadable.
constexpr unsigned kPlainWidth = 8;
constexpr unsigned kPlainHeight = 16;
// VGA text mode shows 256 glyphs with 16 colours, or 512 with 8.
constexpr unsigned kGlyphsWithBrightColours = 256;

// Each piece of the frame, in code page 437, and the single-line piece of the same shape that
// fonts without double lines show in its place.
struct FramePiece {
  std::uint8_t code;
  char32_t doubleLine;
  char32_t singleLine;
};
constexpr FramePiece kFramePieces[] = {
    {0xC9, U'╔', U'┌'}, {0xBB, U'╗', U'┐'}, {0xC8, U'╚', U'└'},
    {0xBC, U'╝', U'┘'}, {0xCD, U'═', U'─'}, {0xBA, U'║', U'│'},
};

constexpr auto kFormCharacters = [] {
  std::array<char32_t, 95 + std::size(kFramePieces)> characters{};
  std::size_t n = 0;
  for (char32_t c = 0x20; c < 0x7F; ++c) characters[n++] = c;
  for (const FramePiece& piece : kFramePieces) characters[n++] = piece.doubleLine;
  return characters;
}();

std::optional<std::uint16_t> GlyphOf(std::span<const GlyphPair> map, char32_t character) {
  for (const GlyphPair& pair : map) {
    if (pair.unicode == character) return pair.glyph;
  }
  return std::nullopt;
}

bool ShowsEveryFormCharacter(std::span<const GlyphPair> map) {
  for (char32_t character : kFormCharacters) {
    if (!GlyphOf(map, character)) return false;
  }
  // A double line drawn with the single line's glyph is a fallback, not a glyph of its own.
  for (const FramePiece& piece : kFramePieces) {
    if (GlyphOf(map, piece.doubleLine) == GlyphOf(map, piece.singleLine)) return false;
  }
  return true;
}

// Draws a piece of the double-line frame into a blank glyph: two lines a pixel wide with one
// pixel between them, around the middle of the cell, meeting the neighbours' lines at the edges.
void DrawFramePiece(std::uint8_t code, unsigned width, unsigned height, unsigned rowBytes,
                    std::uint8_t* glyph) {
  const auto set = [&](unsigned x, unsigned y) {
    glyph[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
  };
  const auto across = [&](unsigned y, unsigned from, unsigned to) {
    for (unsigned x = from; x <= to; ++x) set(x, y);
  };
  const auto down = [&](unsigned x, unsigned from, unsigned to) {
    for (unsigned y = from; y <= to; ++y) set(x, y);
  };
  const unsigned left = width / 2 - 2, right = width / 2;     // the two vertical lines
  const unsigned upper = height / 2 - 2, lower = height / 2;  // the two horizontal lines
  const unsigned lastX = width - 1, lastY = height - 1;
  switch (code) {
    case 0xCD:
      across(upper, 0, lastX), across(lower, 0, lastX);
      break;
    case 0xBA:
      down(left, 0, lastY), down(right, 0, lastY);
      break;
    case 0xC9:  // top left
      across(upper, left, lastX), down(left, upper, lastY);
      across(lower, right, lastX), down(right, lower, lastY);
      break;
    case 0xBB:  // top right
      across(upper, 0, right), down(right, upper, lastY);
      across(lower, 0, left), down(left, lower, lastY);
      break;
    case 0xC8:  // bottom left
      down(left, 0, lower), across(lower, left, lastX);
      down(right, 0, upper), across(upper, right, lastX);
      break;
    case 0xBC:  // bottom right
      down(right, 0, lower), across(lower, 0, right);
      down(left, 0, upper), across(upper, 0, left);
      break;
    default:
      break;
  }
}

}  // namespace

std::span<const char32_t> FormCharacters() {
  return kFormCharacters;
}

FontDecision DecideConsoleFont(unsigned glyphCount, unsigned width, unsigned height,
                               std::span<const GlyphPair> map, bool vgaTextMode) {
  if (width > kPlainWidth || height > kPlainHeight) {
    return {FontChoice::Keep, FontReason::LargeCell};
  }
  if (vgaTextMode && glyphCount > kGlyphsWithBrightColours) {
    return {FontChoice::LoadCp437, FontReason::CostsBrightColours};
  }
  if (!ShowsEveryFormCharacter(map)) return {FontChoice::LoadCp437, FontReason::MissingGlyphs};
  return {FontChoice::Keep, FontReason::ShowsTheForm};
}

std::vector<GlyphPair> Cp437GlyphMap() {
  std::vector<GlyphPair> map;
  for (unsigned code = 0; code < 256; ++code) {
    const char32_t unicode = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    // 0 and 255 show as blanks but are not the space.
    if (UnicodeToCp437(unicode) != code) continue;
    map.push_back({static_cast<std::uint16_t>(unicode), static_cast<std::uint16_t>(code)});
  }
  for (const Cp437Alternate& alternate : Cp437Alternates()) {
    if (alternate.codePoint == 0) continue;
    map.push_back({static_cast<std::uint16_t>(alternate.codePoint), alternate.code});
  }
  return map;
}

ConsoleFontImage ComposeCp437Font(const ConsoleFontImage& own) {
  ConsoleFontImage font;
  font.width = own.width;
  font.height = own.height;
  font.glyphCount = 256;
  font.glyphs.assign(font.ExpectedGlyphBytes(), 0);
  font.map = Cp437GlyphMap();
  const std::size_t glyphBytes = font.GlyphBytes();
  const bool ownHasFrame = ShowsEveryFormCharacter(own.map);
  for (unsigned code = 0; code < 256; ++code) {
    std::uint8_t* glyph = font.glyphs.data() + code * glyphBytes;
    const bool framePiece = std::any_of(std::begin(kFramePieces), std::end(kFramePieces),
                                        [code](const FramePiece& p) { return p.code == code; });
    if (framePiece && !ownHasFrame) {
      DrawFramePiece(static_cast<std::uint8_t>(code), font.width, font.height, font.RowBytes(),
                     glyph);
      continue;
    }
    const char32_t unicode = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    const std::optional<std::uint16_t> from = GlyphOf(own.map, unicode);
    if (!from || *from >= own.glyphCount) continue;
    std::copy_n(own.glyphs.begin() + static_cast<std::ptrdiff_t>(*from * glyphBytes), glyphBytes,
                glyph);
  }
  return font;
}

bool NamesVgaTextConsole(std::string_view vtconsoleName) {
  // "(S) VGA+", "(S) EGA+", "(S) EGA": vgacon's names for the text modes that load fonts.
  for (std::string_view name : {"VGA+", "EGA+", "EGA"}) {
    if (vtconsoleName.size() >= name.size() &&
        vtconsoleName.substr(vtconsoleName.size() - name.size()) == name) {
      return true;
    }
  }
  return false;
}

}  // namespace halvoren
