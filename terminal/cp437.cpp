/*
 * Translates between code page 437 codes, Unicode code points, UTF-8 bytes and one-byte glyphs for
 * terminals without UTF-8. Three constant tables are built at compile time: code to Unicode, its
 * sorted inverse with the alternates added, and code to narrow glyph. The inverse is filled from
 * the first table, so a changed character reaches both directions. The functions read these tables
 * or compute from their argument; they keep no state and need no order of calls.
 */
#include "terminal/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace halvoren {
namespace {

// Code page 437 with the PC's graphic glyphs for the control codes; 0 and 255 show blank.
constexpr std::array<char32_t, 256> kUnicodeOf = [] {
  std::array<char32_t, 256> table{};
  constexpr char32_t kLow[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
  };
  constexpr char32_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
      0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
      0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
      0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
      0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
      0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
      0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
      0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
      0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
      0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
      0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
      0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  // F8
  };
  for (int code = 0; code < 32; ++code) table[code] = kLow[code];
  for (int code = 32; code < 127; ++code) table[code] = static_cast<char32_t>(code);
  table[127] = 0x2302;
  // kHigh starts at code 128: code 0xC9 is 201, so it takes entry 73, U+2554.
  for (int code = 128; code < 256; ++code) table[code] = kHigh[code - 128];
  return table;
}();

using Reverse = std::pair<char32_t, std::uint8_t>;

// Glyphs that other tables (and keyboards) give for some codes, accepted on input.
constexpr Cp437Alternate kAlternates[] = {
    {0x0000, 0x00}, {0x00A0, 0xFF}, {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x03D5, 0xED},
    {0x2205, 0xED}, {0x2208, 0xEE}, {0x25B6, 0x10}, {0x25C0, 0x11},
};

// Unicode to code page 437 for everything outside ASCII, sorted by code point.
constexpr auto kCodeOf = [] {
  // The size, 31 + 1 + 127 + 9 = 168, has to match what the loops below write. A place left over
  // would stay {0, 0} and sort to the front; a write past the end would stop the build. The loops
  // skip codes 0 and 255 because their U+0020 belongs to code 32.
  std::array<Reverse, 31 + 1 + 127 + std::size(kAlternates)> table{};
  std::size_t n = 0;
  for (int code = 1; code < 32; ++code)
    table[n++] = {kUnicodeOf[code], static_cast<std::uint8_t>(code)};
  table[n++] = {kUnicodeOf[127], std::uint8_t{127}};
  for (int code = 128; code < 255; ++code) {
    table[n++] = {kUnicodeOf[code], static_cast<std::uint8_t>(code)};
  }
  for (const Cp437Alternate& alternate : kAlternates) {
    table[n++] = {alternate.codePoint, alternate.code};
  }
  // The binary search in UnicodeToCp437 depends on this order, by code point and then by code.
  std::sort(table.begin(), table.end());
  return table;
}();

// Terminals without UTF-8: the DEC special graphics piece of the same shape for the box
// pieces (double lines become single), reverse video for the blocks, else the nearest ASCII.
constexpr std::array<NarrowGlyph, 256> kNarrowOf = [] {
  // Filled in layers, later ones overwriting earlier: ASCII first, then line drawing, then the
  // blocks. Code 0xF8 starts as 'o' and ends as the line-drawing 'f'.
  std::array<NarrowGlyph, 256> table{};
  for (int code = 32; code < 127; ++code) table[code] = {static_cast<char>(code), false, false};
  constexpr char kLowAscii[] = " oov`+^~#o#o+dd*><|!PS_|^v><L-^v";  // 00..1F
  for (int code = 0; code < 32; ++code) table[code] = {kLowAscii[code], false, false};
  table[127] = {'^', false, false};
  // Indexed by code - 128, so 0x82 gives the 'e' at place 2. The blanks from B0 to DF are all
  // replaced below: B0 to DA by the pieces, DB to DF by the blocks.
  constexpr char kHighAscii[] =
      "CueaaaaceeeiiiAA"   // 80
      "EaAooouuyOUcLYPf"   // 90
      "aiounNao?--24!<>"   // A0
      "                "   // B0 (all graphics)
      "                "   // C0
      "                "   // D0
      "aBGpSsutFOOd8fen"   // E0
      "=+><()/=o..vn2# ";  // F0
  for (int code = 128; code < 256; ++code) table[code] = {kHighAscii[code - 128], false, false};
  struct Piece {
    char dec;
    std::uint8_t codes[4];  // unused places hold 0
  };
  const Piece kLineDrawing[] = {
      {'q', {0xC4, 0xCD}},
      {'x', {0xB3, 0xBA}},
      {'l', {0xDA, 0xC9, 0xD5, 0xD6}},
      {'k', {0xBF, 0xBB, 0xB7, 0xB8}},
      {'m', {0xC0, 0xC8, 0xD3, 0xD4}},
      {'j', {0xD9, 0xBC, 0xBD, 0xBE}},
      {'t', {0xC3, 0xCC, 0xC6, 0xC7}},
      {'u', {0xB4, 0xB9, 0xB5, 0xB6}},
      {'w', {0xC2, 0xCB, 0xD1, 0xD2}},
      {'v', {0xC1, 0xCA, 0xCF, 0xD0}},
      {'n', {0xC5, 0xCE, 0xD7, 0xD8}},
      {'a', {0xB0, 0xB1, 0xB2}},
      {'f', {0xF8}},
      {'g', {0xF1}},
      {'y', {0xF3}},
      {'z', {0xF2}},
      {'{', {0xE3}},
      {'}', {0x9C}},
      {'~', {0x07, 0xF9, 0xFA}},
      {'`', {0x04}},
  };
  for (const Piece& piece : kLineDrawing) {
    for (std::uint8_t code : piece.codes) {
      // 0 marks an unused place, so code 0 itself cannot be given a piece in this table.
      if (code != 0) table[code] = {piece.dec, true, false};
    }
  }
  // A space in reverse video fills the whole cell, so the half blocks look the same as the full
  // one.
  for (int code : {0xDB, 0xDC, 0xDD, 0xDE, 0xDF}) table[code] = {' ', false, true};
  return table;
}();

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) {
  return kUnicodeOf[code];
}

// ASCII maps to itself, control codes included: U+000D gives 13, as does the note U+266A through
// the table. Anything else needs an entry, so U+0085 and U+20AC give no value.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<std::uint8_t>(codePoint);
  const auto found = std::lower_bound(kCodeOf.begin(), kCodeOf.end(), Reverse{codePoint, 0});
  if (found == kCodeOf.end() || found->first != codePoint) return std::nullopt;
  return found->second;
}

std::span<const Cp437Alternate> Cp437Alternates() {
  return kAlternates;
}

Utf8Bytes EncodeUtf8(char32_t codePoint) {
  Utf8Bytes encoded;
  // size is both the count so far and the next free place; no branch below writes more than the
  // four bytes there are.
  const auto byte = [&encoded](char32_t value) {
    encoded.bytes[encoded.size++] = static_cast<char>(value);
  };
  if (codePoint < 0x80) {
    byte(codePoint);
  } else if (codePoint < 0x800) {
    byte(0xC0 | (codePoint >> 6));
    byte(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    // U+2554 becomes E2 95 94: the top four bits are 2, and the two groups of six are 0x15 and
    // 0x14.
    byte(0xE0 | (codePoint >> 12));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  } else {
    byte(0xF0 | (codePoint >> 18));
    byte(0x80 | ((codePoint >> 12) & 0x3F));
    byte(0x80 | ((codePoint >> 6) & 0x3F));
    byte(0x80 | (codePoint & 0x3F));
  }
  return encoded;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  // View points into the temporary, which lives until the append is done.
  out += EncodeUtf8(codePoint).View();
}

NarrowGlyph Cp437ToNarrowGlyph(std::uint8_t code) {
  return kNarrowOf[code];
}

}  // namespace halvoren
