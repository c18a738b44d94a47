#include "terminal/screen_memory.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "terminal/pc_colours.hpp"
#include "terminal/reading_screen.hpp"
#include "terminal/renderer.hpp"
#include "terminal/snapshot_editor.hpp"

namespace halvoren {
namespace {

using namespace std::string_literals;

constexpr Attribute kCyanOnBlue = MakeAttribute(3, 1, false);
constexpr Attribute kYellowOnBlue = MakeAttribute(14, 1, false);

// The snapshot whose top left the small consoles below show: "Ab═ " over "Y   ", the Y yellow,
// the rest cyan on blue, the cursor on row 2, column 2.
Snapshot DrawnSnapshot() {
  Snapshot snapshot;
  for (Cell& cell : snapshot.cells) cell = {' ', kCyanOnBlue};
  snapshot.clearAttribute = kCyanOnBlue;
  snapshot.At(1, 1).code = 'A';
  snapshot.At(1, 2).code = 'b';
  snapshot.At(1, 3).code = 0xCD;  // ═
  snapshot.At(2, 1) = {'Y', kYellowOnBlue};
  snapshot.cursorVisible = true;
  snapshot.cursorRow = 2;
  snapshot.cursorColumn = 2;
  snapshot.shapeStart = 6;
  snapshot.shapeStop = 7;
  return snapshot;
}

// /dev/vcsa1 of a console of 2 rows and 4 columns showing that snapshot, cell by cell: the glyph's
// font position, then the attribute (a little-endian machine). The cursor at column 1, row 1
// counted from 0.
const std::string kShowsTheSnapshot =
    "\x02\x04\x01\x01"
    "A\x13"
    "b\x13"
    "\xcd\x13"
    " \x13"
    "Y\x1e"
    " \x13"
    " \x13"
    " \x13"s;

std::string Vcsu(const std::u32string& characters) {
  std::string bytes;
  for (char32_t c : characters) {
    const auto value = static_cast<std::uint32_t>(c);
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  return bytes;
}

const std::u32string kCharacters = U"Ab═ Y   ";

std::string Replaced(std::string bytes, std::size_t at, std::string_view with) {
  return bytes.replace(at, with.size(), with);
}

// The place in the vcsa bytes of a cell's glyph (its attribute follows).
std::size_t CellAt(int row, int column) {
  return 4 + 2 * static_cast<std::size_t>((row - 1) * 4 + (column - 1));
}

bool Damaged(const ScreenDamage& damage, int row, int column) {
  return damage.cells.test(static_cast<std::size_t>((row - 1) * kColumns + column - 1));
}

std::string Describe(const ScreenDamage& damage) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (Damaged(damage, row, column)) {
        text += std::to_string(row) + "," + std::to_string(column) + " ";
      }
    }
  }
  if (damage.cursor) text += "cursor ";
  if (damage.outside) text += "outside ";
  return text;
}

class ScreenMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if constexpr (std::endian::native != std::endian::little) {
      GTEST_SKIP() << "the byte tables are written for a little-endian machine";
    }
  }
};

TEST_F(ScreenMemoryTest, ParsesTheHeaderTheCellsAndTheCharacters) {
  const auto memory = ParseScreenMemory(kShowsTheSnapshot, Vcsu(kCharacters));
  ASSERT_TRUE(memory);
  EXPECT_EQ(memory->rows, 2);
  EXPECT_EQ(memory->columns, 4);
  EXPECT_EQ(memory->cursorRow, 2);
  EXPECT_EQ(memory->cursorColumn, 2);
  EXPECT_EQ(memory->glyphs, (std::vector<std::uint8_t>{'A', 'b', 0xCD, ' ', 'Y', ' ', ' ', ' '}));
  EXPECT_EQ(memory->attributes,
            (std::vector<std::uint8_t>{0x13, 0x13, 0x13, 0x13, 0x1E, 0x13, 0x13, 0x13}));
  EXPECT_EQ(std::u32string(memory->characters.begin(), memory->characters.end()), kCharacters);
}

TEST_F(ScreenMemoryTest, WhatDoesNotHoldAWholeScreenIsNoScreen) {
  struct Case {
    const char* what;
    std::string vcsa;
  };
  const Case cases[] = {
      {"nothing", ""},
      {"a header alone", "\x02\x04\x01\x01"},
      {"a cell short", kShowsTheSnapshot.substr(0, kShowsTheSnapshot.size() - 2)},
      {"a byte too many", kShowsTheSnapshot + "x"},
      {"no cells at all", "\x00\x50\x00\x00"s},
  };
  for (const Case& c : cases) EXPECT_FALSE(ParseScreenMemory(c.vcsa, "")) << c.what;
  // A /dev/vcsuN of another size is left out; the cells are still there.
  const auto memory = ParseScreenMemory(kShowsTheSnapshot, Vcsu(U"Ab═"));
  ASSERT_TRUE(memory);
  EXPECT_TRUE(memory->characters.empty());
}

TEST(ConsoleAttribute, AsTheConsoleBuildsItFromColourBoldBlinkAndReverse) {
  struct Case {
    Attribute attribute;
    bool reverse;
    std::uint8_t stored;
  };
  const Case cases[] = {
      {MakeAttribute(3, 1, false), false, 0x13},
      {MakeAttribute(14, 1, false), false, 0x1E},
      {MakeAttribute(14, 4, false), false, 0x4E},
      {MakeAttribute(12, 4, true), false, 0xCC},
      {MakeAttribute(7, 0, false), false, 0x07},
      {MakeAttribute(3, 1, false), true, 0x31},
      // Reversed, the bold still lands on the low nibble: light blue on brown.
      {MakeAttribute(14, 1, false), true, 0x69},
      {MakeAttribute(3, 1, true), true, 0xB1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(int{ConsoleAttribute(c.attribute, c.reverse)}, int{c.stored})
        << int{c.attribute} << (c.reverse ? " reversed" : "");
  }
}

TEST_F(ScreenMemoryTest, FindsTheCellsThatDifferFromTheSnapshot) {
  struct Case {
    const char* what;
    std::string vcsa;
    std::u32string characters;  // empty: no /dev/vcsuN
    std::string damage;
  };
  const std::u32string& chars = kCharacters;
  const Case cases[] = {
      {"what was drawn", kShowsTheSnapshot, chars, ""},
      {"what was drawn, without characters", kShowsTheSnapshot, U"", ""},
      {"a blank erased in a bright colour keeps no bold",
       Replaced(kShowsTheSnapshot, CellAt(2, 2), " \x16"), chars, ""},
      {"a blank on another background", Replaced(kShowsTheSnapshot, CellAt(2, 3), " \x07"), chars,
       "2,3 "},
      {"a blank that blinks", Replaced(kShowsTheSnapshot, CellAt(2, 4), " \x93"), chars, "2,4 "},
      {"a letter in the screen's foreground, but white",
       Replaced(kShowsTheSnapshot, CellAt(1, 1), "A\x17"), chars, "1,1 "},
      {"the yellow without its bold", Replaced(kShowsTheSnapshot, CellAt(2, 1), "Y\x16"), chars,
       "2,1 "},
      {"another character", kShowsTheSnapshot, U"Ax═ Y   ", "1,2 "},
      {"a character where a blank was", kShowsTheSnapshot, U"Ab═ Y  [", "2,4 "},
      {"without characters, another ASCII glyph",
       Replaced(kShowsTheSnapshot, CellAt(1, 2), "x\x13"), U"", "1,2 "},
      {"without characters, the font's glyph for a piece is not known",
       Replaced(kShowsTheSnapshot, CellAt(1, 3), "\x99\x13"), U"", ""},
      {"the cursor elsewhere", Replaced(kShowsTheSnapshot, 2, "\x00\x01"s), chars, "cursor "},
      {"all of it written over in grey on black",
       "\x02\x04\x00\x01"
       "[\x07"
       " \x07"
       "O\x07"
       "K\x07"
       "]\x07"
       " \x07"
       "S\x07"
       "t\x07"s,
       U"[ OK] St", "1,1 1,2 1,3 1,4 2,1 2,2 2,3 2,4 cursor "},
  };
  for (const Case& c : cases) {
    const auto memory = ParseScreenMemory(c.vcsa, Vcsu(c.characters));
    ASSERT_TRUE(memory) << c.what;
    EXPECT_EQ(Describe(CompareScreen(*memory, DrawnSnapshot(), true)), c.damage) << c.what;
  }
}

TEST_F(ScreenMemoryTest, AHiddenCursorMayBeAnywhere) {
  Snapshot snapshot = DrawnSnapshot();
  snapshot.cursorVisible = false;
  const auto memory = ParseScreenMemory(Replaced(kShowsTheSnapshot, 2, "\x03\x00"s), "");
  ASSERT_TRUE(memory);
  EXPECT_EQ(Describe(CompareScreen(*memory, snapshot, true)), "");
}

TEST_F(ScreenMemoryTest, AFiveHundredTwelveGlyphFontHasTheAttributesOneBitUp) {
  // The console keeps the ninth bit of the glyph in the attribute's lowest bit.
  const std::string shifted =
      "\x02\x04\x01\x01"
      "A\x26"
      "b\x26"
      "\xcd\x27"
      " \x26"
      "Y\x3c"
      " \x26"
      " \x26"
      " \x26"s;
  const std::string wrong = Replaced(shifted, CellAt(2, 1), "Y\x2c");  // the Y not bright
  const auto read = [](const std::string& vcsa) {
    return *ParseScreenMemory(vcsa, Vcsu(kCharacters));
  };
  EXPECT_EQ(Describe(CompareScreen(read(shifted), DrawnSnapshot(), true, true)), "");
  EXPECT_EQ(Describe(CompareScreen(read(wrong), DrawnSnapshot(), true, true)), "2,1 ");
  EXPECT_EQ(Describe(CompareScreen(read(shifted), DrawnSnapshot(), true, false)),
            "1,1 1,2 1,3 1,4 2,1 2,2 2,3 2,4 ");

  // The mender takes the layout from a screen that fits it everywhere, and keeps it.
  ScreenMender mender;
  const auto all = mender.Judge(read(wrong), DrawnSnapshot(), true);  // fits neither: all of it
  ASSERT_TRUE(all);
  EXPECT_EQ(all->cells.count(), 8u);
  EXPECT_FALSE(mender.Judge(read(shifted), DrawnSnapshot(), true));  // the repaint fits the moved
  const auto one = mender.Judge(read(wrong), DrawnSnapshot(), true);
  ASSERT_TRUE(one);
  EXPECT_EQ(Describe(*one), "2,1 ");
}

TEST_F(ScreenMemoryTest, WithoutUtf8ThePiecesAreTheBytesSentOrTheConsolesGlyphs) {
  Snapshot snapshot = DrawnSnapshot();
  snapshot.At(1, 4).code = 0xDB;  // █, a reverse-video space
  // The piece as the byte sent in the graphics set, or as the console's own line; the block
  // a space in reverse video (cyan on blue reversed).
  for (char32_t piece : {U'q', U'─'}) {
    const std::u32string characters = U"Ab"s + piece + U" Y   ";
    const auto memory =
        ParseScreenMemory(Replaced(kShowsTheSnapshot, CellAt(1, 4), " \x31"), Vcsu(characters));
    ASSERT_TRUE(memory);
    EXPECT_EQ(Describe(CompareScreen(*memory, snapshot, false)), "") << int(piece);
  }
  const auto asLetters =
      ParseScreenMemory(Replaced(kShowsTheSnapshot, CellAt(1, 4), " \x13"), Vcsu(U"Abx Y   "));
  ASSERT_TRUE(asLetters);
  EXPECT_EQ(Describe(CompareScreen(*asLetters, snapshot, false)), "1,3 1,4 ");
}

// A console as wide as the screen and one column more, three rows high: the column beyond and
// the rows below must show blanks in the colours of the last clear.
TEST_F(ScreenMemoryTest, BeyondTheScreenTheColoursOfTheLastClear) {
  Snapshot snapshot;
  for (Cell& cell : snapshot.cells) cell = {' ', kCyanOnBlue};
  snapshot.clearAttribute = kCyanOnBlue;
  const auto console = [](int beyondColumn, std::uint8_t attribute, char glyph) {
    std::string vcsa = "\x03\x51\x00\x00"s;
    for (int row = 1; row <= 3; ++row) {
      for (int column = 1; column <= 81; ++column) {
        const bool beyond = column == beyondColumn;
        vcsa += beyond ? glyph : ' ';
        vcsa += static_cast<char>(beyond ? attribute : 0x13);
      }
    }
    return vcsa;
  };
  struct Case {
    const char* what;
    std::string vcsa;
    bool outside;
  };
  const Case cases[] = {
      {"blank in the clear colours", console(81, 0x13, ' '), false},
      {"blank on black", console(81, 0x07, ' '), true},
      {"a letter", console(81, 0x13, 'x'), true},
  };
  for (const Case& c : cases) {
    const auto memory = ParseScreenMemory(c.vcsa, "");
    ASSERT_TRUE(memory) << c.what;
    const ScreenDamage damage = CompareScreen(*memory, snapshot, true);
    EXPECT_EQ(damage.outside, c.outside) << c.what;
    EXPECT_FALSE(damage.cells.any()) << c.what;
  }
}

// A console of 82 x 27 holds the screen one row down and one column right: each of its cells is
// compared there, every cell around it with a blank of the last clear, the cursor at its place.
TEST_F(ScreenMemoryTest, OnALargerConsoleTheScreenAtItsPlaceAndTheCellsAroundIt) {
  Snapshot snapshot;
  for (Cell& cell : snapshot.cells) cell = {' ', kCyanOnBlue};
  snapshot.At(1, 1) = {'<', kCyanOnBlue};
  snapshot.At(25, 80) = {'>', kCyanOnBlue};
  snapshot.clearAttribute = MakeAttribute(14, 4, false);
  snapshot.cursorVisible = true;
  snapshot.cursorRow = 6;
  snapshot.cursorColumn = 61;
  constexpr int kConsoleRows = 27;
  constexpr int kConsoleColumns = 82;
  struct Spoilt {
    int row, column;  // on the console
    char glyph;
    std::uint8_t attribute;
  };
  // The console as the renderer left it, with one cell changed and the cursor at a place.
  const auto console = [&](std::optional<Spoilt> spoilt, int cursorRow, int cursorColumn) {
    std::string vcsa;
    vcsa += static_cast<char>(kConsoleRows);
    vcsa += static_cast<char>(kConsoleColumns);
    vcsa += static_cast<char>(cursorColumn - 1);
    vcsa += static_cast<char>(cursorRow - 1);
    for (int row = 1; row <= kConsoleRows; ++row) {
      for (int column = 1; column <= kConsoleColumns; ++column) {
        const bool onScreen = row >= 2 && row <= 26 && column >= 2 && column <= 81;
        char glyph = onScreen ? static_cast<char>(snapshot.At(row - 1, column - 1).code) : ' ';
        auto attribute = static_cast<char>(onScreen ? 0x13 : 0x4E);
        if (spoilt && spoilt->row == row && spoilt->column == column) {
          glyph = spoilt->glyph;
          attribute = static_cast<char>(spoilt->attribute);
        }
        vcsa += glyph;
        vcsa += attribute;
      }
    }
    return *ParseScreenMemory(vcsa, "");
  };
  struct Case {
    const char* what;
    std::optional<Spoilt> spoilt;
    int cursorRow, cursorColumn;
    std::string damage;
  };
  const Case cases[] = {
      {"as drawn", std::nullopt, 7, 62, ""},
      {"the screen's first cell", Spoilt{2, 2, 'x', 0x13}, 7, 62, "1,1 "},
      {"the screen's last cell", Spoilt{26, 81, '>', 0x07}, 7, 62, "25,80 "},
      {"the corner around it", Spoilt{1, 1, ' ', 0x13}, 7, 62, "outside "},
      {"the column left of it", Spoilt{14, 1, 'x', 0x4E}, 7, 62, "outside "},
      {"the column right of it", Spoilt{14, 82, ' ', 0x07}, 7, 62, "outside "},
      {"the row below it", Spoilt{27, 40, 'x', 0x4E}, 7, 62, "outside "},
      {"the cursor where the screen's own is", std::nullopt, 6, 61, "cursor "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        Describe(CompareScreen(console(c.spoilt, c.cursorRow, c.cursorColumn), snapshot, true)),
        c.damage)
        << c.what;
  }
}

TEST_F(ScreenMemoryTest, TheMenderJudgesEachContentOnce) {
  ScreenMender mender;
  const Snapshot drawn = DrawnSnapshot();
  const auto read = [](const std::string& vcsa) { return *ParseScreenMemory(vcsa, ""); };
  const std::string spoilt = Replaced(kShowsTheSnapshot, CellAt(1, 1), "x\x07");

  EXPECT_FALSE(mender.Judge(read(kShowsTheSnapshot), drawn, true));  // the program's own drawing
  EXPECT_FALSE(mender.Judge(read(kShowsTheSnapshot), drawn, true));  // a wake that changed nothing
  const auto damage = mender.Judge(read(spoilt), drawn, true);       // another writer
  ASSERT_TRUE(damage);
  EXPECT_EQ(Describe(*damage), "1,1 ");
  // The repaint did not mend it (as with a glyph the font lacks): not drawn again and again.
  EXPECT_FALSE(mender.Judge(read(spoilt), drawn, true));
  // Mended, then spoilt again the same way: judged anew.
  EXPECT_FALSE(mender.Judge(read(kShowsTheSnapshot), drawn, true));
  EXPECT_TRUE(mender.Judge(read(spoilt), drawn, true));
}

using testing::BlankSnapshot;
using testing::ReadingScreen;
using testing::ScreenCell;
using testing::ScreenShows;
using testing::SnapshotEditor;
using testing::VtermScreen;
using CursorStyle = TerminalTraits::CursorStyle;

// The screen memory of a Linux console that shows what the emulator shows: the characters,
// the font positions of ASCII, the attributes in the console's layout, and the cursor.
ScreenMemory MemoryOf(const VtermScreen& screen) {
  ScreenMemory memory;
  memory.rows = screen.Size().rows;
  memory.columns = screen.Size().columns;
  memory.cursorRow = screen.Cursor().row;
  memory.cursorColumn = screen.Cursor().column;
  for (int row = 1; row <= memory.rows; ++row) {
    for (int column = 1; column <= memory.columns; ++column) {
      const ScreenCell cell = screen.CellAt(row, column);
      memory.characters.push_back(cell.character);
      memory.glyphs.push_back(cell.character < 0x80 ? static_cast<std::uint8_t>(cell.character)
                                                    : 0);
      const int foreground = cell.foreground >= 0 ? PcColourOfAnsi(cell.foreground) : 7;
      const int background = cell.background >= 0 ? PcColourOfAnsi(cell.background & 7) : 0;
      memory.attributes.push_back(
          static_cast<std::uint8_t>(foreground | background << 4 | (cell.blink ? 0x80 : 0)));
    }
  }
  return memory;
}

// What the kernel and systemd write on the console: status lines in their colours, kernel
// lines, a clear, text anywhere, and enough line feeds to scroll.
std::string ForeignOutput(SnapshotEditor& editor, int rows) {
  switch (editor.Pick(0, 4)) {
    case 0:
      return "[\x1b[0;32m  OK  \x1b[0m] Started \x1b[0;1;39mJournal Service\x1b[0m.\n";
    case 1:
      return "[   12.345678] random: crng init done\r\n";
    case 2:
      return "\x1b[0;1;31m\x1b[2J\x1b[HEmergency";
    case 3:
      return "\x1b[" + std::to_string(editor.Pick(1, rows)) + ";" +
             std::to_string(editor.Pick(1, 90)) + "Hwall: message";
    default:
      return std::string(static_cast<std::size_t>(rows), '\n');
  }
}

TEST(ScreenMender, MendsWhatOtherWritersSpoilOnAConsoleAndThenStaysQuiet) {
  const TerminalTraits traits{.cursorStyle = CursorStyle::LinuxConsole};
  const testing::Reading console = testing::kReadings[3];
  const std::pair<int, int> sizes[] = {{kRows, kColumns}, {30, 100}, {24, kColumns}, {50, 160}};
  for (const auto& [rows, columns] : sizes) {
    SCOPED_TRACE(::testing::Message() << rows << "x" << columns);
    ReadingScreen terminal(console, traits, rows, columns);
    Renderer renderer(traits);
    renderer.SetTerminalSize(rows, columns);
    ScreenMender mender;
    SnapshotEditor editor(20250101);
    Snapshot snapshot = BlankSnapshot();
    for (int step = 0; step < 300; ++step) {
      editor.Edit(snapshot);
      terminal.Write(renderer.Render(snapshot));
      // The program's own drawing wakes the watch as well: nothing to mend.
      ASSERT_FALSE(mender.Judge(MemoryOf(terminal.screen), snapshot, true)) << "snapshot " << step;
      if (editor.Pick(0, 1) == 0) terminal.Write(ForeignOutput(editor, rows));
      int repaints = 0;
      while (const auto damage = mender.Judge(MemoryOf(terminal.screen), snapshot, true)) {
        ASSERT_EQ(++repaints, 1) << "snapshot " << step << ": one repaint mends it";
        renderer.Damage(*damage);
        terminal.Write(renderer.Render(snapshot));
      }
      ASSERT_TRUE(ScreenShows(terminal.screen, snapshot, traits, console.table, false))
          << "snapshot " << step;
    }
  }
}

}  // namespace
}  // namespace halvoren
