/*
 * Builds the screens the tests expect as grids of characters with PC colours, and compares them
 * with what the terminal emulator holds. An expected screen starts as a blank grid, has text
 * written over it, and may have its double frames turned into single ones. The comparison then
 * walks the cells and returns one readable line for a mismatch, so an empty result means a match.
 * Colours stay in PC numbering in the grid and are converted only when a cell is compared or
 * described.
 */
#include "tests/e2e/title_screen.hpp"

#include <iomanip>
#include <sstream>
#include <string_view>
#include <utility>

#include "terminal/pc_colours.hpp"

namespace halvoren::e2e {
namespace {

// PC attribute order, not ANSI order: blue is 1 here but 4 in an ANSI palette, hence
// AnsiColourOfPc at comparison.
constexpr int kYellow = 14;
constexpr int kBlue = 1;

// Row and column count from 1, as on the terminal. Nothing is clipped, so the text must fit in its
// row.
void Write(ExpectedScreen& screen, int row, int column, std::u32string_view text) {
  for (char32_t c : text) screen[row - 1][column++ - 1] = {c, kYellow, kBlue};
}

std::string Describe(const testing::ScreenCell& cell) {
  std::ostringstream out;
  const auto colour = [&out](int index, std::uint32_t rgb) {
    if (index != testing::kDirectColor) {
      out << index;
    } else {
      // The width applies to one number only, but hex and the fill persist; without the switch
      // back to decimal, a later palette index would print in hex.
      out << '#' << std::hex << std::setw(6) << std::setfill('0') << rgb << std::dec;
    }
  };
  out << '\'' << testing::Utf8(cell.character) << "' fg ";
  colour(cell.foreground, cell.foregroundRgb);
  out << " bg ";
  colour(cell.background, cell.backgroundRgb);
  out << (cell.blink ? " blink" : "");
  return out.str();
}

// Goes through the emulator's cell type so that both halves of a message read alike; the colours
// always print as palette numbers.
std::string Describe(const ExpectedCell& cell) {
  testing::ScreenCell asShown;
  asShown.character = cell.character;
  asShown.foreground = AnsiColourOfPc(cell.foreground);
  asShown.background = AnsiColourOfPc(cell.background);
  return Describe(asShown);
}

// A PC colour as the emulator shows it: its palette number, or its red, green and blue.
bool SameColour(int got, std::uint32_t gotRgb, int pc) {
  if (got != testing::kDirectColor) return got == AnsiColourOfPc(pc);
  // Direct colour is compared as one packed number: red 0x12, green 0x34, blue 0x56 give 0x123456.
  const Rgb rgb = kPcPalette[static_cast<std::size_t>(pc)];
  return gotRgb == ((std::uint32_t{rgb.red} << 16) | (std::uint32_t{rgb.green} << 8) | rgb.blue);
}

bool Matches(const testing::ScreenCell& got, const ExpectedCell& want) {
  if (got.character != want.character) return false;
  if (!SameColour(got.background, got.backgroundRgb, want.background)) return false;
  // Checked before the shortcut for spaces, because reverse video changes how even a blank looks.
  // A space's foreground and blink cannot be seen, so they are ignored.
  if (got.reverse) return false;
  if (want.character == U' ') return true;
  return SameColour(got.foreground, got.foregroundRgb, want.foreground) && !got.blink;
}

}  // namespace

ExpectedScreen BlankScreen(int foreground, int background) {
  return ExpectedScreen(
      kProgramRows,
      std::vector<ExpectedCell>(kProgramColumns, ExpectedCell{U' ', foreground, background}));
}

ExpectedScreen TitleScreen() {
  ExpectedScreen screen = BlankScreen(3, kBlue);
  Write(screen, 21, 50, U"    Halvoren v2.0");
  Write(screen, 22, 50, U"Ostrevane");
  // 24 pieces fill columns 49 to 72, between the corners at 48 and 73.
  const std::u32string run(72 - 49 + 1, U'═');
  Write(screen, 20, 48, U"╔" + run + U"╗");
  Write(screen, 23, 48, U"╚" + run + U"╝");
  for (int row : {21, 22}) {
    Write(screen, row, 48, U"║");
    Write(screen, row, 73, U"║");
  }
  return screen;
}

ExpectedScreen InSingleLines(ExpectedScreen screen) {
  static const std::pair<char32_t, char32_t> kSingleLine[] = {
      {U'═', U'─'}, {U'║', U'│'}, {U'╔', U'┌'}, {U'╗', U'┐'}, {U'╚', U'└'}, {U'╝', U'┘'}};
  for (auto& row : screen) {
    for (auto& cell : row) {
      for (auto [doubled, single] : kSingleLine) {
        if (cell.character == doubled) cell.character = single;
      }
    }
  }
  return screen;
}

std::vector<std::string> Differences(const testing::VtermScreen& screen,
                                     const ExpectedScreen& expected, int top, int left,
                                     size_t limit) {
  std::vector<std::string> differences;
  int mismatches = 0;
  for (int row = 0; row < static_cast<int>(expected.size()); ++row) {
    for (int column = 0; column < static_cast<int>(expected[row].size()); ++column) {
      testing::ScreenCell got = screen.CellAt(top + row, left + column);
      const ExpectedCell& want = expected[row][column];
      if (Matches(got, want)) continue;
      // Counting goes on past the limit, so the closing line can give the full total.
      if (++mismatches <= static_cast<int>(limit)) {
        differences.push_back("row " + std::to_string(top + row) + " column " +
                              std::to_string(left + column) + ": " + Describe(got) + ", expected " +
                              Describe(want));
      }
    }
  }
  if (mismatches > static_cast<int>(limit)) {
    differences.push_back("... " + std::to_string(mismatches) + " cells differ in all");
  }
  return differences;
}

std::vector<std::string> MarginDifferences(const testing::VtermScreen& screen, int background,
                                           int top, int left, size_t limit) {
  std::vector<std::string> differences;
  // The foreground 3 has no effect, since Matches ignores it for a space.
  ExpectedCell blank{U' ', 3, background};
  for (int row = 1; row <= screen.Size().rows; ++row) {
    for (int column = 1; column <= screen.Size().columns; ++column) {
      if (row >= top && row < top + kProgramRows && column >= left &&
          column < left + kProgramColumns) {
        continue;
      }
      testing::ScreenCell got = screen.CellAt(row, column);
      if (Matches(got, blank) || differences.size() >= limit) continue;
      differences.push_back("row " + std::to_string(row) + " column " + std::to_string(column) +
                            ": " + Describe(got));
    }
  }
  return differences;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace halvoren::e2e
