/*
 * Feeds bytes to libvterm and hands back what its screen holds in the tests' own terms: positions
 * from 1, palette indexes or RGB values, and UTF-8 text. Cells and the cursor's position are asked
 * of libvterm at each call. What it only announces, such as bells, the cursor's look and a switch
 * of screens, its callbacks store in Emulator, where the accessors read it.
 */
#include "tests/support/vterm_screen.hpp"

#include <vterm.h>

#include <stdexcept>

namespace halvoren::testing {
namespace {

int ColorIndex(const VTermColor& color, bool isForeground) {
  // libvterm marks a default colour by a flag beside its type, so a default colour is also an
  // indexed or an RGB one. This test has to come first, or the default would be reported as a
  // colour of its own.
  if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    return kDefaultColor;
  }
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return kDirectColor;
}

std::uint32_t RgbOf(const VTermColor& color) {
  // An indexed colour keeps its index in the same union, so its red, green and blue mean nothing
  // and 0 is returned. Red 18, green 52 and blue 86 give 0x123456.
  if (!VTERM_COLOR_IS_RGB(&color)) return 0;
  return (std::uint32_t{color.rgb.red} << 16) | (std::uint32_t{color.rgb.green} << 8) |
         color.rgb.blue;
}

CursorShape ShapeOf(int vtermShape) {
  switch (vtermShape) {
    case VTERM_PROP_CURSORSHAPE_UNDERLINE:
      return CursorShape::Underline;
    case VTERM_PROP_CURSORSHAPE_BAR_LEFT:
      return CursorShape::Bar;
    default:
      return CursorShape::Block;
  }
}

}  // namespace

struct VtermScreen::Emulator {
  VTerm* vterm = nullptr;
  VTermScreen* screen = nullptr;
  CursorState cursor;  // its position taken from libvterm's state when asked
  int bells = 0;
  bool alternateScreen = false;
  bool reverseScreen = false;

  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self->cursor.visible = value->boolean;
        break;
      case VTERM_PROP_CURSORBLINK:
        self->cursor.blink = value->boolean;
        break;
      case VTERM_PROP_CURSORSHAPE:
        self->cursor.shape = ShapeOf(value->number);
        break;
      case VTERM_PROP_ALTSCREEN:
        self->alternateScreen = value->boolean;
        break;
      case VTERM_PROP_REVERSE:
        self->reverseScreen = value->boolean;
        break;
      default:
        break;
    }
    return 1;  // accepted: libvterm keeps the new value
  }
  static int Bell(void* user) {
    ++static_cast<Emulator*>(user)->bells;
    return 1;
  }
  static void DiscardReply(const char*, size_t, void*) {}

  // libvterm keeps a pointer to this struct, not a copy, so it has to live, at a fixed address, as
  // long as the terminal does.
  VTermScreenCallbacks callbacks{};
};

VtermScreen::VtermScreen(ScreenSize size, bool utf8)
    : emulator_(std::make_unique<Emulator>()), size_(size) {
  Emulator& e = *emulator_;
  e.vterm = vterm_new(size.rows, size.columns);
  if (e.vterm == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(e.vterm, utf8 ? 1 : 0);
  vterm_output_set_callback(e.vterm, &Emulator::DiscardReply, nullptr);
  vterm_state_set_bold_highbright(vterm_obtain_state(e.vterm), 1);
  e.screen = vterm_obtain_screen(e.vterm);
  e.callbacks.settermprop = &Emulator::SetTermProp;
  e.callbacks.bell = &Emulator::Bell;
  vterm_screen_set_callbacks(e.screen, &e.callbacks, &e);
  // Without a second buffer the screen layer refuses the switch to the alternate screen, and
  // SetTermProp would not hear of it.
  vterm_screen_enable_altscreen(e.screen, 1);
  // The reset comes after the callbacks are set, so that the cursor properties it establishes
  // reach Emulator too.
  vterm_screen_reset(e.screen, 1);
}

VtermScreen::~VtermScreen() {
  // This frees the screen and state layers as well, which belong to the terminal. Emulator, with
  // the callbacks, is destroyed only afterwards.
  vterm_free(emulator_->vterm);
}

void VtermScreen::Feed(std::string_view bytes) {
  vterm_input_write(emulator_->vterm, bytes.data(), bytes.size());
  vterm_screen_flush_damage(emulator_->screen);
}

void VtermScreen::Resize(ScreenSize size) {
  // CellAt and RowText take their bounds from size_, so it has to change together with libvterm's
  // own size.
  size_ = size;
  vterm_set_size(emulator_->vterm, size.rows, size.columns);
}

ScreenCell VtermScreen::CellAt(int row, int column) const {
  if (row < 1 || row > size_.rows || column < 1 || column > size_.columns) {
    throw std::out_of_range("cell outside the screen");
  }
  VTermScreenCell cell{};
  // libvterm counts from 0: the last cell of a screen of 25 rows and 80 columns is asked for as
  // 24, 79.
  vterm_screen_get_cell(emulator_->screen, VTermPos{row - 1, column - 1}, &cell);
  ScreenCell result;
  // Only the first code point of a cell is taken, so combining marks after it are not reported.
  result.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  result.foreground = ColorIndex(cell.fg, true);
  result.background = ColorIndex(cell.bg, false);
  result.foregroundRgb = RgbOf(cell.fg);
  result.backgroundRgb = RgbOf(cell.bg);
  result.blink = cell.attrs.blink;
  result.bold = cell.attrs.bold;
  result.reverse = cell.attrs.reverse;
  return result;
}

std::string VtermScreen::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= size_.columns; ++column) {
    text += Utf8(CellAt(row, column).character);
  }
  return text;
}

CursorState VtermScreen::Cursor() const {
  // The stored state supplies visibility, blinking and shape; no callback updates its row and
  // column, so both are replaced below.
  CursorState cursor = emulator_->cursor;
  VTermPos at{};
  vterm_state_get_cursorpos(vterm_obtain_state(emulator_->vterm), &at);
  cursor.row = at.row + 1;
  cursor.column = at.col + 1;
  return cursor;
}
int VtermScreen::BellCount() const {
  return emulator_->bells;
}
bool VtermScreen::AlternateScreen() const {
  return emulator_->alternateScreen;
}
bool VtermScreen::ReverseScreen() const {
  return emulator_->reverseScreen;
}

// The lead byte tells the length, and each later byte carries six bits. U+2554 takes the
// three-byte branch: 0xE0 | 2, 0x80 | 0x15 and 0x80 | 0x14 give E2 95 94.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace halvoren::testing
