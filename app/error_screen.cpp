/*
 * Paints a cleared red screen with one framed message, then blocks until a key, kept in
 * state_.keyText.
 */
#include "app/program.hpp"
#include "boxlib/draw_box.hpp"

namespace halvoren {

void Program::ErrorScreen() {
  console_.SetColor(14, 4);  // yellow on red
  console_.ClearScreen();
  DrawBox(console_, 18, 61, 9, 11);
  console_.Locate(10, 20, 0);
  console_.PrintLine("Program Error!  Press any key to restart");
  state_.keyText = console_.WaitKey();
}

}  // namespace halvoren
