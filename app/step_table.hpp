#pragma once

#include <vector>

#include "app/module_state.hpp"
#include "clock/clock_device.hpp"

namespace halvoren {

// One two-character (or, for the year, four-character) part of a field.
struct FieldPart {
  Text MainModuleState::*variable;
  int start;  // 1-based position in the field
  int width;
};

// An acceptance test on a part, compared as text: never numeric.
struct PartCheck {
  enum class Kind { NotBlank, AtMost, AtLeast };
  Kind kind;
  int part;  // index into StepTable::parts
  const char* bound = "";
};

// What differs between the date step and the time step; the procedure is one.
struct StepTable {
  int left, right, top, bottom;  // the frame
  int width;                     // of the field
  int maskRow;
  const char* mask;
  int promptRow;
  const char* prompt;
  int fieldColumn;
  int colorFlag;
  Text (*prefill)(ClockDevice& clock);
  std::vector<FieldPart> parts;
  std::vector<PartCheck> checks;  // in the order they are applied
  // Hands the accepted field to the clock.
  void (*accept)(ClockDevice& clock, const MainModuleState& state, const Text& field);
  int firstMessageRow;
  const char* firstMessage;
  int secondMessageRow;
  const char* secondMessage;
  bool answerNEnds;  // the time step's question: "N" ends the program
};

const StepTable& DateStep();
const StepTable& TimeStep();

}  // namespace halvoren
