/*
 * Turns the cells of a console snapshot into UTF-8 text, and tells whether a whole snapshot is
 * blank, so that screens compare as plain strings.
 */
#include "tests/support/screen_text.hpp"

#include <algorithm>

#include "terminal/cp437.hpp"

namespace halvoren::testing {

std::string RowText(const Snapshot& snapshot, int row, int first, int last) {
  std::string text;
  // Both ends count, so columns 20 to 59 read 40 cells; a first beyond last gives an empty string.
  for (int column = first; column <= last; ++column) {
    AppendUtf8(text, Cp437ToUnicode(snapshot.At(row, column).code));
  }
  return text;
}

std::vector<std::string> RegionText(const Snapshot& snapshot, int top, int left, int bottom,
                                    int right) {
  std::vector<std::string> rows;
  for (int row = top; row <= bottom; ++row) rows.push_back(RowText(snapshot, row, left, right));
  return rows;
}

bool AllBlank(const Snapshot& snapshot, Attribute attribute) {
  return std::all_of(snapshot.cells.begin(), snapshot.cells.end(), [&](const Cell& cell) {
    return cell.code == ' ' && cell.attribute == attribute;
  });
}

}  // namespace halvoren::testing
