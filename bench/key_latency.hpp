#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/halvoren_launch.hpp"

namespace halvoren::bench {

// Times from a key written to the terminal to the moment the program's update for it has come
// back complete, for keys typed into the date field.
struct KeyLatencies {
  std::vector<std::chrono::nanoseconds> cursorMoves;  // Left and Right in turn
  std::vector<std::chrono::nanoseconds> typing;       // a digit and Backspace in turn
};

KeyLatencies MeasureKeyLatencies(const e2e::HalvorenLaunch& launch, int keysPerSeries);

// The p-th percentile (0 to 100) by the nearest rank.
std::chrono::nanoseconds Percentile(std::vector<std::chrono::nanoseconds> times, double p);

}  // namespace halvoren::bench
