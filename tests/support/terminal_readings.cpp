/*
 * Rewrites a terminal's byte stream so that an emulator reading it as xterm does shows what
 * another terminal would have shown. Apart from the Xterm table, which returns its input at once,
 * both Rewrite methods send their bytes through Split, which cuts them into whole escape sequences
 * and single bytes and holds an unfinished sequence back for the next call. The colour class folds
 * each SGR into its fields and writes the result out in full; the line-drawing class follows
 * designations and shifts and turns bytes into glyphs. Since both carry state between calls, one
 * object must get one stream's bytes, in order.
 */
#include "tests/support/terminal_readings.hpp"

#include <vector>

namespace halvoren::testing {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kShiftOut = '\x0e';
constexpr char kShiftIn = '\x0f';

// Compares the byte as unsigned: where char is signed, a UTF-8 byte such as 0xE2 would otherwise
// be negative instead of 226.
bool Between(char c, int low, int high) {
  const int code = static_cast<unsigned char>(c);
  return code >= low && code <= high;
}

// The length of the escape sequence at the start of `bytes` (which starts with ESC), or 0 when
// it is cut off at the end.
std::size_t SequenceLength(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  const char kind = bytes[1];
  if (kind == '[') {
    // Parameter and intermediate bytes run up to one final byte, which is counted too: for ESC [ 3
    // 6 m the loop stops at index 4 and the length is 5.
    std::size_t i = 2;
    while (i < bytes.size() && Between(bytes[i], 0x20, 0x3F)) ++i;
    return i < bytes.size() ? i + 1 : 0;
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
    // A string, ended by BEL or ST (ESC \).
    for (std::size_t i = 2; i < bytes.size(); ++i) {
      if (bytes[i] == '\x07') return i + 1;
      if (bytes[i] == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '\\') return i + 2;
    }
    // An ESC as the last byte may be the first half of ST, so the string counts as unfinished and
    // is scanned again from its start once more bytes are there.
    return 0;
  }
  std::size_t i = 1;
  while (i < bytes.size() && Between(bytes[i], 0x20, 0x2F)) ++i;
  return i < bytes.size() ? i + 1 : 0;
}

// Hands each escape sequence whole, and every other byte alone, to `on`; keeps a sequence cut
// off at the end in `pending` for the next call.
template <typename On>
void Split(std::string& pending, std::string_view more, On on) {
  // The view looks into `pending`, so `on` must not change that string, and the handled bytes are
  // erased only after the loop.
  pending.append(more);
  std::string_view bytes = pending;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != kEsc) {
      on(bytes.substr(i, 1));
      ++i;
      continue;
    }
    const std::size_t length = SequenceLength(bytes.substr(i));
    // Leaves i on the ESC, so the erase below keeps the sequence from its first byte on.
    if (length == 0) break;
    on(bytes.substr(i, length));
    i += length;
  }
  pending.erase(0, i);
}

std::vector<int> Numbers(std::string_view parameters) {
  // Starting with one 0 makes empty parameters read as {0}, a reset, and an omitted number as 0:
  // "1;" gives {1, 0}.
  std::vector<int> numbers{0};
  for (char c : parameters) {
    if (c == ';' || c == ':') {
      numbers.push_back(0);
    } else if (Between(c, '0', '9')) {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

// Writes at most three bytes, which is enough for the glyphs of the tables here, all below
// 0x10000: U+2500 becomes E2 94 80.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// 0x60 to 0x7E of the graphics set, as tmux, GNU screen and the Linux console draw them.
constexpr char32_t kGraphics[] = U"◆▒␉␌␍␊°±␤␋┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥π≠£·";

}  // namespace

char32_t LineDrawingGlyph(LineDrawingTable table, char byte) {
  const bool arrowsAndBlock =
      table == LineDrawingTable::Tmux || table == LineDrawingTable::LinuxConsole;
  switch (byte) {
    case '+':
      return arrowsAndBlock ? U'→' : U'+';
    case ',':
      return arrowsAndBlock ? U'←' : U',';
    case '-':
      return arrowsAndBlock ? U'↑' : U'-';
    case '.':
      return arrowsAndBlock ? U'↓' : U'.';
    case '0':
      if (table == LineDrawingTable::Tmux) return U'▮';
      return table == LineDrawingTable::LinuxConsole ? U'█' : U'0';
    case '_':
      if (table == LineDrawingTable::GnuScreen) return U'▮';
      return table == LineDrawingTable::LinuxConsole ? U'\u00A0' : U'_';
    case 'h':
      return table == LineDrawingTable::LinuxConsole ? U'░' : U'␤';
    default:
      break;
  }
  // Reached only by bytes the switch did not settle. 'q' is 0x71, so it takes entry 17, the
  // horizontal line.
  if (Between(byte, 0x60, 0x7E)) return kGraphics[byte - 0x60];
  return static_cast<unsigned char>(byte);
}

std::string LinuxConsoleColours::Rewrite(std::string_view bytes) {
  std::string out;
  Split(pending_, bytes, [&](std::string_view piece) {
    const bool sgr = piece.size() >= 3 && piece[1] == '[' && piece.back() == 'm' &&
                     !Between(piece[2], 0x3C, 0x3F);  // not a private sequence
    if (!sgr) {
      out += piece;
      return;
    }
    // Drops ESC, [ and the final m. ESC [ m leaves nothing, which Apply takes as 0.
    Apply(piece.substr(2, piece.size() - 3));
    // The leading 0 clears whatever the emulator held, so each output stands without the ones
    // before it. After 93 and then 36 the fields are colour 6 with bold, written as 96.
    out += "\x1b[0;" + std::to_string((bold_ ? 90 : 30) + foreground_) + ';' +
           std::to_string(40 + background_);
    if (blink_) out += ";5";
    if (reverse_) out += ";7";
    out += 'm';
  });
  return out;
}

void LinuxConsoleColours::Apply(std::string_view parameters) {
  // Parameters act from left to right, so "0;36" resets and then colours, while "36;0" ends at the
  // defaults. Numbers without a branch change nothing.
  for (int n : Numbers(parameters)) {
    if (n == 0) {
      foreground_ = 7;
      background_ = 0;
      bold_ = blink_ = reverse_ = false;
    } else if (n == 1) {
      bold_ = true;
    } else if (n == 21 || n == 22) {
      bold_ = false;
    } else if (n == 5) {
      blink_ = true;
    } else if (n == 25) {
      blink_ = false;
    } else if (n == 7) {
      reverse_ = true;
    } else if (n == 27) {
      reverse_ = false;
    } else if (n >= 30 && n <= 37) {
      foreground_ = n - 30;  // the bold stays as it was
    } else if (n >= 90 && n <= 97) {
      foreground_ = n - 90;
      bold_ = true;
    } else if (n >= 40 && n <= 47) {
      background_ = n - 40;
    } else if (n >= 100 && n <= 107) {
      background_ = n - 100;
    } else if (n == 39) {
      foreground_ = 7;
    } else if (n == 49) {
      background_ = 0;
    }
  }
}

bool LineDrawingReader::GraphicsApply() const {
  if (shiftedOut_) return g1Graphics_;
  // In UTF-8 mode the Linux console translates only what SO shifted in.
  return table_ != LineDrawingTable::LinuxConsole && g0Graphics_;
}

std::string LineDrawingReader::Rewrite(std::string_view bytes) {
  if (table_ == LineDrawingTable::Xterm) return std::string(bytes);
  std::string out;
  Split(pending_, bytes, [&](std::string_view piece) {
    // Only a final '0' selects the graphics set; another one, such as B, deselects it. The
    // sequence is not passed on, or the emulator would translate the bytes a second time.
    if (piece.size() == 3 && piece[0] == kEsc && (piece[1] == '(' || piece[1] == ')')) {
      (piece[1] == '(' ? g0Graphics_ : g1Graphics_) = piece[2] == '0';
      return;
    }
    if (piece.size() == 1 && (piece[0] == kShiftOut || piece[0] == kShiftIn)) {
      shiftedOut_ = piece[0] == kShiftOut;
      return;
    }
    // Control bytes and the bytes of UTF-8 characters lie outside this range and pass unchanged
    // even while the graphics set applies.
    if (piece.size() == 1 && Between(piece[0], 0x20, 0x7E) && GraphicsApply()) {
      AppendUtf8(out, LineDrawingGlyph(table_, piece[0]));
      return;
    }
    out += piece;
  });
  return out;
}

}  // namespace halvoren::testing
