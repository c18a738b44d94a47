#include "tests/support/screen_text.hpp"

#include <algorithm>

#include "console/terminal/cp437.hpp"

namespace halvoren::testing {

std::string RowText(const Frame& frame, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    AppendUtf8(text, Cp437ToUnicode(frame.At(row, column).code));
  }
  return text;
}

std::vector<std::string> RegionText(const Frame& frame, int top, int left, int bottom, int right) {
  std::vector<std::string> rows;
  for (int row = top; row <= bottom; ++row) rows.push_back(RowText(frame, row, left, right));
  return rows;
}

bool AllBlank(const Frame& frame, Attribute attribute) {
  return std::all_of(frame.cells.begin(), frame.cells.end(), [&](const Cell& cell) {
    return cell.code == ' ' && cell.attribute == attribute;
  });
}

}  // namespace halvoren::testing
