#pragma once

#include "clock/clock_device.hpp"
#include "text/text.hpp"

// The system date and time as texts. No state of their own: every call goes to the clock.
namespace halvoren {

// MM-DD-YYYY, every field with its leading zeros.
Text GetDateText(ClockDevice& clock);
// HH:MM:SS on the 24-hour clock, rounded to the nearest second; the hours are not wrapped, so
// the last half second before midnight reads 24:00:00.
Text GetTimeText(ClockDevice& clock);
// Read the text and hand the value to the clock as it is. An unreadable text, and a value the
// clock refuses, fail with error code 5.
void SetDateText(ClockDevice& clock, const Text& text);
void SetTimeText(ClockDevice& clock, const Text& text);

}  // namespace halvoren
