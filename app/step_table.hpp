#pragma once

#include <string_view>
#include <vector>

#include "app/module_state.hpp"
#include "clock/clock_device.hpp"

namespace halvoren {

// One two-character (or, for the year, four-character) part of a field.
struct FieldPart {
  Text MainModuleState::*variable;  // where the step keeps the part
  int start;                        // 1-based position in the field
  int width;
};

// A check on a part, compared as text: never numeric.
struct PartCheck {
  enum class Kind { NotBlank, AtMost, AtLeast };
  Kind kind;
  int part;  // index into StepTable::parts
  const char* bound = "";
};

// A line of the step's refusal, at its row.
struct StepMessage {
  int row;
  const char* text;
  // The same row and the same words, wherever the words are kept.
  friend bool operator==(const StepMessage& a, const StepMessage& b) {
    return a.row == b.row && std::string_view(a.text) == b.text;
  }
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
  // Hands a field that passed its checks to the clock: the field as typed and its parts.
  void (*setClock)(ClockDevice& clock, const Text& field, const std::vector<Text>& parts);
  std::vector<StepMessage> refusal;  // shown when a check fails
  bool answerNEnds;                  // the time step's question: "N" ends the program
};

const StepTable& DateStep();
const StepTable& TimeStep();

// What the step's checks make of a field's text.
struct FieldCheck {
  std::vector<Text> parts;            // the field split as StepTable::parts says
  std::vector<StepMessage> messages;  // the step's refusal when a check fails, else none
  bool Passes() const { return messages.empty(); }
};

// Splits the field into its parts and applies the step's checks to them; a pure function of
// the text.
FieldCheck CheckField(const StepTable& step, const Text& field);

}  // namespace halvoren
