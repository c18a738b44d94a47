/*
 * Changes a snapshot at random, one edit per call, building on what earlier edits left. Every
 * choice draws on the editor's one generator, so an added or dropped draw changes all the edits
 * after it for a given seed.
 */
#include "terminal/snapshot_editor.hpp"

namespace halvoren::testing {

Snapshot BlankSnapshot(Attribute attribute) {
  Snapshot snapshot;
  for (Cell& cell : snapshot.cells) cell = {' ', attribute};
  snapshot.clearAttribute = attribute;
  return snapshot;
}

// One attribute serves the whole run, which ends at the right edge rather than wrapping: from
// column 78, 40 characters write only 3 cells.
template <typename NextCode>
void SnapshotEditor::Run(Snapshot& snapshot, NextCode next) {
  const Attribute attribute = AnyAttribute();
  const int row = Pick(1, kRows);
  int column = Pick(1, kColumns);
  for (int n = Pick(1, 40); n > 0 && column <= kColumns; --n) {
    snapshot.At(row, column++) = {next(), attribute};
  }
}

void SnapshotEditor::Edit(Snapshot& snapshot) {
  switch (Pick(0, 9)) {
    case 0:
      snapshot = BlankSnapshot(AnyAttribute());
      break;
    case 1:
    case 2:
    case 3:
      Run(snapshot, [this] { return Code(); });
      break;
    case 4:
      Run(snapshot, [] { return std::uint8_t{' '}; });
      break;
    case 5:
      for (int n = Pick(1, 6); n > 0; --n)
        snapshot.At(Pick(1, kRows), Pick(1, kColumns)) = {Code(), AnyAttribute()};
      break;
    default:
      break;  // the cells stay, the cursor may move
  }
  snapshot.cursorVisible = Pick(0, 3) != 0;
  // Favours the edges: the last row comes up with chance 1/6 + 5/6 x 1/25 = 1/5.
  snapshot.cursorRow = Pick(0, 5) == 0 ? kRows : Pick(1, kRows);
  snapshot.cursorColumn = Pick(0, 5) == 0 ? kColumns : Pick(1, kColumns);
  if (Pick(0, 4) == 0) {
    snapshot.shapeStart = Pick(0, 8);
    snapshot.shapeStop = Pick(0, 8);
  }
}

Attribute SnapshotEditor::AnyAttribute() {
  return static_cast<Attribute>(Pick(0, 255));
}

std::uint8_t SnapshotEditor::Code() {
  // Half the codes are printable ASCII; a quarter span every byte, control codes included.
  switch (Pick(0, 3)) {
    case 0:
      return static_cast<std::uint8_t>(Pick(0, 255));
    case 1:
      return static_cast<std::uint8_t>(Pick(0xB0, 0xDF));  // box pieces and blocks
    default:
      return static_cast<std::uint8_t>(Pick(' ', '~'));
  }
}

}  // namespace halvoren::testing
