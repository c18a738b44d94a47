/*
 * Plays the terminal that reads the renderer's bytes, and judges what it shows against a snapshot.
 * ReadingScreen sends the bytes through the line-drawing rewriter and, for a reading with Linux
 * colours, the colour rewriter before the emulator gets them. ScreenShows then works out each cell
 * and the cursor from the snapshot and returns at the first difference. Its traits and table must
 * be those the screen was built with, or it expects the wrong glyphs.
 */
#include "terminal/reading_screen.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "terminal/cp437.hpp"
#include "terminal/pc_colours.hpp"

namespace halvoren::testing {

// The flag given to the emulator is false only for the Xterm table without UTF-8, the one case
// where ScreenShows takes line drawing from DecGraphic.
ReadingScreen::ReadingScreen(const Reading& reading, const TerminalTraits& traits, int rows,
                             int columns)
    : screen({rows, columns}, traits.utf8 || reading.table != LineDrawingTable::Xterm),
      linuxColours_(reading.linuxColours),
      lineDrawing_(reading.table) {
  screen.Feed("\x1b[?7l");  // the backend turns autowrap off
}

void ReadingScreen::Write(std::string_view bytes) {
  std::string read = lineDrawing_.Rewrite(bytes);
  // The colour rewriter works on the output of the line-drawing rewriter, not on the raw bytes.
  if (linuxColours_) read = colours_.Rewrite(read);
  screen.Feed(read);
}

namespace {

// The Unicode glyphs libvterm draws for the DEC special graphics bytes 0x5F to 0x7E (it keeps
// 0x5F as '_' and draws y and z as the slanted ⩽ and ⩾).
char32_t DecGraphic(char byte) {
  // The byte indexes the table directly, so it must lie in that range: 'q' is 0x71, entry 18,
  // which is ─.
  constexpr char32_t kGlyphs[] = U"_◆▒␉␌␍␊°±␤␋┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│⩽⩾π≠£·";
  return kGlyphs[byte - 0x5F];
}

}  // namespace

// Whether the emulator shows the snapshot exactly: every cell, its colours and the cursor. Where
// other writers have been at work, the foreground of a blank, which nobody can see, may be
// whatever their erase left.
::testing::AssertionResult ScreenShows(const VtermScreen& screen, const Snapshot& snapshot,
                                       const TerminalTraits& traits, LineDrawingTable table,
                                       bool blankForegroundSeen) {
  const int rows = screen.Size().rows;
  const int columns = screen.Size().columns;
  const int shownRows = std::min(kRows, rows);
  const ScreenPlace place = PlaceOnTerminal(rows, columns);
  for (int terminalRow = 1; terminalRow <= rows; ++terminalRow) {
    for (int terminalColumn = 1; terminalColumn <= columns; ++terminalColumn) {
      // The place holds offsets, not first positions: with a top of 2, terminal row 3 is snapshot
      // row 1.
      const int row = terminalRow - place.top;
      const int column = terminalColumn - place.left;
      if (row < 1 || row > kRows || column < 1 || column > kColumns) {
        // Around the screen: blanks in the background of the last clear.
        const ScreenCell got = screen.CellAt(terminalRow, terminalColumn);
        // Only the character and background count out here; foreground, blink and reverse are not
        // compared.
        if (got.character != U' ' ||
            got.background != AnsiColourOfPc(BackgroundOf(snapshot.clearAttribute))) {
          return ::testing::AssertionFailure()
                 << "outside cell " << terminalRow << "," << terminalColumn << " shows U+"
                 << std::hex << std::uint32_t(got.character) << std::dec << " bg "
                 << got.background;
        }
        continue;
      }
      if (row > shownRows) continue;
      const Cell& want = snapshot.At(row, column);
      const ScreenCell got = screen.CellAt(terminalRow, terminalColumn);
      char32_t glyph = Cp437ToUnicode(want.code);
      bool reverse = false;
      // Without UTF-8 the cell holds a substitute: a plain byte, or a line-drawing byte whose
      // glyph depends on the table. Only here can reverse video be expected.
      if (!traits.utf8) {
        const NarrowGlyph narrow = Cp437ToNarrowGlyph(want.code);
        glyph = !narrow.lineDrawing                ? static_cast<char32_t>(narrow.byte)
                : table == LineDrawingTable::Xterm ? DecGraphic(narrow.byte)
                                                   : LineDrawingGlyph(table, narrow.byte);
        reverse = narrow.reverse;
      }
      // A reversed blank is painted in its foreground colour, so that colour is compared even when
      // blankForegroundSeen is false.
      const bool foregroundRight = (!blankForegroundSeen && glyph == U' ' && !reverse) ||
                                   got.foreground == AnsiColourOfPc(ForegroundOf(want.attribute));
      const bool coloursRight =
          foregroundRight && got.background == AnsiColourOfPc(BackgroundOf(want.attribute));
      if (got.character != glyph || !coloursRight || got.blink != BlinkOf(want.attribute) ||
          got.reverse != reverse) {
        return ::testing::AssertionFailure()
               << "cell " << row << "," << column << ": wants U+" << std::hex
               << std::uint32_t(glyph) << " attribute " << int{want.attribute} << ", shows U+"
               << std::uint32_t(got.character) << std::dec << " fg " << got.foreground << " bg "
               << got.background << " blink " << got.blink << " reverse " << got.reverse;
      }
    }
  }
  const CursorState cursor = screen.Cursor();
  // A start line past the stop line means no cursor, and neither does a row below the last one
  // shown on a short terminal.
  const bool visible = snapshot.cursorVisible && snapshot.shapeStart <= snapshot.shapeStop &&
                       snapshot.cursorRow <= shownRows;
  if (cursor.visible != visible) {
    return ::testing::AssertionFailure() << "cursor visible " << cursor.visible;
  }
  // The position and shape of a hidden cursor are not compared.
  if (!visible) return ::testing::AssertionSuccess();
  if (cursor.row != snapshot.cursorRow + place.top ||
      cursor.column != snapshot.cursorColumn + place.left) {
    return ::testing::AssertionFailure() << "cursor at " << cursor.row << "," << cursor.column;
  }
  if (traits.cursorStyle == TerminalTraits::CursorStyle::Decscusr) {
    // Shapes of up to 35 percent of an 8-line cell count as thin: two lines give 200 against 280,
    // an underline; three give 300, a block.
    const bool thin = (snapshot.shapeStop - snapshot.shapeStart + 1) * 100 <= 35 * 8;
    const auto shape = thin ? CursorShape::Underline : CursorShape::Block;
    if (cursor.shape != shape || !cursor.blink) {
      return ::testing::AssertionFailure() << "cursor shape " << int(cursor.shape);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace halvoren::testing
