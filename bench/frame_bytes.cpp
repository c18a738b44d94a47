/*
 * Builds the title screen cell by cell, then renders it and one-cell variants of it to count
 * output bytes. Each variant is rendered after the plain title on the same renderer, so its count
 * covers only the change.
 */
#include "bench/frame_bytes.hpp"

#include <string_view>

#include "console/terminal/renderer.hpp"

namespace halvoren::bench {
namespace {

constexpr Attribute kScreen = MakeAttribute(3, 1, false);
constexpr Attribute kTitle = MakeAttribute(14, 1, false);

// The cast keeps codes above 127, such as 205, intact where char is signed. Nothing wraps, so the
// text must fit its row.
void Put(Frame& frame, int row, int column, std::string_view codes) {
  for (char c : codes) frame.At(row, column++) = {static_cast<std::uint8_t>(c), kTitle};
}

}  // namespace

Frame TitleFrame() {
  Frame frame;
  for (Cell& cell : frame.cells) cell = {' ', kScreen};
  frame.clearAttribute = kScreen;  // as ClearScreen in cyan on blue leaves it
  Put(frame, 21, 50, "    Halvoren v2.0");
  Put(frame, 22, 50, "Ostrevane");
  // Code page 437 double lines: corners 201 187 200 188, runs 205, sides 186.
  const std::string run(24, static_cast<char>(205));
  // Corner at 48, runs at 49 to 72, corner at 73: the sides below use the same columns.
  Put(frame, 20, 48, std::string(1, static_cast<char>(201)) + run + static_cast<char>(187));
  Put(frame, 23, 48, std::string(1, static_cast<char>(200)) + run + static_cast<char>(188));
  for (int row : {21, 22}) {
    Put(frame, row, 48, std::string(1, static_cast<char>(186)));
    Put(frame, row, 73, std::string(1, static_cast<char>(186)));
  }
  frame.cursorRow = 23;
  frame.cursorColumn = 1;
  frame.cursorVisible = false;
  return frame;
}

FrameBytes MeasureFrameBytes() {
  FrameBytes bytes;
  const Frame title = TitleFrame();

  Renderer renderer{TerminalTraits{}};
  bytes.wholeTitle = static_cast<long>(renderer.Render(title).size());

  Frame oneCharacter = title;
  oneCharacter.At(12, 40).code = 'x';
  bytes.oneCharacterChanged = static_cast<long>(renderer.Render(oneCharacter).size());

  // The first renderer has already shown the 'x'; a fresh one primed with the title isolates the
  // colour change.
  Renderer second{TerminalTraits{}};
  second.Render(title);
  Frame oneColour = title;
  oneColour.At(12, 40).attribute = MakeAttribute(3, 4, false);
  bytes.oneColourChanged = static_cast<long>(second.Render(oneColour).size());
  return bytes;
}

}  // namespace halvoren::bench
