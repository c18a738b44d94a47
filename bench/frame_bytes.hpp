#pragma once

#include "console/frame.hpp"

namespace halvoren::bench {

// The title screen as the program's model holds it.
Frame TitleFrame();

// Bytes the renderer sends: for the whole title frame on an unknown screen, and then for the
// same frame with one cell changed (its character, or its colour only).
struct FrameBytes {
  long wholeTitle = 0;
  long oneCharacterChanged = 0;
  long oneColourChanged = 0;
};

FrameBytes MeasureFrameBytes();

}  // namespace halvoren::bench
