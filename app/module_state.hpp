#pragma once

#include "text/fixed_text.hpp"
#include "text/text.hpp"

namespace halvoren {

// The main module's variables: all empty at the start and again after every restart.
struct MainModuleState {
  FixedText<10> dateField;  // MM-DD-YYYY as shown and edited
  FixedText<5> timeField;   // HH:MM
  Text workText;            // the copy of a field handed to the editor
  Text monthText;
  Text dayText;
  Text yearText;
  Text hourText;
  Text minuteText;
  Text keyText;  // every key read with WaitKey
};

}  // namespace halvoren
