/*
 * Builds the title screen as a Snapshot and counts the bytes Renderer::Render returns for it and
 * for copies with one cell changed. MeasureUpdateBytes gives a renderer the plain title first, so
 * the next call is measured against that screen. The two one-cell changes go to separate
 * renderers.
 */
#include "bench/update_bytes.hpp"

#include <string_view>

#include "terminal/renderer.hpp"

namespace halvoren::bench {
namespace {

constexpr Attribute kScreen = MakeAttribute(3, 1, false);
constexpr Attribute kTitle = MakeAttribute(14, 1, false);

// The cast keeps codes above 127, such as the corners, from turning negative where char is signed.
void Put(Snapshot& snapshot, int row, int column, std::string_view codes) {
  for (char c : codes) snapshot.At(row, column++) = {static_cast<std::uint8_t>(c), kTitle};
}

}  // namespace

Snapshot TitleSnapshot() {
  Snapshot snapshot;
  for (Cell& cell : snapshot.cells) cell = {' ', kScreen};
  snapshot.clearAttribute = kScreen;  // as ClearScreen in cyan on blue leaves it
  Put(snapshot, 21, 50, "    Halvoren v2.0");
  Put(snapshot, 22, 50, "Ostrevane");
  // Code page 437 double lines: corners 201 187 200 188, runs 205, sides 186.
  const std::string run(24, static_cast<char>(205));
  // Corner at 48, runs at 49 to 72, so the right corner falls on column 73, in line with the
  // sides.
  Put(snapshot, 20, 48, std::string(1, static_cast<char>(201)) + run + static_cast<char>(187));
  Put(snapshot, 23, 48, std::string(1, static_cast<char>(200)) + run + static_cast<char>(188));
  for (int row : {21, 22}) {
    Put(snapshot, row, 48, std::string(1, static_cast<char>(186)));
    Put(snapshot, row, 73, std::string(1, static_cast<char>(186)));
  }
  snapshot.cursorRow = 23;
  snapshot.cursorColumn = 1;
  snapshot.cursorVisible = false;
  return snapshot;
}

UpdateBytes MeasureUpdateBytes() {
  UpdateBytes bytes;
  const Snapshot title = TitleSnapshot();

  Renderer renderer{TerminalTraits{}};
  bytes.wholeTitle = static_cast<long>(renderer.Render(title).size());

  Snapshot oneCharacter = title;
  oneCharacter.At(12, 40).code = 'x';
  bytes.oneCharacterChanged = static_cast<long>(renderer.Render(oneCharacter).size());

  // A fresh renderer, since the first has been given the 'x' and would also have to put the blank
  // back.
  Renderer second{TerminalTraits{}};
  second.Render(title);
  Snapshot oneColour = title;
  oneColour.At(12, 40).attribute = MakeAttribute(3, 4, false);
  bytes.oneColourChanged = static_cast<long>(second.Render(oneColour).size());
  return bytes;
}

}  // namespace halvoren::bench
