#pragma once

#include <optional>
#include <string>

#include "console/frame.hpp"

namespace halvoren {

// What the renderer needs to know of the terminal it draws on.
struct TerminalTraits {
  enum class CursorStyle { Decscusr, LinuxConsole, None };
  bool utf8 = true;                 // glyphs as UTF-8, else DEC line drawing and ASCII
  bool backColorErase = true;       // erasing fills with the current background (not on screen)
  bool synchronizedOutput = false;  // wrap each frame in mode 2026
  CursorStyle cursorStyle = CursorStyle::Decscusr;
};

// Turns frames into terminal bytes. Pure: it remembers the last frame it rendered (and the
// colours and cursor it left the terminal in) and gives only the bytes for what changed.
class Renderer {
 public:
  explicit Renderer(TerminalTraits traits);

  // The bytes that make the terminal show `next`. The first call, and the first after
  // Invalidate, repaints everything. Empty when nothing changed.
  std::string Render(const Frame& next);
  // The terminal's contents are unknown (a resize, a resumed process): repaint next time.
  void Invalidate();

  const TerminalTraits& Traits() const { return traits_; }

 private:
  TerminalTraits traits_;
  std::optional<Frame> last_;
};

}  // namespace halvoren
