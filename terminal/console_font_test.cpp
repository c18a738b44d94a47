/*
 * Checks when the form needs another console font and how that font is composed in code page 437
 * order. Small builders make the input: maps whose double frame is absent, shared with the single
 * lines or on its own glyphs, and fonts whose bytes show which glyph was copied. The tests run
 * DecideConsoleFont over a table of cells, glyph counts and maps, then compare composed glyphs
 * byte by byte or as drawn rows.
 */
#include "terminal/console_font.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "terminal/cp437.hpp"

namespace halvoren {
namespace {

// The map holds 16-bit values and the casts cut anything larger without a warning, so only
// characters up to U+FFFF belong here.
GlyphPair Pair(char32_t unicode, unsigned glyph) {
  return {static_cast<std::uint16_t>(unicode), static_cast<std::uint16_t>(glyph)};
}

// Printable ASCII in its own places, as every console font has it.
std::vector<GlyphPair> AsciiMap() {
  std::vector<GlyphPair> map;
  // The bound leaves out 0x7F, which gives 95 pairs, from the space at glyph 32 to '~' at glyph
  // 126.
  for (char32_t c = 0x20; c < 0x7F; ++c) map.push_back(Pair(c, c));
  return map;
}

// The single-line pieces at 400.., and the double ones after them or, as console-setup's fonts
// have it, on the single pieces' glyphs.
enum class Frames { None, OnSingleLines, OwnGlyphs };
// Both lists keep the same order of shapes, so ╔ is at 400 or 410 and ║, the last, at 405 or 415.
// The tests below rely on these numbers.
std::vector<GlyphPair> MapWith(Frames frames) {
  std::vector<GlyphPair> map = AsciiMap();
  const char32_t singles[] = {U'┌', U'┐', U'└', U'┘', U'─', U'│'};
  const char32_t doubles[] = {U'╔', U'╗', U'╚', U'╝', U'═', U'║'};
  for (unsigned i = 0; i < 6; ++i) {
    map.push_back(Pair(singles[i], 400 + i));
    if (frames == Frames::OnSingleLines) map.push_back(Pair(doubles[i], 400 + i));
    if (frames == Frames::OwnGlyphs) map.push_back(Pair(doubles[i], 410 + i));
  }
  return map;
}

TEST(ConsoleFont, DecidesByCellGlyphsAndMap) {
  constexpr FontDecision kKeep{FontChoice::Keep, FontReason::ShowsTheForm};
  constexpr FontDecision kLarge{FontChoice::Keep, FontReason::LargeCell};
  constexpr FontDecision kBright{FontChoice::LoadCp437, FontReason::CostsBrightColours};
  constexpr FontDecision kMissing{FontChoice::LoadCp437, FontReason::MissingGlyphs};
  std::vector<GlyphPair> withoutA = Cp437GlyphMap();
  // std::erase removes pairs equal in both members, so the glyph number has to match too: 65, the
  // code of A.
  std::erase(withoutA, Pair(U'A', 'A'));
  struct Row {
    const char* name;
    unsigned glyphs, width, height;
    std::vector<GlyphPair> map;
    bool vga;
    FontDecision expected;
  };
  // The rows also fix which reason wins when several apply. The tall font in VGA text has 512
  // glyphs and no frame, yet it is kept as LargeCell. The 8 x 16 font with shared double lines
  // reports CostsBrightColours in VGA text and MissingGlyphs only on a framebuffer.
  const Row rows[] = {
      {"the VGA hardware font", 256, 8, 16, Cp437GlyphMap(), true, kKeep},
      {"an EGA-height hardware font", 256, 8, 14, Cp437GlyphMap(), true, kKeep},
      {"an 8x8 font on a framebuffer", 256, 8, 8, Cp437GlyphMap(), false, kKeep},
      {"console-setup's 512 glyphs in VGA text", 512, 8, 16, MapWith(Frames::OnSingleLines), true,
       kBright},
      {"512 glyphs with double lines in VGA text", 512, 8, 16, MapWith(Frames::OwnGlyphs), true,
       kBright},
      {"512 glyphs with double lines on a framebuffer", 512, 8, 16, MapWith(Frames::OwnGlyphs),
       false, kKeep},
      {"console-setup's 512 glyphs on a framebuffer", 512, 8, 16, MapWith(Frames::OnSingleLines),
       false, kMissing},
      {"256 glyphs, double lines drawn single", 256, 8, 16, MapWith(Frames::OnSingleLines), true,
       kMissing},
      {"256 glyphs without any frame", 256, 8, 16, MapWith(Frames::None), false, kMissing},
      {"a map without the A", 256, 8, 16, withoutA, false, kMissing},
      {"an empty map", 256, 8, 16, {}, false, kMissing},
      {"a large font on a framebuffer", 512, 16, 32, MapWith(Frames::OnSingleLines), false, kLarge},
      {"a wide font", 512, 9, 16, MapWith(Frames::None), false, kLarge},
      {"a tall font in VGA text", 512, 8, 32, MapWith(Frames::None), true, kLarge},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DecideConsoleFont(row.glyphs, row.width, row.height, row.map, row.vga), row.expected)
        << row.name;
  }
}

TEST(ConsoleFont, FormCharactersAreAsciiAndTheDoubleFrame) {
  const std::span<const char32_t> form = FormCharacters();
  const std::set<char32_t> characters(form.begin(), form.end());
  EXPECT_EQ(characters.size(), 95u + 6u);
  for (std::uint8_t code : {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}) {
    EXPECT_TRUE(characters.count(Cp437ToUnicode(code))) << int{code};
  }
  EXPECT_TRUE(characters.count(U' ') && characters.count(U'~') && characters.count(U'0'));
}

TEST(ConsoleFont, Cp437MapGivesEachCharacterItsCode) {
  const std::vector<GlyphPair> map = Cp437GlyphMap();
  std::set<std::uint16_t> unicodes;
  for (const GlyphPair& pair : map) {
    EXPECT_TRUE(unicodes.insert(pair.unicode).second) << "U+" << std::hex << pair.unicode;
    EXPECT_EQ(UnicodeToCp437(pair.unicode), pair.glyph) << "U+" << std::hex << pair.unicode;
  }
  // Codes 0 and 255 stay out because both read back as U+0020, which belongs to glyph 32. The
  // no-break space U+00A0 has to be in the map all the same, and U+0000 must not be.
  for (unsigned code = 1; code < 255; ++code) {
    const auto unicode =
        static_cast<std::uint16_t>(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    EXPECT_TRUE(unicodes.count(unicode)) << "code " << code;
  }
  EXPECT_TRUE(unicodes.count(0x00A0));
  EXPECT_FALSE(unicodes.count(0x0000));
}

// A font whose glyph N is filled with the byte N + row, so that every glyph is told apart.
ConsoleFontImage PatternFont(unsigned glyphs, unsigned height, std::vector<GlyphPair> map) {
  ConsoleFontImage font;
  font.width = 8;
  font.height = height;
  font.glyphCount = glyphs;
  // Needs width and glyphCount set first: 1 byte a row, times 32 rows, times 512 glyphs gives
  // 16384 bytes. The height plays no part, so rows below the cell are filled as well.
  font.glyphs.resize(font.ExpectedGlyphBytes());
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    // The cast keeps the low eight bits: glyph 300 starts with 301 - 256 = 45 and counts up. The
    // 32 rows of a glyph hold 32 different values, so none is blank and an all-zero result cannot
    // be a copy.
    font.glyphs[i] = static_cast<std::uint8_t>(i / font.GlyphBytes() + i % font.GlyphBytes() + 1);
  }
  font.map = std::move(map);
  return font;
}

std::vector<std::uint8_t> GlyphBytes(const ConsoleFontImage& font, unsigned glyph) {
  const auto start = font.glyphs.begin() + static_cast<std::ptrdiff_t>(glyph * font.GlyphBytes());
  return {start, start + static_cast<std::ptrdiff_t>(font.GlyphBytes())};
}

// An 8-pixel-wide glyph as rows of '#' and '.', its height only.
std::vector<std::string> Picture(const ConsoleFontImage& font, std::uint8_t code) {
  std::vector<std::string> rows;
  for (unsigned y = 0; y < font.height; ++y) {
    std::string row;
    for (unsigned x = 0; x < 8; ++x) {
      // Row y is the glyph's byte y only while a row takes one byte, that is up to 8 pixels. 0x80
      // >> x starts at the leftmost pixel, so 0x3F reads as ..######.
      row += (font.glyphs[code * font.GlyphBytes() + y] & (0x80 >> x)) ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(ConsoleFont, ComposedFontTakesTheOwnGlyphsInCp437Order) {
  std::vector<GlyphPair> map = MapWith(Frames::OnSingleLines);
  // A moves from glyph 65 to 300, so a copy that took glyphs by code and not through the map would
  // fail.
  std::erase(map, Pair(U'A', 'A'));
  map.push_back(Pair(U'A', 300));
  map.push_back(Pair(U'é', 301));
  const ConsoleFontImage own = PatternFont(512, 16, map);
  const ConsoleFontImage font = ComposeCp437Font(own);
  EXPECT_EQ(font.glyphCount, 256u);
  EXPECT_EQ(font.width, 8u);
  EXPECT_EQ(font.height, 16u);
  // A wrong size ends the test here, before GlyphBytes could read past the end of the vector.
  ASSERT_EQ(font.glyphs.size(), 256u * 32u);
  EXPECT_EQ(font.map, Cp437GlyphMap());
  EXPECT_EQ(GlyphBytes(font, 'A'), GlyphBytes(own, 300));
  EXPECT_EQ(GlyphBytes(font, 0x82), GlyphBytes(own, 301));
  EXPECT_EQ(GlyphBytes(font, 'z'), GlyphBytes(own, 'z'));
  EXPECT_EQ(GlyphBytes(font, 0xC4), GlyphBytes(own, 404));              // ─
  EXPECT_EQ(GlyphBytes(font, 0x01), std::vector<std::uint8_t>(32, 0));  // ☺: not in the map
  // DecideConsoleFont sees the count, the cell and the map but no pixels. Judging the composed
  // font again must not ask for another load.
  EXPECT_EQ(DecideConsoleFont(font.glyphCount, font.width, font.height, font.map, true),
            (FontDecision{FontChoice::Keep, FontReason::ShowsTheForm}));
}

TEST(ConsoleFont, ComposedFontDrawsTheFrameWhereTheOwnHasNone) {
  // With no frame in the map, all six pieces have to be drawn. In ╔ the outer line turns at column
  // 2, row 6 and the inner one at column 4, row 8; in ╝ the two corners swap roles.
  const ConsoleFontImage font = ComposeCp437Font(PatternFont(512, 16, MapWith(Frames::None)));
  using Rows = std::vector<std::string>;
  // Two lines at columns 2 and 4 and at rows 6 and 8 of the 8 x 16 cell.
  const Rows topLeft = {"........", "........", "........", "........", "........", "........",
                        "..######", "..#.....", "..#.####", "..#.#...", "..#.#...", "..#.#...",
                        "..#.#...", "..#.#...", "..#.#...", "..#.#..."};
  const Rows bottomRight = {"..#.#...", "..#.#...", "..#.#...", "..#.#...", "..#.#...", "..#.#...",
                            "###.#...", "....#...", "#####...", "........", "........", "........",
                            "........", "........", "........", "........"};
  Rows across(16, "........");
  across[6] = across[8] = "########";
  const Rows down(16, "..#.#...");
  EXPECT_EQ(Picture(font, 0xC9), topLeft);
  EXPECT_EQ(Picture(font, 0xBC), bottomRight);
  EXPECT_EQ(Picture(font, 0xCD), across);
  EXPECT_EQ(Picture(font, 0xBA), down);
  const Rows topRight = {"........", "........", "........", "........", "........", "........",
                         "#####...", "....#...", "###.#...", "..#.#...", "..#.#...", "..#.#...",
                         "..#.#...", "..#.#...", "..#.#...", "..#.#..."};
  const Rows bottomLeft = {"..#.#...", "..#.#...", "..#.#...", "..#.#...", "..#.#...", "..#.#...",
                           "..#.####", "..#.....", "..######", "........", "........", "........",
                           "........", "........", "........", "........"};
  EXPECT_EQ(Picture(font, 0xBB), topRight);
  EXPECT_EQ(Picture(font, 0xC8), bottomLeft);
  for (std::uint8_t code : {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}) {
    const std::vector<std::uint8_t> bytes = GlyphBytes(font, code);
    // Picture stops at the cell's height, so rows 16 to 31 are checked apart: drawing must leave
    // them zero.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 16, bytes.end()),
              std::vector<std::uint8_t>(16, 0))
        << "below the cell, code " << int{code};
  }
}

TEST(ConsoleFont, ComposedFontKeepsTheOwnFrame) {
  // The double pieces have glyphs of their own here, so they must be copied and not drawn, also in
  // a cell of 14 rows.
  const ConsoleFontImage own = PatternFont(512, 14, MapWith(Frames::OwnGlyphs));
  const ConsoleFontImage font = ComposeCp437Font(own);
  EXPECT_EQ(GlyphBytes(font, 0xC9), GlyphBytes(own, 410));
  EXPECT_EQ(GlyphBytes(font, 0xBA), GlyphBytes(own, 415));
}

TEST(ConsoleFont, TellsTheVgaTextConsoleByName) {
  struct Row {
    const char* name;
    bool vga;
  };
  // The trailing plus may be there or not, while MDA, though a text console as well, and an empty
  // name are refused.
  const Row rows[] = {
      {"(S) VGA+", true},          {"(S) EGA+", true},
      {"(S) EGA", true},           {"(M) frame buffer device", false},
      {"(S) dummy device", false}, {"", false},
      {"(S) *MDA", false},
  };
  for (const Row& row : rows) EXPECT_EQ(NamesVgaTextConsole(row.name), row.vga) << row.name;
}

}  // namespace
}  // namespace halvoren
