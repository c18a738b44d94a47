/*
 * Scans a text for the word starts that Ctrl+Left and Ctrl+Right jump to.
 */
#include "ediinp/word_moves.hpp"

namespace halvoren {

namespace {

bool IsWordStart(const Text& text, int q) {
  const auto at = [&text](int position) { return text[static_cast<std::size_t>(position - 1)]; };
  return at(q) != ' ' && at(q - 1) == ' ';
}

}  // namespace

int WordLeft(const Text& text, int p) {
  // In "ab cd" with p = 5, the first hit is q = 4, giving 3.
  for (int q = p; q >= 2; --q) {
    if (IsWordStart(text, q)) return q - 1;
  }
  return 0;
}

int WordRight(const Text& text, int p) {
  for (int q = p + 2; q <= Length(text); ++q) {
    if (IsWordStart(text, q)) return q - 1;
  }
  return Length(WithoutTrailingSpaces(text));
}

}  // namespace halvoren
