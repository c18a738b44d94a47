#include "terminal/size_notice.hpp"

#include <algorithm>
#include <string_view>

namespace halvoren {
namespace {

// Joins the words of a size, so that "80 x 24" never breaks across lines.
constexpr char kUnbreakableSpace = '\x1f';

std::string SizeText(int columns, int rows) {
  return std::to_string(columns) + kUnbreakableSpace + 'x' + kUnbreakableSpace +
         std::to_string(rows);
}

// Words in lines of at most `columns` characters, no more lines than `rows`, joined with CR LF
// (output processing is off, so a bare LF would not return the carriage).
std::string WrapWords(std::string_view text, int rows, int columns) {
  std::string out;
  std::size_t lineLength = 0;
  int line = 1;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (lineLength > 0 && lineLength + 1 + word.size() > static_cast<std::size_t>(columns)) {
      if (++line > rows) break;
      out += "\r\n";
      lineLength = 0;
    }
    if (lineLength > 0) {
      out += ' ';
      ++lineLength;
    }
    for (char c : word) out += c == kUnbreakableSpace ? ' ' : c;  // cut at the right edge
    lineLength += word.size();
  }
  return out;
}

}  // namespace

std::string SizeNoticeLines(int rows, int columns) {
  const std::string text = "Halvoren needs a terminal of at least " +
                           SizeText(kLeastColumns, kLeastRows) + "; this one is " +
                           SizeText(columns, rows) + ".";
  return WrapWords(text, std::max(rows, 1), std::max(columns, 1));
}

}  // namespace halvoren
