#pragma once

#include <string>
#include <vector>

namespace halvoren::screens {

struct Picture {
  std::string fileName;  // "title.svg"
  std::string svg;
};

struct TourSetup {
  std::string program;    // the halvoren executable
  std::string fakeClock;  // the preloaded fake clock
};

// Runs the real program in the emulator at 80 x 25, always on the same fake clock and the
// same terminal, takes it through its screens and pictures each one where it waits for a key:
// the title with the date step, the time step, the time step's refusal with its question,
// and the error screen. Throws when a screen does not come.
std::vector<Picture> TakeTour(const TourSetup& setup);

}  // namespace halvoren::screens
