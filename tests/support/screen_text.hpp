#pragma once

#include <string>
#include <vector>

#include "console/snapshot.hpp"

namespace halvoren::testing {

// The characters of a row, columns first..last, as UTF-8 of their code page 437 glyphs, so
// expected screens read as they look ("╔══╗").
std::string RowText(const Snapshot& snapshot, int row, int first = 1, int last = kColumns);
// Rows top..bottom of the given columns.
std::vector<std::string> RegionText(const Snapshot& snapshot, int top, int left, int bottom,
                                    int right);
// Whether every cell of the screen is a blank in the given attribute.
bool AllBlank(const Snapshot& snapshot, Attribute attribute);

}  // namespace halvoren::testing
