#include "terminal/renderer.hpp"

#include <algorithm>
#include <array>

#include "terminal/cp437.hpp"
#include "terminal/pc_colours.hpp"

namespace halvoren {
namespace {

// How one code page 437 code goes on the wire.
struct Glyph {
  enum class Set : std::uint8_t { Any, Ascii, LineDrawing };  // the G0 character set it needs
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
  Set set = Set::Any;
  bool reverse = false;
  bool blank = false;  // a space, which erasing can also make

  std::string_view Bytes() const { return {bytes.data(), size}; }
};

// Worked out for each cell as it is written, so that no table of every code is memory the
// process writes.
Glyph Utf8GlyphOf(std::uint8_t code) {
  const char32_t unicode = Cp437ToUnicode(code);
  const Utf8Bytes encoded = EncodeUtf8(unicode);
  Glyph glyph;
  glyph.bytes = encoded.bytes;
  glyph.size = encoded.size;
  glyph.blank = unicode == U' ';
  return glyph;
}

Glyph NarrowGlyphOf(std::uint8_t code) {
  const NarrowGlyph narrow = Cp437ToNarrowGlyph(code);
  Glyph glyph;
  glyph.bytes[0] = narrow.byte;
  glyph.size = 1;
  // Terminals do not agree on what else the graphics set replaces (tmux and the Linux
  // console draw "-" as an arrow and "0" as a block, GNU screen "_" as a block): everything
  // but the line pieces goes in ASCII.
  glyph.set = narrow.lineDrawing ? Glyph::Set::LineDrawing : Glyph::Set::Ascii;
  glyph.reverse = narrow.reverse;
  glyph.blank = narrow.byte == ' ' && !narrow.reverse;
  return glyph;
}

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

// The parameters of SGR for a colour: a palette number, or (38 or 48) 2 and the red, green and
// blue of the PC's own palette, which show the same whatever the terminal's theme.
void AppendColour(std::string& parts, int pc, bool foreground, bool direct) {
  if (!parts.empty()) parts += ';';
  if (!direct) {
    AppendNumber(parts, (foreground ? (pc < 8 ? 30 : 90) : 40) + AnsiColourOfPc(pc & 7));
    return;
  }
  const Rgb rgb = kPcPalette[static_cast<std::size_t>(pc)];
  parts += foreground ? "38;2;" : "48;2;";
  AppendNumber(parts, rgb.red);
  parts += ';';
  AppendNumber(parts, rgb.green);
  parts += ';';
  AppendNumber(parts, rgb.blue);
}

// CSI n letter, leaving out n when it is 1 (the default).
void AppendCsi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) AppendNumber(out, n);
  out += final;
}

std::size_t CsiLength(int n) {
  return 3 + (n == 1 ? 0 : std::to_string(n).size());
}

// Cursor position with the defaults (row 1, column 1) left out.
std::string CursorPosition(int row, int column) {
  std::string out = "\x1b[";
  if (row != 1) AppendNumber(out, row);
  if (column != 1) {
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
  return out;
}

int LinesCovered(const Snapshot& snapshot) {
  return snapshot.shapeStop - snapshot.shapeStart + 1;
}

// DECSCUSR: a thin shape is a blinking underline, anything else a blinking block.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;
int DecscusrShape(const Snapshot& snapshot) {
  return LinesCovered(snapshot) * 100 <= 35 * 8 ? kBlinkingUnderline : kBlinkingBlock;
}

// The Linux console's CSI ? n c sizes, all anchored at the bottom of the cell.
int LinuxCursorSize(const Snapshot& snapshot) {
  const int tenths = LinesCovered(snapshot) * 10;  // compared with fifths of a cell of 8 lines
  if (tenths <= 16) return 2;
  if (tenths <= 32) return 3;
  if (tenths <= 48) return 4;
  if (tenths <= 64) return 5;
  return 6;
}

bool CursorShows(const Snapshot& snapshot) {
  return snapshot.cursorVisible && snapshot.shapeStart <= snapshot.shapeStop;
}

constexpr char kShiftOut = '\x0e';  // SO: G1 into use
constexpr char kShiftIn = '\x0f';   // SI: G0 back

// What another writer may have left that changes where and how the cells after it are drawn,
// put back as the take-over left it: the normal screen (leaving the alternate one also restores
// a saved cursor, with its origin mode and character sets, so it comes first), origin mode,
// reverse video and autowrap off, insert mode off, the scroll region the whole screen, G0 ASCII
// and shifted in. Colours follow with the first cell. The VT100, the VT220, the Linux console
// and GNU screen know or ignore each of them; each mode goes alone, as not every terminal reads
// more than one mode in one sequence. The alternate screen is xterm's: a VT100 or VT220 has none.
constexpr std::string_view kAlternateScreenOff = "\x1b[?1049l";
constexpr std::string_view kDecModesReset = "\x1b[?6l\x1b[?5l\x1b[?7l\x1b[4l\x1b[r\x1b(B\x0f";

std::string ModesReset(const TerminalTraits& traits) {
  std::string bytes;
  if (!traits.vt220Only) bytes += kAlternateScreenOff;
  return bytes += kDecModesReset;
}

}  // namespace

ScreenPlace PlaceOnTerminal(int rows, int columns) {
  return {std::max(rows - kRows, 0) / 2, std::max(columns - kColumns, 0) / 2};
}

namespace {

// Where a write leaves the cursor. Autowrap is off: the last column of the terminal keeps it.
int ColumnAfterWriting(int column, int terminalColumns) {
  return std::min(column + 1, terminalColumns);
}

}  // namespace

// Builds the bytes of one update and keeps the renderer's idea of the terminal up to date.
class Renderer::UpdateWriter {
 public:
  UpdateWriter(Renderer& renderer, const Snapshot& next)
      : renderer_(renderer),
        next_(next),
        shown_(renderer.snapshotShown_ ? &*renderer.snapshot_ : nullptr),
        utf8_(renderer.traits_.utf8),
        place_(PlaceOnTerminal(renderer.rows_, renderer.columns_)) {}

  std::string Write() {
    // Another writer (the kernel, systemd, wall) may have moved the cursor, set its own colours
    // or shifted the character set since the last update: each update starts from an absolute
    // position and the full colours, whatever the terminal was last told.
    renderer_.at_.reset();
    renderer_.pen_.reset();
    renderer_.shiftedOut_.reset();
    if (!shown_ || renderer_.damaged_) ResetModes();
    if (!shown_) Clear();
    if (!CursorOnTerminal() && renderer_.cursorShown_ != false) {
      out_ += "\x1b[?25l";
      renderer_.cursorShown_ = false;
    }
    for (int row = 1; row <= ShownRows(); ++row) WriteRow(row);
    PaintOutside();
    if (renderer_.shiftedOut_ == true) {
      out_ += kShiftIn;  // never leave line drawing on between updates
      renderer_.shiftedOut_ = false;
    }
    if (CursorOnTerminal()) ShowCursor();
    return std::move(out_);
  }

 private:
  // A repaint or a mend: whatever another writer left, the cells go where and as they should.
  // A restored cursor may bring back another visibility and shape: both are sent again.
  void ResetModes() {
    out_ += ModesReset(renderer_.traits_);
    renderer_.shiftedOut_ = false;
    renderer_.cursorShown_.reset();
    renderer_.cursorShape_.reset();
  }

  // The terminal's contents are unknown. Where erasing fills with the background, one erase in
  // the colours of the last clear paints every blank of that colour, beyond the screen as well;
  // the cells that differ from it follow. Elsewhere the erase is in default colours and every
  // cell follows.
  void Clear() {
    if (!renderer_.traits_.backColorErase) {
      out_ += "\x1b[0m\x1b[2J";
      return;
    }
    SetPen({next_.clearAttribute, false});
    out_ += "\x1b[2J";
    clearedTo_ = Cell{' ', next_.clearAttribute};
    renderer_.outside_ = next_.clearAttribute;
  }

  // A terminal of 24 rows leaves out row 25.
  int ShownRows() const { return std::min(kRows, renderer_.rows_); }
  // Where a cell of the screen is on the terminal, the screen centred on a larger one.
  Position OnTerminal(int row, int column) const {
    return {row + place_.top, column + place_.left};
  }
  bool CursorOnTerminal() const { return CursorShows(next_) && next_.cursorRow <= ShownRows(); }
  int AfterWriting(int column) const { return ColumnAfterWriting(column, renderer_.columns_); }

  // Around the screen the terminal shows the colours of the last clear: painted again only
  // when they change (or the terminal's contents are unknown).
  void PaintOutside() {
    const int rows = renderer_.rows_;
    const int columns = renderer_.columns_;
    if ((rows <= kRows && columns <= kColumns) || renderer_.outside_ == next_.clearAttribute) {
      return;
    }
    const bool erase = renderer_.traits_.backColorErase;
    const int top = place_.top;
    const int left = place_.left;
    const int bottom = top + ShownRows();   // the screen's last row on the terminal
    const int right = left + kColumns + 1;  // the first column right of the screen
    if (top > 0) {
      if (erase) {
        ClearPenAt({top, columns});
        out_ += "\x1b[1J";  // everything above, and this row up to the cursor
      } else {
        for (int row = 1; row <= top; ++row) Spaces(row, 1, columns);
      }
    }
    for (int row = top + 1; row <= bottom; ++row) {
      if (left > 0) {
        if (erase) {
          ClearPenAt({row, left});
          out_ += "\x1b[1K";
        } else {
          Spaces(row, 1, left);
        }
      }
      if (right <= columns) {
        if (erase) {
          ClearPenAt({row, right});
          // From the screen's last row, ED erases the rows below as well.
          out_ += row == bottom && bottom < rows ? "\x1b[J" : "\x1b[K";
        } else {
          Spaces(row, right, columns);
        }
      }
    }
    if (bottom < rows && !(erase && right <= columns)) {
      if (erase) {
        ClearPenAt({bottom + 1, 1});
        out_ += "\x1b[J";
      } else {
        for (int row = bottom + 1; row <= rows; ++row) Spaces(row, 1, columns);
      }
    }
    renderer_.outside_ = next_.clearAttribute;
  }

  // The cursor there, in the colours of the last clear.
  void ClearPenAt(Position at) {
    MoveTo(at);
    SetPen({next_.clearAttribute, false});
  }

  // Spaces in the colours of the last clear over the terminal's columns `from` to `to` of a row.
  void Spaces(int row, int from, int to) {
    ClearPenAt({row, from});
    out_.append(static_cast<std::size_t>(to - from + 1), ' ');
    renderer_.at_ = Position{row, AfterWriting(to)};
  }

  bool Changed(int row, int column) const {
    const Cell& cell = next_.At(row, column);
    const bool differs =
        clearedTo_ ? cell != *clearedTo_ : !shown_ || shown_->At(row, column) != cell;
    return differs || renderer_.damagedCells_.test(
                          static_cast<std::size_t>((row - 1) * kColumns + column - 1));
  }
  Glyph GlyphAt(int row, int column) const {
    const std::uint8_t code = next_.At(row, column).code;
    return utf8_ ? Utf8GlyphOf(code) : NarrowGlyphOf(code);
  }
  Pen PenFor(int row, int column) const {
    return {next_.At(row, column).attribute, GlyphAt(row, column).reverse};
  }

  void WriteRow(int row) {
    for (int column = 1; column <= kColumns;) {
      if (!Changed(row, column)) {
        ++column;
        continue;
      }
      if (const int erased = TryErase(row, column); erased > 0) {
        column += erased;
        continue;
      }
      WriteCell(row, column);
      ++column;
    }
  }

  // Erases a run of blanks with ECH where that is shorter than writing the spaces; returns
  // how many cells it erased.
  int TryErase(int row, int column) {
    if (!renderer_.traits_.backColorErase || !GlyphAt(row, column).blank) return 0;
    const Attribute attribute = next_.At(row, column).attribute;
    int end = column;
    while (end <= kColumns && Changed(row, end) && GlyphAt(row, end).blank &&
           next_.At(row, end).attribute == attribute) {
      ++end;
    }
    const int count = end - column;
    const Pen pen{attribute, false};
    int nextChange = end;
    while (nextChange <= kColumns && !Changed(row, nextChange)) ++nextChange;
    std::size_t eraseCost = CsiLength(count);
    std::size_t spacesCost = static_cast<std::size_t>(count);
    if (nextChange <= kColumns) {
      const Position target = OnTerminal(row, nextChange);
      const Position afterSpaces = OnTerminal(row, end - 1);
      eraseCost += Move(OnTerminal(row, column), target, pen).size();
      spacesCost +=
          Move(Position{afterSpaces.row, AfterWriting(afterSpaces.column)}, target, pen).size();
    }
    if (eraseCost >= spacesCost) return 0;
    MoveTo(OnTerminal(row, column));
    SetPen(pen);
    AppendCsi(out_, count, 'X');
    return count;
  }

  void WriteCell(int row, int column) {
    const Glyph glyph = GlyphAt(row, column);
    const Position at = OnTerminal(row, column);
    MoveTo(at);
    SetPen(PenFor(row, column));
    SelectSet(glyph.set);
    out_ += glyph.Bytes();
    renderer_.at_ = Position{at.row, AfterWriting(at.column)};
  }

  void SetPen(Pen want) {
    std::optional<Pen>& pen = renderer_.pen_;
    if (pen == want) return;
    std::string parts;
    const auto add = [&parts](int n) {
      if (!parts.empty()) parts += ';';
      AppendNumber(parts, n);
    };
    const int foreground = ForegroundOf(want.attribute);
    const int background = BackgroundOf(want.attribute);
    const bool blink = BlinkOf(want.attribute);
    const bool direct = renderer_.traits_.directColour;
    if (!pen) {
      add(0);  // the terminal's attributes are unknown: start from nothing
      AppendColour(parts, foreground, true, direct);
      AppendColour(parts, background, false, direct);
      if (blink) add(5);
      if (want.reverse) add(7);
    } else {
      // The Linux console reads 90-97 as bold and the colour, and keeps the bold through a
      // later 30-37: a normal colour after a bright one ends the bold first.
      if (!direct && ForegroundOf(pen->attribute) >= 8 && foreground < 8) add(22);
      if (ForegroundOf(pen->attribute) != foreground) {
        AppendColour(parts, foreground, true, direct);
      }
      if (BackgroundOf(pen->attribute) != background) {
        AppendColour(parts, background, false, direct);
      }
      if (BlinkOf(pen->attribute) != blink) add(blink ? 5 : 25);
      if (pen->reverse != want.reverse) add(want.reverse ? 7 : 27);
    }
    out_ += "\x1b[" + parts + 'm';
    pen = want;
  }

  // The line pieces come from G1, designated as DEC special graphics and shifted in with SO:
  // the Linux console in UTF-8 mode draws from the graphics set only what SO shifts in.
  void SelectSet(Glyph::Set set) {
    if (set == Glyph::Set::Any) return;
    const bool lineDrawing = set == Glyph::Set::LineDrawing;
    if (renderer_.shiftedOut_ == lineDrawing) return;
    if (lineDrawing && !graphicsDesignated_) {
      out_ += "\x1b)0";
      graphicsDesignated_ = true;
    }
    out_ += lineDrawing ? kShiftOut : kShiftIn;
    renderer_.shiftedOut_ = lineDrawing;
  }

  void MoveTo(Position to) {
    if (renderer_.at_ == to) return;
    out_ += renderer_.at_ ? Move(*renderer_.at_, to, renderer_.pen_)
                          : CursorPosition(to.row, to.column);
    renderer_.at_ = to;
  }

  // The shortest bytes that take the cursor from `from` to `to` with `pen` set.
  std::string Move(Position from, Position to, std::optional<Pen> pen) const {
    if (from == to) return {};
    std::string best = CursorPosition(to.row, to.column);
    const auto consider = [&best](std::string candidate) {
      if (candidate.size() < best.size()) best = std::move(candidate);
    };
    const auto csi = [](int n, char final) {
      std::string out;
      AppendCsi(out, n, final);
      return out;
    };
    if (from.row == to.row) {
      if (to.column == 1) consider("\r");
      if (to.column < from.column) {
        consider(from.column - to.column == 1 ? std::string("\b")
                                              : csi(from.column - to.column, 'D'));
      } else {
        consider(csi(to.column - from.column, 'C'));
        if (auto through = WriteThrough(from, to, pen)) consider(std::move(*through));
      }
    } else if (from.column == to.column) {
      consider(to.row < from.row ? csi(from.row - to.row, 'A') : csi(to.row - from.row, 'B'));
    }
    return best;
  }

  // Writing the cells on the way again, where they already show in the current pen and set.
  std::optional<std::string> WriteThrough(Position from, Position to,
                                          std::optional<Pen> pen) const {
    constexpr int kLongestWorthIt = 5;  // never shorter than moving the cursor beyond this
    if (!pen || to.column - from.column > kLongestWorthIt) return std::nullopt;
    // Only over cells of the screen, not around it.
    const int row = from.row - place_.top;
    const int first = from.column - place_.left;
    const int last = to.column - 1 - place_.left;
    if (row < 1 || row > ShownRows() || first < 1 || last > kColumns) return std::nullopt;
    std::string bytes;
    for (int column = first; column <= last; ++column) {
      const Glyph glyph = GlyphAt(row, column);
      const bool setFits = glyph.set == Glyph::Set::Any ||
                           renderer_.shiftedOut_ == (glyph.set == Glyph::Set::LineDrawing);
      if (PenFor(row, column) != *pen || !setFits) return std::nullopt;
      bytes += glyph.Bytes();
    }
    return bytes;
  }

  void ShowCursor() {
    MoveTo(OnTerminal(std::clamp(next_.cursorRow, 1, kRows),
                      std::clamp(next_.cursorColumn, 1, kColumns)));
    if (renderer_.cursorShown_ != true) {
      out_ += "\x1b[?25h";
      renderer_.cursorShown_ = true;
    }
    std::optional<int> shape;
    std::string bytes = "\x1b[";
    switch (renderer_.traits_.cursorStyle) {
      case TerminalTraits::CursorStyle::Decscusr:
        shape = DecscusrShape(next_);
        bytes += std::to_string(*shape) + " q";
        break;
      case TerminalTraits::CursorStyle::LinuxConsole:
        shape = LinuxCursorSize(next_);
        bytes += '?' + std::to_string(*shape) + 'c';
        break;
      case TerminalTraits::CursorStyle::VeryVisible: {
        // The block of overwrite mode is the very visible cursor, the thin one the normal.
        const bool veryVisible = DecscusrShape(next_) == kBlinkingBlock;
        shape = veryVisible ? 1 : 0;
        bytes += veryVisible ? "34l" : "34h";
        break;
      }
      case TerminalTraits::CursorStyle::None:
        break;
    }
    if (shape && shape != renderer_.cursorShape_) {
      out_ += bytes;
      renderer_.cursorShape_ = shape;
    }
  }

  Renderer& renderer_;
  const Snapshot& next_;
  const Snapshot* shown_;  // none: the terminal's contents are unknown
  const bool utf8_;
  const ScreenPlace place_;
  std::optional<Cell> clearedTo_;    // every cell, after one erase in the clear colours
  bool graphicsDesignated_ = false;  // G1 holds the graphics set in this update
  std::string out_;
};

Renderer::Renderer(TerminalTraits traits) : traits_(traits) {}

std::string Renderer::Render(const Snapshot& next) {
  if (TooSmall()) {
    snapshot_ = next;
    return RenderNotice();
  }
  if (snapshotShown_ && *snapshot_ == next && !damaged_) return {};
  std::string out = UpdateWriter(*this, next).Write();
  snapshot_ = next;  // `next` may be the last snapshot itself: drawn again
  snapshotShown_ = true;
  damagedCells_.reset();
  damaged_ = false;
  if (traits_.synchronizedOutput && !out.empty()) {
    out = "\x1b[?2026h" + out + "\x1b[?2026l";
  }
  return out;
}

void Renderer::Damage(const ScreenDamage& damage) {
  if (!damage.Any()) return;
  damagedCells_ |= damage.cells;
  if (damage.outside) outside_.reset();
  damaged_ = true;  // the cursor is put back by any update
}

std::string Renderer::RenderAgain() {
  Invalidate();
  if (!snapshot_) return {};
  return Render(*snapshot_);
}

void Renderer::Invalidate() {
  damagedCells_.reset();
  damaged_ = false;
  snapshotShown_ = false;
  noticeShown_ = false;
  outside_.reset();
  pen_.reset();
  at_.reset();
  cursorShown_.reset();
  cursorShape_.reset();
  shiftedOut_.reset();
}

void Renderer::SetTerminalSize(int rows, int columns) {
  rows = rows > 0 ? rows : kRows;
  columns = columns > 0 ? columns : kColumns;
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  Invalidate();
}

bool Renderer::TooSmall() const {
  return rows_ < kLeastRows || columns_ < kLeastColumns;
}

// The notice replaces whatever the terminal showed, in its default colours.
std::string Renderer::RenderNotice() {
  if (noticeShown_) return {};
  Invalidate();  // none of the screen is left on the terminal
  noticeShown_ = true;
  cursorShown_ = false;
  shiftedOut_ = false;
  std::string out =
      ModesReset(traits_) + "\x1b[0m\x1b[2J\x1b[?25l\x1b[H" + SizeNoticeLines(rows_, columns_);
  if (traits_.synchronizedOutput) out = "\x1b[?2026h" + out + "\x1b[?2026l";
  return out;
}

}  // namespace halvoren
