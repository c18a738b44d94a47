#pragma once

#include <bitset>
#include <optional>
#include <string>

#include "console/snapshot.hpp"
#include "terminal/size_notice.hpp"

namespace halvoren {

// Where the screen stands on a terminal of this size: centred on a larger one, the rows above
// and the columns left of it (an odd one over goes below and right); from the top left on one
// of 80 x 25 or smaller.
struct ScreenPlace {
  int top = 0;
  int left = 0;
  friend bool operator==(const ScreenPlace&, const ScreenPlace&) = default;
};
ScreenPlace PlaceOnTerminal(int rows, int columns);

// What the renderer needs to know of the terminal it draws on.
struct TerminalTraits {
  // How the cursor's shape is set: DECSCUSR, the Linux console's own sequence, GNU screen's one
  // shape made "very visible" (which it shows as its outer terminal's own), or not at all.
  enum class CursorStyle { Decscusr, LinuxConsole, VeryVisible, None };
  bool utf8 = true;                 // glyphs as UTF-8, else DEC line drawing and ASCII
  bool backColorErase = true;       // erasing fills with the current background (not on screen)
  bool synchronizedOutput = false;  // wrap each update in mode 2026
  bool directColour = false;        // colours as their red, green and blue, not palette numbers
  CursorStyle cursorStyle = CursorStyle::Decscusr;
  bool vt220Only = false;  // a VT100 or VT220: none of xterm's modes, OSC or later queries
};

// Where what a terminal shows differs from the snapshot drawn on it: another writer changed it.
struct ScreenDamage {
  std::bitset<kRows * kColumns> cells;  // [(row - 1) * kColumns + column - 1]
  bool cursor = false;                  // a visible cursor is elsewhere
  bool outside = false;                 // around the screen, not the colours of the last clear

  bool Any() const { return cells.any() || cursor || outside; }
};

// Turns snapshots of the screen into terminal bytes. Pure: it remembers the last snapshot it
// rendered and gives only the bytes for what changed, an update. Each update starts from an
// absolute cursor position and the full colours, since other writers share the terminal. It expects
// autowrap off, so that writing column 80 leaves the cursor on column 80.
class Renderer {
 public:
  explicit Renderer(TerminalTraits traits);

  // The bytes that make the terminal show `next`. The first call, and the first after
  // Invalidate, repaints everything. Empty when nothing changed.
  std::string Render(const Snapshot& next);
  // The terminal's contents are unknown (a resize, a resumed process): repaint next time.
  void Invalidate();
  // The bytes that draw the last snapshot given to Render again, all of it, whatever the
  // terminal shows: after a resize or a resume. Empty before the first snapshot.
  std::string RenderAgain();
  // The last snapshot given to Render (also one the notice of a small terminal stood in for);
  // none before the first.
  const std::optional<Snapshot>& LastSnapshot() const { return snapshot_; }
  // Parts of the terminal no longer show what was drawn there: the next Render draws them
  // again, even for the same snapshot.
  void Damage(const ScreenDamage& damage);
  // The terminal's size; 0 where unknown, which counts as the screen's own 80 x 25. The screen
  // stands centred on a larger terminal (PlaceOnTerminal), which shows the colours of the last
  // clear around it. One with fewer than 24 rows or 80 columns shows a notice instead of the
  // screen. A new size repaints everything next time.
  void SetTerminalSize(int rows, int columns);
  // From the next update on, each is wrapped in a synchronized update (mode 2026); what the
  // terminal shows is still known, so nothing is repainted for it.
  void EnableSynchronizedOutput() { traits_.synchronizedOutput = true; }
  // Too small for the screen: Render gives the notice (once) instead of the screen.
  bool TooSmall() const;

  const TerminalTraits& Traits() const { return traits_; }

 private:
  // The graphic rendition the terminal was left in.
  struct Pen {
    Attribute attribute = 0;
    bool reverse = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  struct Position {
    int row = 1;
    int column = 1;
    friend bool operator==(const Position&, const Position&) = default;
  };
  class UpdateWriter;  // builds the bytes of one update

  std::string RenderNotice();

  TerminalTraits traits_;
  int rows_ = kRows;  // the terminal's size
  int columns_ = kColumns;
  bool noticeShown_ = false;          // the terminal shows the notice, not the screen
  std::optional<Attribute> outside_;  // the colours beyond the screen; none: unknown
  std::optional<Snapshot> snapshot_;  // the last snapshot given
  bool snapshotShown_ = false;        // the terminal shows it; else its contents are unknown
  std::optional<Pen> pen_;            // none: unknown
  std::optional<Position> at_;        // the terminal's cursor; none: unknown
  std::optional<bool> cursorShown_;   // none: unknown
  std::optional<int> cursorShape_;    // the last shape sent, in the terminal's own numbers
  std::optional<bool> shiftedOut_;    // SO in force: G1's line drawing (terminals without UTF-8)
  std::bitset<kRows * kColumns> damagedCells_;  // to draw again whatever the last snapshot held
  bool damaged_ = false;                        // something to draw again
};

}  // namespace halvoren
