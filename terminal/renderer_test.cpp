#include "terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "terminal/pc_colours.hpp"
#include "terminal/reading_screen.hpp"
#include "terminal/snapshot_editor.hpp"
#include "tests/support/printable_bytes.hpp"

namespace halvoren {
namespace {

using namespace std::string_literals;
using CursorStyle = TerminalTraits::CursorStyle;

constexpr Attribute kGrey = MakeAttribute(7, 0, false);
constexpr Attribute kCyanOnBlue = MakeAttribute(3, 1, false);

using testing::BlankSnapshot;

void Put(Snapshot& snapshot, int row, int column, std::string_view text,
         Attribute attribute = kGrey) {
  for (char c : text) snapshot.At(row, column++) = {static_cast<std::uint8_t>(c), attribute};
}

Snapshot WithCursor(Snapshot snapshot, int row, int column, int start = 6, int stop = 7) {
  snapshot.cursorVisible = true;
  snapshot.cursorRow = row;
  snapshot.cursorColumn = column;
  snapshot.shapeStart = start;
  snapshot.shapeStop = stop;
  return snapshot;
}

// The bytes that follow a repaint of `base`: the pen is grey on black, the cursor on row 25.
std::string AfterBase(const Snapshot& next, TerminalTraits traits = {},
                      Snapshot base = BlankSnapshot()) {
  Renderer renderer(traits);
  renderer.Render(base);
  return renderer.Render(next);
}

using testing::Printable;

// Every repaint and every mend opens with these: the normal screen; origin mode, reverse
// video and autowrap off; insert mode off; the whole screen to scroll; G0 ASCII, shifted in.
const std::string kModesReset = "\x1b[?1049l\x1b[?6l\x1b[?5l\x1b[?7l\x1b[4l\x1b[r\x1b(B\x0f";

// Every update opens with these: the full colours of the first cell it writes.
const std::string kGreyPen = "\x1b[0;37;40m";
const std::string kCyanPen = "\x1b[0;36;44m";

TEST(Renderer, FirstUpdateClearsOnceInTheScreenColoursThenPaintsWhatDiffers) {
  // The modes put back; one erase in the colours of the last clear; then only the cells that
  // differ from a blank of those colours.
  Snapshot snapshot = BlankSnapshot(kCyanOnBlue);
  Put(snapshot, 3, 5, "ab", kCyanOnBlue);
  Put(snapshot, 3, 7, "c", MakeAttribute(14, 1, false));
  Put(snapshot, 9, 1, " ", kGrey);  // a blank of another colour
  Renderer renderer({});
  EXPECT_EQ(Printable(renderer.Render(snapshot)),
            Printable(kModesReset + kCyanPen + "\x1b[2J\x1b[?25l\x1b[3;5Hab\x1b[93mc\x1b[9H" +
                      "\x1b[22;37;40m "));

  // Without back colour erase every blank is a space written in its colours.
  std::string spaces = kModesReset + "\x1b[0m\x1b[2J\x1b[?25l";
  for (int row = 1; row <= kRows; ++row) {
    spaces += row == 1 ? "\x1b[H" + kGreyPen : "\x1b[" + std::to_string(row) + "H";
    spaces += std::string(kColumns, ' ');
  }
  Renderer noErase({.backColorErase = false});
  EXPECT_EQ(Printable(noErase.Render(BlankSnapshot())), Printable(spaces));
}

TEST(Renderer, InvalidateRepaintsAsIfNew) {
  Snapshot snapshot = WithCursor(BlankSnapshot(MakeAttribute(3, 1, true)), 5, 5);
  Put(snapshot, 3, 3, "\xc9\xcd\xbb", MakeAttribute(14, 1, false));
  Renderer fresh({});
  const std::string first = fresh.Render(snapshot);
  Renderer renderer({});
  renderer.Render(snapshot);
  renderer.Invalidate();
  EXPECT_EQ(Printable(renderer.Render(snapshot)), Printable(first));
}

// After a resize or a resume the last snapshot is drawn again whole, also one that only the
// notice of a too small terminal stood for while it was given.
TEST(Renderer, RenderAgainDrawsTheLastSnapshotWholeAsIfNew) {
  Snapshot snapshot = WithCursor(BlankSnapshot(kCyanOnBlue), 6, 51);
  Put(snapshot, 3, 3, "\xc9\xcd\xbb", MakeAttribute(14, 1, false));
  Renderer renderer({});
  EXPECT_EQ(renderer.RenderAgain(), "") << "no snapshot yet";
  EXPECT_FALSE(renderer.LastSnapshot().has_value());
  Renderer fresh({});
  const std::string whole = fresh.Render(snapshot);
  renderer.Render(BlankSnapshot());
  renderer.Render(snapshot);
  EXPECT_TRUE(renderer.LastSnapshot() == snapshot);
  EXPECT_EQ(Printable(renderer.RenderAgain()), Printable(whole));
  EXPECT_EQ(renderer.Render(snapshot), "") << "the terminal shows it now";

  renderer.SetTerminalSize(20, 80);
  Put(snapshot, 6, 51, "12", kCyanOnBlue);
  EXPECT_NE(renderer.Render(snapshot).find("Halvoren needs"), std::string::npos);
  EXPECT_TRUE(renderer.LastSnapshot() == snapshot) << "the snapshot the notice stands for";
  renderer.SetTerminalSize(25, 80);
  Renderer freshAgain({});
  EXPECT_EQ(Printable(renderer.RenderAgain()), Printable(freshAgain.Render(snapshot)));
}

std::uint32_t RgbOfPc(int pc) {
  const Rgb rgb = kPcPalette[static_cast<std::size_t>(pc)];
  return (std::uint32_t{rgb.red} << 16) | (std::uint32_t{rgb.green} << 8) | rgb.blue;
}

// Where the terminal takes direct colours every colour goes out as the PC's own red, green and
// blue, so the screen shows the PC's contrast whatever palette the terminal's theme has.
TEST(Renderer, DirectColoursAreThePcsOwn) {
  const TerminalTraits direct{.directColour = true};
  Snapshot snapshot = BlankSnapshot(kCyanOnBlue);
  for (int pc = 0; pc < 16; ++pc) Put(snapshot, 2, 1 + pc, "x", MakeAttribute(pc, pc % 8, false));
  Put(snapshot, 3, 1, "b", MakeAttribute(14, 1, true));
  Renderer renderer(direct);
  testing::VtermScreen screen({kRows, kColumns});
  screen.Feed(renderer.Render(snapshot));
  for (int pc = 0; pc < 16; ++pc) {
    const testing::ScreenCell cell = screen.CellAt(2, 1 + pc);
    EXPECT_EQ(cell.foreground, testing::kDirectColor) << "PC colour " << pc;
    EXPECT_EQ(cell.foregroundRgb, RgbOfPc(pc)) << "PC colour " << pc;
    EXPECT_EQ(cell.background, testing::kDirectColor) << "PC colour " << pc % 8;
    EXPECT_EQ(cell.backgroundRgb, RgbOfPc(pc % 8)) << "PC colour " << pc % 8;
    EXPECT_FALSE(cell.bold) << "PC colour " << pc;
  }
  const testing::ScreenCell blank = screen.CellAt(25, 80);  // the clear's colours
  EXPECT_EQ(blank.foregroundRgb, RgbOfPc(3));
  EXPECT_EQ(blank.backgroundRgb, RgbOfPc(1));
  EXPECT_TRUE(screen.CellAt(3, 1).blink);
  EXPECT_EQ(screen.CellAt(3, 1).foregroundRgb, RgbOfPc(14));

  // The update after one cell changed sets only the colour that changed, and a normal colour
  // after a bright one needs no end of bold.
  Snapshot next = snapshot;
  Put(next, 2, 16, "x", MakeAttribute(14, 7, false));
  Put(next, 2, 17, "y", MakeAttribute(3, 7, false));
  EXPECT_EQ(Printable(renderer.Render(next)),
            Printable("\x1b[2;16H\x1b[0;38;2;255;255;85;48;2;170;170;170mx"
                      "\x1b[38;2;0;170;170my"));
}

TEST(Renderer, PaletteColoursStayWithoutDirectColour) {
  Snapshot snapshot = BlankSnapshot(kCyanOnBlue);
  Put(snapshot, 1, 1, "x", MakeAttribute(14, 1, false));
  testing::VtermScreen screen({kRows, kColumns});
  screen.Feed(Renderer({}).Render(snapshot));
  EXPECT_EQ(screen.CellAt(1, 1).foreground, AnsiColourOfPc(14));
  EXPECT_EQ(screen.CellAt(1, 1).background, AnsiColourOfPc(1));
  EXPECT_EQ(screen.CellAt(2, 1).background, AnsiColourOfPc(1));
}

TEST(Renderer, UnchangedSnapshotGivesNothing) {
  for (bool sync : {false, true}) {
    Renderer renderer({.synchronizedOutput = sync});
    Snapshot snapshot = BlankSnapshot();
    renderer.Render(snapshot);
    EXPECT_EQ(renderer.Render(snapshot), "");
    snapshot.cursorRow = 9;  // moves a hidden cursor: nothing shows
    EXPECT_EQ(renderer.Render(snapshot), "");
  }
}

TEST(Renderer, EachUpdateSetsTheFullColoursWithRedAndBlueSwapped) {
  struct Row {
    Attribute attribute;
    std::string sgr;
  };
  const Row rows[] = {
      {MakeAttribute(0, 0, false), "0;30;40"},   {MakeAttribute(1, 0, false), "0;34;40"},
      {MakeAttribute(2, 0, false), "0;32;40"},   {MakeAttribute(3, 0, false), "0;36;40"},
      {MakeAttribute(4, 0, false), "0;31;40"},   {MakeAttribute(5, 0, false), "0;35;40"},
      {MakeAttribute(6, 0, false), "0;33;40"},   {MakeAttribute(7, 0, false), "0;37;40"},
      {MakeAttribute(8, 0, false), "0;90;40"},   {MakeAttribute(9, 0, false), "0;94;40"},
      {MakeAttribute(10, 0, false), "0;92;40"},  {MakeAttribute(11, 0, false), "0;96;40"},
      {MakeAttribute(12, 0, false), "0;91;40"},  {MakeAttribute(13, 0, false), "0;95;40"},
      {MakeAttribute(14, 0, false), "0;93;40"},  {MakeAttribute(15, 0, false), "0;97;40"},
      {MakeAttribute(7, 1, false), "0;37;44"},   {MakeAttribute(7, 3, false), "0;37;46"},
      {MakeAttribute(7, 4, false), "0;37;41"},   {MakeAttribute(7, 6, false), "0;37;43"},
      {MakeAttribute(14, 1, false), "0;93;44"},  {MakeAttribute(7, 0, true), "0;37;40;5"},
      {MakeAttribute(12, 4, true), "0;91;41;5"},
  };
  for (const Row& row : rows) {
    Snapshot next = BlankSnapshot();
    Put(next, 1, 1, "x", row.attribute);
    // The same colours as the update before still go out whole: another writer may have
    // changed them since.
    EXPECT_EQ(Printable(AfterBase(next)), Printable("\x1b[H\x1b[" + row.sgr + "mx"))
        << "attribute " << int{row.attribute};
  }
}

TEST(Renderer, WithinAnUpdateSgrOnlyWhenTheAttributeChanges) {
  Renderer renderer({});
  renderer.Render(BlankSnapshot());
  Snapshot snapshot = BlankSnapshot();
  const Attribute blinking = MakeAttribute(14, 1, true);
  Put(snapshot, 2, 1, "ab", blinking);
  Put(snapshot, 2, 3, "c", MakeAttribute(14, 1, false));
  Put(snapshot, 2, 4, "d", MakeAttribute(3, 1, false));   // normal after bright: the bold ends
  Put(snapshot, 2, 5, "e", MakeAttribute(11, 1, false));  // bright after normal
  Put(snapshot, 2, 6, "f", MakeAttribute(9, 1, false));   // bright after bright
  EXPECT_EQ(Printable(renderer.Render(snapshot)),
            Printable("\x1b[2H\x1b[0;93;44;5mab\x1b[25mc\x1b[22;36md\x1b[96me\x1b[94mf"));
}

TEST(Renderer, OneChangedCellIsAPositionTheColoursAndAGlyph) {
  Snapshot next = BlankSnapshot(kCyanOnBlue);
  Put(next, 12, 40, "A", kCyanOnBlue);
  const Snapshot base = BlankSnapshot(kCyanOnBlue);
  EXPECT_EQ(Printable(AfterBase(next, {}, base)), Printable("\x1b[12;40H" + kCyanPen + "A"));
  next.At(12, 40).code = 0xC9;  // ╔
  EXPECT_EQ(Printable(AfterBase(next, {}, base)),
            Printable("\x1b[12;40H" + kCyanPen + "\xe2\x95\x94"));
  next.At(12, 40) = {0, MakeAttribute(3, 4, false)};  // shows as a blank, on red
  EXPECT_EQ(Printable(AfterBase(next, {}, base)), Printable("\x1b[12;40H\x1b[0;36;41m "));
}

TEST(Renderer, TheFirstMoveOfAnUpdateIsAbsoluteTheRestTheShortest) {
  struct Row {
    std::vector<std::pair<int, int>> changed;
    std::string expected;
  };
  const std::string& pen = kGreyPen;
  const Row rows[] = {
      {{{25, 1}}, "\x1b[25H" + pen + "x"},  // where the last update left the cursor
      {{{1, 1}}, "\x1b[H" + pen + "x"},
      {{{25, 80}}, "\x1b[25;80H" + pen + "x"},
      {{{1, 1}, {1, 3}}, "\x1b[H" + pen + "x x"},  // the unchanged blank is shorter than a move
      {{{1, 1}, {1, 10}}, "\x1b[H" + pen + "x\x1b[8Cx"},
      {{{1, 79}, {1, 80}}, "\x1b[;79H" + pen + "xx"},
      {{{3, 5}, {4, 5}}, "\x1b[3;5H" + pen + "x\x1b[4;5Hx"},
      {{{3, 5}, {4, 6}}, "\x1b[3;5H" + pen + "x\x1b[Bx"},
      {{{3, 5}, {9, 6}}, "\x1b[3;5H" + pen + "x\x1b[6Bx"},
      {{{7, 1}, {7, 2}, {9, 1}}, "\x1b[7H" + pen + "xx\x1b[9Hx"},
  };
  for (const Row& row : rows) {
    Snapshot next = BlankSnapshot();
    for (auto [r, c] : row.changed) Put(next, r, c, "x");
    EXPECT_EQ(Printable(AfterBase(next)), Printable(row.expected)) << Printable(row.expected);
  }
}

TEST(Renderer, EditingAFieldSendsOnlyTheChange) {
  const Attribute cyan = MakeAttribute(3, 1, false);
  Snapshot screen = BlankSnapshot(cyan);
  Put(screen, 6, 51, "12-31-8", cyan);
  struct Step {
    std::string field;
    int cursorColumn;
    std::string expected;
  };
  const Step steps[] = {
      {"12-31-89", 59, "\x1b[6;58H" + kCyanPen + "9"},             // typed at the end
      {"12-31-89", 54, "\x1b[6;54H"},                              // cursor moved back
      {"12-031-8", 55, "\x1b[6;54H" + kCyanPen + "031-8\x1b[4D"},  // an insert in the middle
      {"12-031-8", 59, "\x1b[6;59H"},                              //
      {"        ", 51, "\x1b[6;51H" + kCyanPen + "\x1b[8X"},       // blanked, the cursor stays
  };
  Renderer renderer({});
  renderer.Render(WithCursor(screen, 6, 58));
  for (const Step& step : steps) {
    Snapshot next = WithCursor(screen, 6, step.cursorColumn);
    Put(next, 6, 51, step.field, cyan);
    EXPECT_EQ(Printable(renderer.Render(next)), Printable(step.expected)) << step.field;
  }
}

TEST(Renderer, CursorShapeForEachStyle) {
  struct Row {
    CursorStyle style;
    int start, stop;
    std::string shape;  // after moving the cursor home and showing it
  };
  const Row rows[] = {
      {CursorStyle::Decscusr, 7, 7, "\x1b[3 q"},
      {CursorStyle::Decscusr, 6, 7, "\x1b[3 q"},
      {CursorStyle::Decscusr, 5, 7, "\x1b[1 q"},
      {CursorStyle::Decscusr, 0, 7, "\x1b[1 q"},
      {CursorStyle::Decscusr, 12, 13, "\x1b[3 q"},
      {CursorStyle::LinuxConsole, 7, 7, "\x1b[?2c"},
      {CursorStyle::LinuxConsole, 6, 7, "\x1b[?3c"},
      {CursorStyle::LinuxConsole, 5, 7, "\x1b[?3c"},
      {CursorStyle::LinuxConsole, 4, 7, "\x1b[?4c"},
      {CursorStyle::LinuxConsole, 3, 7, "\x1b[?5c"},
      {CursorStyle::LinuxConsole, 2, 7, "\x1b[?5c"},
      {CursorStyle::LinuxConsole, 1, 7, "\x1b[?6c"},
      {CursorStyle::LinuxConsole, 0, 7, "\x1b[?6c"},
      // GNU screen: the block very visible, the thin cursor normal.
      {CursorStyle::VeryVisible, 0, 7, "\x1b[34l"},
      {CursorStyle::VeryVisible, 5, 7, "\x1b[34l"},
      {CursorStyle::VeryVisible, 6, 7, "\x1b[34h"},
      {CursorStyle::VeryVisible, 7, 7, "\x1b[34h"},
      {CursorStyle::None, 0, 7, ""},
      {CursorStyle::None, 7, 7, ""},
  };
  for (const Row& row : rows) {
    const Snapshot next = WithCursor(BlankSnapshot(), 1, 1, row.start, row.stop);
    EXPECT_EQ(Printable(AfterBase(next, {.cursorStyle = row.style})),
              Printable("\x1b[H\x1b[?25h" + row.shape))
        << int(row.style) << " " << row.start << "-" << row.stop;
  }
  // A start line below the stop line hides the cursor, whatever the style.
  for (CursorStyle style : {CursorStyle::Decscusr, CursorStyle::LinuxConsole,
                            CursorStyle::VeryVisible, CursorStyle::None}) {
    EXPECT_EQ(AfterBase(WithCursor(BlankSnapshot(), 1, 1, 7, 6), {.cursorStyle = style}), "");
  }
}

TEST(Renderer, CursorShapeOnlyWhenItChangesAndShows) {
  struct Step {
    bool visible;
    int column, start, stop;
    std::string expected;
  };
  const Step steps[] = {
      {true, 1, 6, 7, "\x1b[H\x1b[?25h\x1b[3 q"},
      {true, 5, 6, 7, "\x1b[;5H"},
      {false, 5, 0, 7, "\x1b[?25l"},
      {true, 5, 0, 7, "\x1b[;5H\x1b[?25h\x1b[1 q"},  // put back where it was: it may have moved
      {true, 1, 0, 7, "\x1b[H"},
      {true, 1, 7, 0, "\x1b[?25l"},
      {true, 1, 0, 7, "\x1b[H\x1b[?25h"},
  };
  Renderer renderer({});
  renderer.Render(BlankSnapshot());
  for (const Step& step : steps) {
    Snapshot next = WithCursor(BlankSnapshot(), 1, step.column, step.start, step.stop);
    next.cursorVisible = step.visible;
    EXPECT_EQ(Printable(renderer.Render(next)), Printable(step.expected));
  }
}

TEST(Renderer, SynchronizedOutputWrapsEachUpdate) {
  Renderer renderer({.synchronizedOutput = true});
  const std::string first = renderer.Render(BlankSnapshot());
  EXPECT_EQ(first.substr(0, 8 + kModesReset.size()), "\x1b[?2026h" + kModesReset);
  EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");
  Snapshot next = BlankSnapshot();
  Put(next, 12, 40, "A");
  EXPECT_EQ(Printable(renderer.Render(next)),
            Printable("\x1b[?2026h\x1b[12;40H" + kGreyPen + "A\x1b[?2026l"));
  EXPECT_EQ(renderer.Render(next), "");
}

TEST(Renderer, SynchronizedOutputSwitchedOnLaterRepaintsNothing) {
  Renderer renderer({});
  renderer.Render(BlankSnapshot());
  renderer.EnableSynchronizedOutput();
  Snapshot next = BlankSnapshot();
  Put(next, 12, 40, "A");
  EXPECT_EQ(Printable(renderer.Render(next)),
            Printable("\x1b[?2026h\x1b[12;40H" + kGreyPen + "A\x1b[?2026l"));
}

TEST(Renderer, LineDrawingWithoutUtf8) {
  const TerminalTraits narrow{.utf8 = false};
  Renderer renderer(narrow);
  renderer.Render(BlankSnapshot());
  Snapshot snapshot = BlankSnapshot();
  // ╔═A╗: the pieces from G1, shifted in with SO; the letter in ASCII; shifted back at the end.
  Put(snapshot, 1, 1,
      "\xc9\xcd"
      "A\xbb");
  EXPECT_EQ(Printable(renderer.Render(snapshot)),
            Printable("\x1b[H" + kGreyPen + "\x1b)0\x0elq\x0f" + "A\x0ek\x0f"));
  // █ is a reverse-video space. The shift the terminal is in is not taken for granted.
  Put(snapshot, 1, 5, "a\xdbx");
  EXPECT_EQ(Printable(renderer.Render(snapshot)),
            Printable("\x1b[;5H" + kGreyPen + "\x0f" + "a\x1b[7m \x1b[27mx"));
  Put(snapshot, 1, 8, "\xc4q\xc4\x82");  // ─q─é: one shift per change of set
  EXPECT_EQ(Printable(renderer.Render(snapshot)),
            Printable("\x1b[;8H" + kGreyPen + "\x1b)0\x0eq\x0fq\x0eq\x0f" + "e"));
  // Digits, dashes and blanks next to a frame piece go in ASCII too: other terminals draw
  // some of them differently in the graphics set.
  Put(snapshot, 2, 1, "\xba-0_ \xba");
  EXPECT_EQ(Printable(renderer.Render(snapshot)),
            Printable("\x1b[2H" + kGreyPen + "\x1b)0\x0ex\x0f-0_ \x0ex\x0f"));
}

TEST(Renderer, DamagedPartsAreDrawnAgainForTheSameSnapshot) {
  const std::string kShowCursor = "\x1b[?25h\x1b[3 q";  // after the modes, sent again
  Snapshot snapshot = WithCursor(BlankSnapshot(kCyanOnBlue), 6, 53);
  Put(snapshot, 6, 51, "12", kCyanOnBlue);
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> cells;
    bool cursor;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing", {}, false, ""},
      {"a cell", {{6, 52}}, false, kModesReset + "\x1b[6;52H" + kCyanPen + "2" + kShowCursor},
      {"cells apart",
       {{1, 1}, {6, 51}},
       false,
       kModesReset + "\x1b[H" + kCyanPen + " \x1b[6;51H12" + kShowCursor},
      {"the cursor", {}, true, kModesReset + "\x1b[6;53H" + kShowCursor},
  };
  for (const Case& c : cases) {
    Renderer renderer({});
    renderer.Render(snapshot);
    ScreenDamage damage;
    for (auto [row, column] : c.cells) damage.cells.set((row - 1) * kColumns + column - 1);
    damage.cursor = c.cursor;
    renderer.Damage(damage);
    EXPECT_EQ(Printable(renderer.Render(snapshot)), Printable(c.expected)) << c.what;
    EXPECT_EQ(renderer.Render(snapshot), "") << c.what << ": drawn once";
  }
  // Beyond the screen: painted again in the colours of the last clear.
  Renderer renderer({});
  renderer.SetTerminalSize(25, 81);
  renderer.Render(snapshot);
  ScreenDamage outside;
  outside.outside = true;
  renderer.Damage(outside);
  const std::string beyond = renderer.Render(snapshot);
  EXPECT_NE(beyond.find("\x1b[;81H" + kCyanPen + "\x1b[K"), std::string::npos) << Printable(beyond);
}

// ---------------------------------------------------------------------------------------------
// Terminals of other sizes.

// The bytes of a first update on an 80 x 25 terminal, as the tests above take them.
std::string FirstOnExactSize(const Snapshot& snapshot, TerminalTraits traits) {
  Renderer renderer(traits);
  return renderer.Render(snapshot);
}

std::string FirstOnSize(const Snapshot& snapshot, TerminalTraits traits, int rows, int columns) {
  Renderer renderer(traits);
  renderer.SetTerminalSize(rows, columns);
  return renderer.Render(snapshot);
}

TEST(RendererOnOtherSizes, ExactlyTheScreenOrUnknownSizeSendsNothingBeyondIt) {
  Snapshot title = BlankSnapshot(kCyanOnBlue);
  Put(title, 21, 50, "    Halvoren v2.0", MakeAttribute(14, 1, false));
  for (bool erase : {true, false}) {
    const TerminalTraits traits{.backColorErase = erase};
    const std::string exact = FirstOnExactSize(title, traits);
    EXPECT_EQ(Printable(FirstOnSize(title, traits, 25, 80)), Printable(exact));
    EXPECT_EQ(Printable(FirstOnSize(title, traits, 0, 0)), Printable(exact));
    Renderer renderer(traits);
    renderer.SetTerminalSize(25, 80);
    renderer.Render(title);
    Snapshot recleared = title;
    recleared.clearAttribute = MakeAttribute(14, 4, false);
    EXPECT_EQ(renderer.Render(recleared), "");  // nothing beyond the screen to repaint
  }
}

// Where the screen stands: centred, an odd row or column over below and right of it.
TEST(PlaceOnTerminal, CentresTheScreenOnALargerTerminal) {
  const struct {
    int rows, columns;
    ScreenPlace place;
  } cases[] = {
      {24, 80, {0, 0}},   {25, 80, {0, 0}},    {26, 81, {0, 0}},
      {27, 82, {1, 1}},   {50, 160, {12, 40}}, {60, 200, {17, 60}},
      {25, 200, {0, 60}}, {60, 80, {17, 0}},   {0, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceOnTerminal(c.rows, c.columns), c.place) << c.rows << "x" << c.columns;
  }
}

// The first screen on terminals of each size, read by the emulator: every cell of the screen at
// its place, the rest of the terminal in the colours of the last clear, the cursor at its
// place. With erasing in the background, the one erase paints all around the screen.
TEST(RendererOnOtherSizes, ALargerTerminalShowsTheScreenInItsMiddle) {
  Snapshot title = WithCursor(BlankSnapshot(kCyanOnBlue), 6, 61);
  Put(title, 1, 1, "<", kCyanOnBlue);
  Put(title, 21, 50, "    Halvoren v2.0", MakeAttribute(14, 1, false));
  Put(title, 25, 80, ">", kCyanOnBlue);
  const struct {
    int rows, columns;
    int top, left;  // the rows above the screen and the columns left of it
  } sizes[] = {
      {24, 80, 0, 0}, {25, 80, 0, 0}, {26, 81, 0, 0}, {50, 160, 12, 40}, {60, 200, 17, 60}};
  for (const bool erase : {true, false}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(::testing::Message() << size.rows << "x" << size.columns << " bce " << erase);
      const TerminalTraits traits{.backColorErase = erase};
      const std::string bytes = FirstOnSize(title, traits, size.rows, size.columns);
      testing::ReadingScreen terminal(testing::kReadings[0], traits, size.rows, size.columns);
      terminal.Write(bytes);
      const testing::VtermScreen& screen = terminal.screen;
      EXPECT_TRUE(ScreenShows(screen, title, traits, testing::kReadings[0].table));
      EXPECT_EQ(screen.CellAt(1 + size.top, 1 + size.left).character, U'<');
      EXPECT_EQ(screen.CellAt(21 + size.top, 54 + size.left).character, U'H');
      EXPECT_EQ(screen.CellAt(21 + size.top, 54 + size.left).foreground, 11);
      if (size.rows >= 25) {
        EXPECT_EQ(screen.CellAt(25 + size.top, 80 + size.left).character, U'>');
      }
      for (const auto& [row, column] :
           {std::pair{1, 1}, {size.rows, size.columns}, {size.rows, 1}, {1, size.columns}}) {
        if (row > size.top && row <= size.top + 25 && column > size.left &&
            column <= size.left + 80) {
          continue;  // the screen's own corner
        }
        EXPECT_EQ(screen.CellAt(row, column).background, 4) << row << "," << column;
      }
      EXPECT_EQ(screen.Cursor().row, 6 + size.top);
      EXPECT_EQ(screen.Cursor().column, 61 + size.left);
      const std::size_t cleared = bytes.find("\x1b[2J");
      ASSERT_NE(cleared, std::string::npos);
      const std::string afterClear = bytes.substr(cleared + 4);
      for (const char* erases : {"\x1b[K", "\x1b[J", "\x1b[1K", "\x1b[1J"}) {
        // Only without erasing in colour are the blanks around the screen written as spaces.
        if (erase) {
          EXPECT_EQ(afterClear.find(erases), std::string::npos) << Printable(erases);
        }
      }
      if (!erase && size.columns > kColumns) {
        EXPECT_NE(afterClear.find(std::string(static_cast<std::size_t>(size.left), ' ')),
                  std::string::npos);
      }
    }
  }
}

TEST(RendererOnOtherSizes, FullRepaintOnALargerTerminalWithoutBackColorErase) {
  const TerminalTraits noErase{.backColorErase = false};
  // 82 x 27: the screen one row down and one column right; each row of it written as spaces
  // from its place, then the column left and right of it and the rows above and below.
  std::string expected = kModesReset + "\x1b[0m\x1b[2J\x1b[?25l\x1b[2;2H" + kCyanPen;
  for (int row = 1; row <= kRows; ++row) {
    if (row > 1) expected += "\x1b[" + std::to_string(row + 1) + ";2H";
    expected += std::string(kColumns, ' ');
  }
  expected += "\x1b[H" + std::string(82, ' ');
  for (int row = 2; row <= 26; ++row) expected += "\x1b[" + std::to_string(row) + "H \x1b[80C ";
  expected += "\x1b[27H" + std::string(82, ' ');
  EXPECT_EQ(Printable(FirstOnSize(BlankSnapshot(kCyanOnBlue), noErase, 27, 82)),
            Printable(expected));
}

// On a console of 160 x 50 a new clear colour paints around the screen: one erase above it,
// one each side of each of its rows, and below it the erase of the rest from its last row.
TEST(RendererOnOtherSizes, ANewClearColourPaintsAllAroundTheScreenInItsMiddle) {
  Renderer renderer({});
  renderer.SetTerminalSize(50, 160);
  Snapshot snapshot = BlankSnapshot(kCyanOnBlue);
  renderer.Render(snapshot);
  snapshot.clearAttribute = MakeAttribute(14, 4, false);
  std::string expected = "\x1b[12;160H\x1b[0;93;41m\x1b[1J";
  for (int row = 13; row <= 37; ++row) {
    expected += "\x1b[" + std::to_string(row) + ";40H\x1b[1K\x1b[81C";
    expected += row < 37 ? "\x1b[K" : "\x1b[J";
  }
  EXPECT_EQ(Printable(renderer.Render(snapshot)), Printable(expected));
  EXPECT_EQ(renderer.Render(snapshot), "");
}

TEST(RendererOnOtherSizes, ANewClearColourRepaintsBeyondTheScreenOnly) {
  for (bool erase : {true, false}) {
    SCOPED_TRACE(erase ? "bce" : "spaces");
    Renderer renderer({.backColorErase = erase});
    renderer.SetTerminalSize(26, 81);
    Snapshot snapshot = BlankSnapshot(kCyanOnBlue);
    renderer.Render(snapshot);

    // A changed cell beyond an unchanged clear colour sends the cell alone.
    Put(snapshot, 12, 40, "A", kCyanOnBlue);
    EXPECT_EQ(Printable(renderer.Render(snapshot)), Printable("\x1b[12;40H" + kCyanPen + "A"));

    snapshot.clearAttribute = MakeAttribute(14, 4, false);
    std::string expected = "\x1b[;81H\x1b[0;93;41m";
    if (erase) {
      expected += "\x1b[K";
      for (int row = 2; row < kRows; ++row) expected += "\x1b[B\x1b[K";
      expected += "\x1b[B\x1b[J";
    } else {
      expected += " ";
      for (int row = 2; row <= kRows; ++row) expected += "\x1b[B ";
      expected += "\x1b[26H" + std::string(81, ' ');
    }
    EXPECT_EQ(Printable(renderer.Render(snapshot)), Printable(expected));
    EXPECT_EQ(renderer.Render(snapshot), "");
  }
}

TEST(RendererOnOtherSizes, TwentyFourRowsLeaveOutRowTwentyFive) {
  Snapshot snapshot = BlankSnapshot();
  Put(snapshot, 25, 1, "ROW-25");
  Put(snapshot, 24, 1, "ROW-24");
  Renderer renderer({});
  renderer.SetTerminalSize(24, 80);
  const std::string first = renderer.Render(snapshot);
  EXPECT_NE(first.find("ROW-24"), std::string::npos);
  EXPECT_EQ(first.find("ROW-25"), std::string::npos);
  EXPECT_EQ(first.find("\x1b[25"), std::string::npos);

  // A change on row 25 sends nothing; a cursor there stays hidden.
  Put(snapshot, 25, 1, "row-25");
  EXPECT_EQ(renderer.Render(WithCursor(snapshot, 25, 3)), "");
  EXPECT_EQ(Printable(renderer.Render(WithCursor(snapshot, 24, 3))),
            Printable("\x1b[24;3H\x1b[?25h\x1b[3 q"));
  EXPECT_EQ(Printable(renderer.Render(WithCursor(snapshot, 25, 3))), Printable("\x1b[?25l"));
}

TEST(RendererOnOtherSizes, ATooSmallTerminalShowsTheNoticeOnceThenTheScreenWhenLargeEnough) {
  struct Case {
    int rows, columns;
    bool tooSmall;
  };
  const Case cases[] = {{23, 80, true},  {24, 79, true},  {10, 40, true},
                        {24, 80, false}, {25, 80, false}, {60, 200, false}};
  for (const Case& c : cases) {
    Renderer renderer({});
    renderer.SetTerminalSize(c.rows, c.columns);
    EXPECT_EQ(renderer.TooSmall(), c.tooSmall) << c.rows << "x" << c.columns;
  }

  Snapshot snapshot = WithCursor(BlankSnapshot(kCyanOnBlue), 6, 51);
  Renderer renderer({.synchronizedOutput = true});
  renderer.SetTerminalSize(20, 79);
  EXPECT_EQ(Printable(renderer.Render(snapshot)),
            Printable("\x1b[?2026h" + kModesReset + "\x1b[0m\x1b[2J\x1b[?25l\x1b[H" +
                      "Halvoren needs a terminal of at least 80 x 24; this one is 79 x 20."
                      "\x1b[?2026l"));
  Put(snapshot, 6, 51, "12", kCyanOnBlue);
  EXPECT_EQ(renderer.Render(snapshot), "");  // the snapshot goes on changing unseen
  renderer.Invalidate();                     // a resize to the same size: the notice again
  EXPECT_NE(renderer.Render(snapshot).find("this one is 79 x 20."), std::string::npos);
  renderer.SetTerminalSize(22, 79);
  EXPECT_NE(renderer.Render(snapshot).find("this one is 79 x 22."), std::string::npos);

  renderer.SetTerminalSize(25, 80);
  Renderer fresh({.synchronizedOutput = true});
  EXPECT_EQ(Printable(renderer.Render(snapshot)), Printable(fresh.Render(snapshot)));
}

using testing::ReadingScreen;
using testing::ScreenShows;
using testing::SnapshotEditor;

// What another writer leaves behind without touching a cell: the cursor elsewhere (also by a
// bare line feed, as output processing is off), its own colours and, on a terminal without
// UTF-8, the character set shifted or G1 designated otherwise.
std::string ForeignStateChange(SnapshotEditor& editor, const TerminalTraits& traits, int rows) {
  std::string bytes = "\x1b[" + std::to_string(editor.Pick(1, rows - 1)) + ";" +
                      std::to_string(editor.Pick(1, 90)) + "H";
  if (editor.Pick(0, 1) == 0) bytes += "\n";
  constexpr const char* kRenditions[] = {"\x1b[0m", "\x1b[1;31m", "\x1b[93;44;5m", "\x1b[7m",
                                         "\x1b[32m"};
  bytes += kRenditions[editor.Pick(0, 4)];
  if (!traits.utf8) {
    constexpr const char* kShifts[] = {"", "\x0e", "\x1b)B\x0e", "\x1b)0\x0f"};
    bytes += kShifts[editor.Pick(0, 3)];
  }
  return bytes;
}

TEST(Renderer, EveryTerminalShowsEverySnapshotExactlyWhateverOthersLeftBehind) {
  const TerminalTraits variants[] = {
      {},
      {.backColorErase = false, .synchronizedOutput = true},
      {.utf8 = false},
      {.utf8 = false, .backColorErase = false, .cursorStyle = CursorStyle::LinuxConsole},
      {.cursorStyle = CursorStyle::None},
  };
  const std::pair<int, int> sizes[] = {
      {kRows, kColumns}, {30, 100}, {24, kColumns}, {26, 81}, {50, 160}};
  for (const testing::Reading& reading : testing::kReadings) {
    for (const auto& [rows, columns] : sizes) {
      for (const TerminalTraits& traits : variants) {
        SCOPED_TRACE(::testing::Message()
                     << reading.name << ": utf8 " << traits.utf8 << " bce " << traits.backColorErase
                     << " style " << int(traits.cursorStyle) << " size " << rows << "x" << columns);
        ReadingScreen terminal(reading, traits, rows, columns);
        SnapshotEditor editor(20240611);
        // Whatever ran before left text, colours and a cursor behind.
        for (int n = 0; n < 40; ++n) {
          terminal.Write("\x1b[" + std::to_string(editor.Pick(1, 30)) + ";" +
                         std::to_string(editor.Pick(1, 90)) + "H\x1b[1;4;" +
                         std::to_string(editor.Pick(31, 47)) + "mleft over");
        }
        Renderer renderer(traits);
        renderer.SetTerminalSize(rows, columns);
        Snapshot snapshot = BlankSnapshot();
        for (int step = 0; step < 400; ++step) {
          editor.Edit(snapshot);
          if (editor.Pick(0, 40) == 0) renderer.Invalidate();
          terminal.Write(renderer.Render(snapshot));
          ASSERT_TRUE(ScreenShows(terminal.screen, snapshot, traits, reading.table))
              << "snapshot " << step;
          if (editor.Pick(0, 2) == 0) terminal.Write(ForeignStateChange(editor, traits, rows));
        }
      }
    }
  }
}

// Modes another writer may set that change where and how later text goes: each, with text of
// its own after it, spoils the screen; the repaint after it shows the snapshot exactly, on the
// normal screen and not in reverse video, and so does the update after that.
TEST(Renderer, ARepaintShowsTheScreenExactlyWhateverModesAnotherWriterLeft) {
  const struct {
    const char* what;
    const char* bytes;
  } foreign[] = {
      {"a scroll region with origin mode", "\x1b[5;10r\x1b[?6h"},
      {"reverse video", "\x1b[?5h"},
      {"insert mode", "\x1b[4h"},
      {"G0 line drawing", "\x1b(0"},
      {"G1 line drawing shifted out", "\x1b)0\x0e"},
      {"G1 ASCII shifted out", "\x1b)B\x0e"},
      {"autowrap on", "\x1b[?7h"},
      {"autowrap off", "\x1b[?7l"},
      {"the alternate screen", "\x1b[?1049h"},
      {"the alternate screen left", "\x1b[?1049h\x1b[?1049l"},
      {"the alternate screen, mode 47", "\x1b[?47h"},
      {"a full reset",
       "\x1b"
       "c"},
      {"the screen alignment pattern", "\x1b#8"},
      {"a cursor saved in other colours and modes",
       "\x1b[1;7;31m\x1b[3;9r\x1b[?6h\x1b"
       "7\x1b[0m"},
      {"a cursor saved, then the alternate screen",
       "\x1b[7;31m\x1b(0\x1b"
       "7\x1b[m\x1b[?1049h"},
      {"all of them", "\x1b[?1049h\x1b[5;10r\x1b[?6h\x1b[?5h\x1b[4h\x1b(0\x1b)0\x0e\x1b[?7h"},
  };
  const TerminalTraits variants[] = {{}, {.utf8 = false}, {.backColorErase = false}};
  for (const TerminalTraits& traits : variants) {
    for (const auto& f : foreign) {
      SCOPED_TRACE(::testing::Message()
                   << f.what << ", utf8 " << traits.utf8 << " bce " << traits.backColorErase);
      ReadingScreen terminal(testing::kReadings[0], traits, kRows, kColumns);
      Renderer renderer(traits);
      SnapshotEditor editor(20260309);
      Snapshot snapshot = BlankSnapshot(kCyanOnBlue);
      for (int n = 0; n < 30; ++n) editor.Edit(snapshot);
      Put(snapshot, 8, 10, "0123456789", kCyanOnBlue);
      snapshot = WithCursor(snapshot, 6, 51);
      terminal.Write(renderer.Render(snapshot));
      ASSERT_TRUE(ScreenShows(terminal.screen, snapshot, traits, testing::kReadings[0].table));

      terminal.Write(std::string(f.bytes) + "\x1b[2;2Hforeign text\r\nand more ll qq\x1b[K");
      terminal.Write(renderer.RenderAgain());
      EXPECT_TRUE(
          ScreenShows(terminal.screen, snapshot, traits, testing::kReadings[0].table, false));
      EXPECT_FALSE(terminal.screen.AlternateScreen());
      EXPECT_FALSE(terminal.screen.ReverseScreen());

      // One cell in the middle of a row changed: it replaces the cell, it pushes nothing on.
      Put(snapshot, 8, 12, "X", kCyanOnBlue);
      snapshot = WithCursor(snapshot, 11, 80);
      Put(snapshot, 25, 70, "end of row", MakeAttribute(14, 4, false));
      terminal.Write(renderer.Render(snapshot));
      EXPECT_TRUE(
          ScreenShows(terminal.screen, snapshot, traits, testing::kReadings[0].table, false))
          << "the update after it";
    }
  }
}

}  // namespace
}  // namespace halvoren
