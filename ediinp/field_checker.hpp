#pragma once

#include <string>
#include <vector>

#include "console/console_backend.hpp"
#include "text/text.hpp"

namespace halvoren::testing {

// One call of the editor on a fresh in-memory console.
struct Trial {
  int row = 6;
  int column = 51;  // the field's first cell; column + width must stay within 79
  int width = 8;
  Text initial;
  int overwriteMode = 0;
  int colorFlag = 1;
  std::vector<KeyEvent> keys;  // an Enter is added at the end
};

// Runs EditInput over the trial with every screen cell filled with markers first, checking
// between every two keys what must always hold:
// - startColumn <= cursor <= startColumn + textLength <= startColumn + width, cursor below 80,
//   the cursor visible on the field's row with the shape of the current mode;
// - no cell outside the field changes;
// - the field shows the text up to its last non-space character; every other field cell is a
//   blank or still shows what it showed before the call (Right adds spaces without drawing);
// - a key sounds at most one tone, and a key that sounds one changes nothing else; a key the
//   editor does not know always sounds one; a key the console drops does nothing at all;
// and after the return: the result code of the key that ended the call, no trailing spaces,
// nothing redrawn, the insert shape.
// Returns a description of the first violation, or an empty text when there is none.
std::string RunCheckedTrial(const Trial& trial);

// Writes a trial as a line for a failure report.
std::string Describe(const Trial& trial);

}  // namespace halvoren::testing
