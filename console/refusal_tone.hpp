#pragma once

#include <chrono>

namespace halvoren {

// The one tone that refuses keys: the editor's for a key it does not take, the terminal's for a
// burst of keys beyond the type-ahead. Its duration is in Console::Tone's clock ticks.
inline constexpr int kRefusalFrequency = 900;
inline constexpr float kRefusalDuration = 1;

// How long the refusal tone sounds, as Console::Tone sounds its duration.
std::chrono::microseconds RefusalToneLength();

}  // namespace halvoren
