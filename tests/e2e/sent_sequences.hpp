#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvoren::e2e {

// The bytes a program sent to its terminal, read the way the terminal reads them.

// One control sequence introduced by CSI: ESC [ parameters intermediates final.
struct CsiSequence {
  std::string parameters;     // "?25", "3", "1;5"
  std::string intermediates;  // " " for DECSCUSR
  char final = 0;
};

std::vector<CsiSequence> CsiSequences(std::string_view bytes);

// DECSCUSR (CSI Ps SP q), the cursor shape of xterm and its kin.
bool IsCursorStyle(const CsiSequence& s);
// CSI ? n c, the Linux console's cursor size.
bool IsLinuxCursorSize(const CsiSequence& s);

// The characters sent while DEC special graphics was the set in use: G0 designated so
// (ESC ( 0), or G1 (ESC ) 0) shifted in with SO. Terminals disagree on what the set holds
// besides the line pieces (tmux draws "-" as an arrow), so this is every character sent in it.
std::string LineDrawingCharacters(std::string_view bytes);

// Every erase (ED, EL, ECH, and the insertions, deletions and scrolls that fill with blanks)
// sent while the background was a colour rather than the terminal's default, described with
// the graphic rendition in force. A terminal without back-colour erase fills those blanks with
// its default background, so such a terminal must have its blanks painted as spaces instead.
std::vector<std::string> ErasesInColour(std::string_view bytes);

}  // namespace halvoren::e2e
