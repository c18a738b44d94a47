/*
 * Checks the code page 437 tables in both directions, the UTF-8 encoder and the glyphs for
 * terminals without UTF-8. Tables of chosen rows fix single values, many of them at the edges of a
 * range. Two loops over the codes hold the rules that single rows cannot show: that no two codes
 * share a glyph, and that narrow glyphs stay printable.
 */
#include "terminal/cp437.hpp"

#include <gtest/gtest.h>

#include <set>

namespace halvoren {
namespace {

TEST(Cp437, KnownGlyphs) {
  struct Row {
    std::uint8_t code;
    char32_t unicode;
  };
  // Some rows sit on both sides of the places where the table changes its source: 1F and 20, then
  // 7E, 7F and 80.
  const Row rows[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x0F, U'☼'}, {0x10, U'►'}, {0x1F, U'▼'},
      {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'},
      {0x9E, U'₧'}, {0xB0, U'░'}, {0xBA, U'║'}, {0xBB, U'╗'}, {0xBC, U'╝'},
      {0xC8, U'╚'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xE1, U'ß'},
      {0xE6, U'µ'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U' '},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Cp437ToUnicode(row.code), row.unicode) << "code " << int{row.code};
  }
}

TEST(Cp437, EveryCodeComesBackFromItsGlyph) {
  std::set<char32_t> seen;
  // Codes 0 and 255 both show as U+0020, which leads back to 0x20, so neither could make the round
  // trip.
  for (int code = 1; code < 255; ++code) {
    const char32_t unicode = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(seen.insert(unicode).second) << "glyph used twice, code " << code;
    EXPECT_EQ(UnicodeToCp437(unicode), code) << "code " << code;
  }
}

TEST(Cp437, InputAcceptsAlternatesAndRefusesTheRest) {
  struct Row {
    char32_t unicode;
    std::optional<std::uint8_t> code;
  };
  // An empty optional, written {}, means no code. U+0085 lies past the end of ASCII and gets none,
  // though control codes below 0x80 map to themselves.
  const Row rows[] = {
      {U'\0', 0x00}, {U'\r', 0x0D},   {U'a', 'a'},       {U'β', 0xE1},
      {U'μ', 0xE6},  {U'ϕ', 0xED},    {U'∅', 0xED},      {U'∈', 0xEE},
      {U'▶', 0x10},  {U'◀', 0x11},    {U'\u00A0', 0xFF}, {U'é', 0x82},
      {U'€', {}},    {U'\u0085', {}}, {U'中', {}},       {U'\U0001F600', {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UnicodeToCp437(row.unicode), row.code)
        << "U+" << std::hex << static_cast<std::uint32_t>(row.unicode);
  }
}

TEST(Cp437, Utf8AtEveryLengthBoundary) {
  struct Row {
    char32_t codePoint;
    std::string bytes;
  };
  const Row rows[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2554, "\xE2\x95\x94"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Row& row : rows) {
    // The x shows that the bytes are added after what the string already holds.
    std::string out = "x";
    AppendUtf8(out, row.codePoint);
    EXPECT_EQ(out, "x" + row.bytes)
        << "U+" << std::hex << static_cast<std::uint32_t>(row.codePoint);
  }
}

TEST(Cp437, NarrowGlyphsForTerminalsWithoutUtf8) {
  struct Row {
    std::uint8_t code;
    NarrowGlyph glyph;
  };
  // The letter 'q' and code 0xCD both give the byte 'q'; only lineDrawing tells the letter from
  // the line.
  const Row rows[] = {
      {'A', {'A', false, false}},  {'q', {'q', false, false}},  {0xC9, {'l', true, false}},
      {0xBB, {'k', true, false}},  {0xC8, {'m', true, false}},  {0xBC, {'j', true, false}},
      {0xCD, {'q', true, false}},  {0xBA, {'x', true, false}},  {0xC4, {'q', true, false}},
      {0xB3, {'x', true, false}},  {0xC5, {'n', true, false}},  {0xCE, {'n', true, false}},
      {0xB1, {'a', true, false}},  {0xF8, {'f', true, false}},  {0x9C, {'}', true, false}},
      {0x04, {'`', true, false}},  {0xFA, {'~', true, false}},  {0xDB, {' ', false, true}},
      {0xDC, {' ', false, true}},  {0x82, {'e', false, false}}, {0x00, {' ', false, false}},
      {0xFF, {' ', false, false}}, {0x10, {'>', false, false}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Cp437ToNarrowGlyph(row.code), row.glyph) << "code " << int{row.code};
  }
}

TEST(Cp437, NarrowGlyphsAreAlwaysPrintable) {
  for (int code = 0; code < 256; ++code) {
    const NarrowGlyph glyph = Cp437ToNarrowGlyph(static_cast<std::uint8_t>(code));
    // Where char is signed, a byte above 0x7F is negative and fails here; where it is unsigned,
    // the upper bound catches it.
    EXPECT_GE(glyph.byte, 0x20) << "code " << code;
    EXPECT_LE(glyph.byte, 0x7E) << "code " << code;
    // DEC special graphics only redefines 0x5F to 0x7E.
    if (glyph.lineDrawing) {
      EXPECT_GE(glyph.byte, 0x5F) << "code " << code;
    }
  }
}

}  // namespace
}  // namespace halvoren
