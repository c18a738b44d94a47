#pragma once

#include <string>
#include <string_view>

namespace halvoren::testing {

// The same bytes as other terminals read them, rewritten for an emulator that reads them as
// xterm does (libvterm), so that a test can see what those terminals would show. Each keeps
// its state from one call to the next, as the terminal does.

// The Linux console's graphic rendition: its SGR 90-97 switch on bold as well as the colour,
// and a later 30-37 keeps the bold, so 93 then 36 draws bright cyan; 22 and 0 end the bold;
// 100-107 give the normal background; its default colours are grey on black, not colours of
// their own. Every SGR becomes one explicit rendition of the colours the console ends up with,
// its bold shown as the bright colours 90-97.
class LinuxConsoleColours {
 public:
  std::string Rewrite(std::string_view bytes);

 private:
  void Apply(std::string_view parameters);

  int foreground_ = 7;  // ANSI 0 to 7
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  std::string pending_;  // a sequence cut off at the end of the last call
};

// Terminals differ in what the DEC special graphics set holds, and in when it applies.
enum class LineDrawingTable {
  Xterm,      // 0x5F to 0x7E, as libvterm itself reads them: nothing to rewrite
  Tmux,       // also + , - . as arrows and 0 as a block
  GnuScreen,  // also _ as a block
  // As tmux with _ as a blank and h as a shade; and, in the UTF-8 mode it starts in, only
  // the set shifted in with SO applies: ESC ( 0 alone changes nothing.
  LinuxConsole,
};

// The glyph a terminal other than xterm draws for a byte of the graphics set; the byte itself
// where its set leaves the byte as it is.
char32_t LineDrawingGlyph(LineDrawingTable table, char byte);

// Replaces every character drawn from the graphics set by the UTF-8 of the glyph this
// terminal shows for it, and leaves out the designations and the shifts.
class LineDrawingReader {
 public:
  explicit LineDrawingReader(LineDrawingTable table) : table_(table) {}
  std::string Rewrite(std::string_view bytes);

 private:
  bool GraphicsApply() const;

  LineDrawingTable table_;
  bool g0Graphics_ = false;
  bool g1Graphics_ = false;
  bool shiftedOut_ = false;
  std::string pending_;
};

}  // namespace halvoren::testing
