#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace halvoren {

// One entry of a console font's Unicode map: the code point and the glyph that shows it.
struct GlyphPair {
  std::uint16_t unicode = 0;
  std::uint16_t glyph = 0;
  friend bool operator==(const GlyphPair&, const GlyphPair&) = default;
};

// A console font as the kernel hands it out: `glyphCount` glyphs of `width` x `height` pixels,
// each glyph kGlyphRows rows of RowBytes() bytes (the leftmost pixel in the top bit), whatever
// its height.
struct ConsoleFontImage {
  static constexpr unsigned kGlyphRows = 32;
  unsigned width = 0;
  unsigned height = 0;
  unsigned glyphCount = 0;
  std::vector<std::uint8_t> glyphs;
  std::vector<GlyphPair> map;

  unsigned RowBytes() const { return (width + 7) / 8; }
  std::size_t GlyphBytes() const { return std::size_t{kGlyphRows} * RowBytes(); }
  std::size_t ExpectedGlyphBytes() const { return GlyphBytes() * glyphCount; }
  friend bool operator==(const ConsoleFontImage&, const ConsoleFontImage&) = default;
};

// What the form needs of a virtual console's font, and what is done about it.
enum class FontChoice { Keep, LoadCp437 };
enum class FontReason {
  ShowsTheForm,        // every character of the form has its own glyph
  LargeCell,           // larger than 8 x 16: a font for a high-resolution screen, kept
  CostsBrightColours,  // 512 glyphs in VGA text mode take the intensity bit
  MissingGlyphs,       // a character of the form has no glyph, or the single line's
};
struct FontDecision {
  FontChoice choice = FontChoice::Keep;
  FontReason reason = FontReason::ShowsTheForm;
  friend bool operator==(const FontDecision&, const FontDecision&) = default;
};

// The characters the form draws: printable ASCII and the double-line frame.
std::span<const char32_t> FormCharacters();

// Whether the font can show the form: its size in glyphs and pixels, its Unicode map, and
// whether the console is in VGA (or EGA) text mode rather than on a framebuffer.
FontDecision DecideConsoleFont(unsigned glyphCount, unsigned width, unsigned height,
                               std::span<const GlyphPair> map, bool vgaTextMode);

// The Unicode map of a font in code page 437 order (glyph N is code N), as the kernel's own
// font is.
std::vector<GlyphPair> Cp437GlyphMap();

// A 256-glyph font in code page 437 order for a console that has no font of its own to load
// (VGA text mode): each glyph copied from the operator's font where its map has the character,
// the frame's double-line pieces drawn where it has none of their own, blank elsewhere.
ConsoleFontImage ComposeCp437Font(const ConsoleFontImage& own);

// Whether a name from /sys/class/vtconsole/*/name is the VGA or EGA text console's.
bool NamesVgaTextConsole(std::string_view vtconsoleName);

}  // namespace halvoren
