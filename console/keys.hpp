#pragma once

#include <cstdint>

#include "text/text.hpp"

// PC scan codes of the extended keys, and the key texts the console's operations give.
namespace halvoren::scan {

inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kKeypadCentre = 76;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;

}  // namespace halvoren::scan

namespace halvoren {

// The two-character text of an extended key: code 0, then the scan code.
inline Text ExtendedKeyText(std::uint8_t scanCode) {
  return Text{'\0', static_cast<char>(scanCode)};
}

inline constexpr char kBackspace = 8;
inline constexpr char kEnter = 13;
inline constexpr char kEsc = 27;
inline constexpr char kCtrlY = 25;
inline constexpr char kCtrlL = 12;  // repaints the screen; never reaches the program

}  // namespace halvoren
