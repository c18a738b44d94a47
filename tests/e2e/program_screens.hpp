#pragma once

#include <string>
#include <string_view>

#include "tests/e2e/title_screen.hpp"

namespace halvoren::e2e {

// The screens of the whole program as a user sees them, built from the title screen up.

inline constexpr int kFieldRow = 6;  // the date field; the time field is on row 11
inline constexpr int kFieldColumn = 51;
inline constexpr int kTimeFieldRow = 11;

// Writes text (ASCII, or the double-line characters) from row, column in the given colours.
void Put(ExpectedScreen& screen, int row, int column, std::u32string_view text, int foreground,
         int background);
void Put(ExpectedScreen& screen, int row, int column, std::string_view ascii, int foreground,
         int background);
// The double-line frame with these outer edges, its inside left as it is.
void PutFrame(ExpectedScreen& screen, int left, int right, int top, int bottom, int foreground,
              int background);

// The title with the date step's box: the frame, the prompt, the field showing `dateField`
// (10 cells, blanks where the text is shorter) and the mask below it.
ExpectedScreen DateStepScreen(std::string_view dateField);
// The date step's screen with the time step's box below it.
ExpectedScreen TimeStepScreen(std::string_view dateField, std::string_view timeField);
// The two message lines of a refused date or time added to a step's screen.
void PutDateMessages(ExpectedScreen& screen);
void PutTimeMessages(ExpectedScreen& screen);
// The error screen: yellow on red everywhere, one framed line.
ExpectedScreen ErrorScreen();

// Every row's text, one line each, for failure messages.
std::string ScreenText(const testing::VtermScreen& screen);

}  // namespace halvoren::e2e
