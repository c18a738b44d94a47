#pragma once

#include <string>

// Ordinary texts: 0 to 32767 single-byte characters (code page 437 codes), any code allowed.
// The operations make new texts and leave their arguments alone; a bad count or code fails
// with error code 5.
namespace halvoren {

using Text = std::string;

inline constexpr int kMaxTextLength = 32767;

Text Concat(const Text& a, const Text& b);  // fails (14) beyond 32767 characters
int Length(const Text& text);
Text FirstChars(const Text& text, int n);  // n >= length: the whole text
Text LastChars(const Text& text, int n);
Text MiddleChars(const Text& text, int start, int count);  // 1-based start; cut at the end
Text UpperCased(const Text& text);                         // only a to z change
Text WithoutTrailingSpaces(const Text& text);              // code 32 only
Text Spaces(int n);
Text Copies(int n, int code);
Text CharText(int code);  // the one-character text of a code 0..255

// Texts compare by their unsigned codes (std::string's own ordering); a shorter text that
// begins the other is the lesser.
int CompareText(const Text& a, const Text& b);

}  // namespace halvoren
