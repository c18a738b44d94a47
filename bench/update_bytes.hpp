#pragma once

#include "console/snapshot.hpp"

namespace halvoren::bench {

// The title screen as the program's model holds it.
Snapshot TitleSnapshot();

// Bytes the renderer sends: for the whole title snapshot on an unknown screen, and then for the
// same snapshot with one cell changed (its character, or its colour only).
struct UpdateBytes {
  long wholeTitle = 0;
  long oneCharacterChanged = 0;
  long oneColourChanged = 0;
};

UpdateBytes MeasureUpdateBytes();

}  // namespace halvoren::bench
