#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tests/support/screen_size.hpp"

namespace halvoren::testing {

// A colour as the emulator holds it: an index of its 256-colour palette (0 to 7 the normal
// ANSI colours, 8 to 15 the bright ones), or one of these two.
inline constexpr int kDefaultColor = -1;
inline constexpr int kDirectColor = -2;  // given as red, green and blue

struct ScreenCell {
  char32_t character = U' ';  // an empty cell reads as a space
  int foreground = kDefaultColor;
  int background = kDefaultColor;
  std::uint32_t foregroundRgb = 0;  // 0xRRGGBB, for kDirectColor
  std::uint32_t backgroundRgb = 0;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

enum class CursorShape { Block, Underline, Bar };

struct CursorState {
  int row = 1;  // 1-based, like the program's own positions
  int column = 1;
  bool visible = true;
  bool blink = true;
  CursorShape shape = CursorShape::Block;
};

// An independent terminal emulator (libvterm) fed with the bytes a program writes: what a
// user would see. UTF-8 mode unless told otherwise; bold with one of the eight normal colours
// shows the bright one, as xterm and the Linux console do. Its answers to queries are thrown
// away. The one emulator of the tests: the renderer's, the end-to-end tests', the pictures' and
// the benchmark's.
class VtermScreen {
 public:
  explicit VtermScreen(ScreenSize size, bool utf8 = true);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  void Resize(ScreenSize size);

  ScreenSize Size() const { return size_; }
  // 1-based row and column.
  ScreenCell CellAt(int row, int column) const;
  // The characters of a row as UTF-8, trailing blanks kept.
  std::string RowText(int row) const;
  CursorState Cursor() const;
  int BellCount() const;
  // The alternate screen shows (modes 47, 1047, 1049), and the whole screen in reverse video
  // (DECSCNM, mode 5).
  bool AlternateScreen() const;
  bool ReverseScreen() const;

 private:
  struct Emulator;  // libvterm and what its callbacks report
  std::unique_ptr<Emulator> emulator_;
  ScreenSize size_;
};

std::string Utf8(char32_t c);

}  // namespace halvoren::testing
