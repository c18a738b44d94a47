/*
 * Draws an emulator's screen as SVG. ScreenSvg copies the screen into a Picture, where each cell
 * becomes a Look with its final colours, so the drawing methods deal with colour strings alone.
 * Backgrounds, texts and cursor are written in that order, because SVG paints later elements over
 * earlier ones. The emulator counts rows and columns from 1, the Picture's own cells from 0.
 */
#include "tools/screens/screen_svg.hpp"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

#include "tools/screens/cga_palette.hpp"

namespace halvoren::screens {
namespace {

using testing::CursorShape;
using testing::ScreenCell;
using testing::VtermScreen;

constexpr int kFontSize = 15;
constexpr int kBaseline = 14;  // from the top of the cell
// With a height of 2 the underline takes pixels 15 and 16 of the 18-pixel cell, just below the
// baseline.
constexpr int kUnderlineTop = 15;
constexpr int kUnderlineHeight = 2;
constexpr int kBarWidth = 2;

// A cell as it is painted: colours are resolved to text and reverse video is already applied.
struct Look {
  char32_t character = U' ';
  std::string foreground;
  std::string background;
};

// The two special values are handled before CgaColor, which throws for an index outside its
// palette. The fallback is a parameter because foreground and background have different defaults.
std::string ColorOf(int index, std::uint32_t rgb, const char* fallback) {
  if (index == testing::kDefaultColor) return fallback;
  if (index == testing::kDirectColor) {
    char text[8];
    // Padded to six digits, so 0x00AA00 gives #00AA00 and not #AA00.
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb));
    return text;
  }
  return CgaColor(index);
}

Look LookOf(const ScreenCell& cell) {
  Look look{cell.character, ColorOf(cell.foreground, cell.foregroundRgb, kDefaultForeground),
            ColorOf(cell.background, cell.backgroundRgb, kDefaultBackground)};
  // Swapped after the defaults are resolved, so a reversed cell in default colours shows #000000
  // on #AAAAAA.
  if (cell.reverse) std::swap(look.foreground, look.background);
  return look;
}

// Quotation marks stay as they are, so the result fits element content but not an attribute value.
std::string Escaped(char32_t c) {
  switch (c) {
    case U'&':
      return "&amp;";
    case U'<':
      return "&lt;";
    case U'>':
      return "&gt;";
    default:
      return testing::Utf8(c);
  }
}

// extra goes directly behind the tag name and therefore has to begin with a space.
std::string Rect(int x, int y, int width, int height, const std::string& fill,
                 std::string_view extra = "") {
  return "<rect" + std::string(extra) + " x=\"" + std::to_string(x) + "\" y=\"" +
         std::to_string(y) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" fill=\"" + fill + "\"/>\n";
}

class Picture {
 public:
  // Takes a full copy of the cells, so the Picture does not refer to the screen afterwards.
  explicit Picture(const VtermScreen& screen) : size_(screen.Size()) {
    for (int row = 1; row <= size_.rows; ++row) {
      std::vector<Look> cells;
      for (int column = 1; column <= size_.columns; ++column) {
        cells.push_back(LookOf(screen.CellAt(row, column)));
      }
      rows_.push_back(std::move(cells));
    }
  }

  // The most common background fills the whole picture; only the other runs follow.
  std::string Backgrounds() const {
    std::map<std::string, int> counts;
    for (const auto& row : rows_) {
      for (const auto& cell : row) ++counts[cell.background];
    }
    std::string common;
    for (const auto& [color, count] : counts) {
      // The map is walked in key order and only a greater count replaces the choice, so on a tie
      // the colour that sorts first wins. This keeps the output the same for the same screen.
      if (common.empty() || count > counts.at(common)) common = color;
    }
    std::string out = Rect(0, 0, Width(), Height(), common);
    for (int row = 0; row < size_.rows; ++row) {
      for (int column = 0; column < size_.columns;) {
        // end starts at column itself, so the scan below moves at least one cell and the outer
        // loop, which has no step of its own, ends.
        int end = column;
        while (end < size_.columns && At(row, end).background == At(row, column).background) ++end;
        if (At(row, column).background != common) {
          // A run over columns 3 to 5 has end 6, giving x 27 and width 27.
          out += Rect(column * kCellWidth, row * kCellHeight, (end - column) * kCellWidth,
                      kCellHeight, At(row, column).background);
        }
        column = end;
      }
    }
    return out;
  }

  // A run is the characters of one colour from a non-blank cell to the last non-blank cell
  // of that colour before another colour starts; the blanks inside it are kept as spaces.
  std::string Texts() const {
    std::string out;
    for (int row = 0; row < size_.rows; ++row) {
      for (int column = 0; column < size_.columns; ++column) {
        if (IsBlank(row, column)) continue;
        const std::string& color = At(row, column).foreground;
        int last = column;
        for (int next = column + 1; next < size_.columns; ++next) {
          // Blanks are skipped whatever their foreground, so a space in another colour does not
          // split a run.
          if (IsBlank(row, next)) continue;
          if (At(row, next).foreground != color) break;
          last = next;
        }
        out += Text(row, column, last, color);
        // The loop's own step then moves to the cell after the run.
        column = last;
      }
    }
    return out;
  }

  // Returns an empty string for a hidden cursor or one outside the screen; the range check must
  // come first because At does not check its indices.
  std::string Cursor(const testing::CursorState& cursor) const {
    if (!cursor.visible || cursor.row < 1 || cursor.row > size_.rows || cursor.column < 1 ||
        cursor.column > size_.columns) {
      return "";
    }
    const int row = cursor.row - 1;
    const int column = cursor.column - 1;
    const Look& cell = At(row, column);
    const int x = column * kCellWidth;
    const int y = row * kCellHeight;
    switch (cursor.shape) {
      case CursorShape::Underline:
        return Rect(x, y + kUnderlineTop, kCellWidth, kUnderlineHeight, cell.foreground,
                    " class=\"cursor\"");
      case CursorShape::Bar:
        return Rect(x, y, kBarWidth, kCellHeight, cell.foreground, " class=\"cursor\"");
      case CursorShape::Block:
        break;
    }
    std::string out = Rect(x, y, kCellWidth, kCellHeight, cell.foreground, " class=\"cursor\"");
    // The block has covered the character, so it is drawn again on top in the background colour.
    if (cell.character != U' ') out += Text(row, column, column, cell.background);
    return out;
  }

  int Width() const { return size_.columns * kCellWidth; }
  int Height() const { return size_.rows * kCellHeight; }

 private:
  const Look& At(int row, int column) const {
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  bool IsBlank(int row, int column) const { return At(row, column).character == U' '; }

  // Lists one x for each character, so glyph widths of the font cannot shift the text: columns 2
  // to 4 give "18 27 36". An entity such as &amp; counts as one character here.
  std::string Text(int row, int first, int last, const std::string& color) const {
    std::string xs;
    std::string characters;
    for (int column = first; column <= last; ++column) {
      if (!xs.empty()) xs += ' ';
      xs += std::to_string(column * kCellWidth);
      characters += Escaped(At(row, column).character);
    }
    return "<text x=\"" + xs + "\" y=\"" + std::to_string(row * kCellHeight + kBaseline) +
           "\" fill=\"" + color + "\">" + characters + "</text>\n";
  }

  testing::ScreenSize size_;
  std::vector<std::vector<Look>> rows_;
};

}  // namespace

std::string ScreenSvg(const VtermScreen& screen, std::string_view title) {
  const Picture picture(screen);
  const std::string width = std::to_string(picture.Width());
  const std::string height = std::to_string(picture.Height());
  // Spaces inside a run are kept, so that every character stays on the cell given for it.
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" +
                    height + "\" viewBox=\"0 0 " + width + " " + height +
                    "\" font-family=\"'DejaVu Sans Mono', Consolas, Menlo, monospace\" "
                    "font-size=\"" +
                    std::to_string(kFontSize) +
                    "\" xml:space=\"preserve\" style=\"white-space:pre\">\n";
  out += "<title>";
  // Bytes from 0x80 up are parts of UTF-8 sequences and are copied unchanged; passing them to
  // Escaped one at a time would encode each as a character of its own.
  for (char c : title)
    out += static_cast<unsigned char>(c) < 0x80 ? Escaped(static_cast<char32_t>(c))
                                                : std::string(1, c);
  out += "</title>\n";
  out += picture.Backgrounds();
  out += picture.Texts();
  out += picture.Cursor(screen.Cursor());
  out += "</svg>\n";
  return out;
}

}  // namespace halvoren::screens
