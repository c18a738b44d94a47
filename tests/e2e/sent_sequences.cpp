/*
 * Splits a program's output into sequences and plain bytes in a single pass, Walk, which calls a
 * handler for each piece in the order sent. The public functions that take the raw bytes supply
 * handlers that collect results. Where the meaning of a byte depends on what came before, as with
 * character sets and colours, the handlers keep that state in locals for the length of the pass,
 * so the output must be given from its start.
 */
#include "tests/e2e/sent_sequences.hpp"

#include <functional>
#include <string>

namespace halvoren::e2e {
namespace {

constexpr char kEsc = '\x1b';

bool Between(char c, int low, int high) {
  // The cast keeps bytes from 0x80 up positive where char is signed.
  const int code = static_cast<unsigned char>(c);
  return code >= low && code <= high;
}

struct Handlers {
  // The defaults do nothing, so a caller sets just the handlers it needs; calling an empty
  // std::function would throw.
  std::function<void(const CsiSequence&)> csi = [](const CsiSequence&) {};
  // ESC followed by intermediates and a final byte, e.g. "(0" for ESC ( 0.
  std::function<void(std::string_view)> escape = [](std::string_view) {};
  std::function<void(char)> text = [](char) {};
};

// Splits the bytes into CSI sequences, other escape sequences and the bytes between them.
// A sequence cut off at the end is dropped.
void Walk(std::string_view bytes, const Handlers& on) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != kEsc) {
      // Control characters arrive here too, which is how the shifts SO and SI reach
      // LineDrawingCharacters.
      on.text(bytes[i++]);
      continue;
    }
    // Tested before the general escape below, which would take '[' for a final byte and leave the
    // parameters to be read as text.
    if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
      CsiSequence s;
      size_t j = i + 2;
      while (j < bytes.size() && Between(bytes[j], 0x30, 0x3F)) s.parameters += bytes[j++];
      while (j < bytes.size() && Between(bytes[j], 0x20, 0x2F)) s.intermediates += bytes[j++];
      if (j >= bytes.size()) return;
      s.final = bytes[j];
      on.csi(s);
      i = j + 1;
      continue;
    }
    size_t j = i + 1;
    while (j < bytes.size() && Between(bytes[j], 0x20, 0x2F)) ++j;
    if (j >= bytes.size()) return;
    on.escape(bytes.substr(i + 1, j - i));
    i = j + 1;
  }
}

std::vector<int> Numbers(const std::string& parameters) {
  std::vector<int> numbers;
  std::string current;
  // The added separator flushes the last number: "1;44" gives 1 and 44. An empty string gives a
  // single 0, so a bare CSI m acts as the reset it is.
  for (char c : parameters + ";") {
    if (c == ';' || c == ':') {
      numbers.push_back(current.empty() ? 0 : std::stoi(current));
      current.clear();
    } else if (Between(c, '0', '9')) {
      current += c;
    }
  }
  return numbers;
}

// The part of the graphic rendition that decides what an erase fills with.
struct Rendition {
  bool colouredBackground = false;
  bool reverse = false;

  void Apply(const std::vector<int>& numbers) {
    for (size_t k = 0; k < numbers.size(); ++k) {
      const int n = numbers[k];
      if (n == 0) {
        *this = {};
      } else if (n == 7) {
        reverse = true;
      } else if (n == 27) {
        reverse = false;
      } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
        colouredBackground = true;
      } else if (n == 49) {
        colouredBackground = false;
      } else if (n == 38 || n == 48) {
        // A foreground colour is skipped over as well, or the 7 in 38;5;7 would count as reverse.
        // In 48;5;12;7 k moves on to the 12, and the loop's own step then reaches the 7, which
        // does mean reverse.
        if (n == 48) colouredBackground = true;
        // Skip the colour's own numbers: 5;index or 2;red;green;blue.
        if (k + 1 < numbers.size()) k += numbers[k + 1] == 5 ? 2 : 4;
      }
    }
  }
  std::string Describe() const {
    return std::string(colouredBackground ? "coloured background" : "default background") +
           (reverse ? ", reverse" : "");
  }
};

bool FillsWithBlanks(char final) {
  // ED, EL, ECH; ICH, DCH, IL, DL; SU, SD.
  return std::string_view("JKX@PLMST").find(final) != std::string_view::npos;
}

}  // namespace

std::vector<CsiSequence> CsiSequences(std::string_view bytes) {
  std::vector<CsiSequence> found;
  Handlers on;
  on.csi = [&](const CsiSequence& s) { found.push_back(s); };
  Walk(bytes, on);
  return found;
}

bool IsCursorStyle(const CsiSequence& s) {
  return s.intermediates == " " && s.final == 'q' &&
         (s.parameters.empty() || s.parameters.front() != '?');
}

bool IsLinuxCursorSize(const CsiSequence& s) {
  return s.intermediates.empty() && s.final == 'c' && !s.parameters.empty() &&
         s.parameters.front() == '?';
}

std::string LineDrawingCharacters(std::string_view bytes) {
  std::string drawn;
  bool g0Graphics = false;
  bool g1Graphics = false;
  bool shiftedOut = false;
  Handlers on;
  on.escape = [&](std::string_view e) {
    // Designating any other set, such as ESC ( B, turns graphics off again for that slot.
    if (e.size() == 2 && e[0] == '(') g0Graphics = e[1] == '0';
    if (e.size() == 2 && e[0] == ')') g1Graphics = e[1] == '0';
  };
  on.text = [&](char c) {
    if (c == '\x0e' || c == '\x0f') {
      // SO and SI choose between G0 and G1 without changing what either holds, so the three flags
      // are kept apart.
      shiftedOut = c == '\x0e';
    } else if ((shiftedOut ? g1Graphics : g0Graphics) && Between(c, 0x20, 0x7E)) {
      drawn += c;
    }
  };
  Walk(bytes, on);
  return drawn;
}

std::vector<std::string> ErasesInColour(std::string_view bytes) {
  std::vector<std::string> found;
  Rendition rendition;
  Handlers on;
  on.csi = [&](const CsiSequence& s) {
    // Colours last until changed, so an erase is judged by all the renditions sent before it: CSI
    // 44 m and then CSI K is reported as "CSI K with coloured background".
    if (s.final == 'm' && s.intermediates.empty()) {
      rendition.Apply(Numbers(s.parameters));
    } else if (s.intermediates.empty() && FillsWithBlanks(s.final) &&
               (rendition.colouredBackground || rendition.reverse) &&
               (s.parameters.empty() || s.parameters.front() != '?')) {
      found.push_back("CSI " + s.parameters + s.final + " with " + rendition.Describe());
    }
  };
  on.escape = [&](std::string_view e) {
    if (e == "c") rendition = {};  // a full reset
  };
  Walk(bytes, on);
  return found;
}

}  // namespace halvoren::e2e
