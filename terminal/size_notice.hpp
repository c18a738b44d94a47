#pragma once

#include <string>

namespace halvoren {

// The smallest terminal that shows the screen: 80 x 24 leaves out row 25.
inline constexpr int kLeastRows = 24;
inline constexpr int kLeastColumns = 80;

// The words a terminal too small for the screen shows in its place, wrapped to its width and
// cut to its height, so that nothing scrolls.
std::string SizeNoticeLines(int rows, int columns);

}  // namespace halvoren
