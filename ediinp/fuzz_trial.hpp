#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ediinp/field_checker.hpp"

namespace halvoren::testing {

// The editor's fuzz input: one byte each for the field's width, its column, its mode, colour
// flag and row, and the length of its text; the text; then one key per byte (0x80 to 0x9F the
// extended keys of a table: the editor's own, others, and ones the console drops; every other
// byte a character). Every input is a trial: the numbers are taken modulo their ranges.
Trial TrialFromFuzzBytes(const std::uint8_t* data, std::size_t size);

// The bytes of a trial, which TrialFromFuzzBytes reads back as the same trial: for the fuzz
// target's first corpus. The trial is one that fuzz bytes can give (a width of 1 to 78 and a
// column that add up to 79 at most, a printable text no longer than the field, the extended keys of
// the table and no characters 0x80 to 0x9F).
std::string FuzzBytesOf(const Trial& trial);

}  // namespace halvoren::testing
