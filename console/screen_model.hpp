#pragma once

#include <optional>

#include "console/snapshot.hpp"
#include "text/text.hpp"

namespace halvoren {

// The 80 x 25 text screen as a plain value: cells, current colours, the cursor with its pending
// column 81, and the text window of rows 1 to 24. No I/O. Bad arguments throw Failure(5).
class ScreenModel {
 public:
  ScreenModel();  // colours 7 on 0, cursor hidden at row 1, column 1, shape 7 to 7

  void SetColor(std::optional<int> foreground, std::optional<int> background);
  void ClearScreen();
  void Locate(std::optional<int> row, std::optional<int> column,
              std::optional<int> visible = std::nullopt,
              std::optional<int> startLine = std::nullopt,
              std::optional<int> stopLine = std::nullopt);
  void PrintText(const Text& text);
  void PrintLine(const Text& text);
  int CursorRow() const;     // in the pending state: the row the next character goes to
  int CursorColumn() const;  // in the pending state: 1

  // What the display shows now: the cells and the visible cursor (column 80 when pending).
  const Snapshot& View() const { return snapshot_; }
  int ForegroundNumber() const { return foreground_; }
  int BackgroundNumber() const { return background_; }
  bool Pending() const { return column_ == kColumns + 1; }

 private:
  void LineBreak();
  void Scroll();
  void PutChar(std::uint8_t code);
  void SyncCursor();
  Attribute CurrentAttribute() const;

  Snapshot snapshot_;
  int foreground_ = 7;
  int background_ = 0;
  int row_ = 1;
  int column_ = 1;  // 1 to 81
};

}  // namespace halvoren
