#pragma once

namespace halvoren {

// A cursor shape as start and stop scan line.
struct CursorShape {
  int start;
  int stop;
};

// A non-zero colorFlag means character cells 8 scan lines high, zero means 14 lines high.
inline CursorShape InsertShape(int colorFlag) {
  return colorFlag != 0 ? CursorShape{6, 7} : CursorShape{12, 14};
}

inline CursorShape OverwriteShape(int colorFlag) {
  return colorFlag != 0 ? CursorShape{1, 7} : CursorShape{1, 14};
}

inline CursorShape ModeShape(int overwriteMode, int colorFlag) {
  return overwriteMode != 0 ? OverwriteShape(colorFlag) : InsertShape(colorFlag);
}

}  // namespace halvoren
