/*
 * Implements the text operations on plain std::string values. Counts and codes are checked before
 * a result is built: a bad one throws Failure with code 5, and a result beyond the length limit
 * throws code 14.
 */
#include "text/text.hpp"

#include <algorithm>

#include "text/failure.hpp"

namespace halvoren {

namespace {

void RequireCount(int n) {
  if (n < 0) throw Failure(kIllegalFunctionCall);
}

void RequireLength(int n) {
  if (n > kMaxTextLength) throw Failure(kOutOfStringSpace);
}

void RequireCode(int code) {
  if (code < 0 || code > 255) throw Failure(kIllegalFunctionCall);
}

}  // namespace

Text Concat(const Text& a, const Text& b) {
  // The sum is taken in std::size_t and checked before anything is allocated; 32767 passes and
  // 32768 fails.
  if (a.size() + b.size() > static_cast<std::size_t>(kMaxTextLength)) {
    throw Failure(kOutOfStringSpace);
  }
  Text result;
  result.reserve(a.size() + b.size());
  result += a;
  result += b;
  return result;
}

int Length(const Text& text) {
  return static_cast<int>(text.size());
}

Text FirstChars(const Text& text, int n) {
  RequireCount(n);
  return text.substr(0, static_cast<std::size_t>(n));
}

Text LastChars(const Text& text, int n) {
  RequireCount(n);
  // Capping the count keeps the subtraction below from wrapping: for "ab" and 99, count is 2 and
  // the copy starts at 0.
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(n));
  return text.substr(text.size() - count);
}

Text MiddleChars(const Text& text, int start, int count) {
  if (start < 1) throw Failure(kIllegalFunctionCall);
  // Checked before the early return, so a negative count fails even when start lies beyond the
  // end.
  RequireCount(count);
  const std::size_t from = static_cast<std::size_t>(start - 1);
  // substr throws std::out_of_range for a position past the size, so such a start has to return
  // here.
  if (from >= text.size()) return Text{};
  return text.substr(from, static_cast<std::size_t>(count));
}

Text UpperCased(const Text& text) {
  Text result = text;
  for (char& c : result) {
    // An explicit range, unlike toupper, does not depend on the locale, so codes above 127 stay as
    // they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

Text WithoutTrailingSpaces(const Text& text) {
  const std::size_t last = text.find_last_not_of(' ');
  if (last == Text::npos) return Text{};
  return text.substr(0, last + 1);
}

Text Spaces(int n) {
  RequireCount(n);
  RequireLength(n);
  return Text(static_cast<std::size_t>(n), ' ');
}

Text Copies(int n, int code) {
  RequireCount(n);
  // The code is checked before the length, so Copies(40000, 256) fails with 5 and not with 14.
  RequireCode(code);
  RequireLength(n);
  return Text(static_cast<std::size_t>(n), static_cast<char>(code));
}

Text CharText(int code) {
  RequireCode(code);
  return Text(1, static_cast<char>(code));
}

int CompareText(const Text& a, const Text& b) {
  // std::char_traits<char> compares as unsigned char, and the shorter of a text and its
  // beginning is the lesser.
  const int order = a.compare(b);
  // Reduces the result of compare, whose magnitude is not specified, to -1, 0 or 1.
  return (order > 0) - (order < 0);
}

}  // namespace halvoren
